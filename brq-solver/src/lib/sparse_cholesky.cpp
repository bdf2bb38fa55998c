// Supernodal LLᵀ: CHOLMOD's analysis copied into the program's own structure, then the program's
// own left-looking numeric step with the library's dense calls (the library's own step opens
// parallel regions and transposes the matrix per call, which on the small supernodes of frames
// costs more than the arithmetic); solves without CHOLMOD.
#include "brq_solver/sparse_cholesky.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_solver/pivot_rule.hpp"
#include "condition_estimate.hpp"
#include "cholmod_session.hpp"
#include "matrix_checks.hpp"
#include "numeric_kernels.hpp"
#include "permuted_triangle.hpp"
#include "rounding_pivots.hpp"
#include "symbolic_structure.hpp"
#include "triangular_solve.hpp"

namespace brq_solver {
namespace {

SolveError not_positive_definite(const detail::SymbolicStructure& s, std::size_t pivot) {
  return SolveError::non_positive_pivot(pivot, std::size_t(s.perm[pivot]));
}

// The pivot to name for a failure at column k: k itself, unless a pivot of its subtree (the only
// columns whose elimination reached it) was already within rounding of its own diagonal entry;
// dividing by that rounding is what broke column k.
SolveError failure_at(const detail::SymbolicStructure& s, std::span<const double> values,
                      const detail::PermutedTriangle& lower, std::size_t k) {
  const std::vector<detail::Index> first = detail::subtree_first_columns(s);
  const std::size_t from = std::size_t(first[std::size_t(s.super_of[k])]);
  return not_positive_definite(s, detail::first_small_pivot(s, values, detail::diagonal_roots(lower, s.n), from, k));
}

// A factor that keeps no digit: a mechanism named at its rounding pivot, or a near-singular system.
SolveError digitless(const detail::SymbolicStructure& s, std::span<const double> values,
                     const detail::PermutedTriangle& lower, double condition) {
  if (const std::size_t k = detail::first_rounding_pivot(s, values, lower); k < s.n) return not_positive_definite(s, k);
  const std::string bound = std::isfinite(condition) ? "at least " + brq_model::num_exp(condition, 2) : "not finite";
  return SolveError(SolveErrorKind::NearSingular,
                    brq_model::fmt("the stiffness scaled to a unit diagonal has a condition number {}", bound));
}

// The pivot rule lets +inf through: the first diagonal entry of L that is not finite marks the
// pivot that failed.
std::size_t first_non_finite_pivot(const detail::SymbolicStructure& s,
                                   const std::vector<double>& values) {
  for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
    const auto k1 = s.super_first[sn];
    const auto ncols = s.super_first[sn + 1] - k1;
    const auto nrows = s.row_start[sn + 1] - s.row_start[sn];
    const double* l = values.data() + s.value_start[sn];
    for (detail::Index c = 0; c < ncols; ++c) {
      if (!std::isfinite(l[c + c * nrows])) return std::size_t(k1 + c);
    }
  }
  return s.n;
}

}  // namespace

SolveResult<CholeskyFactor> SparseCholesky::factor(const CscMatrix& matrix) {
  detail::check_csc(matrix);
  if (matrix.n == 0) {  // the library refuses an empty supernodal analysis
    auto empty = std::make_unique<detail::SymbolicStructure>();
    empty->layout = FactorLayout::Supernodal;
    empty->super_first = empty->row_start = empty->value_start = {0};
    return CholeskyFactor{{}, std::make_shared<const SymbolicFactor>(std::move(empty)), 1.0};
  }
  // Ctrl-C is looked for between the steps (the library's analysis is one call) and inside the
  // numeric one.
  brq_model::check_interrupt();
  detail::CholmodSession session(detail::CholmodSession::LayoutChoice::ForceSupernodal);
  cholmod_common* cc = session.get();
  const detail::PermutedTriangle upper = detail::summed_upper(matrix);
  brq_model::check_interrupt();
  cholmod_sparse a = detail::upper_view(upper, matrix.n);
  detail::FactorPtr l = detail::analyze_in_two_steps(a, session);
  if (!l) return detail::analysis_failure(cc->status, matrix.n);
  brq_model::check_interrupt();
  std::unique_ptr<detail::SymbolicStructure> structure = detail::structure_of(*l);
  l.reset();
  if (!detail::fits_blas_indices(*structure)) return detail::analysis_failure(CHOLMOD_TOO_LARGE, matrix.n);
  brq_model::check_interrupt();

  CholeskyFactor factor;
  factor.values.resize(structure->stored);
  const detail::PermutedTriangle lower = detail::permuted_triangle(matrix, structure->inv_perm, detail::Triangle::Lower);
  brq_model::check_interrupt();
  detail::GreedyForward greedy(*structure);
  const std::optional<detail::FailedPivot> failed =
      detail::supernodal_numeric(factor.values, *structure, lower, detail::FactorKind::Cholesky, &greedy);
  if (failed) return failure_at(*structure, factor.values, lower, failed->index);
  if (const std::size_t k = first_non_finite_pivot(*structure, factor.values); k < structure->n) {
    return failure_at(*structure, factor.values, lower, k);
  }
  factor.condition_estimate = detail::condition_from_greedy(*structure, factor.values, upper, matrix, std::move(greedy.y));
  if (!(factor.condition_estimate < kDigitlessCondition)) {
    return digitless(*structure, factor.values, lower, factor.condition_estimate);
  }
  factor.symbolic = std::make_shared<const SymbolicFactor>(std::move(structure));
  return factor;
}

std::optional<SolveError> rounding_pivot_error(const CholeskyFactor& factor, const CscMatrix& matrix) {
  const detail::SymbolicStructure& s = detail::factor_structure(factor.symbolic, factor.values.size());
  if (matrix.n != s.n) throw std::invalid_argument("rounding_pivot_error: the factor is not of this matrix's order");
  if (s.layout != FactorLayout::Supernodal) return std::nullopt;
  const detail::PermutedTriangle lower = detail::permuted_triangle(matrix, s.inv_perm, detail::Triangle::Lower);
  if (const std::size_t k = detail::first_rounding_pivot(s, factor.values, lower); k < s.n) return not_positive_definite(s, k);
  return std::nullopt;
}

void SparseCholesky::solve_in_place(const CholeskyFactor& factor, DenseColumns rhs) {
  const detail::SymbolicStructure& s =
      detail::factor_structure(factor.symbolic, factor.values.size());
  detail::check_rhs(rhs, s.n);
  detail::solve_with_factor(s, factor.values, detail::FactorKind::Cholesky, rhs);
}

}  // namespace brq_solver
