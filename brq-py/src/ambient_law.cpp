// The `AmbientLaw` class and its evaluation. Laws are made by the law factory functions; the
// class has no constructor of its own.
#include "brq_fiber/ambient/ambient_law.hpp"

#include "brq_py/ambient_law.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace ambient = brq_fiber::ambient;

// Evaluates the held law at the given strain and returns a plain float.
Ref stress(const PyAmbientLaw& self, double eps) { return values::f64(ambient::stress(self.law, eps)); }
constexpr Method kStress{Sig{"stress", f64("eps")}, &stress,
                         "Stress (Pa, tension-positive) at the total strain `eps`."};

// The same strain argument as stress. The result's sign and its zeros follow the rules in the
// docstring.
Ref tangent(const PyAmbientLaw& self, double eps) { return values::f64(ambient::tangent(self.law, eps)); }
constexpr Method kTangent{Sig{"tangent", f64("eps")}, &tangent,
                          "Tangent modulus d(sigma)/d(eps) at `eps`: 0 on plateaus and beyond the last\n"
                          "strain bound, negative on the descending branches."};

// Takes no strain, because it is a bound over the whole strain axis of this law.
Ref tangent_sup(const PyAmbientLaw& self) { return values::f64(ambient::tangent_sup(self.law)); }
constexpr Method kTangentSup{Sig{"tangent_sup"}, &tangent_sup,
                             "Supremum of the tangent over the strain axis: the constant stiffness of the\n"
                             "modified-Newton section solves."};

// values::opt_f64 turns an empty bound into None. eps_max below does the same for the tensile
// side.
Ref eps_min(const PyAmbientLaw& self) { return values::opt_f64(ambient::eps_min(self.law)); }
constexpr Method kEpsMin{Sig{"eps_min"}, &eps_min,
                         "Most negative admissible strain, or `None` without a compressive bound."};

Ref eps_max(const PyAmbientLaw& self) { return values::opt_f64(ambient::eps_max(self.law)); }
constexpr Method kEpsMax{Sig{"eps_max"}, &eps_max,
                         "Most positive admissible strain, or `None` without a tensile bound."};

// All five entries are read-only methods on PyAmbientLaw. The spec declares no getters.
ClassSpec ambient_law_spec() {
  using C = PyAmbientLaw;
  return {.name = "AmbientLaw",
          .doc = "A uniaxial ambient material law of one fibre (`brasquel.AmbientLaw`): EC2 "
                 "parabola-rectangle,\n"
                 "bilinear steel, tension softening, strain hardening or Sargin concrete.",
          .methods = {reader<C, kStress>(), reader<C, kTangent>(), reader<C, kTangentSup>(),
                      reader<C, kEpsMin>(), reader<C, kEpsMax>()}};
}

}  // namespace

ClassDef& ambient_law_class() { return class_def<PyAmbientLaw, ambient_law_spec>(); }

}  // namespace brasquel
