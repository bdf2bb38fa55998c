// Axial equilibrium at fixed curvatures: a symmetric bracket around eps0 = 0 that doubles until N
// changes sign, then bisection down to the last representable midpoint.
#include <cmath>

#include "brq_fiber/engine/section_engine.hpp"
#include "engine_checks.hpp"

namespace brq_fiber::engine {

using Error = FiberEngineError;

void check_axial_options(const AxialOptions& o) {
  const auto bad = [](const char* message) { return Error(Error::BadOptions{message}); };
  if (o.max_iterations == 0) throw bad("max_iterations must be >= 1");
  // -0.0 <= 0.0: a negative zero is refused too.
  if (!std::isfinite(o.bracket_half_width0) || o.bracket_half_width0 <= 0.0) {
    throw bad("bracket_half_width0 must be finite and > 0");
  }
  if (!std::isfinite(o.bracket_half_width_max) || o.bracket_half_width_max < o.bracket_half_width0) {
    throw bad("bracket_half_width_max must be finite and >= bracket_half_width0");
  }
}

AxialSolution solve_axial(Fibers fibers, Laws laws, const AxialOptions& options, double theta_y, double theta_z,
                          double n_target) {
  validate_fibers(fibers, laws);
  check_axial_options(options);
  return solve_axial_checked(fibers, laws, options, theta_y, theta_z, n_target);
}

AxialSolution solve_axial_checked(Fibers fibers, Laws laws, const AxialOptions& options, double theta_y,
                                  double theta_z, double n_target) {
  require_finite("curvature", {theta_y, theta_z});
  require_finite("n_target", {n_target});
  const auto plane_at = [&](double eps0) { return StrainPlane{eps0, theta_y, theta_z}; };
  const auto solution_at = [&](double eps0, std::uint64_t iterations) {
    const Resultants s = integrate(fibers, laws, plane_at(eps0));
    return AxialSolution{eps0, theta_y, theta_z, s.n, s.mz, s.my, iterations};
  };
  const auto excess = [&](double eps0) { return integrate(fibers, laws, plane_at(eps0)).n - n_target; };

  if (excess(0.0) == 0.0) return solution_at(0.0, 0);

  double h = options.bracket_half_width0;
  std::uint64_t count = 0;
  double lo = 0.0, hi = 0.0, f_lo = 0.0, f_hi = 0.0;
  for (;;) {
    f_lo = excess(-h);
    f_hi = excess(h);
    if (f_lo == 0.0) return solution_at(-h, count);
    if (f_hi == 0.0) return solution_at(h, count);
    if (f_lo < 0.0 && f_hi > 0.0) break;  // N increases with eps0: no reversed bracket
    h *= 2.0;
    ++count;
    if (h > options.bracket_half_width_max) throw Error(Error::Unreachable{"axial bracket", count});
  }
  lo = -h;
  hi = h;

  count = 0;
  while (count < options.max_iterations) {
    const double mid = (hi + lo) * 0.5;
    if (mid == lo || mid == hi) break;  // no representable midpoint left
    const double f = excess(mid);
    ++count;
    if (f == 0.0) return solution_at(mid, count);
    if (f < 0.0) {
      lo = mid;
      f_lo = f;
    } else {
      hi = mid;
      f_hi = f;
    }
  }
  return solution_at(std::abs(f_lo) <= std::abs(f_hi) ? lo : hi, count);
}

}  // namespace brq_fiber::engine
