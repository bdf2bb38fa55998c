// LLᵀ pivots that are only the rounding the factorisation may have left on them.
#pragma once

#include <cstddef>
#include <span>

#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// Values of the factor that the exact checks of a pass may read, in units of its stored values:
// a few solves, against a factorisation that costs far more. Past it the estimate decides.
inline constexpr std::size_t kExactBudgetPasses = 16;

// The work of one pass, for tests: the columns whose estimate left the pivot in doubt and were
// checked against their exact rounding bound, and the factor values those checks read.
struct RoundingPivotWork {
  std::size_t columns_checked = 0;
  std::size_t values_read = 0;
};

// The first column k, in elimination order, of a finite supernodal LLᵀ factor whose pivot does not
// pass `pivot_clears_rounding` against the rounding bound ‖|Lᵀ|·|v|‖ of the combination v its
// elimination made (where an estimate from the diagonal entries of `lower`, the permuted matrix,
// leaves it in doubt; past the budget, against that estimate); s.n when every pivot does.
std::size_t first_rounding_pivot(const SymbolicStructure& s, std::span<const double> values,
                                 const PermutedTriangle& lower, RoundingPivotWork* work = nullptr);

}  // namespace brq_solver::detail
