// Support-frame rotations about global Z.
#include "brq_assembly/node_rotations.hpp"

#include <cmath>

namespace brq_assembly {

Mat6 support_rotation(double alpha) {
  const double c = std::cos(alpha);
  const double s = std::sin(alpha);
  Mat6 r{};
  for (std::size_t b = 0; b < 2; ++b) {
    const std::size_t o = 3 * b;
    r[6 * (o + 0) + o + 0] = c;
    r[6 * (o + 0) + o + 1] = -s;
    r[6 * (o + 1) + o + 0] = s;
    r[6 * (o + 1) + o + 1] = c;
    r[6 * (o + 2) + o + 2] = 1.0;
  }
  return r;
}

NodeRotations node_rotations(const brq_model::Model& model, const brq_model::Index& index) {
  NodeRotations rotations(model.nodes.size());
  for (const auto& support : model.supports) {
    if (!support.rot_alpha || *support.rot_alpha == 0.0) continue;
    const auto it = index.nodes.find(support.node);
    if (it == index.nodes.end()) continue;
    rotations.at(it->second) = support_rotation(*support.rot_alpha);
  }
  return rotations;
}

}  // namespace brq_assembly
