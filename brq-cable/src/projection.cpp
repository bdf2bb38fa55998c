// Closed-form catenary projections with their derivatives, the taut-limit series that replaces
// them when the sag is negligible, and the starting state of the Newton solve.
#include "brq_cable/kernel.hpp"

#include <algorithm>
#include <cmath>

namespace brq_cable::kernel {

namespace {

// Below this ratio w*L0/H the exact differences (T2 - T1)/w, (A2 - A1) lose most of their digits
// to cancellation; the series in q = w*L0/H is accurate to O(q^6) there.
constexpr double kTautSeriesRatio = 0.005;

CatenaryProjection exact_projection(double h, double v1, double l0, double ea, double w) {
  const double v2 = v1 + w * l0;
  const double t1 = std::hypot(h, v1);
  const double t2 = std::hypot(h, v2);
  const double a1 = std::asinh(v1 / h);
  const double a2 = std::asinh(v2 / h);
  const double dv_t = v2 / t2 - v1 / t1;
  CatenaryProjection p;
  p.lx = h * l0 / ea + (h / w) * (a2 - a1);
  p.lz = l0 * (v1 + w * l0 / 2.0) / ea + (t2 - t1) / w;
  p.f_hh = l0 / ea + (a2 - a1) / w - dv_t / w;
  p.f_hv = (h / w) * (1.0 / t2 - 1.0 / t1);
  p.f_vv = l0 / ea + dv_t / w;
  p.gx = h / ea + h / t2;
  p.gz = v2 / ea + v2 / t2;
  p.taut_series = false;
  return p;
}

CatenaryProjection series_projection(double h, double v1, double l0, double ea, double w) {
  const double v2 = v1 + w * l0;
  const double q = w * l0 / h;
  const double tau = (v1 + w * l0 / 2.0) / h;
  const double b = tau * tau;
  const double one_b = 1.0 + b;
  const double d = 1.0 / std::sqrt(one_b);  // (1+B)^(-1/2)
  const double p3 = d * d * d;               // (1+B)^(-3/2)
  const double e = p3 * d * d;               // (1+B)^(-5/2)
  const double p7 = e * d * d;               // (1+B)^(-7/2)
  const double g = p7 * d * d;               // (1+B)^(-9/2)
  const double p11 = g * d * d;              // (1+B)^(-11/2)
  const double q2 = q * q / 24.0;
  const double q4 = q * q * q * q / 1920.0;

  const double ix = d + q2 * (2.0 * b - 1.0) * e + q4 * (24.0 * b * b - 72.0 * b + 9.0) * g;
  const double iz = tau * d - q2 * 3.0 * tau * e + q4 * tau * (45.0 - 60.0 * b) * g;
  const double hx = q2 * tau * (9.0 - 6.0 * b) * p7 - tau * p3 +
                    q4 * tau * (600.0 * b - 225.0 - 120.0 * b * b) * p11;
  const double cz = p3 + q2 * (12.0 * b - 3.0) * p7 + q4 * (45.0 - 540.0 * b + 360.0 * b * b) * p11;
  const double k = (q / 12.0) * (2.0 * b - 1.0) * e +
                   (q * q * q / 480.0) * (24.0 * b * b - 72.0 * b + 9.0) * g;

  CatenaryProjection p;
  p.lx = h * l0 / ea + l0 * ix;
  p.lz = h * l0 * tau / ea + l0 * iz;
  p.f_hh = l0 / ea + l0 * (-(q / h) * k - (tau / h) * hx);
  p.f_hv = l0 * hx / h;
  p.f_vv = l0 / ea + l0 * cz / h;
  p.gx = h / ea + ix + q * (k + hx / 2.0);
  p.gz = v2 / ea + iz +
         q * ((q / 12.0) * (-3.0 * tau * e) + (q * q * q / 480.0) * tau * (45.0 - 60.0 * b) * g +
              cz / 2.0);
  p.taut_series = true;
  return p;
}

}  // namespace

CatenaryProjection projection(double h, double v1, double l0, double ea, double w) {
  if (w * l0 > kTautSeriesRatio * h) return exact_projection(h, v1, l0, ea, w);
  return series_projection(h, v1, l0, ea, w);
}

std::pair<double, double> initial_guess(double dx, double dz, double l0, double ea, double w) {
  const double c = std::hypot(dx, dz);
  if (c / l0 - 1.0 > 0.0) {
    // Chord longer than L0: a straight cable carrying the elastic tension (at least w*c).
    const double t = std::max(ea * (c / l0 - 1.0), w * c);
    return {dx * t / c, dz * t / c - w * l0 / 2.0};
  }
  // Inextensible catenary of length L0: sinh(z) = lambda*z with z = w*dx/(2H).
  // A chord of length L0 has lambda = 1 exactly; rounding can put it just below, where
  // sinh(z) = lambda*z has no positive root and Newton would run to z <= 0 (H <= 0).
  const double lambda =
      std::fmax(std::sqrt(std::max(l0 * l0 - dz * dz, 2.2250738585072014e-308)) / dx, 1.0);
  double z;
  if (lambda > 3.0) {
    z = std::asinh(lambda);
    for (int i = 0; i < 19; ++i) z = std::asinh(lambda * z);
  } else {
    z = std::max(std::sqrt(6.0 * (lambda - 1.0)), 1e-8);
  }
  for (int i = 0; i < 50; ++i) {
    const double slope = std::cosh(z) - lambda;
    if (slope <= 0.0) {  // left of the root's basin: move right
      z *= 2.0;
      continue;
    }
    const double step = (std::sinh(z) - lambda * z) / slope;
    z -= step;
    if (std::abs(step) <= 1e-12 * std::max(std::abs(z), 1.0)) break;
  }
  const double h = w * dx / (2.0 * z);
  return {h, h * std::sinh(std::atanh(dz / l0) - z)};
}

}  // namespace brq_cable::kernel
