// The `Stage` class: one step of the older staged-construction driver (bars and supports switched
// on or off, and the step's incremental loads).
#pragma once

#include <utility>
#include <vector>

#include "brq_analysis/phasing/staged_construction.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyStage {
  brq_analysis::phasing::Stage record;

  // The load methods' records, appended under the stage's exclusive access.
  void append(brq_model::Load load) { record.loads.push_back(std::move(load)); }
};

ClassDef& stage_class();

}  // namespace brasquel
