// How far each equation lies from where the structure is held, for an ordering that eliminates the
// far parts first.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"

namespace brq_analysis::detail {

// One stage per equation of the pipeline's stiffness, for SparseCholesky::symbolic_in_stages: the
// farthest equations from a held one first, those held last. An equation is held when its node is
// held in some component (one the analysis option leaves free on other nodes), when it shares a bar
// with such a node, or when a spring acts on it; the distance counts steps between nodes along
// couplings of the stiffness that are not negligible against its diagonal, components of one node
// that its pattern couples sharing a stage. Eliminated in this order, each pivot is
// that of a part still held by what is left: a soft part's stiffness is never gathered into one
// pivot at its free end, where a mechanism's turns up at once. Equations no held one reaches (a
// floating part) come first.
std::vector<std::int64_t> stages_away_from_held(const StaticPipeline& pipe);

}  // namespace brq_analysis::detail
