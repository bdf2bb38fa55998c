// Rigid motions that the structure lets through once some of its elastic support components are
// taken away: on each set of nodes joined by bars, the motions t + θ×(x − x0) that no blocked
// component, no remaining elastic support and no bar bed resists. They strain no bar, so they cost
// no energy; hinges and other internal mechanisms are not among them (the motions found are some
// of those that cost nothing, never more).
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/model.hpp"
#include "nonlinear/support_frame.hpp"

namespace brq_analysis::nonlinear {

// One set of nodes joined by bars and the rigid motions left to it.
struct RigidPart {
  brq_model::Vec3 centre;
  double size = 1.0;        // rotations enter as φ/size, so that every coefficient moves the part alike
  std::vector<Six> modes;   // (t, φ) with θ = φ/size, orthonormal
};

struct FreeRigidMotions {
  std::vector<std::size_t> part_of;  // per node position
  std::vector<RigidPart> parts;
};

// (support position, component) of an elastic support component taken away.
using SupportComponent = std::pair<std::size_t, std::size_t>;

// `pipe` built from `model`.
FreeRigidMotions free_rigid_motions(const brq_model::Model& model, const StaticPipeline& pipe,
                                    std::span<const SupportComponent> taken_away);

// The global displacements (dx .. rz) of mode `mode` of `part` at position x.
Six rigid_motion_at(const RigidPart& part, const Six& mode, const brq_model::Vec3& x);

}  // namespace brq_analysis::nonlinear
