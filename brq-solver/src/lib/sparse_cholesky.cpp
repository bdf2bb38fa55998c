// Supernodal LLᵀ: CHOLMOD's analysis copied into the program's own structure, then the program's
// own left-looking numeric step with the library's dense calls (the library's own step opens
// parallel regions and transposes the matrix per call, which on the small supernodes of frames
// costs more than the arithmetic); solves without CHOLMOD.
#include "brq_solver/sparse_cholesky.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_solver/blas.hpp"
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

// The first pivot of a supernodal factor of `matrix` that is only rounding, by the exact checks.
std::optional<SolveError> exact_rounding_pivot(const detail::SymbolicStructure& s, std::span<const double> values,
                                               const CscMatrix& matrix) {
  const detail::PermutedTriangle lower = detail::permuted_triangle(matrix, s.inv_perm, detail::Triangle::Lower);
  if (const std::size_t k = detail::first_rounding_pivot(s, values, lower); k < s.n) return not_positive_definite(s, k);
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

namespace {

// The supernodal analysis of `matrix`: AMD, or constrained AMD over `stages` when given.
SolveResult<SharedSymbolic> supernodal_analysis(const CscMatrix& matrix, std::span<const std::int64_t> stages) {
  if (matrix.n == 0) {  // the library refuses an empty supernodal analysis
    auto empty = std::make_unique<detail::SymbolicStructure>();
    empty->layout = FactorLayout::Supernodal;
    empty->super_first = empty->row_start = empty->value_start = {0};
    return SharedSymbolic(std::make_shared<const SymbolicFactor>(std::move(empty)));
  }
  // Ctrl-C is looked for between the steps (the library's analysis is one call).
  brq_model::check_interrupt();
  detail::CholmodSession session(detail::CholmodSession::LayoutChoice::ForceSupernodal);
  cholmod_common* cc = session.get();
  const detail::PermutedTriangle upper = detail::summed_upper(matrix);
  brq_model::check_interrupt();
  cholmod_sparse a = detail::upper_view(upper, matrix.n);
  detail::FactorPtr l = detail::analyze_in_two_steps(a, session, stages);
  if (!l) return detail::analysis_failure(cc->status, matrix.n);
  brq_model::check_interrupt();
  std::unique_ptr<detail::SymbolicStructure> structure = detail::structure_of(*l);
  l.reset();
  if (!detail::fits_blas_indices(*structure)) return detail::analysis_failure(CHOLMOD_TOO_LARGE, matrix.n);
  return SharedSymbolic(std::make_shared<const SymbolicFactor>(std::move(structure)));
}

// The numeric LLᵀ of `matrix` on a supernodal analysis, looking for Ctrl-C inside it.
SolveResult<CholeskyFactor> supernodal_factor(SharedSymbolic symbolic, const CscMatrix& matrix) {
  const detail::SymbolicStructure& structure = symbolic->structure();
  CholeskyFactor factor;
  if (matrix.n == 0) {
    factor.symbolic = std::move(symbolic);
    return factor;
  }
  brq_model::check_interrupt();
  resize_with_read_slack(factor.values, structure.stored);
  const detail::PermutedTriangle lower = detail::permuted_triangle(matrix, structure.inv_perm, detail::Triangle::Lower);
  factor.diagonal_roots = detail::diagonal_roots(lower, structure.n);
  brq_model::check_interrupt();
  const std::optional<detail::FailedPivot> failed =
      detail::supernodal_numeric(factor.values, structure, lower, detail::FactorKind::Cholesky);
  if (failed) return failure_at(structure, factor.values, factor.diagonal_roots, failed->index);
  if (const std::size_t k = first_non_finite_pivot(structure, factor.values); k < structure.n) {
    return failure_at(structure, factor.values, factor.diagonal_roots, k);
  }
  factor.symbolic = std::move(symbolic);
  return factor;
}

}  // namespace

SolveResult<CholeskyFactor> SparseCholesky::factor(const CscMatrix& matrix) {
  detail::check_csc(matrix);
  SolveResult<SharedSymbolic> analysis = supernodal_analysis(matrix, {});
  if (!analysis) return analysis.error();
  return supernodal_factor(std::move(analysis).value(), matrix);
}

SolveResult<SharedSymbolic> SparseCholesky::symbolic(const CscMatrix& matrix) {
  detail::check_csc(matrix);
  return supernodal_analysis(matrix, {});
}

SolveResult<SharedSymbolic> SparseCholesky::symbolic_in_stages(const CscMatrix& matrix,
                                                              std::span<const std::int64_t> stage) {
  detail::check_csc(matrix);
  if (stage.size() != matrix.n) throw std::invalid_argument("symbolic_in_stages: one stage per equation");
  if (matrix.n == 0) return supernodal_analysis(matrix, {});
  return supernodal_analysis(matrix, stage);
}

SolveResult<CholeskyFactor> SparseCholesky::factor_with_symbolic(const SharedSymbolic& symbolic,
                                                                 const CscMatrix& matrix) {
  detail::check_csc(matrix);
  if (!symbolic || symbolic->order() != matrix.n || symbolic->layout() != FactorLayout::Supernodal)
    throw std::invalid_argument("factor_with_symbolic: the analysis is not a supernodal one of this matrix's order");
  return supernodal_factor(symbolic, matrix);
}

namespace {

const detail::SymbolicStructure& checked_structure(const CholeskyFactor& factor, const CscMatrix& matrix, const char* what) {
  const detail::SymbolicStructure& s = detail::factor_structure(factor.symbolic, factor.values.size());
  if (matrix.n != s.n || factor.diagonal_roots.size() != s.n)
    throw std::invalid_argument(std::string(what) + ": the factor is not of this matrix's order");
  return s;
}

// What the condition of a factor decides, with `in_doubt` for what a pivot in doubt says: κ̂ below
// kMechanismCondition, nothing; from there the pivot in doubt; then a κ̂ that is not finite.
template <class InDoubt>
std::optional<SolveError> judged_by_condition(const detail::SymbolicStructure& s, const CscMatrix& matrix,
                                              double inverse_norm, InDoubt in_doubt) {
  // Most systems stay clear of the line whatever their norm: the matrix is not read.
  if (inverse_norm * detail::scaled_norm_bound(matrix) < kMechanismCondition) return std::nullopt;
  const double condition = detail::scaled_norm(matrix) * inverse_norm;
  if (condition < kMechanismCondition || s.layout != FactorLayout::Supernodal) return std::nullopt;
  if (std::optional<SolveError> pivot = in_doubt(condition)) return pivot;
  // No such pivot: the softest modes may lie in a part the loads leave alone (the free lateral
  // plane of a long beam held only in its own), whose answer keeps every digit. Each case is
  // judged on its own error.
  if (std::isfinite(condition)) return std::nullopt;
  return SolveError(SolveErrorKind::NearSingular, "the stiffness scaled to a unit diagonal has a condition number not finite");
}

}  // namespace

std::optional<SolveError> rounding_pivot_error(const CholeskyFactor& factor, const CscMatrix& matrix) {
  const detail::SymbolicStructure& s = checked_structure(factor, matrix, "rounding_pivot_error");
  if (s.layout != FactorLayout::Supernodal) return std::nullopt;
  return exact_rounding_pivot(s, factor.values, matrix);
}

double smallest_pivot_ratio(const CholeskyFactor& factor) {
  const detail::SymbolicStructure& s = detail::factor_structure(factor.symbolic, factor.values.size());
  if (s.layout != FactorLayout::Supernodal || factor.diagonal_roots.size() != s.n)
    return std::numeric_limits<double>::infinity();
  return detail::smallest_pivot(s, factor.values, factor.diagonal_roots).ratio;
}

double scaled_condition(const CscMatrix& matrix, double inverse_norm) {
  detail::check_csc(matrix);
  return detail::scaled_norm(matrix) * inverse_norm;
}

std::optional<SolveError> condition_refusal(const CholeskyFactor& factor, const CscMatrix& matrix, double inverse_norm) {
  const detail::SymbolicStructure& s = checked_structure(factor, matrix, "condition_refusal");
  return judged_by_condition(s, matrix, inverse_norm, [&](double condition) -> std::optional<SolveError> {
    // Below 1/ε only a pivot within rounding of its own diagonal entry is named: a sound system's
    // last pivot may sit as close to the rounding bound of the equations it combines as a
    // mechanism's (a hinged frame meshed in 5 cm bars: 2.6e-15 of it, keeping three digits). Its
    // cases are judged on their own errors.
    if (condition < kDigitlessCondition) {
      const std::size_t k = detail::first_small_pivot(s, factor.values, factor.diagonal_roots, 0, s.n);
      return k < s.n ? std::optional(not_positive_definite(s, k)) : std::nullopt;
    }
    return exact_rounding_pivot(s, factor.values, matrix);
  });
}

std::optional<SolveError> mechanism_suspicion(const CholeskyFactor& factor, const CscMatrix& matrix,
                                              double inverse_norm) {
  const detail::SymbolicStructure& s = checked_structure(factor, matrix, "mechanism_suspicion");
  return judged_by_condition(s, matrix, inverse_norm, [&](double condition) -> std::optional<SolveError> {
    // Below 1/ε the exact checks are not run: a small pivot alone is in doubt there.
    if (condition >= kDigitlessCondition)
      if (std::optional<SolveError> pivot = exact_rounding_pivot(s, factor.values, matrix)) return pivot;
    const detail::SmallestPivot p = detail::smallest_pivot(s, factor.values, factor.diagonal_roots);
    if (p.ratio <= kMechanismPivotRatio) return not_positive_definite(s, p.column);
    return std::nullopt;
  });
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
