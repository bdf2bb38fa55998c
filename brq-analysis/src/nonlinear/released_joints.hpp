// The motions of a set of rigid bodies joined at released bar ends: each body moves within the
// coefficients its own supports leave free, and every joint keeps the components its release
// does not free (the translations, the twist and the unreleased bending rotation).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brq_elements/matrix12.hpp"
#include "nonlinear/free_rigid_motions.hpp"

namespace brq_analysis::nonlinear {

// One equation of a joint: a·(coefficients of body `first`) + b·(those of body `second`) = 0.
struct JointRow {
  std::size_t first = 0, second = 0;  // slots in the part's body list
  Six a{}, b{};
};

// The rows of a released bar end at x: the bar's body and the node's keep the same translations
// there, and the same rotations about the bar's local axes (rows of `frame`) that are kept.
void add_joint_rows(const RigidBody& bar_body, std::size_t bar_slot, const RigidBody& node_body,
                    std::size_t node_slot, const brq_model::Vec3& x, const brq_elements::Mat3& frame,
                    bool keeps_y, bool keeps_z, std::vector<JointRow>& rows);

// An orthonormal basis of the part's motions that keep `rows`, each body within the orthonormal
// coefficients `free[slot]`; nothing when the free coefficients or the rows pass the cost bound
// (the motions are then not known, and nothing may be proved from them).
std::optional<std::vector<PartMotion>> joined_motions(std::span<const std::vector<Six>> free,
                                                      std::span<const JointRow> rows);

}  // namespace brq_analysis::nonlinear
