// `BpelElsLimits`: the BPEL 91 serviceability limit on the shear stress of prestressed concrete.
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

std::optional<double> PyBpelElsLimits::tau_admissible(double sigma_x, double sigma_t) const {
  // Longitudinal tension is checked as a zero longitudinal stress: the domain and both
  // conditions then stay continuous across sigma_x = 0 (the tension branch of the legacy
  // formula jumps there and admits points outside the domain).
  const double sx = sigma_x < 0.0 ? 0.0 : sigma_x;
  const double a = f_tj + (2.0 / 3.0) * (sx + sigma_t);
  const double b = 0.6 * f_cj - (sx + sigma_t);
  if (!(a >= 0.0) || !(b >= 0.0)) return std::nullopt;  // NaN is outside too
  const double tau2 =
      std::min(sx * sigma_t + 0.4 * f_tj * a, sx * sigma_t + a * (2.0 * f_tj / f_cj) * b);
  if (!(tau2 >= 0.0)) return std::nullopt;
  return std::sqrt(tau2);
}

PyShearLimitCheck PyBpelElsLimits::shear_check(double tau, double sigma_x, double sigma_t) const {
  const std::optional<double> tau_max = tau_admissible(sigma_x, sigma_t);
  if (!tau_max) return {std::nullopt, tau, -1e40, false};
  const double delta = std::min(k * *tau_max - tau, tau + k * *tau_max);
  return {tau_max, tau, delta, delta >= 0.0};
}

namespace {

// Checked in this order; NaN fails each test.
PyBpelElsLimits make_limits(double f_tj, double f_cj, double k) {
  if (!(f_tj > 0.0)) {
    throw TextError(brq_model::fmt("TAULIMITE BPELELS: tension strength f_tj = {} must be > 0", f_tj));
  }
  if (!(f_cj > 4.0 * f_tj)) {
    throw TextError(brq_model::fmt(
        "TAULIMITE BPELELS: compression strength f_cj = {} must exceed 4*f_tj = {} (manual §12.9: "
        "v2 > 4*v1)",
        f_cj, 4.0 * f_tj));
  }
  if (!(k > 0.0)) {
    throw TextError(
        brq_model::fmt("TAULIMITE BPELELS: reduction coefficient k = {} must be > 0", k));
  }
  return {f_tj, f_cj, k};
}
constexpr Method kLimitsNew{Sig{"BpelElsLimits", f64("f_tj"), f64("f_cj"), f64("k", 1.0)},
                            &make_limits};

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
