// Supernodal LLᵀ for positive-definite systems (the linear stiffness of a static analysis).
#pragma once

#include <cstdint>
#include <span>

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"
#include "brq_solver/linear_solver.hpp"
#include "brq_solver/solve_result.hpp"

namespace brq_solver {

struct SparseCholesky {
  using Factor = CholeskyFactor;

  // AMD analysis and numeric LLᵀ without regularisation. The first pivot that is not positive (NaN
  // included) or not finite gives NotPositiveDefinite naming its 0-based position in elimination
  // order and carrying its equation, or the position of an earlier pivot of its subtree that was
  // within rounding of its own diagonal entry (dividing by it broke the later one). A positive
  // pivot, however small, is kept: whether the system keeps any digits is for the condition probe
  // of its solves to say (condition_refusal).
  // Throws std::invalid_argument for a malformed matrix.
  static SolveResult<CholeskyFactor> factor(const CscMatrix& matrix);

  // The supernodal AMD analysis of factor(), on its own: factor_with_symbolic on it gives factor()'s
  // factor bit for bit.
  static SolveResult<SharedSymbolic> symbolic(const CscMatrix& matrix);
  // The supernodal analysis of an ordering that eliminates every equation of a lower stage before
  // any of a higher one, each stage in a fill-reducing order (constrained AMD): an ordering the
  // caller steers, away from where the structure is held, when AMD's own leaves a pivot in doubt.
  // `stage` holds one value per equation. Throws std::invalid_argument for a malformed matrix or a
  // stage list of another length.
  static SolveResult<SharedSymbolic> symbolic_in_stages(const CscMatrix& matrix, std::span<const std::int64_t> stage);
  // The numeric LLᵀ of factor() on an analysis of symbolic or symbolic_in_stages (the factor shares it), with the
  // same failures. Throws std::invalid_argument for an analysis of another order or layout.
  static SolveResult<CholeskyFactor> factor_with_symbolic(const SharedSymbolic& symbolic, const CscMatrix& matrix);

  // Safe to call from several threads at once on one factor (scratch is per call).
  // Throws std::invalid_argument when rhs.rows differs from the factor's order.
  static void solve_in_place(const CholeskyFactor& factor, DenseColumns rhs);

  // solve_in_place, and in the same sweeps over the factor LINPACK's condition probe of the matrix
  // scaled to a unit diagonal, Ã = D·K·D with D = diag(1/√k_ii): x̃ = Ã⁻¹·z for the ±1 vector z
  // that the forward substitution steers towards growth; ‖x̃‖∞ is a lower bound of ‖Ã⁻¹‖∞ realised
  // by a vector (NaN when the solve met NaN). The probe rides as one more lane of the first block of
  // columns (alone when rhs has none): the solved columns are those of solve_in_place to the bit.
  static ConditionProbe solve_and_probe(const CholeskyFactor& factor, DenseColumns rhs);
};

static_assert(LinearSolver<SparseCholesky>);

}  // namespace brq_solver
