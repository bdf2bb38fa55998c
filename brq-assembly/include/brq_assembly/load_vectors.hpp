// Load vectors of one load case: nodal loads, consistent equivalent nodal loads of bar loads and
// imposed strains, right-hand side on the free equations and prescribed support displacements.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_elements/releases.hpp"
#include "brq_model/model.hpp"

namespace brq_assembly {

struct ReleasedLoad {
  std::size_t bar = 0;  // position
  brq_elements::StepLoads step_loads{};
};

struct LoadVectors {
  // Six values per node (full index 6·p + c), global components, blocked components included:
  // nodal forces plus every bar's equivalent nodal loads.
  std::vector<double> full;
  // One value per equation: `full` in each node's support frame, free components only, minus
  // the bars' coupling to the prescribed displacements.
  std::vector<double> rhs;
  // Per bar (bar order): the sum of its equivalent nodal loads, local frame, releases condensed.
  std::vector<brq_elements::Vec12> bar_equiv;
  // For each bar with end releases that carries bar loads, by ascending bar position: the load
  // each condensation step met, from which the recovery finds the released end rotations.
  std::vector<ReleasedLoad> released_loads;
  // (full index, value) per prescribed component of every SupportDisp, in load order; values
  // in the node's support frame. A component prescribed twice is listed twice.
  std::vector<std::pair<std::size_t, double>> prescribed;
};

// The summed equivalent nodal loads of one loaded bar: local frame, releases condensed.
struct LoadedBar {
  std::size_t bar = 0;  // position
  brq_elements::Vec12 forces{};
};

// One case's loads with the bars' equivalent loads for the loaded bars alone: `vectors` as
// assemble_loads gives them but with an empty bar_equiv; `loaded_bars` the bars whose entry has
// a non-zero value, by ascending position (every other bar's entry is zero).
struct CompactLoadVectors {
  LoadVectors vectors;
  std::vector<LoadedBar> loaded_bars;
};

// The free thermal strain α·(dt + gy·y + gz·z) of a bar as a generalized strain (εx, κx, κy, κz).
// From the fibre strain u′ − z·w″ − y·v″ the free curvatures are w″ = −α·gz and v″ = −α·gy: a
// bar heated on top (gz > 0) hogs.
std::array<double, 4> thermal_strain(double alpha, const brq_model::load::Thermal& load);

// Three components of a load density or force.
using Load3 = brq_model::F3;

// A bar-load density in local components. Global: R·q. Local: q. Projected: q scaled by the sine
// of its angle to the bar axis, then R·q (the resultant is the density times the bar's length
// projected perpendicular to the load). R has rows x, y, z.
Load3 to_local_load(const Load3& q, brq_model::LoadFrame frame, const brq_elements::Mat3& r);

// Consistent nodal loads of the local density through q0 (ξ = 0), qm (0.5) and q1 (1).
brq_elements::Vec12 parabolic_local_load(const Load3& q0, const Load3& qm, const Load3& q1, double length);

// Adds the local equivalent loads f of one bar: condensed by the bar's releases into its
// bar_equiv entry, turned to global components, moved to the nodes through the rigid end links
// when `apply_ecc` and the bar has them, and added to `full` at the bar's two nodes.
void scatter_bar_equiv(std::vector<double>& full, std::vector<brq_elements::Vec12>& bar_equiv,
                       const BarKinematics& bar, const brq_elements::Vec12& f, std::size_t dofs_per_node,
                       bool apply_ecc);

// The load vectors of one case. `bars` is the bar_kinematics list of the model the index was
// built from. Throws AssemblyError: BadReference with the load kind's text ("load node {}",
// "load bar {}", "defor bar {}", …) for the first load whose node or bar is unknown, Unsupported
// for a support displacement on a free component.
LoadVectors assemble_loads(const brq_model::LoadCase& load_case, const brq_model::Index& index,
                           std::span<const BarKinematics> bars, const DofMap& dofs,
                           const NodeRotations& rotations);

// The same loads, the bars' entries as the list of loaded bars instead of an array over every
// bar; values bit for bit those of assemble_loads.
CompactLoadVectors assemble_loads_compact(const brq_model::LoadCase& load_case, const brq_model::Index& index,
                                          std::span<const BarKinematics> bars, const DofMap& dofs,
                                          const NodeRotations& rotations);

}  // namespace brq_assembly
