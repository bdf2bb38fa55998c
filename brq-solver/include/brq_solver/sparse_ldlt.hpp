// LDLᵀ without pivoting for indefinite or repeatedly refactorised systems.
//
// Repeated solves with one sparsity: symbolic() once, factor_with_symbolic() for the first matrix,
// refactor() for each later matrix with the same pattern, solve_in_place() after each.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"
#include "brq_solver/linear_solver.hpp"
#include "brq_solver/solve_result.hpp"

namespace brq_solver {

// Numeric LDLᵀ into `values` (already sized to the analysis's stored-value count). No pivoting,
// no regularisation: negative pivots are accepted; a pivot that is exactly 0, infinite or NaN
// stops with Singular naming its position in elimination order.
// Throws std::invalid_argument for a wrong buffer length, a matrix of another order or a pattern
// the analysis does not cover.
SolveStatus ldlt_numeric(std::span<double> values, const SharedSymbolic& symbolic,
                         const CscMatrix& matrix);

namespace detail {
struct RefactorCacheState;
}

// What repeated refactorisations on one analysis and one matrix pattern can keep: the matrix's
// triangle laid out in elimination order (only its values are rewritten) and, in the simplicial
// layout, the order in which each row of L meets the rows above it. Checked against the pattern
// and the analysis of every call and rebuilt when either differs, so a stale cache costs time,
// never a wrong factor. One refactorisation at a time per cache.
class RefactorCache {
 public:
  RefactorCache();
  ~RefactorCache();
  RefactorCache(RefactorCache&&) noexcept;
  RefactorCache& operator=(RefactorCache&&) noexcept;

  detail::RefactorCacheState& state() { return *state_; }
  // True when the layout held is that of `matrix`'s pattern on `symbolic`.
  bool holds(const SharedSymbolic& symbolic, const CscMatrix& matrix) const;

 private:
  std::unique_ptr<detail::RefactorCacheState> state_;
};

struct SparseLdlt {
  using Factor = LdltFactor;

  // AMD analysis; simplicial or supernodal layout by the library's flops-per-entry criterion.
  static SolveResult<SharedSymbolic> symbolic(const CscMatrix& matrix);
  // The same on the ordering of SparseCholesky::symbolic_in_stages: every equation of a lower stage
  // eliminated before any of a higher one. Throws std::invalid_argument for a malformed matrix or a
  // stage list of another length.
  static SolveResult<SharedSymbolic> symbolic_in_stages(const CscMatrix& matrix, std::span<const std::int64_t> stage);
  static SolveResult<LdltFactor> factor(const CscMatrix& matrix);
  static SolveResult<LdltFactor> factor_with_symbolic(const SharedSymbolic& symbolic,
                                                      const CscMatrix& matrix);
  // Swaps in `symbolic`, resizes the values (new entries 0.0) and refactorises. After a failure
  // the values are meaningless until the next successful refactorisation.
  static SolveStatus refactor(LdltFactor& factor, const SharedSymbolic& symbolic,
                              const CscMatrix& matrix);
  // The same, bit for bit, reusing what `cache` holds from the previous call when the analysis
  // and the matrix's pattern are the same.
  static SolveStatus refactor(LdltFactor& factor, const SharedSymbolic& symbolic, const CscMatrix& matrix,
                              RefactorCache& cache);
  // Lays out `matrix`'s pattern on `symbolic` in `cache` ahead of the first refactor() with both,
  // which then only gathers the values; the values of `matrix` do not matter here.
  static void lay_out(const SharedSymbolic& symbolic, const CscMatrix& matrix, RefactorCache& cache);

  // Safe to call from several threads at once on one factor (scratch is per call).
  static void solve_in_place(const LdltFactor& factor, DenseColumns rhs);
};

static_assert(LinearSolver<SparseLdlt>);

}  // namespace brq_solver
