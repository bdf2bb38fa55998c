// Sectorial coordinates of a wall graph about a pole.
#pragma once

#include <span>
#include <vector>

#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall::sectorial {

// omega at node 0 is 0; along a branch a -> b, d(omega) = cross(r_a - P, r_b - r_a) - q_ab*L/t,
// q_ab from torsion::branch_flows (empty for open walls: q = 0). NaN where a node is not reached.
std::vector<double> nodal_omega(const WallGraph& graph, Point pole, std::span<const double> branch_flow = {});

}  // namespace brq_thinwall::sectorial
