// The EN 1993-1-2 stress-strain law on |ε|: linear to ε_p, an ellipse to ε_y = 0.02, the plateau
// f_y to ε_t, a straight descent to 0 at ε_u. The stress takes the sign of ε.
#include <cmath>

#include "brq_fiber/steel_fire/steel_fire_material.hpp"

namespace brq_fiber::steel_fire {

namespace {

double magnitude(const HotSteelParams& p, double x) {
  if (x <= p.eps_p) return p.e_theta * x;
  if (x < p.eps_y) {
    if (!(p.a > 0.0)) return p.f_y;
    const double r = p.eps_y - x;
    return p.f_p - p.c + (p.b / p.a) * std::sqrt(std::fmax(p.a * p.a - r * r, 0.0));
  }
  if (x <= p.eps_t) return p.f_y;
  if (x < p.eps_u) return p.f_y * (1.0 - (x - p.eps_t) / (p.eps_u - p.eps_t));
  return 0.0;
}

}  // namespace

double steel_stress_params(const HotSteelParams& p, double eps) {
  const double s = magnitude(p, std::fabs(eps));
  return eps < 0.0 ? -s : s;
}

double steel_secant_params(const HotSteelParams& p, double eps) {
  const double x = std::fabs(eps);
  if (x <= p.eps_p) return p.e_theta;
  return std::fabs(magnitude(p, x)) / x;
}

double steel_tangent_params(const HotSteelParams& p, double eps) {
  const double x = std::fabs(eps);
  if (x <= p.eps_p) return p.e_theta;
  if (x < p.eps_y) {
    const double r = p.eps_y - x;
    const double root = p.a * p.a - r * r;
    if (p.a > 0.0 && root > 0.0) return r * (p.b / p.a) / std::sqrt(root);
    return 0.0;
  }
  if (x > p.eps_t && x < p.eps_u) return -p.f_y / (p.eps_u - p.eps_t);
  return 0.0;
}

}  // namespace brq_fiber::steel_fire
