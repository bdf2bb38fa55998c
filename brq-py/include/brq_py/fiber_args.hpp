// The arguments every fibre-section callable shares: a fibre list of exact (y, z, area,
// law_index) tuples and a sequence of `AmbientLaw` objects, both copied at the call.
#pragma once

#include <vector>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_fiber/matnl/fiber_bar_spec.hpp"
#include "brq_py/python.hpp"

namespace brasquel {

std::vector<brq_fiber::Fiber> fibers_of(PyObject* object);
// Each law is read under shared access and copied.
std::vector<brq_fiber::ambient::AmbientLaw> laws_of(PyObject* object);

}  // namespace brasquel
