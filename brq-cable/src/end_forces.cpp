// Quantities derived from a solved catenary state.
#include "brq_cable/kernel.hpp"

#include <cmath>

namespace brq_cable::kernel {

std::string_view regime_name(CableRegime regime) {
  return regime == CableRegime::Exact ? "exact" : "linear_surrogate";
}

double CableEndForces::t1() const { return std::hypot(h, v1); }

double CableEndForces::t2() const { return std::hypot(h, v2()); }

double CableEndForces::stretched_length() const {
  const double tension1 = t1();
  const double tension2 = t2();
  double integral;  // of T over the unstrained length
  if (taut_series) {
    // Nearly straight: T varies little and smoothly, Simpson's rule is exact to rounding.
    const double t_mid = std::hypot(h, v1 + w * l0 / 2.0);
    integral = l0 * (tension1 + 4.0 * t_mid + tension2) / 6.0;
  } else {
    const double a1 = std::asinh(v1 / h);
    const double a2 = std::asinh(v2() / h);
    integral = (h * h * (a2 - a1) + v2() * tension2 - v1 * tension1) / (2.0 * w);
  }
  return l0 + integral / ea;
}

std::pair<double, double> CableEndForces::d_dl0() const {
  const CatenaryProjection p = projection(h, v1, l0, ea, w);
  const double det = p.f_hh * p.f_vv - p.f_hv * p.f_hv;
  return {-(p.f_vv * p.gx - p.f_hv * p.gz) / det, -(-p.f_hv * p.gx + p.f_hh * p.gz) / det};
}

}  // namespace brq_cable::kernel
