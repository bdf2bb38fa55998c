// Cable elements evaluated at a known displacement state, and the coupled frame-plus-cable tangent
// there, for the analyses that linearise about a state instead of solving for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_cable/element3.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::form_finding {

struct CableStateRecord {
  std::size_t n1 = 0, n2 = 0;  // anchor node positions
  brq_cable::element3::CableElementForces forces;
};

// Every cable solved between its anchors' reference positions plus the translations of `u_full`
// (six per node), in list order. Throws CableStaticError "cable element {}: {}" on the first
// kernel failure, std::invalid_argument for a node id missing from `node_positions`, a node
// position beyond `coords` or a vector shorter than six per node.
std::vector<CableStateRecord> eval_cables_at_state(
    std::span<const brq_model::CableElement> cables,
    const std::unordered_map<brq_model::Id, std::size_t>& node_positions,
    std::span<const brq_model::Vec3> coords, std::span<const double> u_full,
    const brq_cable::CatenaryOptions& kernel);

// The frame's stored entries column by column, then each cable's block on its anchors' free
// translations in support frames. Throws std::invalid_argument for an anchor beyond the rotations
// or the equation map.
std::vector<brq_assembly::Triplet> cable_state_tangent_triplets(
    const brq_solver::CscMatrix& frame, std::span<const CableStateRecord> records,
    const brq_assembly::NodeRotations& rotations,
    std::span<const std::optional<std::size_t>> equations);

// Adds a global force to the translations of node `node`, in its support frame. Throws
// std::invalid_argument when the node lies beyond the vector or the rotations.
void add_force_at_node(std::span<double> full, const brq_assembly::NodeRotations& rotations,
                       std::size_t node, const std::array<double, 3>& force);

// A free equation's share of a node's global translation: the component is Σ weight · (value at
// equation). Equations of a node in a turned support frame share it by the rotation's row.
struct EquationTerm {
  std::size_t equation = 0;
  double weight = 0.0;
};

// The free equations of global translation `component` (0..2) of `node`; empty when blocked.
std::vector<EquationTerm> global_translation_terms(const brq_assembly::DofMap& dofs,
                                                   const brq_assembly::NodeRotations& rotations,
                                                   std::size_t node, std::size_t component);

}  // namespace brq_analysis::form_finding
