// One bar's equivalent nodal loads into a given bar entry and the nodal vector.
#pragma once

#include <cstddef>
#include <vector>

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_elements/matrix12.hpp"

namespace brq_assembly::detail {

// The local loads f condensed by the bar's releases and added to `equiv`, then turned to global
// components, moved to the nodes through the rigid end links when `apply_ecc` and added to
// `full` at the bar's two nodes.
void scatter_bar_load(std::vector<double>& full, brq_elements::Vec12& equiv, const BarKinematics& bar,
                      const brq_elements::Vec12& f, std::size_t dofs_per_node, bool apply_ecc);

}  // namespace brq_assembly::detail
