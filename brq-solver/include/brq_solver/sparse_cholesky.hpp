// Supernodal LLᵀ for positive-definite systems (the linear stiffness of a static analysis).
#pragma once

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"
#include "brq_solver/linear_solver.hpp"
#include "brq_solver/solve_result.hpp"

namespace brq_solver {

struct SparseCholesky {
  using Factor = CholeskyFactor;

  // AMD analysis and numeric LLᵀ without regularisation. The first pivot that is not positive
  // beyond rounding (`pivot_is_positive`) or not finite gives NotPositiveDefinite naming its 0-based
  // position in elimination order and carrying its equation; so does, once every pivot has passed,
  // the first that stands within the rounding the factorisation may have left on the equations its
  // elimination combined (`pivot_clears_rounding`).
  // Throws std::invalid_argument for a malformed matrix.
  static SolveResult<CholeskyFactor> factor(const CscMatrix& matrix);

  // Safe to call from several threads at once on one factor (scratch is per call).
  // Throws std::invalid_argument when rhs.rows differs from the factor's order.
  static void solve_in_place(const CholeskyFactor& factor, DenseColumns rhs);
};

static_assert(LinearSolver<SparseCholesky>);

}  // namespace brq_solver
