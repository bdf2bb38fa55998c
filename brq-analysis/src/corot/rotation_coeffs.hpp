// a1 and a2 as functions of t = θ², with their first and second derivatives in t, so that the
// rotation matrix stays smooth at ψ = 0 under differentiation.
#pragma once

namespace brq_analysis::corot::detail {

struct CoeffOfT {
  double v = 0.0, dt = 0.0, dtt = 0.0;
};

struct A1A2 {
  CoeffOfT a1, a2;
};

// Series below t = 0.0625 (θ = 0.25), closed forms otherwise and for NaN.
A1A2 a1_a2_of_t(double t);

// The threshold between the series and the closed forms, in θ and in t = θ².
inline constexpr double kSeriesBelowTheta = 0.25;
inline constexpr double kSeriesBelowT = 0.0625;

}  // namespace brq_analysis::corot::detail
