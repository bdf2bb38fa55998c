// Cable elements between the current anchor positions of a frame: their solutions, the forces
// they put on the frame's DOFs and their tangent blocks in the nodes' support frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brq_assembly/node_rotations.hpp"
#include "brq_cable/cable_error.hpp"
#include "brq_cable/element3.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::cable_static {

// One tangent-list entry of a cable block: (position in the list, local row, local column), local
// indices 0..11 over the six components of anchor 1 then anchor 2.
struct CableSlot {
  std::size_t position = 0;
  std::size_t row = 0;
  std::size_t col = 0;
};

struct CableSetup {
  std::vector<CableSlot> slots;
  std::int64_t id = 0;
  std::size_t n1 = 0, n2 = 0;  // anchor node positions
  double l0 = 0.0, ea = 0.0, w = 0.0;
};

// The first cable whose kernel solve failed.
struct CableFailure {
  std::int64_t cable = 0;
  brq_cable::CableError error;
};

using CableSolutions = std::vector<brq_cable::element3::CableElementForces>;

// Every cable solved between its anchors' reference positions plus the translations of `u_full`
// (six per node, global). Throws CableFailure for the first cable that fails.
CableSolutions eval_cables(std::span<const brq_model::Vec3> coords, std::span<const CableSetup> setups,
                           std::span<const double> u_full, const brq_cable::CatenaryOptions& kernel);

// Subtracts a global force from the translations of node `node`, in its support frame.
void sub_force_at_node(std::span<double> full, const brq_assembly::NodeRotations& rotations,
                       std::size_t node, const std::array<double, 3>& force);

// Zeroes `out`, then subtracts f1 at anchor 1 and f2 at anchor 2 of every cable: minus the cable
// forces on the nodes, in nodal frames.
void cable_resisting_full(std::span<const CableSetup> setups, const CableSolutions& solutions,
                          const brq_assembly::NodeRotations& rotations, std::span<double> out);

// The 12×12 tangent of one cable over the six components of its two anchors, turned into their
// support frames; rotations carry nothing.
brq_elements::Mat12 rotated_cable_block(const brq_cable::element3::CableElementForces& solution,
                                        const brq_assembly::NodeRotations& rotations, std::size_t n1,
                                        std::size_t n2);

// Global components of a full-layout vector given in nodal frames (translations and rotations),
// and back.
std::vector<double> nodal_to_global(std::span<const double> nodal,
                                    const brq_assembly::NodeRotations& rotations);
std::vector<double> global_to_nodal(std::span<const double> global,
                                    const brq_assembly::NodeRotations& rotations);

}  // namespace brq_analysis::cable_static
