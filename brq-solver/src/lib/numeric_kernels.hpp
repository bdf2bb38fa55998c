// The program's own numeric factorisations: LDLᵀ in both layouts, supernodal LLᵀ.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brq_solver/solve_result.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"
#include "triangular_solve.hpp"

namespace brq_solver::detail {

// The rows of L that row k of the up-looking step meets, in the order it meets them (the etree
// paths from the entries of column k of the upper triangle): rows[start[k] .. start[k+1]).
// first_mismatch is the first row whose paths leave the analysed tree (n when none).
struct SimplicialRowOrder {
  std::vector<Index> start;
  std::vector<Index> rows;
  std::size_t first_mismatch = 0;
};
SimplicialRowOrder simplicial_row_order(const SymbolicStructure& s, const PermutedTriangle& upper);

// Up-looking, row by row of L, on the pattern fixed by the analysis; `order` is that of `upper`'s
// pattern.
SolveStatus ldlt_simplicial(std::span<double> values, const SymbolicStructure& s,
                            const PermutedTriangle& upper, const SimplicialRowOrder& order);

// The first pivot that failed: its position in elimination order and its value.
struct FailedPivot {
  std::size_t index = 0;
  double value = 0.0;
};

// Estimated work, in flops, below which a subtree of the supernodal tree is factorised by the
// calling thread: its many small BLAS calls gain nothing from the pool (each takes the library's
// buffer lock, for which the threads then queue, the calling thread's sweep included). About a
// tenth of a second of work: a 104k-DOF frame grillage (7e8) never touches the pool; on the 1M one
// the sweep holds half the work and the large supernodes near the root, whose calls are long,
// run beside it.
inline constexpr double kSerialSubtreeFlops = 1e9;

// Estimated cost of supernode sn alone, in flops: its panel, the updates it receives, and a fixed
// share for each BLAS call (of the order of a microsecond), which dominates on small supernodes.
double supernode_work(const SymbolicStructure& s, const SupernodalPlan& plan, std::size_t sn);

// The plan of s's supernodal numeric step: every supernode's updates in the order a left-looking
// sweep in supernode order meets them, the supernodal elimination tree, and its tasks: subtrees
// whose work is below `serial_flops` whole, the supernodes above them one by one.
SupernodalPlan plan_supernodal_updates(const SymbolicStructure& s, double serial_flops = kSerialSubtreeFlops);

// Left-looking over supernodes: the small subtrees one after the other on the calling thread, the
// large supernodes on the worker pool as they become ready (SupernodalPlan); each supernode
// subtracts its updates in the planned order, so the factor is the same bit for bit whatever the
// number of threads. The failure reported is the first in elimination order. LDLᵀ factorises each
// diagonal block in 128-column blocks and stops at a pivot exactly zero or not finite. LLᵀ (kind
// Cholesky) makes the library's own BLAS and LAPACK calls in its order (the same bits as its
// supernodal factorisation) and stops at the first pivot that is not positive (a NaN pivot
// included); infinite pivots pass.
std::optional<FailedPivot> supernodal_numeric(std::span<double> values, const SymbolicStructure& s,
                                              const PermutedTriangle& lower, FactorKind kind);

// Singular with the position of the failed pivot in elimination order; `pivot` tells a zero
// pivot from a non-finite one.
SolveError zero_pivot(std::size_t index, double pivot);

// Thrown when the matrix has entries outside the analysed pattern.
[[noreturn]] void pattern_mismatch();

}  // namespace brq_solver::detail
