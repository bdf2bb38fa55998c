// One staged increment of a structure carrying active cables: the displacement increment that
// restores coupled frame-plus-catenary equilibrium about an accumulated state, for new loads and
// for cables that change length or become active.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_cable/kernel.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::cable_increment {

struct CableSpec {
  std::optional<double> baseline_l0;  // length under which it was active; absent: newly active
  std::int64_t id = 0;
  std::size_t n1 = 0, n2 = 0;         // anchor positions in the working model's node list
  double ea = 0.0;
  double w = 0.0;
  double l0 = 0.0;                    // length after the event
};

// Minus the anchor forces, in nodal frames, of every spec that has a baseline length, solved
// with it at the accumulated positions (six per node). Throws AnalysisError "phasage coupled
// increment: cable element {}: {}" on a kernel failure; std::invalid_argument when `u_acc` is not
// six per node or an anchor lies beyond the node list.
std::vector<double> baseline_resisting(std::span<const brq_model::Vec3> coords,
                                       std::span<const CableSpec> specs, std::span<const double> u_acc,
                                       const brq_cable::CatenaryOptions& kernel,
                                       const brq_assembly::NodeRotations& rotations);

// The increment (case id −1, non-superposable, full model layout of `working`) solving
// K·du + c_new(u_acc + du) − c_base(u_acc) = F. The working model carries no cable elements of
// its own. Throws AnalysisError; std::invalid_argument when `u_acc` is not six per node or an
// anchor lies beyond the node list.
CaseResult solve_cable_increment(const brq_model::Model& working, std::vector<brq_model::Load> loads,
                                 std::span<const double> u_acc, std::span<const CableSpec> specs,
                                 const brq_cable::CatenaryOptions& kernel);

}  // namespace brq_analysis::cable_increment
