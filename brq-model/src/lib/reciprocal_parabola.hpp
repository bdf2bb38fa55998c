// The law of a parabolically varying section property: its reciprocal is the quadratic through
// the reciprocals of the stations at ξ = 0, 0.5 and 1. Interpolation and validation share it.
#pragma once

namespace brq_model::detail {

struct ReciprocalParabola {
  double r0 = 0.0;     // 1/v at the origin
  double slope = 0.0;  // 4·rm − 3·r0 − r1
  double curve = 0.0;  // r0 + r1 − 2·rm: P(ξ) = r0 + ξ·slope + 2·ξ²·curve

  static ReciprocalParabola through(double v_or, double v_mi, double v_ex) {
    const double r0 = 1.0 / v_or;
    const double rm = 1.0 / v_mi;
    const double r1 = 1.0 / v_ex;
    return {r0, 4.0 * rm - 3.0 * r0 - r1, r0 + r1 - 2.0 * rm};
  }

  double at(double xi) const { return r0 + xi * slope + 2.0 * xi * xi * curve; }

  // The lowest value of P on [0, 1] and where it lies. A quadratic has one extremum: a minimum
  // inside the bar only when it is convex (curve > 0) and its vertex −slope/(4·curve) lies in
  // (0, 1); otherwise the lowest value is at an end.
  struct Lowest {
    double value = 0.0;
    double xi = 0.0;
  };
  // A NaN anywhere (an overflow) is the lowest value and stays so.
  Lowest lowest() const {
    Lowest low{at(0.0), 0.0};
    const auto take = [&low](double p, double xi) {
      if (low.value == low.value && !(p >= low.value)) low = {p, xi};
    };
    take(at(1.0), 1.0);
    if (curve > 0.0) {
      const double vertex = -slope / (4.0 * curve);
      if (vertex > 0.0 && vertex < 1.0) take(at(vertex), vertex);
    }
    return low;
  }
};

}  // namespace brq_model::detail
