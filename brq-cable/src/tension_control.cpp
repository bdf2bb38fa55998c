// Tension control on the taut branch: the tension falls as L0 grows from the elastic cap at
// c/1.045 until the self-weight floor; a geometric march brackets the target, Brent refines it.
#include "brq_cable/control.hpp"

#include <cmath>
#include <optional>

#include "brq_model/brent.hpp"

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

  const brq_model::BrentOptions brent{0.5 * chord * opts.brent_tol_rel, opts.brent_max_iter};
  if (const std::optional<double> l0 = brq_model::brent_root(residual, lo, f_lo, hi, f_hi, brent))
    return {*l0, kernel::solve_catenary(opts, dx, dz, *l0, ea, w)};
  throw CableError::no_convergence("brent-tension-control", opts.brent_max_iter);
}

}  // namespace brq_cable::control
