// The `AmbientLaw` class: one uniaxial ambient material law, a plain value that the fibre
// promotions of a `Model` copy.
#pragma once

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyAmbientLaw {
  brq_fiber::ambient::AmbientLaw law;
};

ClassDef& ambient_law_class();

}  // namespace brasquel
