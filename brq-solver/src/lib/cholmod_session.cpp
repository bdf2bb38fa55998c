// CHOLMOD workspace set-up, matrix views, status texts and the copy of its analysis.
#include "cholmod_session.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/out_of_memory.hpp"
#include "numeric_kernels.hpp"
#include "simplicial_pattern.hpp"
#include "symbolic_structure.hpp"

extern "C" void omp_set_max_active_levels(int max_levels);

namespace brq_solver::detail {

// CHOLMOD opens OpenMP teams of a fixed size inside its supernodal numeric factorisation. Beside
// the worker pool, or on a busy machine, their spinning barriers cost up to 60x the factorisation
// itself; the loops they split are element-wise copies, so running them on the calling thread
// changes no bits. The program factorises with its own kernels and calls only CHOLMOD's analysis,
// which opens no team; only comparisons against CHOLMOD's numeric step need this, and it is not
// set for the whole process otherwise (it would also serialise other libraries' OpenMP regions).
void keep_openmp_on_the_calling_thread() {
  static std::once_flag once;
  std::call_once(once, [] { omp_set_max_active_levels(0); });
}

static_assert(std::is_same_v<SuiteSparse_long, Index>,
              "index arrays are handed to CHOLMOD as they are");

CholmodSession::CholmodSession(LayoutChoice choice) {
  cholmod_l_start(&common_);
  common_.print = 0;
  common_.nmethods = 1;
  common_.method[0].ordering = CHOLMOD_AMD;
  common_.postorder = 1;
  common_.supernodal =
      choice == LayoutChoice::ForceSupernodal ? CHOLMOD_SUPERNODAL : CHOLMOD_AUTO;
  common_.final_ll = 0;
  common_.final_asis = 1;
  common_.dbound = 0.0;
}

CholmodSession::~CholmodSession() { cholmod_l_finish(&common_); }

void FactorDeleter::operator()(cholmod_factor* factor) const {
  cholmod_l_free_factor(&factor, common);
}

cholmod_sparse upper_view(const PermutedTriangle& upper, std::size_t n) {
  return upper_pattern_view(upper.colptr, upper.rowind, n, upper.values.data());
}

cholmod_sparse upper_pattern_view(const std::vector<Index>& colptr, const std::vector<Index>& rowind,
                                  std::size_t n, const double* values) {
  cholmod_sparse a{};
  a.nrow = n;
  a.ncol = n;
  a.nzmax = std::max<std::size_t>(rowind.size(), 1);
  // CHOLMOD takes non-const pointers but only reads an input matrix.
  a.p = const_cast<Index*>(colptr.data());
  a.i = const_cast<Index*>(rowind.data());
  a.x = const_cast<double*>(values);
  a.stype = 1;
  a.itype = CHOLMOD_LONG;
  a.xtype = values ? CHOLMOD_REAL : CHOLMOD_PATTERN;
  a.dtype = CHOLMOD_DOUBLE;
  a.sorted = 1;
  a.packed = 1;
  return a;
}

FactorPtr analyze_in_two_steps(cholmod_sparse& a, CholmodSession& session, std::span<const Index> stages) {
  cholmod_common* cc = session.get();
  std::vector<SuiteSparse_long> perm(a.nrow);
  if (stages.empty()) {
    if (!cholmod_l_amd(&a, nullptr, 0, perm.data(), cc)) return FactorPtr(nullptr, FactorDeleter{cc});
  } else {
    // The library takes the constraint sets through a non-const pointer but only reads them.
    std::vector<SuiteSparse_long> member(stages.begin(), stages.end());
    if (!cholmod_l_camd(&a, nullptr, 0, member.data(), perm.data(), cc)) return FactorPtr(nullptr, FactorDeleter{cc});
  }
  brq_model::check_interrupt();
  const int ordering = cc->method[0].ordering;
  cc->method[0].ordering = CHOLMOD_GIVEN;
  FactorPtr factor(cholmod_l_analyze_p(&a, perm.data(), nullptr, 0, cc), FactorDeleter{cc});
  cc->method[0].ordering = ordering;
  return factor;
}

SolveError analysis_failure(int status, std::size_t n) {
  switch (status) {
    case CHOLMOD_OUT_OF_MEMORY:
      throw brq_model::OutOfMemory(
          brq_model::fmt("out of memory building the symbolic analysis of a sparse matrix of order {}", n));
    case CHOLMOD_TOO_LARGE:
      return SolveError(SolveErrorKind::Backend,
                        brq_model::fmt("index overflow: the factor of a matrix of order {} is too large for the "
                                       "integer indices of the factorisation library",
                                       n));
    default:
      return SolveError(SolveErrorKind::Backend,
                        brq_model::fmt("the factorisation library's analysis failed with status {}", status));
  }
}

std::unique_ptr<SymbolicStructure> structure_of(const cholmod_factor& f) {
  auto s = std::make_unique<SymbolicStructure>();
  const auto n = static_cast<std::size_t>(f.n);
  const auto* perm = static_cast<const SuiteSparse_long*>(f.Perm);
  s->n = n;
  s->perm.assign(perm, perm + n);
  s->inv_perm.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) s->inv_perm[static_cast<std::size_t>(s->perm[k])] = Index(k);
  if (!f.is_super) {
    s->layout = FactorLayout::Simplicial;
    return s;  // the pattern is the program's own, built by the caller
  }
  s->layout = FactorLayout::Supernodal;
  const auto nsuper = static_cast<std::size_t>(f.nsuper);
  const auto* super = static_cast<const SuiteSparse_long*>(f.super);
  const auto* pi = static_cast<const SuiteSparse_long*>(f.pi);
  const auto* px = static_cast<const SuiteSparse_long*>(f.px);
  const auto* ls = static_cast<const SuiteSparse_long*>(f.s);
  s->super_first.assign(super, super + nsuper + 1);
  s->row_start.assign(pi, pi + nsuper + 1);
  s->value_start.assign(px, px + nsuper + 1);
  s->rows.assign(ls, ls + pi[nsuper]);
  s->stored = static_cast<std::size_t>(px[nsuper]);
  s->super_of.assign(n, 0);
  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    for (Index j = super[sn]; j < super[sn + 1]; ++j) s->super_of[std::size_t(j)] = Index(sn);
    s->max_rows = std::max<std::size_t>(s->max_rows, std::size_t(pi[sn + 1] - pi[sn]));
  }
  s->plan = plan_supernodal_updates(*s);
  return s;
}

}  // namespace brq_solver::detail
