// When an LLᵀ pivot counts as positive, and when a factor keeps no digit.
#pragma once

#include <optional>

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"
#include "brq_solver/solve_error.hpp"

namespace brq_solver {

// A mechanism's last pivot is pure rounding: L_kk²/a_kk of about 1e-16, positive or negative
// depending on the BLAS kernel. A floor of ~900 units of rounding marks the first on every kernel.
// The sparse LLᵀ keeps such a pivot (the condition of the whole system decides) and names it when
// the system turns out to keep no digits; the dense eigen-solvers refuse it.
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
// rounding leaves positive (pairs, chains, stars, random frames), on four BLAS kernels; held frames
// stay above 1e-13.
inline constexpr double kCombinedRoundingFloor = 1e-14;

// True when the pivot l_kk stands clear of the rounding of `bound`, ‖|Lᵀ|·|v|‖ or a quantity
// measured the same way (>= l_kk). NaN and an infinite bound are not clear.
inline bool pivot_clears_rounding(double l_kk, double bound) {
  const double share = l_kk / bound;
  return share * share > kCombinedRoundingFloor;
}

// A factor whose condition estimate κ̂ (of the matrix scaled to a unit diagonal) reaches 1/ε keeps
// no digit of a solve whose loads reach its softest mode: the rounding of the factorisation alone
// is as large as the solution there, and a refinement step no longer measures the error. Below it,
// on slender spans up to ε·κ̂ = 0.8, one step's correction tracked the error within a factor of 3.
inline constexpr double kDigitlessCondition = 0x1p52;

// From ε·κ̂ = 1/64 up (a system keeping a digit or two at most) a pivot of at most
// kMechanismPivotRatio of its diagonal entry is suspect of a mechanism. The rounding a hinged
// mechanism's last pivot carries left ε·κ̂ between 0.47 and 1e3 (the more, the longer its lever) on
// six thousand random hinged pairs and on hinged chains, and a pivot ratio up to 2.6e-11 on the
// pairs, 3.4e-10 on a chain of 1000 bars. But a sound structure has pivots that small too, in
// orderings that end a long lever at a free end (a cantilever of 2,000 bars eliminated from its
// clamp: 1.6e-11 at its tip) or at a stiff link's far end (1e-13): such a pivot only says which
// ordering to try next (mechanism_suspicion).
inline constexpr double kMechanismCondition = 0x1p46;
inline constexpr double kMechanismPivotRatio = 1e-9;

// The first pivot of a factor of `matrix`, in elimination order, that is only rounding: within
// rounding of its own diagonal entry, or of the equations its elimination combined where an exact
// check within a few solves' work settles it. NotPositiveDefinite naming it; nothing otherwise (a
// near-mechanism, or a system that is merely ill-conditioned). Throws std::invalid_argument when the
// factor is not one of `matrix`'s order.
std::optional<SolveError> rounding_pivot_error(const CholeskyFactor& factor, const CscMatrix& matrix);

// The smallest ratio L_kk²/a_kk of a factor's pivots to their diagonal entries (+inf for an empty
// factor): one pass over the diagonal.
double smallest_pivot_ratio(const CholeskyFactor& factor);

// κ̂ = ‖Ã‖∞·inverse_norm, the condition estimate of `matrix` scaled to a unit diagonal for the probe
// `inverse_norm` of its factor (NaN when either is). Reads the whole matrix.
double scaled_condition(const CscMatrix& matrix, double inverse_norm);

// What the condition probe of a solve (SparseCholesky::solve_and_probe, `inverse_norm` the estimate
// of ‖Ã⁻¹‖∞) asks of a factor of `matrix`, by κ̂ = ‖Ã‖∞·inverse_norm: from kMechanismCondition up, a
// pivot within rounding of its own diagonal entry (pivot_is_positive) refuses it as a mechanism at
// that pivot; from kDigitlessCondition up, so does a pivot rounding_pivot_error finds, and a κ̂ that
// is not finite (NaN included) refuses it as NearSingular. A finite
// κ̂ without such a pivot leaves each load case to its own error: the softest modes may lie in a
// part the loads leave alone. Nothing otherwise. ‖Ã‖∞ is taken from the matrix only when a bound of
// it leaves the verdict open. Throws std::invalid_argument when the factor is not one of `matrix`'s
// order.
std::optional<SolveError> condition_refusal(const CholeskyFactor& factor, const CscMatrix& matrix, double inverse_norm);

// What a factor in the ordering it was made in leaves in doubt, for the probe `inverse_norm`: what
// condition_refusal says, or from kMechanismCondition up a pivot of at most kMechanismPivotRatio of
// its diagonal entry (NotPositiveDefinite naming it). A pivot in doubt is a mechanism only when a
// factor in another ordering, one that eliminates away from where the structure is held, is refused
// too; a sound structure's small pivots stay behind in the first ordering.
std::optional<SolveError> mechanism_suspicion(const CholeskyFactor& factor, const CscMatrix& matrix, double inverse_norm);

}  // namespace brq_solver
