// Brent's root finder on a bracket: inverse quadratic interpolation, the secant step and
// bisection, as the one-dimensional searches of the engine share it (cable tension control, and
// the searches for critical loads and tuning parameters).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace brq_model {

struct BrentOptions {
  double abs_tol = 0.0;           // stop when the bracket's half-width is within abs_tol + 2 eps |x|
  std::uint32_t max_iter = 200;   // evaluations of f after the two bracket ends
};

// A root of f in the bracket [a, b], given f(a) = fa and f(b) = fb of opposite signs (or one of
// them zero). Returns nullopt when max_iter evaluations do not reach the tolerance: the caller
// reports it in its own terms.
template <typename F>
std::optional<double> brent_root(F&& f, double a, double fa, double b, double fb, const BrentOptions& options) {
  // b is the best estimate; b and c bracket the root; a is the previous b.
  double c = b, fc = fb;
  double d = b - a, e = d;
  for (std::uint32_t iter = 0; iter < options.max_iter; ++iter) {
    if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    if (std::abs(fc) < std::abs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol = options.abs_tol + std::abs(b) * 4.440892098500626e-16;
    const double xm = 0.5 * (c - b);
    if (std::abs(xm) <= tol || fb == 0.0) return b;
    if (std::abs(e) >= tol && std::abs(fa) > std::abs(fb)) {
      // Inverse quadratic interpolation, or the secant step when only two points are distinct.
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        const double qa = fa / fc;
        const double r = fb / fc;
        p = s * (2.0 * xm * qa * (qa - r) - (b - a) * (r - 1.0));
        q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::abs(p);
      const double min1 = 3.0 * xm * q - std::abs(tol * q);
      const double min2 = std::abs(e * q);
      if (2.0 * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::abs(d) > tol ? d : std::copysign(tol, xm);
    fb = f(b);
  }
  return std::nullopt;
}

}  // namespace brq_model
