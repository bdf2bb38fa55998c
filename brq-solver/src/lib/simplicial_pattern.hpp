// Elimination tree and column patterns of L for the simplicial layout.
#pragma once

#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// Fills parent, col_start, row_index and stored from the pattern of the permuted upper triangle.
// Each column holds its diagonal first, then its rows ascending.
void build_simplicial_pattern(SymbolicStructure& s, const PermutedTriangle& upper);

}  // namespace brq_solver::detail
