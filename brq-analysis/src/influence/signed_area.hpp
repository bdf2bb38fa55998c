// The signed trapezoid of one influence-line interval: positive and negative areas kept apart,
// split exactly where the line crosses zero. Whole-line areas, prefix integrals and the excluded
// areas of the traffic models all use this one rule.
#pragma once

namespace brq_analysis::detail {

// Below this an interval is a jump: its left value holds and it has no slope.
inline constexpr double kZeroWidth = 2.220446049250313e-16;  // 2^-52

struct SignedArea {
  double positive = 0.0;
  double negative = 0.0;

  // Trapezoid of width d between ordinates a and b.
  void add(double a, double b, double d) {
    if (a >= 0.0 && b >= 0.0) {
      positive += d * (a + b) * 0.5;
    } else if (!(a > 0.0) && !(b > 0.0)) {
      negative += d * (a + b) * 0.5;
    } else {
      const double h = d * (a / (a - b));
      const double first = a * (h * 0.5);
      const double second = b * ((d - h) * 0.5);
      if (a > 0.0) {
        positive += first;
        negative += second;
      } else {
        negative += first;
        positive += second;
      }
    }
  }
};

}  // namespace brq_analysis::detail
