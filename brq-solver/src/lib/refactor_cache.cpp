// Layout of the input matrix kept between refactorisations: rebuilt on a new pattern or analysis,
// otherwise a gather of the new values.
#include "refactor_cache.hpp"

#include "brq_solver/sparse_ldlt.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver {

RefactorCache::RefactorCache() : state_(std::make_unique<detail::RefactorCacheState>()) {}
RefactorCache::~RefactorCache() = default;
RefactorCache::RefactorCache(RefactorCache&&) noexcept = default;
RefactorCache& RefactorCache::operator=(RefactorCache&&) noexcept = default;

bool RefactorCache::holds(const SharedSymbolic& symbolic, const CscMatrix& matrix) const {
  return state_->holds(symbolic, matrix);
}

namespace detail {

bool RefactorCacheState::holds(const SharedSymbolic& analysis, const CscMatrix& matrix) const {
  return symbolic && symbolic == analysis && matrix.values.size() == rowind.size() && matrix.colptr == colptr &&
         matrix.rowind == rowind;
}

void RefactorCacheState::rebuild(const SharedSymbolic& analysis, const CscMatrix& matrix) {
  symbolic.reset();  // nothing held until the layout is complete
  const SymbolicStructure& s = analysis->structure();
  const bool supernodal = s.layout == FactorLayout::Supernodal;
  triangle = permuted_triangle(matrix, s.inv_perm, supernodal ? Triangle::Lower : Triangle::Upper, &source);
  order = supernodal ? SimplicialRowOrder{} : simplicial_row_order(s, triangle);
  colptr = matrix.colptr;
  rowind = matrix.rowind;
  symbolic = analysis;
}

const PermutedTriangle& RefactorCacheState::refill(const CscMatrix& matrix) {
  for (std::size_t q = 0; q < source.size(); ++q) triangle.values[q] = matrix.values[source[q]];
  return triangle;
}

}  // namespace detail
}  // namespace brq_solver
