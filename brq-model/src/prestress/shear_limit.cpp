// The BPEL 91 shear limit: resistance domain, admissible shear and the check against it.
#include "brq_model/prestress/shear_limit.hpp"

#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"

namespace brq_model::prestress {

BpelElsLimits BpelElsLimits::checked(double f_tj, double f_cj, double k) {
  if (!(f_tj > 0.0)) {
    throw ShearLimitError(fmt("TAULIMITE BPELELS: tension strength f_tj = {} must be > 0", f_tj));
  }
  if (!(f_cj > 4.0 * f_tj)) {
    throw ShearLimitError(fmt(
        "TAULIMITE BPELELS: compression strength f_cj = {} must exceed 4*f_tj = {} (manual §12.9: "
        "v2 > 4*v1)",
        f_cj, 4.0 * f_tj));
  }
  if (!(k > 0.0)) {
    throw ShearLimitError(fmt("TAULIMITE BPELELS: reduction coefficient k = {} must be > 0", k));
  }
  return {f_tj, f_cj, k};
}

std::optional<double> BpelElsLimits::tau_admissible(double sigma_x, double sigma_t) const {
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

ShearLimitCheck BpelElsLimits::shear_check(double tau, double sigma_x, double sigma_t) const {
  const std::optional<double> tau_max = tau_admissible(sigma_x, sigma_t);
  if (!tau_max) return {std::nullopt, tau, -1e40, false};
  const double delta = std::min(k * *tau_max - tau, tau + k * *tau_max);
  return {tau_max, tau, delta, delta >= 0.0};
}

}  // namespace brq_model::prestress
