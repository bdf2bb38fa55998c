// When an LLᵀ pivot counts as positive.
#pragma once

namespace brq_solver {

// A mechanism's last pivot is pure rounding: L_kk²/a_kk of about 1e-16, positive or negative
// depending on the BLAS kernel. Real structures stay above 1e-5 and a hinge held by a weak spring
// near 1e-12. A floor of ~900 units of rounding refuses the first on every kernel and leaves the
// others untouched.
inline constexpr double kPivotRatioFloor = 1e-13;

// True when the pivot l_kk of the factor is positive beyond rounding against a_kk, the matrix's own
// diagonal entry of that equation. NaN is not positive.
inline bool pivot_is_positive(double l_kk, double a_kk) {
  return l_kk * l_kk > kPivotRatioFloor * a_kk;
}

}  // namespace brq_solver
