// Support frames: at a node whose support has a non-zero rot_alpha, the node's equations,
// blocked flags, springs and prescribed displacements are in the frame turned by alpha about Z.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_assembly {

// Row by row. R6 = diag(Rz, Rz) maps support-frame components to global components.
using Mat6 = std::array<double, 36>;
using NodeRotations = std::vector<std::optional<Mat6>>;

// Rz = [[cos α, −sin α, 0], [sin α, cos α, 0], [0, 0, 1]] on both the translations and rotations.
Mat6 support_rotation(double alpha);

// One entry per node in node order; absent where no support turns the frame (rot_alpha absent
// or exactly 0). A later support of a node overwrites an earlier one; supports on unknown nodes
// are skipped (the numbering reports them).
NodeRotations node_rotations(const brq_model::Model& model, const brq_model::Index& index);

}  // namespace brq_assembly
