// The HSLM resonance sweep: a train crossing the deck at each speed of a list, integrated in time
// on the model, and the peak of one free DOF per speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_analysis/fascicule61/convoy_pattern.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::railway {

// For each speed v in order: Δt = ((s_last − s_first) + train length)/v/max(nsteps, 1), the
// moving-convoy force history from r0, the direct integration from rest with Rayleigh damping
// a·M + b·K, and (v, the largest |u[dof]|; NaN once an instant gives NaN). The train length spans
// the axles and the reference point; segments do not count. The reference starts at r0 and moves
// toward larger s: for a train whose offsets are ≥ 0, r0 = −(largest offset) lets its leading axle
// enter at the first station, and the crossing ends as the axle at offset 0 leaves the last one
// (with r0 = 0 the axles ahead of offset 0 start on or beyond the deck). No speeds: an empty
// list. Throws AnalysisError, the first failure ending the sweep: an empty path, a speed not
// finite or not > 0, the force history's and the integration's refusals, and at the first speed
// (before integrating) a `dof` beyond the free DOFs.
std::vector<std::pair<double, double>> hslm_resonance_sweep_dynamic(
    const brq_model::Model& model, std::span<const dynamics::PathStation> path,
    const fascicule61::ConvoyPattern& pattern, std::size_t comp, std::size_t dof, std::span<const double> speeds,
    double rayleigh_a, double rayleigh_b, double r0, const dynamics::NewmarkParams& params, std::uint64_t nsteps);

}  // namespace brq_analysis::railway
