// Ultimate interaction points by a radial search on the curvature magnitude, and moment-curvature
// traces, both on axial equilibrium.
#include "brq_fiber/engine/interaction.hpp"

#include <cmath>
#include <limits>

#include "brq_model/interrupt.hpp"
#include "engine_checks.hpp"

namespace brq_fiber::engine {

using Error = FiberEngineError;

namespace {

constexpr int kMaxDoublings = 100;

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
      : fibers_(fibers), laws_(laws), options_(options), n_target_(n_target), bounds_(strain_bounds(laws)) {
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
  // when there is no such equilibrium.
  std::optional<AxialSolution> admissible(double kappa, double s, double c) const {
    return solve_axial_admissible(fibers_, laws_, bounds_, options_, kappa * s, kappa * c, n_target_);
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
  for (double alpha : alphas) {
    brq_model::check_interrupt();
    points.push_back(search.point(alpha));
  }
  return points;
}

std::vector<AxialSolution> m_kappa(Fibers fibers, Laws laws, std::span<const std::pair<double, double>> curvatures,
                                   const AxialOptions& options, double n_target) {
  std::vector<AxialSolution> out;
  out.reserve(curvatures.size());
  for (const auto& [theta_y, theta_z] : curvatures) {
    brq_model::check_interrupt();  // one axial equilibrium per curvature: microseconds to milliseconds
    out.push_back(solve_axial(fibers, laws, options, theta_y, theta_z, n_target));
  }
  return out;
}

}  // namespace brq_fiber::engine
