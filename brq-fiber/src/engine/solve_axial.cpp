// Axial equilibrium at fixed curvatures: a symmetric bracket around eps0 = 0 that doubles until N
// changes sign, then bisection down to the last representable midpoint; when that plane leaves a
// strain-limited fibre outside its bounds, bisection over the range that keeps them all inside.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"
#include "engine_checks.hpp"
#include "strain_bounds.hpp"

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

namespace {

struct Bracket {
  double lo = 0.0, hi = 0.0, f_lo = 0.0, f_hi = 0.0;  // f_lo < 0 < f_hi unless a root was hit
  std::uint64_t count = 0;                            // bisection steps
};

// Bisection down to the last representable midpoint or max_iterations steps; an exact root closes
// the bracket onto it.
template <typename Excess>
Bracket bisect(const Excess& excess, Bracket b, std::uint64_t max_iterations) {
  b.count = 0;
  while (b.count < max_iterations) {
    const double mid = (b.hi + b.lo) * 0.5;
    if (mid == b.lo || mid == b.hi) break;  // no representable midpoint left
    const double f = excess(mid);
    ++b.count;
    if (f == 0.0) return {mid, mid, 0.0, 0.0, b.count};
    if (f < 0.0) {
      b.lo = mid;
      b.f_lo = f;
    } else {
      b.hi = mid;
      b.f_hi = f;
    }
  }
  return b;
}

double closer_end(const Bracket& b) { return std::abs(b.f_lo) <= std::abs(b.f_hi) ? b.lo : b.hi; }
double farther_end(const Bracket& b) { return std::abs(b.f_lo) <= std::abs(b.f_hi) ? b.hi : b.lo; }

}  // namespace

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
  const std::vector<StrainBounds> bounds = strain_bounds(laws);
  const auto admissible = [&](double eps0) { return within_bounds(fibers, bounds, plane_at(eps0)); };

  // A crushed or exhausted fibre carries nothing, so N(eps0) may meet the target on planes outside
  // the strain bounds as well as inside them: the range that keeps every strain-limited fibre
  // within its bounds is searched when the free bracket lands outside it.
  const auto within = [&]() -> std::optional<AxialSolution> {
    Bracket b{-options.bracket_half_width_max, options.bracket_half_width_max};
    for (const Fiber& f : fibers) {
      const StrainBounds& limit = bounds[f.law_index];
      if (!limit.limited) continue;
      const double w = theta_z * f.y + theta_y * f.z;
      b.lo = std::fmax(b.lo, limit.lower - w);
      b.hi = std::fmin(b.hi, limit.upper - w);
    }
    if (!(b.lo <= b.hi)) return std::nullopt;
    b.f_lo = excess(b.lo);
    b.f_hi = excess(b.hi);
    if (!(b.f_lo <= 0.0 && b.f_hi >= 0.0)) return std::nullopt;
    if (b.f_lo != 0.0 && b.f_hi != 0.0) b = bisect(excess, b, options.max_iterations);
    // The ends lie within the bounds up to the rounding of (bound - w) + w.
    for (const double eps0 : {closer_end(b), farther_end(b)}) {
      if (admissible(eps0)) return solution_at(eps0, b.count);
    }
    return std::nullopt;
  };

  const auto free = [&]() {
    if (excess(0.0) == 0.0) return solution_at(0.0, 0);
    double h = options.bracket_half_width0;
    std::uint64_t count = 0;
    for (;;) {
      const double f_lo = excess(-h), f_hi = excess(h);
      if (f_lo == 0.0) return solution_at(-h, count);
      if (f_hi == 0.0) return solution_at(h, count);
      if (f_lo < 0.0 && f_hi > 0.0) {  // N increases with eps0: no reversed bracket
        const Bracket b = bisect(excess, Bracket{-h, h, f_lo, f_hi}, options.max_iterations);
        return solution_at(closer_end(b), b.count);
      }
      h *= 2.0;
      ++count;
      if (h > options.bracket_half_width_max) throw Error(Error::Unreachable{"axial bracket", count});
    }
  };

  try {
    const AxialSolution found = free();
    if (admissible(found.eps0)) return found;
    return within().value_or(found);
  } catch (const FiberEngineError& e) {
    if (!e.is_unreachable()) throw;
    if (const std::optional<AxialSolution> inside = within()) return *inside;
    throw;
  }
}

}  // namespace brq_fiber::engine
