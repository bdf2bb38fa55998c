/*
 * Measures the diagonal of the nodes' axis-aligned bounding box, and a scale from it that is never
 * below 1.
 */
#include "brq_analysis/nonlinear/node_box.hpp"

#include <algorithm>
#include <cmath>

namespace brq_analysis::nonlinear {

double node_box_diagonal(std::span<const brq_model::Node> nodes) {
  // No nodes give a diagonal of 0.
  if (nodes.empty()) return 0.0;
  brq_model::Vec3 lo = nodes.front().pos, hi = lo;
  for (const brq_model::Node& n : nodes) {
    lo = {std::min(lo.x, n.pos.x), std::min(lo.y, n.pos.y), std::min(lo.z, n.pos.z)};
    hi = {std::max(hi.x, n.pos.x), std::max(hi.y, n.pos.y), std::max(hi.z, n.pos.z)};
  }
  return std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) + (hi.z - lo.z) * (hi.z - lo.z));
}

// Example: nodes within a 0.2 box give 1.0; a 30 diagonal gives 30.
double span_scale(std::span<const brq_model::Node> nodes) { return std::max(node_box_diagonal(nodes), 1.0); }

}  // namespace brq_analysis::nonlinear
