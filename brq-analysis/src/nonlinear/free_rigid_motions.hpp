// Motions that the structure lets through once some of its elastic support components are
// taken away: on each set of nodes joined by bars, the motions that are rigid on every body of
// nodes and bars joined without releases and that keep, at each released bar end, the components
// the release leaves joined, while no blocked component, no remaining elastic support and no bar
// bed resists them. They strain no bar, so they cost no energy; mechanisms of zero section values
// are not among them (the motions found are some of those that cost nothing, never more).
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/model.hpp"
#include "nonlinear/support_frame.hpp"

namespace brq_analysis::nonlinear {

// Nodes and bars joined without releases: they move as one rigid body.
struct RigidBody {
  brq_model::Vec3 centre;
  double size = 1.0;  // rotations enter as φ/size, so that every coefficient moves the body alike
};

// A motion of a part: (t, φ) with θ = φ/size for each of its bodies, in the part's body order.
using PartMotion = std::vector<Six>;

// One set of nodes joined by bars, its bodies and the motions left to it.
struct RigidPart {
  std::vector<std::size_t> bodies;
  std::vector<PartMotion> modes;  // orthonormal over all their coefficients
  bool modes_known = true;        // false beyond the cost bound: the part is left to the solve
};

struct FreeRigidMotions {
  std::vector<std::size_t> part_of;  // per node position
  std::vector<std::size_t> body_of;  // per node position
  std::vector<std::size_t> slot_of;  // per body, its place in its part's list
  std::vector<RigidBody> bodies;
  std::vector<RigidPart> parts;

  // The global displacements (dx .. rz) of node position `node`, at x, under motion `mode` of its part.
  Six at_node(const PartMotion& mode, std::size_t node, const brq_model::Vec3& x) const;
};

// (support position, component) of an elastic support component taken away.
using SupportComponent = std::pair<std::size_t, std::size_t>;

// `pipe` built from `model`.
FreeRigidMotions free_rigid_motions(const brq_model::Model& model, const StaticPipeline& pipe,
                                    std::span<const SupportComponent> taken_away);

// The global displacements (dx .. rz) of coefficients `mode` of `body` at position x.
Six rigid_motion_at(const RigidBody& body, const Six& mode, const brq_model::Vec3& x);

}  // namespace brq_analysis::nonlinear
