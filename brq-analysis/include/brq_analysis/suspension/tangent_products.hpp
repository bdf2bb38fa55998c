// First-order products about a converged cable state, solved against the saved coupled tangent
// of that state: the displacement increment of a live case and displacement influence lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/tangent/tangent_state.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::suspension {

// What every product reads of the structure a cable tangent was taken on.
struct ConsumerRim {
  tangent::WorkingModel working;
  brq_model::Index index;
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;
  std::vector<brq_assembly::BarKinematics> bars;
};

// The admissibility gate. Throws SuspensionError: not a cable tangent, fingerprint mismatch, not
// converged, regularised, validation or numbering of the working model, a free-dof count other
// than the operator's, kinematics.
ConsumerRim consumer_rim(const brq_model::Model& model, const tangent::TangentState& tangent);

// K_T⁻¹·F of the case, global, six per node. Throws SuspensionError: the gate, load assembly,
// prescribed support displacements, the factorisation.
std::vector<double> linearized_increment_about(const brq_model::Model& model, const tangent::TangentState& tangent,
                                               const brq_model::LoadCase& load_case);

// The displacement of `observed` in component `comp` under a unit force in `load_comp` at each
// load node, from one solve (reciprocity). Components 0..2. Throws SuspensionError.
InfluenceLine cable_influence_about(const brq_model::Model& model, const tangent::TangentState& tangent,
                                    brq_model::Id observed, std::size_t comp,
                                    std::span<const std::uint64_t> load_nodes, std::size_t load_comp);

}  // namespace brq_analysis::suspension
