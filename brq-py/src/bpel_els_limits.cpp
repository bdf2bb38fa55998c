// `BpelElsLimits`: the BPEL 91 serviceability limit on the shear stress of prestressed concrete.
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

constexpr Method kLimitsNew{Sig{"BpelElsLimits", f64("f_tj"), f64("f_cj"), f64("k", 1.0)},
                            &PyBpelElsLimits::checked};

Ref tau_admissible(const PyBpelElsLimits& self, double sigma_x, double sigma_t) {
  return values::opt_f64(self.tau_admissible(sigma_x, sigma_t));
}
constexpr Method kTauAdmissible{
    Sig{"tau_admissible", f64("sigma_x"), f64("sigma_t", 0.0)}, &tau_admissible,
    "Admissible shear stress for the normal stresses (compression positive), or None when the\n"
    "point lies outside the concrete resistance domain."};

Ref shear_check(const PyBpelElsLimits& self, double tau, double sigma_x, double sigma_t) {
  return make_instance(shear_limit_check_class(), self.shear_check(tau, sigma_x, sigma_t));
}
constexpr Method kShearCheck{
    Sig{"shear_check", f64("tau"), f64("sigma_x"), f64("sigma_t", 0.0)}, &shear_check,
    "Checks the tangent stress `tau` against `+-k tau_max`."};

ClassSpec limits_spec() {
  return {.name = "BpelElsLimits",
          .doc = "BPEL 91 serviceability limit on the shear stress (`brasquel.BpelElsLimits`):\n"
                 "concrete tensile strength f_tj, compressive strength f_cj, reduction k.",
          .init = constructor<PyBpelElsLimits, kLimitsNew>(),
          .methods = {reader<PyBpelElsLimits, kTauAdmissible>(),
                      reader<PyBpelElsLimits, kShearCheck>()}};
}

}  // namespace

ClassDef& bpel_els_limits_class() { return class_def<PyBpelElsLimits, limits_spec>(); }

}  // namespace brasquel
