// Supernodal LLᵀ for positive-definite systems (the linear stiffness of a static analysis).
#pragma once

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"
#include "brq_solver/linear_solver.hpp"
#include "brq_solver/solve_result.hpp"

namespace brq_solver {

struct SparseCholesky {
  using Factor = CholeskyFactor;

  // AMD analysis and numeric LLᵀ without regularisation, with the condition estimate of the
  // matrix scaled to a unit diagonal. The first pivot that is not positive (NaN included) or not
  // finite gives NotPositiveDefinite naming its 0-based position in elimination order and carrying
  // its equation, or the position of an earlier pivot of its subtree that was within rounding of
  // its own diagonal entry (dividing by it broke the later one). A factor whose estimate reaches
  // kDigitlessCondition keeps no digit: NotPositiveDefinite at its rounding pivot
  // (rounding_pivot_error), else NearSingular quoting the estimate.
  // Throws std::invalid_argument for a malformed matrix.
  static SolveResult<CholeskyFactor> factor(const CscMatrix& matrix);

  // Safe to call from several threads at once on one factor (scratch is per call).
  // Throws std::invalid_argument when rhs.rows differs from the factor's order.
  static void solve_in_place(const CholeskyFactor& factor, DenseColumns rhs);
};

static_assert(LinearSolver<SparseCholesky>);

}  // namespace brq_solver
