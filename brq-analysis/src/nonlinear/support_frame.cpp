/*
 * Converts a node's six components between global axes and its support frame with the node's 6×6
 * matrix, read row-major as R6. A node past the end of the rotation table, or one without a
 * rotation, keeps its components unchanged. The span overload copies the node's block full[6·node
 * .. 6·node + 5] and hands it to the array overload.
 */
#include "nonlinear/support_frame.hpp"

namespace brq_analysis::nonlinear {

Six support_frame_components(const brq_assembly::NodeRotations& rotations, std::size_t node,
                             std::span<const double> full) {
  Six g{};
  for (std::size_t c = 0; c < 6; ++c) g[c] = full[6 * node + c];
  return support_frame_components(rotations, node, g);
}

Six support_frame_components(const brq_assembly::NodeRotations& rotations, std::size_t node, const Six& g) {
  if (node >= rotations.size() || !rotations[node]) return g;
  const brq_assembly::Mat6& r = *rotations[node];
  Six s{};
  // r[6·j + i] is R6(j, i), so this sums R6ᵀ·g, while global_components reads r[6·i + j] to form
  // R6·v.
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) s[i] += r[6 * j + i] * g[j];
  return s;
}

Six global_components(const brq_assembly::NodeRotations& rotations, std::size_t node, const Six& v) {
  if (node >= rotations.size() || !rotations[node]) return v;
  const brq_assembly::Mat6& r = *rotations[node];
  Six g{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) g[i] += r[6 * i + j] * v[j];
  return g;
}

}  // namespace brq_analysis::nonlinear
