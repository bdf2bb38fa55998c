// The read-only queries of an influence line: ordinate, signed areas and the moving convoy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "brq_analysis/influence/influence_line.hpp"
#include "influence/influence_extreme.hpp"
#include "influence/signed_area.hpp"

namespace brq_analysis {
namespace {

using detail::kZeroWidth;
using Areas = detail::SignedArea;

constexpr std::uint64_t kMinChunk = 512;

}  // namespace

// Linear interpolation between the samples that bracket the position, and 0 outside the sampled
// range. For example, with x = {0, 2, 4} and values = {0, 1, 3}, position 3 gives j = 2, i = 1 and
// t = 0.5, so the result is 2. At a repeated abscissa, lower_bound stops at the first copy, so the
// value before the jump is returned.
double InfluenceLine::il_at(double position) const {
  // Sample and ordinate arrays of different lengths are read only over their common prefix.
  const std::size_t n = std::min(x.size(), values.size());
  if (std::isnan(position)) return std::numeric_limits<double>::quiet_NaN();
  if (n == 0 || position < x[0] || position > x[n - 1]) return 0.0;
  if (n == 1) return values[0];
  const auto first = x.begin();
  std::size_t j = static_cast<std::size_t>(std::lower_bound(first, first + static_cast<std::ptrdiff_t>(n), position) - first);
  // Only an unsorted line can put j past the last sample; keep the segment inside the samples.
  j = std::min(j, n - 1);
  const std::size_t i = j == 0 ? 0 : j - 1;
  const double width = x[i + 1] - x[i];
  if (std::abs(width) < kZeroWidth) return values[i];
  const double t = (position - x[i]) / width;
  return (1.0 - t) * values[i] + t * values[i + 1];
}

// Trapezoid sums over every interval, with positive and negative parts kept apart. The second
// value holds the negative part.
std::pair<double, double> InfluenceLine::signed_integrals() const {
  const std::size_t n = std::min(x.size(), values.size());
  Areas areas;
  for (std::size_t i = 1; i < n; ++i) areas.add(values[i - 1], values[i], x[i] - x[i - 1]);
  return {areas.positive, areas.negative};
}

// Areas of the line outside the window [lo, hi]. Each interval adds its part left of lo and its
// part right of hi. For example, x0 = 0, x1 = 4, a = 0, b = 4, lo = 1 and hi = 3 adds 0.5 + 3.5 =
// 4, against 8 for the whole interval.
std::pair<double, double> InfluenceLine::signed_integrals_excluding(double lo, double hi) const {
  // Either bound alone would take the whole line on its side, counting the rest twice.
  if (std::isnan(lo) || std::isnan(hi))
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  // A reversed window excludes nothing, so the whole-line areas are returned.
  if (lo > hi) return signed_integrals();
  const std::size_t n = std::min(x.size(), values.size());
  Areas areas;
  for (std::size_t i = 1; i < n; ++i) {
    const double x0 = x[i - 1], x1 = x[i];
    const double a = values[i - 1], b = values[i];
    const double d = x1 - x0;
    // A zero-width interval takes its left value on both sides. Its width is also below
    // kZeroWidth, so its area is negligible.
    const bool jump = std::abs(d) < kZeroWidth;
    const double e = std::fmin(x1, lo);
    if (e > x0) areas.add(a, jump ? a : a + (e - x0) * (b - a) / d, e - x0);
    const double s = std::fmax(x0, hi);
    if (x1 > s) {
      const double left = jump ? a : a + (s - x0) * (b - a) / d;
      const double right = jump ? a : a + d * (b - a) / d;
      areas.add(left, right, x1 - s);
    }
  }
  return {areas.positive, areas.negative};
}

// Axles are (offset, weight) pairs. The reference point sweeps from where the largest offset meets
// the first sample to where the smallest offset meets the last one, over m + 1 evenly spaced
// positions. For example, samples on [0, 10] with offsets {0, -3} and 13 steps give positions 0,
// 1, …, 13.
std::pair<double, double> InfluenceLine::moving_load_extreme(std::span<const Axle> axles,
                                                             std::uint64_t steps) const {
  const std::size_t n = std::min(x.size(), values.size());
  if (axles.empty() || n == 0) return {0.0, 0.0};
  // The reference point belongs to the convoy; NaN offsets do not widen the sweep.
  double o_max = 0.0, o_min = 0.0;
  for (const Axle& axle : axles) {
    o_max = std::fmax(o_max, axle.first);
    o_min = std::fmin(o_min, axle.first);
  }
  const double r0 = x[0] - o_max;
  const double r_last = x[n - 1] - o_min;
  // Zero steps become one interval, so both ends of the sweep are still evaluated.
  const std::uint64_t m = std::clamp<std::uint64_t>(steps, 1, detail::kMaxSweepSteps);
  const double range = r_last - r0;
  const double intervals = static_cast<double>(m);
  return detail::extreme_over_positions(m + 1, kMinChunk, axles.size(), [&](std::uint64_t k) {
    const double r = r0 + static_cast<double>(k) * range / intervals;
    double sum = 0.0;
    for (const Axle& axle : axles) sum += axle.second * il_at(r + axle.first);
    return sum;
  });
}

}  // namespace brq_analysis
