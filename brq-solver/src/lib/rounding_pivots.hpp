// LLᵀ pivots that are only the rounding of the diagonal entries their elimination combined.
#pragma once

#include <cstddef>
#include <span>

#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// The work of one pass, for tests: the columns whose estimate left the pivot in doubt and were
// checked against their exact combination, and the factor values those checks read.
struct RoundingPivotWork {
  std::size_t columns_checked = 0;
  std::size_t values_read = 0;
};

// The first column k, in elimination order, of a finite supernodal LLᵀ factor whose pivot does not
// pass `pivot_clears_rounding` against the diagonal entries of `lower` (the permuted matrix) that
// its elimination combined; s.n when every pivot does.
std::size_t first_rounding_pivot(const SymbolicStructure& s, std::span<const double> values,
                                 const PermutedTriangle& lower, RoundingPivotWork* work = nullptr);

}  // namespace brq_solver::detail
