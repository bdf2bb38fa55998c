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
                      const std::vector<double>& roots, std::size_t k) {
  const std::vector<detail::Index> first = detail::subtree_first_columns(s);
  const std::size_t from = std::size_t(first[std::size_t(s.super_of[k])]);
  return not_positive_definite(s, detail::first_small_pivot(s, values, roots, from, k));
}

// The mechanism behind a supernodal factor of `matrix` whose condition says it keeps a digit or two
// at most: its first pivot that is only rounding, else its smallest pivot when that is small enough
// to be one (a long lever amplifies the rounding a mechanism's pivot carries past what the
// search can tell from a soft structure's pivots).
std::optional<SolveError> mechanism_pivot(const detail::SymbolicStructure& s, std::span<const double> values,
                                          const std::vector<double>& roots, const CscMatrix& matrix) {
  const detail::PermutedTriangle lower = detail::permuted_triangle(matrix, s.inv_perm, detail::Triangle::Lower);
  if (const std::size_t k = detail::first_rounding_pivot(s, values, lower); k < s.n) return not_positive_definite(s, k);
  if (const detail::SmallestPivot p = detail::smallest_pivot(s, values, roots); p.ratio <= kMechanismPivotRatio)
    return not_positive_definite(s, p.column);
  return std::nullopt;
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
    return CholeskyFactor{{}, std::make_shared<const SymbolicFactor>(std::move(empty)), {}};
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
  factor.diagonal_roots = detail::diagonal_roots(lower, structure->n);
  brq_model::check_interrupt();
  const std::optional<detail::FailedPivot> failed =
      detail::supernodal_numeric(factor.values, *structure, lower, detail::FactorKind::Cholesky);
  if (failed) return failure_at(*structure, factor.values, factor.diagonal_roots, failed->index);
  if (const std::size_t k = first_non_finite_pivot(*structure, factor.values); k < structure->n) {
    return failure_at(*structure, factor.values, factor.diagonal_roots, k);
  }
  factor.symbolic = std::make_shared<const SymbolicFactor>(std::move(structure));
  return factor;
}

std::optional<SolveError> rounding_pivot_error(const CholeskyFactor& factor, const CscMatrix& matrix) {
  const detail::SymbolicStructure& s = detail::factor_structure(factor.symbolic, factor.values.size());
  if (matrix.n != s.n || factor.diagonal_roots.size() != s.n)
    throw std::invalid_argument("rounding_pivot_error: the factor is not of this matrix's order");
  if (s.layout != FactorLayout::Supernodal) return std::nullopt;
  return mechanism_pivot(s, factor.values, factor.diagonal_roots, matrix);
}

double scaled_condition(const CscMatrix& matrix, double inverse_norm) {
  detail::check_csc(matrix);
  return detail::scaled_norm(matrix) * inverse_norm;
}

std::optional<SolveError> condition_refusal(const CholeskyFactor& factor, const CscMatrix& matrix, double inverse_norm) {
  const detail::SymbolicStructure& s = detail::factor_structure(factor.symbolic, factor.values.size());
  if (matrix.n != s.n || factor.diagonal_roots.size() != s.n)
    throw std::invalid_argument("condition_refusal: the factor is not of this matrix's order");
  // Most systems stay clear of both lines whatever their norm: the matrix is not read.
  if (inverse_norm * detail::scaled_norm_bound(matrix) < kMechanismCondition) return std::nullopt;
  const double condition = detail::scaled_norm(matrix) * inverse_norm;
  if (condition < kMechanismCondition || s.layout != FactorLayout::Supernodal) return std::nullopt;
  if (condition < kDigitlessCondition) {
    const detail::SmallestPivot p = detail::smallest_pivot(s, factor.values, factor.diagonal_roots);
    if (p.ratio <= kMechanismPivotRatio) return not_positive_definite(s, p.column);
    return std::nullopt;
  }
  if (std::optional<SolveError> mechanism = mechanism_pivot(s, factor.values, factor.diagonal_roots, matrix))
    return mechanism;
  // No pivot of a mechanism: the softest modes may lie in a part the loads leave alone (the free
  // lateral plane of a long beam held only in its own), whose answer keeps every digit. Each case
  // is judged on its own error.
  if (std::isfinite(condition)) return std::nullopt;
  return SolveError(SolveErrorKind::NearSingular, "the stiffness scaled to a unit diagonal has a condition number not finite");
}

void SparseCholesky::solve_in_place(const CholeskyFactor& factor, DenseColumns rhs) {
  const detail::SymbolicStructure& s =
      detail::factor_structure(factor.symbolic, factor.values.size());
  detail::check_rhs(rhs, s.n);
  detail::solve_with_factor(s, factor.values, detail::FactorKind::Cholesky, rhs);
}

ConditionProbe SparseCholesky::solve_and_probe(const CholeskyFactor& factor, DenseColumns rhs) {
  const detail::SymbolicStructure& s =
      detail::factor_structure(factor.symbolic, factor.values.size());
  detail::check_rhs(rhs, s.n);
  if (factor.diagonal_roots.size() != s.n) throw std::invalid_argument("solve_and_probe: the factor has no diagonal roots");
  detail::ProbeLane probe{factor.diagonal_roots, {}};
  detail::solve_with_factor(s, factor.values, detail::FactorKind::Cholesky, rhs, &probe);
  return probe.result;
}

}  // namespace brq_solver
