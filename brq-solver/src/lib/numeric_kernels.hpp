// The program's own numeric factorisations: LDLᵀ in both layouts, supernodal LLᵀ.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "brq_solver/solve_result.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"
#include "triangular_solve.hpp"

namespace brq_solver::detail {

// Up-looking, row by row of L, on the pattern fixed by the analysis.
SolveStatus ldlt_simplicial(std::span<double> values, const SymbolicStructure& s,
                            const PermutedTriangle& upper);

// The first pivot that failed: its position in elimination order and its value.
struct FailedPivot {
  std::size_t index = 0;
  double value = 0.0;
};

// The plan of s's supernodal numeric step: every supernode's updates in the order a left-looking
// sweep in supernode order meets them, and the supernodal elimination tree.
SupernodalPlan plan_supernodal_updates(const SymbolicStructure& s);

// Left-looking over supernodes, independent subtrees side by side on the worker pool; each
// supernode subtracts its updates in the planned order, so the factor is the same bit for bit
// whatever the number of threads. The failure reported is the first in elimination order. LDLᵀ factorises each diagonal block in 128-column blocks and stops
// at a pivot exactly zero or not finite. LLᵀ (kind Cholesky) makes the library's own BLAS and
// LAPACK calls in its order (the same bits as its supernodal factorisation) and stops at the first
// pivot that `pivot_is_positive` refuses (a NaN pivot included); infinite pivots pass.
std::optional<FailedPivot> supernodal_numeric(std::span<double> values, const SymbolicStructure& s,
                                              const PermutedTriangle& lower, FactorKind kind);

// Singular with the position of the failed pivot in elimination order; `pivot` tells a zero
// pivot from a non-finite one.
SolveError zero_pivot(std::size_t index, double pivot);

// Thrown when the matrix has entries outside the analysed pattern.
[[noreturn]] void pattern_mismatch();

}  // namespace brq_solver::detail
