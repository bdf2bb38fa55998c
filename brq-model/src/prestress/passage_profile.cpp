// Piecewise-parabolic eccentricity profile through passage points.
#include "brq_model/prestress/passage_profile.hpp"

#include "brq_model/number_text.hpp"

#include <cmath>

namespace brq_model::prestress {

PassageProfileError PassageProfileError::too_few_points() {
  return {Kind::TooFewPoints, 0.0, "a passage-point profile needs at least 3 points (a parabola)"};
}

PassageProfileError PassageProfileError::not_increasing() {
  return {Kind::NotIncreasing, 0.0, "passage-point abscissae must be strictly increasing along the bar"};
}

PassageProfileError PassageProfileError::too_steep(double slope) {
  return {Kind::TooSteep, slope,
          fmt("passage-point profile slope |e'| = {} exceeds the small-slope limit ({}); use a full "
              "curvilinear CableTrace for a steep duct",
              slope, kSmallSlopeLimit)};
}

// Builds n - 2 parabolic segments. The first is the Lagrange parabola through the first three
// points, spanning [x0, x2]. Each later segment spans [xk, xk+1] and starts with the previous
// segment's slope at xk, so e and e' stay continuous. Example: points (0,0), (10,1), (20,0),
// (30,0) give e = -0.01x² + 0.2x on [0,20], with slope -0.2 at 20, then e = 0.02x² - x + 12 on
// [20,30], which is 0 at both 20 and 30.
PassageProfile PassageProfile::piecewise(const std::vector<std::array<double, 2>>& points) {
  const std::size_t n = points.size();
  if (n < 3) throw PassageProfileError::too_few_points();
  for (std::size_t i = 1; i < n; ++i) {
    // The negated test also refuses equal abscissae and NaN; the strict order keeps every Lagrange
    // denominator and every h below non-zero.
    if (!(points[i][0] > points[i - 1][0])) throw PassageProfileError::not_increasing();
  }

  PassageProfile profile;
  profile.segments.reserve(n - 2);
  {
    // Lagrange parabola through the first three points.
    const auto [x0, e0] = points[0];
    const auto [x1, e1] = points[1];
    const auto [x2, e2] = points[2];
    const double d0 = (x0 - x1) * (x0 - x2);
    const double d1 = (x1 - x0) * (x1 - x2);
    const double d2 = (x2 - x0) * (x2 - x1);
    PassageSegment s;
    s.x0 = x0;
    s.x1 = x2;
    s.a = e0 / d0 + e1 / d1 + e2 / d2;
    s.b = -(e0 * (x1 + x2) / d0 + e1 * (x0 + x2) / d1 + e2 * (x0 + x1) / d2);
    s.c = e0 * x1 * x2 / d0 + e1 * x0 * x2 / d1 + e2 * x0 * x1 / d2;
    profile.segments.push_back(s);
  }
  for (std::size_t k = 2; k + 1 < n; ++k) {
    // Through (xk, ek) with the previous segment's slope there, and through (xk+1, ek+1).
    const PassageSegment& prev = profile.segments.back();
    const auto [xk, ek] = points[k];
    const auto [xn, en] = points[k + 1];
    const double slope = prev.b + 2.0 * prev.a * xk;
    const double h = xn - xk;
    PassageSegment s;
    s.x0 = xk;
    s.x1 = xn;
    // Solves en = ek + slope·h + a·h² for a; b and c then make the parabola pass through (xk, ek)
    // with that slope.
    s.a = ((en - ek) - h * slope) / (h * h);
    s.b = slope - 2.0 * s.a * xk;
    s.c = ek + s.a * xk * xk - xk * slope;
    profile.segments.push_back(s);
  }

  // e' is linear within a segment, so its largest magnitude on the segment lies at one of the two
  // ends checked here.
  for (const PassageSegment& s : profile.segments) {
    for (double x : {s.x0, s.x1}) {
      const double slope = std::abs(2.0 * s.a * x + s.b);
      if (!(slope <= kSmallSlopeLimit)) throw PassageProfileError::too_steep(slope);  // NaN refused too
    }
  }
  return profile;
}

// Linear scan for the first segment ending at or after x. At a shared end the earlier segment is
// taken, and it agrees with the next one on e and e'. Before the start the first segment is used,
// and beyond the last end the last segment is extrapolated.
const PassageSegment& PassageProfile::segment_at(double x) const {
  for (const PassageSegment& s : segments) {
    if (s.x1 >= x) return s;
  }
  return segments.back();
}

double PassageProfile::e(double x) const {
  const PassageSegment& s = segment_at(x);
  return s.a * x * x + s.b * x + s.c;
}

double PassageProfile::slope(double x) const {
  const PassageSegment& s = segment_at(x);
  return s.b + 2.0 * s.a * x;
}

// Accumulates the angle change up to x as |2a·Δx| per segment; e' is monotone within a parabola,
// so this is its total turning. In the example above, alpha(25) = |2·(-0.01)·20| + |2·0.02·5| =
// 0.6.
double PassageProfile::alpha(double x) const {
  double total = 0.0;
  for (const PassageSegment& s : segments) {
    if (x >= s.x1) {
      total += std::abs(2.0 * s.a * (s.x1 - s.x0));
      continue;
    }
    total += std::abs(2.0 * s.a * (x - s.x0));
    break;
  }
  return total;
}

}  // namespace brq_model::prestress
