// Rigid end links by 3×3 blocks.
#include "brq_elements/rigid_links.hpp"

namespace brq_elements {
namespace {

// The block B with u_end = u_node + B·θ, row by row (B·θ = θ × e).
std::array<double, 9> link_block(const brq_model::Vec3& e) {
  return {0.0, e.z, -e.y, -e.z, 0.0, e.x, e.y, -e.x, 0.0};
}

}  // namespace

RigidLinks rigid_links(const std::optional<brq_model::Vec3>& ecc_or, const std::optional<brq_model::Vec3>& ecc_ex) {
  return {ecc_or.value_or(brq_model::Vec3{}), ecc_ex.value_or(brq_model::Vec3{})};
}

Mat12 link_transform(const RigidLinks& links) { return exc_transform(links.origin, links.extremity); }

// The dense products leave out only terms that are exact zeros; the order of the sums is kept.
Vec12 node_to_end(const RigidLinks& links, const Vec12& d) {
  Vec12 out = d;
  for (std::size_t end = 0; end < 2; ++end) {
    const auto b = link_block(end == 0 ? links.origin : links.extremity);
    const std::size_t base = 6 * end;
    for (std::size_t i = 0; i < 3; ++i) {
      double y = d[base + i];
      for (std::size_t j = 0; j < 3; ++j) y += b[3 * i + j] * d[base + 3 + j];
      out[base + i] = y;
    }
  }
  return out;
}

Vec12 end_to_node(const RigidLinks& links, const Vec12& f) {
  Vec12 out = f;
  for (std::size_t end = 0; end < 2; ++end) {
    const auto b = link_block(end == 0 ? links.origin : links.extremity);
    const std::size_t base = 6 * end;
    for (std::size_t j = 0; j < 3; ++j) {
      double y = 0.0;
      for (std::size_t i = 0; i < 3; ++i) y += b[3 * i + j] * f[base + i];
      out[base + 3 + j] = y + f[base + 3 + j];
    }
  }
  return out;
}

}  // namespace brq_elements
