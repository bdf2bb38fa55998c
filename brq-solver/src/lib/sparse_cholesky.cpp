// Supernodal LLᵀ: CHOLMOD's analysis copied into the program's own structure, the program's own
// left-looking numeric factorisation (the library's runs a parallel region per supernode, which
// costs more than the arithmetic on the small supernodes of frames), solves without CHOLMOD.
#include "brq_solver/sparse_cholesky.hpp"

#include <memory>
#include <optional>

#include "brq_model/number_text.hpp"
#include "cholmod_session.hpp"
#include "group_ordering.hpp"
#include "ldlt_kernels.hpp"
#include "matrix_checks.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"
#include "triangular_solve.hpp"

namespace brq_solver {
namespace {

SolveError not_positive_definite(std::size_t pivot) {
  return SolveError(SolveErrorKind::NotPositiveDefinite,
                    brq_model::fmt("Numeric(NonPositivePivot { index: {} })", pivot));
}

SolveError resource_failure(int status) {
  return SolveError(SolveErrorKind::NotPositiveDefinite, detail::status_detail(status));
}

}  // namespace

SolveResult<CholeskyFactor> SparseCholesky::factor(const CscMatrix& matrix) {
  detail::check_csc(matrix);
  if (matrix.n == 0) {  // the library refuses an empty supernodal analysis
    auto empty = std::make_unique<detail::SymbolicStructure>();
    empty->layout = FactorLayout::Supernodal;
    empty->super_first = empty->row_start = empty->value_start = {0};
    return CholeskyFactor{{}, std::make_shared<const SymbolicFactor>(std::move(empty))};
  }
  detail::CholmodSession session(detail::CholmodSession::LayoutChoice::ForceSupernodal);
  cholmod_common* cc = session.get();
  const detail::PermutedTriangle upper = detail::summed_upper(matrix);
  cholmod_sparse a = detail::upper_view(upper, matrix.n);
  detail::FactorPtr l = detail::analyze_on_group_ordering(upper, a, cc);
  if (!l) return resource_failure(cc->status);
  std::unique_ptr<detail::SymbolicStructure> structure = detail::structure_of(*l);
  l.reset();
  if (!detail::fits_blas_indices(*structure)) return resource_failure(CHOLMOD_TOO_LARGE);

  CholeskyFactor factor;
  factor.values.resize(structure->stored);
  const std::optional<detail::FailedPivot> failed = detail::supernodal_numeric(
      factor.values, *structure,
      detail::permuted_triangle(matrix, structure->inv_perm, detail::Triangle::Lower),
      detail::FactorKind::Cholesky);
  if (failed) return not_positive_definite(failed->index);
  factor.symbolic = std::make_shared<const SymbolicFactor>(std::move(structure));
  return factor;
}

void SparseCholesky::solve_in_place(const CholeskyFactor& factor, DenseColumns rhs) {
  const detail::SymbolicStructure& s =
      detail::factor_structure(factor.symbolic, factor.values.size());
  detail::check_rhs(rhs, s.n);
  detail::solve_with_factor(s, factor.values, detail::FactorKind::Cholesky, rhs);
}

}  // namespace brq_solver
