// LDLᵀ: CHOLMOD's AMD analysis and supernode partition, the program's own numeric factorisation.
#include "brq_solver/sparse_ldlt.hpp"

#include <cmath>
#include <stdexcept>

#include "brq_model/number_text.hpp"
#include "brq_solver/blas.hpp"
#include "cholmod_session.hpp"
#include "matrix_checks.hpp"
#include "numeric_kernels.hpp"
#include "permuted_triangle.hpp"
#include "refactor_cache.hpp"
#include "simplicial_pattern.hpp"
#include "symbolic_structure.hpp"
#include "triangular_solve.hpp"

namespace brq_solver {

namespace detail {

// The index is the pivot's column in elimination order. non_finite_pivot is true for a NaN or
// infinite pivot and false for an exact zero.
SolveError zero_pivot(std::size_t index, double pivot) {
  return SolveError::singular_pivot(
      brq_model::fmt("LDLT pivot exactly zero or non-finite: ZeroPivot { index: {} }", index),
      !std::isfinite(pivot));
}

// A pattern mismatch is thrown as invalid_argument rather than returned as a SolveStatus, so
// callers of the numeric step see only pivot failures in its result.
void pattern_mismatch() {
  throw std::invalid_argument("matrix has entries outside the pattern of its symbolic analysis");
}

}  // namespace detail

namespace {

// The numeric step on the matrix's triangle in elimination order (lower for the supernodal
// layout, upper with its row order for the simplicial one).
SolveStatus numeric_on_triangle(std::span<double> values, const detail::SymbolicStructure& s,
                                const detail::PermutedTriangle& triangle, const detail::SimplicialRowOrder* order) {
  // The supernodal step reports the failed column and the value left on its diagonal. That value
  // decides whether zero_pivot marks the pivot as non-finite.
  if (s.layout == FactorLayout::Supernodal) {
    const std::optional<detail::FailedPivot> failed =
        detail::supernodal_numeric(values, s, triangle, detail::FactorKind::Ldlt);
    if (failed) return detail::zero_pivot(failed->index, failed->value);
    return std::nullopt;
  }
  // The simplicial step needs a row order of the upper triangle. A cached order is used when one
  // is given; otherwise one is built for this call only.
  if (order) return detail::ldlt_simplicial(values, s, triangle, *order);
  return detail::ldlt_simplicial(values, s, triangle, detail::simplicial_row_order(s, triangle));
}

// factor_structure is given values' size, so a value buffer that does not match the analysis is
// caught before the matrix is checked.
const detail::SymbolicStructure& checked_input(std::span<double> values, const SharedSymbolic& symbolic,
                                               const CscMatrix& matrix) {
  const detail::SymbolicStructure& s = detail::factor_structure(symbolic, values.size());
  detail::check_csc(matrix);
  if (matrix.n != s.n) {
    throw std::invalid_argument("matrix order differs from its symbolic analysis");
  }
  return s;
}

}  // namespace

// Fills values with the LDLᵀ factor, reading the triangle in elimination order: lower for the
// supernodal layout, upper for the simplicial one, both permuted by inv_perm. It returns nullopt
// on success.
SolveStatus ldlt_numeric(std::span<double> values, const SharedSymbolic& symbolic,
                         const CscMatrix& matrix) {
  const detail::SymbolicStructure& s = checked_input(values, symbolic, matrix);
  const bool supernodal = s.layout == FactorLayout::Supernodal;
  return numeric_on_triangle(
      values, s,
      detail::permuted_triangle(matrix, s.inv_perm, supernodal ? detail::Triangle::Lower : detail::Triangle::Upper),
      nullptr);
}

namespace {

// AMD's analysis, or constrained AMD's over `stages` when given; the layout by the library's
// criterion.
SolveResult<SharedSymbolic> ldlt_analysis(const CscMatrix& matrix, std::span<const std::int64_t> stages) {
  // For order 0 the analysis holds only col_start {0}, and the layout keeps the structure's
  // default.
  if (matrix.n == 0) {  // nothing to order; the library refuses an empty matrix
    auto empty = std::make_unique<detail::SymbolicStructure>();
    empty->col_start = {0};
    return SharedSymbolic(std::make_shared<const SymbolicFactor>(std::move(empty)));
  }
  // Automatic leaves the choice between the simplicial and supernodal layouts to the library.
  detail::CholmodSession session(detail::CholmodSession::LayoutChoice::Automatic);
  cholmod_common* cc = session.get();
  const detail::PermutedTriangle upper = detail::summed_upper(matrix);
  cholmod_sparse a = detail::upper_view(upper, matrix.n);
  detail::FactorPtr l = detail::analyze_in_two_steps(a, session, stages);
  // A failed analysis turns the library's status into an error for this order.
  if (!l) return detail::analysis_failure(cc->status, matrix.n);
  std::unique_ptr<detail::SymbolicStructure> s = detail::structure_of(*l);
  // A structure whose indices do not fit the BLAS calls is refused as too large before any numeric
  // work.
  if (!detail::fits_blas_indices(*s)) return detail::analysis_failure(CHOLMOD_TOO_LARGE, matrix.n);
  // The simplicial pattern is built once here, so later numeric steps on this analysis reuse it.
  if (s->layout == FactorLayout::Simplicial) {
    detail::build_simplicial_pattern(
        *s, detail::permuted_triangle(matrix, s->inv_perm, detail::Triangle::Upper));
  }
  return SharedSymbolic(std::make_shared<const SymbolicFactor>(std::move(s)));
}

}  // namespace

SolveResult<SharedSymbolic> SparseLdlt::symbolic(const CscMatrix& matrix) {
  detail::check_csc(matrix);
  return ldlt_analysis(matrix, {});
}

// Unlike the Cholesky version, the stages are passed on even for order 0; ldlt_analysis returns
// before using them.
SolveResult<SharedSymbolic> SparseLdlt::symbolic_in_stages(const CscMatrix& matrix, std::span<const std::int64_t> stage) {
  detail::check_csc(matrix);
  if (stage.size() != matrix.n) throw std::invalid_argument("symbolic_in_stages: one stage per equation");
  return ldlt_analysis(matrix, stage);
}

// This runs a new analysis on every call. To factor many matrices of one pattern, keep the
// symbolic analysis and use factor_with_symbolic or refactor.
SolveResult<LdltFactor> SparseLdlt::factor(const CscMatrix& matrix) {
  SolveResult<SharedSymbolic> analysis = symbolic(matrix);
  if (!analysis) return analysis.error();
  return factor_with_symbolic(analysis.value(), matrix);
}

SolveResult<LdltFactor> SparseLdlt::factor_with_symbolic(const SharedSymbolic& symbolic,
                                                         const CscMatrix& matrix) {
  if (!symbolic) throw std::invalid_argument("no symbolic analysis");
  LdltFactor factor;
  resize_with_read_slack(factor.values, symbolic->stored_value_count());
  // On failure the partly written values are dropped and only the error is returned. symbolic is
  // attached only on success.
  if (SolveStatus failed = ldlt_numeric(factor.values, symbolic, matrix)) return *failed;
  factor.symbolic = symbolic;
  return factor;
}

SolveStatus SparseLdlt::refactor(LdltFactor& factor, const SharedSymbolic& symbolic,
                                 const CscMatrix& matrix) {
  if (!symbolic) throw std::invalid_argument("no symbolic analysis");
  // factor.symbolic is set before the numeric step. On failure, factor still holds this analysis
  // with partly computed values.
  factor.symbolic = symbolic;
  resize_with_read_slack(factor.values, symbolic->stored_value_count());
  return ldlt_numeric(factor.values, symbolic, matrix);
}

SolveStatus SparseLdlt::refactor(LdltFactor& factor, const SharedSymbolic& symbolic, const CscMatrix& matrix,
                                 RefactorCache& cache) {
  if (!symbolic) throw std::invalid_argument("no symbolic analysis");
  factor.symbolic = symbolic;
  resize_with_read_slack(factor.values, symbolic->stored_value_count());
  detail::RefactorCacheState& held = cache.state();
  // Fast path: refill writes the new values into the held triangle and skips checked_input,
  // because the pattern was checked when the cache was built.
  if (held.holds(symbolic, matrix)) {  // a pattern checked when it was laid out
    const detail::SymbolicStructure& s = detail::factor_structure(symbolic, factor.values.size());
    return numeric_on_triangle(factor.values, s, held.refill(matrix), &held.order);
  }
  // Slow path: the full checks run, then the cache is rebuilt for this analysis and matrix, so the
  // next call of the same pattern takes the fast path.
  const detail::SymbolicStructure& s = checked_input(factor.values, symbolic, matrix);
  held.rebuild(symbolic, matrix);
  return numeric_on_triangle(factor.values, s, held.triangle, &held.order);
}

// Prepares the cache ahead of refactor, with the slow path's checks. A cache that already matches
// is left as it is.
void SparseLdlt::lay_out(const SharedSymbolic& symbolic, const CscMatrix& matrix, RefactorCache& cache) {
  if (!symbolic) throw std::invalid_argument("no symbolic analysis");
  detail::check_csc(matrix);
  if (matrix.n != symbolic->structure().n) throw std::invalid_argument("matrix order differs from its symbolic analysis");
  detail::RefactorCacheState& held = cache.state();
  if (!held.holds(symbolic, matrix)) held.rebuild(symbolic, matrix);
}

void SparseLdlt::solve_in_place(const LdltFactor& factor, DenseColumns rhs) {
  const detail::SymbolicStructure& s =
      detail::factor_structure(factor.symbolic, factor.values.size());
  // The right-hand sides must have the factor's order. Every column is overwritten with its
  // solution.
  detail::check_rhs(rhs, s.n);
  detail::solve_with_factor(s, factor.values, detail::FactorKind::Ldlt, rhs);
}

}  // namespace brq_solver
