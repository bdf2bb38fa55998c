// LLᵀ pivots that are only the rounding the factorisation may have left on them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// Values of the factor that the exact checks of a pass may read, in units of its stored values:
// a few solves. Past it the pass stops looking.
inline constexpr std::size_t kExactBudgetPasses = 16;

// The work of one pass, for tests: the columns whose estimate left the pivot in doubt and were
// checked against their exact rounding bound, and the factor values those checks read.
struct RoundingPivotWork {
  std::size_t columns_checked = 0;
  std::size_t values_read = 0;
};

// The first column of each supernode's subtree (its descendants precede it).
std::vector<Index> subtree_first_columns(const SymbolicStructure& s);

// The first column k in [first, end) of a supernodal LLᵀ factor whose pivot is within rounding of
// its own diagonal entry (not `pivot_is_positive` against a_kk = roots[k]²); end when none is.
std::size_t first_small_pivot(const SymbolicStructure& s, std::span<const double> values,
                              const std::vector<double>& roots, std::size_t first, std::size_t end);

// The column of a supernodal LLᵀ factor whose pivot is smallest against its own diagonal entry
// (roots[k]² = a_kk), and that ratio L_kk²/a_kk (n and +inf for an empty factor).
struct SmallestPivot {
  std::size_t column = 0;
  double ratio = 0.0;
};
SmallestPivot smallest_pivot(const SymbolicStructure& s, std::span<const double> values, const std::vector<double>& roots);

// The first column k, in elimination order, of a finite supernodal LLᵀ factor whose pivot is only
// rounding: first_small_pivot over every column, else the first whose pivot does not pass
// `pivot_clears_rounding` against the rounding bound ‖|Lᵀ|·|v|‖ of the combination v its
// elimination made, checked where an estimate from the diagonal entries of `lower`, the permuted
// matrix, leaves it in doubt, within the budget. s.n when none is found.
std::size_t first_rounding_pivot(const SymbolicStructure& s, std::span<const double> values,
                                 const PermutedTriangle& lower, RoundingPivotWork* work = nullptr);

}  // namespace brq_solver::detail
