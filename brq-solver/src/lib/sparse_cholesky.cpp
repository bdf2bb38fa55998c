// Supernodal LLᵀ through CHOLMOD; the factor's values are copied out so that the factor is a plain
// record and its solves need no CHOLMOD workspace.
#include "brq_solver/sparse_cholesky.hpp"

#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "cholmod_session.hpp"
#include "group_ordering.hpp"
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

// The dense kernels stop on a pivot <= 0 but let NaN and +inf through (NaN <= 0 is false):
// the first diagonal entry of L that is not finite marks the pivot that failed.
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

// Lends a value buffer to a CHOLMOD supernodal factor for the numeric step.
class BufferLoan {
 public:
  BufferLoan(cholmod_factor& factor, std::vector<double>& buffer)
      : factor_(factor), buffer_(buffer.data()) {
    factor_.x = buffer_;
    factor_.xtype = CHOLMOD_REAL;
  }
  ~BufferLoan() {
    if (still_lent()) {
      factor_.x = nullptr;
      factor_.xtype = CHOLMOD_PATTERN;
    }
  }
  BufferLoan(const BufferLoan&) = delete;
  BufferLoan& operator=(const BufferLoan&) = delete;

  bool still_lent() const { return factor_.x == buffer_; }

 private:
  cholmod_factor& factor_;
  double* buffer_;
};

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
  if (!detail::fits_blas_indices(*structure)) return resource_failure(CHOLMOD_TOO_LARGE);

  // CHOLMOD factorises into the factor's own buffer when handed a numeric factor, which saves a
  // copy of L (the largest allocation of an analysis). The lender detaches the buffer before
  // CHOLMOD frees its factor; if CHOLMOD ever replaced it, the values are copied instead.
  CholeskyFactor factor;
  factor.values.assign(structure->stored, 0.0);
  BufferLoan loan(*l, factor.values);
  cholmod_l_factorize(&a, l.get(), cc);
  if (cc->status == CHOLMOD_NOT_POSDEF) return not_positive_definite(std::size_t(l->minor));
  if (cc->status < CHOLMOD_OK) return resource_failure(cc->status);
  if (!loan.still_lent()) {
    const auto* x = static_cast<const double*>(l->x);
    std::copy(x, x + structure->stored, factor.values.begin());
  }
  if (const std::size_t k = first_non_finite_pivot(*structure, factor.values); k < structure->n) {
    return not_positive_definite(k);
  }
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
