// Fill-reducing ordering on the graph of column groups, measured by the factorisation benchmarks:
// where the DOFs of a frame node share a column pattern (dense 6 x 6 node blocks), AMD runs on a
// graph with one vertex per node (about 6x fewer vertices, 36x fewer edges) and each group is
// eliminated as a consecutive block. Assembled frames drop the structural zeros of their bar
// matrices, so their nodes' columns rarely share a pattern; the solver keeps plain AMD.
#pragma once

#include <cholmod.h>

#include <vector>

#include "cholmod_session.hpp"
#include "permuted_triangle.hpp"

namespace brq_solver::detail {

// Starts of the maximal runs of consecutive columns whose symmetric patterns (diagonal included)
// are identical, followed by n. `upper` holds rows <= column, ascending, without duplicates.
std::vector<Index> pattern_group_starts(const PermutedTriangle& upper, std::size_t n);

// AMD on the group graph, expanded to an equation permutation (position -> equation) that keeps
// each group's columns consecutive and in their own order. Empty on a library failure
// (cc->status tells which).
std::vector<Index> group_amd_permutation(const PermutedTriangle& upper, std::size_t n,
                                         cholmod_common* cc);

// Symbolic analysis of `view` (the cholmod view of `upper`) on the group ordering, postordered.
// Null on a library failure.
FactorPtr analyze_on_group_ordering(const PermutedTriangle& upper, cholmod_sparse& view,
                                    cholmod_common* cc);

}  // namespace brq_solver::detail
