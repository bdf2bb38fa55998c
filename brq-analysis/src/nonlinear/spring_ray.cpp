/*
 * Evaluates the energy of the structure on its springs along a ray, each term relative to t = 0.
 * The slope adds each moving spring's change in reaction to the ray's own linear slope.
 * energy_change integrates that slope exactly between the kinks where a spring crosses a yield,
 * and energy_size gives the size of those same sums so that rounding can be judged. minimum
 * brackets the root of the nondecreasing slope between two kinks and interpolates it, and
 * first_return finds where a held spring's displacement comes back to its yield.
 */
#include "nonlinear/spring_ray.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brq_analysis::nonlinear {

namespace {

// The t in (0, t_end) at which term t's displacement s + t·ds reaches a yield, ascending.
std::vector<double> term_kinks(const SpringTerm& term, double s, double ds, double t_end) {
  std::vector<double> out;
  for (double yield : {lower_yield(term), upper_yield(term)}) {
    // ds is nonzero here because the only caller skips still terms. Both yields are tried, since
    // the ray may cross one and then the other before t_end.
    const double t = (yield - s) / ds;
    if (t > 0.0 && t < t_end) out.push_back(t);
  }
  // The kinks are sorted so that the trapezoids in energy_change run from 0 to t in order. A yield
  // behind the ray (t ≤ 0) or at or past t_end adds no kink.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

double SpringRay::slope(double t) const {
  // Each term adds ds·(r(s) − r(s + t·ds)), which is 0 at t = 0, so slope(0) is exactly slope0.
  double d = slope0 + t * curvature;
  for (std::size_t j = 0; j < terms.size(); ++j)
    if (ds[j] != 0.0)
      d += ds[j] * (law_reaction(terms[j], s[j], share) - law_reaction(terms[j], s[j] + t * ds[j], share));
  return d;
}

double SpringRay::energy_change(double t) const {
  double e = t * (slope0 + 0.5 * t * curvature);
  // Each term's share beyond its slope at 0 is the integral of a piecewise linear function of t
  // that starts at 0: exact by trapezoids between its kinks.
  for (std::size_t j = 0; j < terms.size(); ++j) {
    if (ds[j] == 0.0) continue;
    const double r0 = law_reaction(terms[j], s[j], share);
    const auto g = [&](double tau) { return ds[j] * (r0 - law_reaction(terms[j], s[j] + tau * ds[j], share)); };
    double from = 0.0, g_from = 0.0;
    std::vector<double> points = term_kinks(terms[j], s[j], ds[j], t);
    // t closes the last piece. With kinks {1, 3} and t = 4 the pieces are [0,1], [1,3] and [3,4],
    // and g is linear on each, so the trapezoids are exact.
    points.push_back(t);
    for (double to : points) {
      const double g_to = g(to);
      e += 0.5 * (to - from) * (g_from + g_to);
      from = to;
      g_from = g_to;
    }
  }
  return e;
}

double SpringRay::energy_size(double t) const {
  // Every summand is taken in absolute value, and each term's integral is bounded by its step
  // times both end reactions.
  double size = std::abs(t * slope0) + 0.5 * t * t * std::abs(curvature);
  for (std::size_t j = 0; j < terms.size(); ++j)
    if (ds[j] != 0.0)
      size += std::abs(t * ds[j]) *
              (std::abs(law_reaction(terms[j], s[j], share)) + std::abs(law_reaction(terms[j], s[j] + t * ds[j], share)));
  return size;
}

std::optional<double> SpringRay::minimum() const {
  // The slope never decreases, so when it is not below 0 at the start, t = 0 is least.
  if (slope(0.0) >= 0.0) return 0.0;
  // Putting 0 among the kinks lets the bracket start where the slope is below 0.
  std::vector<double> kinks{0.0};
  for (std::size_t j = 0; j < terms.size(); ++j) {
    if (ds[j] == 0.0) continue;
    for (double yield : {lower_yield(terms[j]), upper_yield(terms[j])}) {
      const double t = (yield - s[j]) / ds[j];
      if (t > 0.0 && std::isfinite(t)) kinks.push_back(t);
    }
  }
  std::sort(kinks.begin(), kinks.end());
  kinks.erase(std::unique(kinks.begin(), kinks.end()), kinks.end());
  double t_lo = 0.0, t_hi = 0.0;
  if (slope(kinks.back()) <= 0.0) {
    // Past the last kink the slope is linear: a second point gives it.
    t_lo = kinks.back();
    t_hi = 2.0 * t_lo + 1.0;
    // Past the last kink the slope is linear. If it does not rise from t_lo to t_hi, it stays ≤ 0
    // for ever and the energy falls without end.
    if (slope(t_hi) <= slope(t_lo)) return std::nullopt;
  } else {
    std::size_t lo = 0, hi = kinks.size() - 1;  // slope(kinks[lo]) ≤ 0 < slope(kinks[hi])
    // This holds at the start because slope(0) < 0 and, in this branch, slope at the last kink is
    // > 0.
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      (slope(kinks[mid]) > 0.0 ? hi : lo) = mid;
    }
    t_lo = kinks[lo];
    t_hi = kinks[hi];
  }
  const double d_lo = slope(t_lo), d_hi = slope(t_hi);
  // Here the slope's root is linearly interpolated: −3 at t_lo = 2 and 3 at t_hi = 5 give 2 +
  // 3·(3/6) = 3.5. The max keeps rounding from placing the root before t_lo. In the open branch
  // the root may lie past t_hi, which the linear slope there allows.
  return std::max(t_lo, t_lo + (t_hi - t_lo) * (-d_lo / (d_hi - d_lo)));
}

std::optional<std::pair<double, std::size_t>> SpringRay::first_return(std::span<const SpringState> states) const {
  std::optional<std::pair<double, std::size_t>> first;
  for (std::size_t j = 0; j < terms.size(); ++j) {
    // Only an AtLower term moving down or an AtUpper term moving up is counted. It reaches its
    // yield at t = (yield − s)/ds.
    const bool returns = (states[j] == SpringState::AtLower && ds[j] < 0.0) ||
                         (states[j] == SpringState::AtUpper && ds[j] > 0.0);
    if (!returns) continue;
    const double yield = states[j] == SpringState::AtLower ? lower_yield(terms[j]) : upper_yield(terms[j]);
    const double t = (yield - s[j]) / ds[j];
    // A t that is not positive or not finite is skipped. On a tie the lower index stays, because
    // only a strictly smaller t replaces the first.
    if (t > 0.0 && std::isfinite(t) && (!first || t < first->first)) first = std::pair(t, j);
  }
  return first;
}

}  // namespace brq_analysis::nonlinear
