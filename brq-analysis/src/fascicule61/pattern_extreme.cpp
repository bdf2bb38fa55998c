// The exact segment integral and the sweep of a convoy pattern along an influence line.
#include "brq_analysis/fascicule61/pattern_extreme.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/fascicule61/il_prefix.hpp"
#include "brq_model/interrupt.hpp"
#include "influence/influence_extreme.hpp"
#include "influence/signed_area.hpp"

namespace brq_analysis::fascicule61 {
// Integrates the piecewise-linear influence line exactly over [a, b]. Each segment is clipped to
// the interval, and its clipped piece is added by the trapezoid rule using interpolated end
// ordinates. Returns 0 when a >= b, when either bound is NaN, or when there are fewer than two
// usable points. Example: with points (0,0) and (2,2), a = 1 and b = 2 give y_lo = 1 and y_hi = 2,
// so the sum is 1·1.5 = 1.5.
double il_integral_between(const InfluenceLine& il, double a, double b) {
  const std::size_t n = std::min(il.x.size(), il.values.size());
  if (!(a < b) || n < 2) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    const double x0 = il.x[i - 1], x1 = il.x[i];
    const double lo = std::max(x0, a), hi = std::min(x1, b);
    if (!(hi > lo)) continue;
    const double y0 = il.values[i - 1], y1 = il.values[i];
    const double width = x1 - x0;
    // Interpolating across an almost zero width would divide by nearly nothing. The clipped width
    // cannot exceed the segment width, so the left ordinate is used on that sliver.
    if (std::abs(width) < detail::kZeroWidth) {
      sum += (hi - lo) * y0;
      continue;
    }
    const double y_lo = y0 + (lo - x0) * (y1 - y0) / width;
    const double y_hi = y0 + (hi - x0) * (y1 - y0) / width;
    sum += (hi - lo) * (y_lo + y_hi) * 0.5;
  }
  return sum;
}

// With no distributed segments this defers to moving_load_extreme. Otherwise it sweeps the
// reference point r over intervals+1 evenly spaced positions. At each one it adds every axle load
// times the ordinate at its offset, plus each segment's uniform intensity times the exact
// influence area under it, and tracks the extremes.
std::pair<double, double> pattern_extreme(const InfluenceLine& il, const ConvoyPattern& pattern,
                                          std::uint64_t steps) {
  if (pattern.segments.empty()) return il.moving_load_extreme(pattern.axles, steps);
  const std::size_t n = std::min(il.x.size(), il.values.size());
  if (n == 0) return {0.0, 0.0};

  // The reference point belongs to the pattern; NaN offsets do not widen the sweep.
  double e_max = 0.0, e_min = 0.0;
  for (const Axle& axle : pattern.axles) {
    e_max = std::fmax(e_max, axle.first);
    e_min = std::fmin(e_min, axle.first);
  }
  for (const PatternSegment& s : pattern.segments) {
    e_max = std::fmax(e_max, s.start + s.length);
    e_min = std::fmin(e_min, s.start);
  }
  // The clamp keeps at least one interval, so the step division never uses zero.
  const std::uint64_t intervals = std::clamp<std::uint64_t>(steps, 1, detail::kMaxSweepSteps);
  // The sweep starts where the foremost offset touches the first abscissa and ends where the
  // rearmost passes the last. Example: x from 0 to 10 with e_max 5 and e_min -2 gives r from -5 to
  // 12.
  const double r0 = il.x[0] - e_max;
  const double step = (il.x[n - 1] - e_min - r0) / static_cast<double>(intervals);

  const IlPrefix prefix(il);
  detail::Extreme extreme;
  brq_model::InterruptPoll poll = detail::sweep_poll(pattern.axles.size() + pattern.segments.size());
  for (std::uint64_t j = 0; j <= intervals; ++j) {
    poll.tick();
    const double r = r0 + static_cast<double>(j) * step;
    double effect = 0.0;
    for (const Axle& axle : pattern.axles) effect += axle.second * il.il_at(r + axle.first);
    for (const PatternSegment& s : pattern.segments) {
      if (!(s.length > 0.0)) continue;
      const double a = r + s.start, b = r + s.start + s.length;
      // Intensity is total/length. The area comes from two prefix lookups, so the cost per segment
      // does not grow with the number of influence-line points.
      if (a < b) effect += (s.total / s.length) * (prefix.prefix_at(b).total - prefix.prefix_at(a).total);
    }
    extreme.add(effect);
  }
  return extreme.result();
}

}  // namespace brq_analysis::fascicule61
