// The state a RefactorCache keeps between refactorisations.
#pragma once

#include <cstddef>
#include <vector>

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/symbolic_factor.hpp"
#include "numeric_kernels.hpp"
#include "permuted_triangle.hpp"

namespace brq_solver::detail {

struct RefactorCacheState {
  SharedSymbolic symbolic;                   // the analysis the layout was made for; empty: nothing held
  std::vector<std::size_t> colptr, rowind;   // the matrix pattern it was made for
  PermutedTriangle triangle;                 // the matrix's triangle in elimination order
  std::vector<std::size_t> source;           // triangle entry -> matrix entry
  SimplicialRowOrder order;                  // simplicial layout only

  // True when the held layout is that of `matrix` on `analysis`.
  bool holds(const SharedSymbolic& analysis, const CscMatrix& matrix) const;
  // Lays out `matrix` (already checked) on `analysis`, keeping what a later call can reuse.
  void rebuild(const SharedSymbolic& analysis, const CscMatrix& matrix);
  // The held triangle with the values of `matrix`, whose layout is held.
  const PermutedTriangle& refill(const CscMatrix& matrix);
};

}  // namespace brq_solver::detail
