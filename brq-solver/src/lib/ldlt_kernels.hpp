// The two layouts of the program's numeric LDLᵀ.
#pragma once

#include <span>

#include "brq_solver/solve_result.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// Up-looking, row by row of L, on the pattern fixed by the analysis.
SolveStatus ldlt_simplicial(std::span<double> values, const SymbolicStructure& s,
                            const PermutedTriangle& upper);

// Left-looking over supernodes, dense LDLᵀ of each diagonal block in 128-column blocks.
SolveStatus ldlt_supernodal(std::span<double> values, const SymbolicStructure& s,
                            const PermutedTriangle& lower);

// Singular with the position of the failed pivot in elimination order; `pivot` tells a zero
// pivot from a non-finite one.
SolveError zero_pivot(std::size_t index, double pivot);

// Thrown when the matrix has entries outside the analysed pattern.
[[noreturn]] void pattern_mismatch();

}  // namespace brq_solver::detail
