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

double closer_end(const Bracket& b) { return std::abs(b.f_lo) <= std::abs(b.f_hi) ? b.lo : b.hi; }
double farther_end(const Bracket& b) { return std::abs(b.f_lo) <= std::abs(b.f_hi) ? b.hi : b.lo; }

// Axial equilibrium at fixed curvatures on checked fibres and options.
class AxialSearch {
 public:
  AxialSearch(Fibers fibers, Laws laws, const AxialOptions& options, double theta_y, double theta_z, double n_target)
      : fibers_(fibers), laws_(laws), options_(options), theta_y_(theta_y), theta_z_(theta_z), n_target_(n_target) {}

  // The symmetric bracket around eps0 = 0, doubled until N - n_target changes sign.
  AxialSolution free() const {
    if (excess(0.0) == 0.0) return solution_at(0.0, 0);
    double h = options_.bracket_half_width0;
    std::uint64_t count = 0;
    for (;;) {
      const double f_lo = excess(-h), f_hi = excess(h);
      if (f_lo == 0.0) return solution_at(-h, count);
      if (f_hi == 0.0) return solution_at(h, count);
      if (f_lo < 0.0 && f_hi > 0.0) {  // N increases with eps0: no reversed bracket
        const Bracket b = bisect(Bracket{-h, h, f_lo, f_hi});
        return solution_at(closer_end(b), b.count);
      }
      h *= 2.0;
      ++count;
      if (h > options_.bracket_half_width_max) throw Error(Error::Unreachable{"axial bracket", count});
    }
  }

  // The range of eps0 that keeps every strain-limited fibre within its bounds, within the free
  // bracket's reach, when N - n_target changes sign across it; none otherwise.
  std::optional<AxialSolution> within(const std::vector<StrainBounds>& bounds) const {
    Bracket b{-options_.bracket_half_width_max, options_.bracket_half_width_max};
    for (const Fiber& f : fibers_) {
      const StrainBounds& limit = bounds[f.law_index];
      if (!limit.limited) continue;
      const double w = theta_z_ * f.y + theta_y_ * f.z;
      b.lo = std::fmax(b.lo, limit.lower - w);
      b.hi = std::fmin(b.hi, limit.upper - w);
    }
    if (!(b.lo <= b.hi)) return std::nullopt;
    b.f_lo = excess(b.lo);
    b.f_hi = excess(b.hi);
    if (!(b.f_lo <= 0.0 && b.f_hi >= 0.0)) return std::nullopt;
    if (b.f_lo != 0.0 && b.f_hi != 0.0) b = bisect(b);
    // The ends lie within the bounds up to the rounding of (bound - w) + w.
    for (const double eps0 : {closer_end(b), farther_end(b)}) {
      if (within_bounds(fibers_, bounds, plane_at(eps0))) return solution_at(eps0, b.count);
    }
    return std::nullopt;
  }

 private:
  StrainPlane plane_at(double eps0) const { return StrainPlane{eps0, theta_y_, theta_z_}; }
  double excess(double eps0) const { return integrate(fibers_, laws_, plane_at(eps0)).n - n_target_; }
  AxialSolution solution_at(double eps0, std::uint64_t iterations) const {
    const Resultants s = integrate(fibers_, laws_, plane_at(eps0));
    return AxialSolution{eps0, theta_y_, theta_z_, s.n, s.mz, s.my, iterations};
  }

  // Bisection down to the last representable midpoint or max_iterations steps; an exact root
  // closes the bracket onto it.
  Bracket bisect(Bracket b) const {
    b.count = 0;
    while (b.count < options_.max_iterations) {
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

  Fibers fibers_;
  Laws laws_;
  AxialOptions options_;
  double theta_y_, theta_z_, n_target_;
};

}  // namespace

// A crushed or exhausted fibre carries nothing, so N(eps0) may meet the target on planes outside
// the strain bounds as well as inside them: when the free bracket lands outside, the range inside
// the bounds is searched.
AxialSolution solve_axial_checked(Fibers fibers, Laws laws, const AxialOptions& options, double theta_y,
                                  double theta_z, double n_target) {
  require_finite("curvature", {theta_y, theta_z});
  require_finite("n_target", {n_target});
  const AxialSearch search(fibers, laws, options, theta_y, theta_z, n_target);
  const std::vector<StrainBounds> bounds = strain_bounds(laws);
  try {
    const AxialSolution found = search.free();
    if (within_bounds(fibers, bounds, StrainPlane{found.eps0, theta_y, theta_z})) return found;
    return search.within(bounds).value_or(found);
  } catch (const FiberEngineError& e) {
    if (!e.is_unreachable()) throw;
    if (const std::optional<AxialSolution> inside = search.within(bounds)) return *inside;
    throw;
  }
}

std::optional<AxialSolution> solve_axial_admissible(Fibers fibers, Laws laws, const std::vector<StrainBounds>& bounds,
                                                    const AxialOptions& options, double theta_y, double theta_z,
                                                    double n_target) {
  const AxialSearch search(fibers, laws, options, theta_y, theta_z, n_target);
  if (std::optional<AxialSolution> inside = search.within(bounds)) return inside;
  // A law that falls inside its bounds (a softening branch) may cross the target only there.
  try {
    const AxialSolution found = search.free();
    if (within_bounds(fibers, bounds, StrainPlane{found.eps0, theta_y, theta_z})) return found;
  } catch (const FiberEngineError& e) {
    if (!e.is_unreachable()) throw;
  }
  return std::nullopt;
}

}  // namespace brq_fiber::engine
