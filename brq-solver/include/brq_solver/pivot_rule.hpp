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

// Pivot k is the Schur complement vᵀ·A·v of the equations its elimination combined, v the
// combination with v_k = 1 (v = L_kk·L⁻ᵀ·e_k). Whatever way the elimination went, its rounding may
// leave up to about u·(Σ_j |v_j|·√a_jj)² on that pivot, where a_kk alone can be 1e5 times smaller
// (a small pivot met earlier amplifies the rounding). The last pivot of a mechanism ends there:
// at most 3.5e-16 of that square on hinged two-bar mechanisms whose pivot rounding leaves positive,
// on four BLAS kernels, and far less on larger mechanisms. Held frames of the test suite stay above
// 2e-12, and links 1e10 times stiffer than the beam they end, which solve to about 1e-5, above
// 1e-12.
inline constexpr double kCombinedRoundingFloor = 1e-14;

// True when the pivot l_kk stands clear of the rounding of `combined` = Σ_j |v_j|·√a_jj
// (>= √a_kk). NaN and an infinite sum are not clear.
inline bool pivot_clears_rounding(double l_kk, double combined) {
  const double share = l_kk / combined;
  return share * share > kCombinedRoundingFloor;
}

}  // namespace brq_solver
