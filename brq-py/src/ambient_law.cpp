// The `AmbientLaw` class. Laws are made by the law factory functions; the class has no
// constructor of its own.
#include "brq_py/ambient_law.hpp"

namespace brasquel {

namespace {

ClassSpec ambient_law_spec() {
  return {.name = "AmbientLaw",
          .doc = "A uniaxial ambient material law of one fibre (`brasquel.AmbientLaw`): EC2 "
                 "parabola-rectangle,\n"
                 "bilinear steel, tension softening, strain hardening or Sargin concrete."};
}

}  // namespace

ClassDef& ambient_law_class() { return class_def<PyAmbientLaw, ambient_law_spec>(); }

}  // namespace brasquel
