// Tension control on the taut branch: the tension falls as L0 grows from the elastic cap at
// c/1.045 until the self-weight floor; a geometric march brackets the target, Brent refines it.
#include "brq_cable/control.hpp"

#include <cmath>

namespace brq_cable::control {

namespace {

double tension_of(const kernel::CableEndForces& f, TensionTarget::Kind kind) {
  switch (kind) {
    case TensionTarget::Kind::Horizontal: return f.h;
    case TensionTarget::Kind::EndOne: return f.t1();
    case TensionTarget::Kind::EndTwo: return f.t2();
  }
  return f.h;
}

}  // namespace

std::pair<double, kernel::CableEndForces> solve_tension_control(const TensionTarget& target,
                                                                const CatenaryOptions& opts,
                                                                double dx, double dz, double ea,
                                                                double w) {
  if (!std::isfinite(target.value)) throw CableError::non_finite("target tension");
  if (!(target.value > 0.0)) throw CableError::bad_target(target.value);

  const auto residual = [&](double l0) {
    return tension_of(kernel::solve_catenary(opts, dx, dz, l0, ea, w), target.kind) - target.value;
  };

  const double chord = std::hypot(dx, dz);
  // Just inside the 5 % stretch limit: the highest tension the elastic model admits.
  const double m = chord / 1.045;
  double lo = m;
  double f_lo = residual(m);
  if (f_lo < 0.0) throw CableError::bracket_failed(m, m);

  double hi = 0.0;
  double f_hi = 0.0;
  bool bracketed = false;
  for (int j = 1; j <= 60; ++j) {
    const double l0 = m * std::pow(1.05, j);
    const double r = residual(l0);
    if (r <= 0.0) {
      hi = l0;
      f_hi = r;
      bracketed = true;
      break;
    }
    if (r > f_lo) throw CableError::bracket_failed(lo, l0);  // past the self-weight floor
    lo = l0;
    f_lo = r;
  }
  if (!bracketed) throw CableError::bracket_failed(m, m * std::pow(1.05, 60));

  // Brent's method: a and b bracket the root with b the best estimate, c the previous b side.
  double a = lo, fa = f_lo, b = hi, fb = f_hi;
  double c = b, fc = fb;
  double d = b - a, e = d;
  for (std::uint32_t iter = 0; iter < opts.brent_max_iter; ++iter) {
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
    const double tol = 0.5 * chord * opts.brent_tol_rel + std::abs(b) * 4.440892098500626e-16;
    const double xm = 0.5 * (c - b);
    if (std::abs(xm) <= tol || fb == 0.0) {
      return {b, kernel::solve_catenary(opts, dx, dz, b, ea, w)};
    }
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
    fb = residual(b);
  }
  throw CableError::no_convergence("brent-tension-control", opts.brent_max_iter);
}

}  // namespace brq_cable::control
