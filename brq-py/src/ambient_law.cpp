// The `AmbientLaw` class. Laws are made by the law factory functions; the class has no
// constructor of its own.
#include "brq_py/ambient_law.hpp"

namespace brasquel {

namespace {

void describe_ambient_law(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyAmbientLaw>(
      slots, spec,
      "A uniaxial ambient material law of one fibre (`brasquel.AmbientLaw`): EC2 parabola-rectangle,\n"
      "bilinear steel, tension softening, strain hardening or Sargin concrete.");
}

}  // namespace

ClassDef& ambient_law_class() {
  static ClassDef def{"AmbientLaw", false, &describe_ambient_law};
  return def;
}

}  // namespace brasquel
