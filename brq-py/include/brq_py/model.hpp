// The `Model` class: one structural model record built incrementally from Python.
#pragma once

#include <vector>

#include "brq_fiber/matnl/fiber_bar_spec.hpp"
#include "brq_model/builder.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// The model under construction (records, id counters and the nonlinear soil records) and the
// fibre promotions, read only by the material-nonlinear solves and never part of the record.
struct PyModel : brq_model::ModelBuilder {
  std::vector<brq_fiber::matnl::FiberBarSpec> fiber_bars;  // append-only, call order
};

using ModelBox = Box<PyModel>;

ClassDef& model_class();

}  // namespace brasquel
