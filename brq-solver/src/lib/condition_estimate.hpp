// The other half of a condition estimate: the norm of the matrix scaled to a unit diagonal, which
// multiplies the probe of a solve (triangular_solve.hpp, ConditionProbe).
#pragma once

#include "brq_solver/csc_matrix.hpp"

namespace brq_solver::detail {

// ‖Ã‖∞ = ‖Ã‖₁ of Ã = D·A·D, D = diag(1/√a_jj), for `matrix` with both triangles stored (duplicates
// summed before their size is taken), columns side by side on the pool; NaN when a sum is.
double scaled_norm(const CscMatrix& matrix);

// An upper bound of scaled_norm from the pattern alone: a positive definite matrix has
// |a_ij| <= √(a_ii·a_jj), so each column's scaled sum is at most its count of entries (doubled for
// rounding in the matrix's own values).
double scaled_norm_bound(const CscMatrix& matrix);

}  // namespace brq_solver::detail
