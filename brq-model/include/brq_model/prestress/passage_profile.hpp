// C1 piecewise-parabolic tendon eccentricity through passage points.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace brq_model::prestress {

// Largest |e'| a passage profile may have: beyond it the small-slope model of the tendon
// no longer holds and a full CableTrace is needed.
inline constexpr double kSmallSlopeLimit = 0.4;

class PassageProfileError : public std::runtime_error {
 public:
  enum class Kind { TooFewPoints, NotIncreasing, TooSteep };

  static PassageProfileError too_few_points();
  static PassageProfileError not_increasing();
  static PassageProfileError too_steep(double slope);

  Kind kind() const { return kind_; }
  double slope() const { return slope_; }  // the offending |e'| of TooSteep, else 0

 private:
  PassageProfileError(Kind kind, double slope, const std::string& message)
      : std::runtime_error(message), kind_(kind), slope_(slope) {}
  Kind kind_;
  double slope_;
};

// e(x) = a x^2 + b x + c over [x0, x1].
struct PassageSegment {
  double x0 = 0.0, x1 = 0.0;
  double a = 0.0, b = 0.0, c = 0.0;
  friend bool operator==(const PassageSegment&, const PassageSegment&) = default;
};

struct PassageProfile {
  std::vector<PassageSegment> segments;

  // One parabola through the first three points, then one per further point continuing the
  // slope; throws PassageProfileError.
  static PassageProfile piecewise(const std::vector<std::array<double, 2>>& points);
  // The first segment ending at or after x, else the last: abscissae outside the points
  // extrapolate the end parabolas.
  const PassageSegment& segment_at(double x) const;
  double e(double x) const;
  double slope(double x) const;
  // Cumulative |slope change| from the first point to x (radians, small slopes); before the
  // first point, the first segment's change back to x.
  double alpha(double x) const;

  friend bool operator==(const PassageProfile&, const PassageProfile&) = default;
};

}  // namespace brq_model::prestress
