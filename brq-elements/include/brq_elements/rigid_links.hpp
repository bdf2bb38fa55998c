// Rigid end links applied block by block: a bar's two offsets instead of the dense 12×12
// transform, with the same products summed in the same order as the dense one.
#pragma once

#include <optional>

#include "brq_elements/matrix12.hpp"

namespace brq_elements {

// Offsets, global axes, from each node to the actual end of the bar; zero at an end without one.
struct RigidLinks {
  brq_model::Vec3 origin{};
  brq_model::Vec3 extremity{};
};

RigidLinks rigid_links(const std::optional<brq_model::Vec3>& ecc_or, const std::optional<brq_model::Vec3>& ecc_ex);

// The dense transform T of the links (exc_transform with both offsets given).
Mat12 link_transform(const RigidLinks& links);

// T·d: node displacements to bar-end displacements, u_end = u_node + θ × e.
Vec12 node_to_end(const RigidLinks& links, const Vec12& d);

// Tᵀ·f: end forces to the forces on the nodes, the moment of each end force about its node added.
Vec12 end_to_node(const RigidLinks& links, const Vec12& f);

}  // namespace brq_elements
