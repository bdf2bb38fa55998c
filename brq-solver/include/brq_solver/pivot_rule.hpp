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
// combination with v_k = 1 (v = L_kk·L⁻ᵀ·e_k). The factorisation is the exact one of A + ΔA with
// |ΔA| <= γ·|L|·|Lᵀ|, so its rounding may leave up to about u·‖|Lᵀ|·|v|‖² on that pivot, where
// a_kk alone can be 1e5 times smaller (a small pivot met earlier amplifies the rounding). The last
// pivot of a mechanism ends there: at most 4.4e-16 of that square on hinged mechanisms whose pivot
// rounding leaves positive (pairs, chains, stars, random frames), on four BLAS kernels. Held frames
// of the test suite stay above 2e-12, links 1e10 times stiffer than the beam they end, which solve
// to about 1e-5, above 1e-12, and slender grids of 10k to 240k unknowns with stiff stubs, which
// keep five to eight digits, above 1e-13. The looser bound (Σ_j |v_j|·√a_jj)², which one pass over
// the factor can estimate for every column, falls below this floor on those grids: it counts every
// equation of a wide combination at its full size.
inline constexpr double kCombinedRoundingFloor = 1e-14;

// True when the pivot l_kk stands clear of the rounding of `bound`, ‖|Lᵀ|·|v|‖ or a quantity
// measured the same way (>= l_kk). NaN and an infinite bound are not clear.
inline bool pivot_clears_rounding(double l_kk, double bound) {
  const double share = l_kk / bound;
  return share * share > kCombinedRoundingFloor;
}

}  // namespace brq_solver
