// Six nodal components between global axes and a node's support frame (R6 maps support-frame
// components to global ones; a node without rotation keeps global axes).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "brq_assembly/node_rotations.hpp"

namespace brq_analysis::nonlinear {

using Six = std::array<double, 6>;

// R6ᵀ · (full[6·node .. 6·node + 5]).
Six support_frame_components(const brq_assembly::NodeRotations& rotations, std::size_t node,
                             std::span<const double> full);

// R6ᵀ · g: global components of node `node` in its support frame.
Six support_frame_components(const brq_assembly::NodeRotations& rotations, std::size_t node, const Six& g);

// R6 · v: support-frame components of node `node` as global ones.
Six global_components(const brq_assembly::NodeRotations& rotations, std::size_t node, const Six& v);

}  // namespace brq_analysis::nonlinear
