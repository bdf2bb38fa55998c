// Ultimate interaction points by a radial search on the curvature magnitude, and moment-curvature
// traces, both on axial equilibrium.
#include "brq_fiber/engine/interaction.hpp"

#include <cmath>
#include <limits>

#include "engine_checks.hpp"

namespace brq_fiber::engine {

using Error = FiberEngineError;

namespace {

constexpr int kMaxDoublings = 100;

struct StrainBounds {
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
  bool limited = false;
};

// R: the smallest magnitude of a lower strain bound over the strain-limited fibres.
double smallest_limit(Fibers fibers, const std::vector<StrainBounds>& bounds) {
  double r = std::numeric_limits<double>::infinity();
  bool any = false;
  for (const Fiber& f : fibers) {
    const StrainBounds& b = bounds[f.law_index];
    if (!b.limited) continue;
    any = true;
    r = std::fmin(r, std::abs(b.lower));
  }
  if (!any || !std::isfinite(r) || !(r > 0.0)) throw Error(Error::NoStrainLimitedLaw{});
  return r;
}

class RadialSearch {
 public:
  RadialSearch(Fibers fibers, Laws laws, const AxialOptions& options, double n_target)
      : fibers_(fibers), laws_(laws), options_(options), n_target_(n_target) {
    bounds_.reserve(laws.size());
    for (const ambient::AmbientLaw& law : laws) {
      const std::optional<double> lo = ambient::eps_min(law);
      const std::optional<double> hi = ambient::eps_max(law);
      StrainBounds b;
      b.limited = lo || hi;
      if (lo) b.lower = *lo;
      if (hi) b.upper = *hi;
      bounds_.push_back(b);
    }
    r_ = smallest_limit(fibers, bounds_);
  }

  InteractionPoint point(double alpha) const {
    require_finite("alpha", {alpha});
    const double s = std::sin(alpha), c = std::cos(alpha);
    std::optional<AxialSolution> best = admissible(0.0, s, c);
    if (!best) throw Error(Error::Unreachable{"interaction at kappa = 0", 0});

    double d = 0.0;
    for (const Fiber& f : fibers_) d = std::fmax(d, std::abs(f.y * c + f.z * s));
    double g = 0.0;                      // largest admissible curvature known
    double h = d > 0.0 ? r_ / d : 1.0;  // first guess: the extreme fibre at the smallest limit
    for (int tests = 0;;) {
      std::optional<AxialSolution> trial = admissible(h, s, c);
      if (!trial) break;
      g = h;
      best = trial;
      if (++tests == kMaxDoublings + 1) throw Error(Error::Unreachable{"interaction upper bound", kMaxDoublings + 1});
      h *= 2.0;
    }
    for (std::uint64_t step = 0; step < options_.max_iterations; ++step) {
      const double mid = (h + g) * 0.5;
      if (mid == g || mid == h) break;
      if (std::optional<AxialSolution> trial = admissible(mid, s, c)) {
        g = mid;
        best = trial;
      } else {
        h = mid;
      }
    }
    return {alpha, g, *best};
  }

 private:
  // The axial equilibrium at curvature kappa when every strain-limited fibre stays in range; none
  // when outside or when no equilibrium can be bracketed.
  std::optional<AxialSolution> admissible(double kappa, double s, double c) const {
    try {
      const AxialSolution sol = solve_axial_checked(fibers_, laws_, options_, kappa * s, kappa * c, n_target_);
      if (within_bounds(sol)) return sol;
    } catch (const FiberEngineError& e) {
      if (!e.is_unreachable()) throw;
    }
    // A crushed or exhausted fibre carries nothing, so N(eps0) may also cross the target outside
    // the bounds, where the free bracket can land; look again inside them.
    return bounded_equilibrium(kappa * s, kappa * c);
  }

  bool within_bounds(const AxialSolution& sol) const {
    for (const Fiber& f : fibers_) {
      const StrainBounds& b = bounds_[f.law_index];
      if (!b.limited) continue;
      const double eps = sol.eps0 + sol.theta_z * f.y + sol.theta_y * f.z;
      if (!(eps >= b.lower && eps <= b.upper)) return false;
    }
    return true;
  }

  // Bisection on eps0 over the range that keeps every strain-limited fibre within its bounds
  // (itself within the free bracket's reach), when N - n_target changes sign across it.
  std::optional<AxialSolution> bounded_equilibrium(double theta_y, double theta_z) const {
    double lo = -options_.bracket_half_width_max, hi = options_.bracket_half_width_max;
    for (const Fiber& f : fibers_) {
      const StrainBounds& b = bounds_[f.law_index];
      if (!b.limited) continue;
      const double w = theta_z * f.y + theta_y * f.z;
      lo = std::fmax(lo, b.lower - w);
      hi = std::fmin(hi, b.upper - w);
    }
    if (!(lo <= hi)) return std::nullopt;
    const auto solution_at = [&](double eps0, std::uint64_t iterations) {
      const Resultants r = integrate(fibers_, laws_, StrainPlane{eps0, theta_y, theta_z});
      return AxialSolution{eps0, theta_y, theta_z, r.n, r.mz, r.my, iterations};
    };
    const auto excess = [&](double eps0) {
      return integrate(fibers_, laws_, StrainPlane{eps0, theta_y, theta_z}).n - n_target_;
    };
    double f_lo = excess(lo), f_hi = excess(hi);
    if (!(f_lo <= 0.0 && f_hi >= 0.0)) return std::nullopt;
    std::uint64_t count = 0;
    while (f_lo != 0.0 && f_hi != 0.0 && count < options_.max_iterations) {
      const double mid = (lo + hi) * 0.5;
      if (mid == lo || mid == hi) break;
      const double f = excess(mid);
      ++count;
      if (f < 0.0) {
        lo = mid;
        f_lo = f;
      } else {
        hi = mid;
        f_hi = f;
      }
    }
    // The ends are within the bounds up to the rounding of b - w + w: keep the one that checks.
    const AxialSolution near = solution_at(std::abs(f_lo) <= std::abs(f_hi) ? lo : hi, count);
    if (within_bounds(near)) return near;
    const AxialSolution other = solution_at(std::abs(f_lo) <= std::abs(f_hi) ? hi : lo, count);
    if (within_bounds(other)) return other;
    return std::nullopt;
  }

  Fibers fibers_;
  Laws laws_;
  AxialOptions options_;
  double n_target_;
  std::vector<StrainBounds> bounds_;  // per law
  double r_ = 0.0;
};

}  // namespace

std::vector<InteractionPoint> interaction_curve(Fibers fibers, Laws laws, std::span<const double> alphas,
                                                const AxialOptions& options, double n_target) {
  validate_fibers(fibers, laws);
  check_axial_options(options);
  require_finite("n_target", {n_target});
  const RadialSearch search(fibers, laws, options, n_target);
  std::vector<InteractionPoint> points;
  points.reserve(alphas.size());
  for (double alpha : alphas) points.push_back(search.point(alpha));
  return points;
}

std::vector<AxialSolution> m_kappa(Fibers fibers, Laws laws, std::span<const std::pair<double, double>> curvatures,
                                   const AxialOptions& options, double n_target) {
  std::vector<AxialSolution> out;
  out.reserve(curvatures.size());
  for (const auto& [theta_y, theta_z] : curvatures) {
    out.push_back(solve_axial(fibers, laws, options, theta_y, theta_z, n_target));
  }
  return out;
}

}  // namespace brq_fiber::engine
