// Excitation histories for the direct time integration: one free-DOF vector (numbering of
// brq_assembly::DofMap) per instant t_k = k·Δt, row 0 at t = 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::dynamics {

using ForceHistory = std::vector<std::vector<double>>;

// (node id, arc length s along the deck), s strictly ascending.
using PathStation = std::pair<std::int64_t, double>;

// Ground acceleration a_g(t_n) along global direction `dir` (0..2 translations, 3..5 rotations
// about the global axes through the origin): F_n = −M·r_dir·a_g(t_n) with the consistent bar mass.
// Throws AnalysisError: `dir` ≥ 6 (before anything else), validation, numbering, a dense mass above
// kMaxDenseEigenOrder, assembly.
ForceHistory seismic_force_history(const brq_model::Model& model, std::size_t dir, std::span<const double> accel);

// amplitude·sin((ω·Δt)·k) on the free DOF (node, comp), k = 0 … nsteps. Throws AnalysisError:
// comp ≥ 6 (first), validation, numbering, a missing node, a blocked DOF, an nsteps whose rows do
// not fit a 64-bit size; brq_model::OutOfMemory for a history too long to hold.
ForceHistory harmonic_force_history(const brq_model::Model& model, std::int64_t node, std::size_t comp,
                                    std::uint64_t nsteps, double amplitude, double omega, double dt);

// The pattern's loads along +comp as it moves along the path, reference at r0 + (speed·Δt)·k for
// k = 0 … nsteps. Axles and segments are spread on the stations with linear (hat) weights, so the
// load inside [s_first, s_last] is conserved; loads outside the path and shares on blocked DOFs
// are dropped. Throws AnalysisError: comp ≥ 6 (first), a speed, r0, Δt or pattern value that is
// not finite, cable elements, validation, numbering, a missing station node, stations not
// strictly ascending in s, an nsteps whose rows do not fit a 64-bit size. Histories too long to
// hold throw brq_model::OutOfMemory.
ForceHistory moving_convoy_force_history(const brq_model::Model& model, std::span<const PathStation> path,
                                         const fascicule61::ConvoyPattern& pattern, std::size_t comp,
                                         std::uint64_t nsteps, double speed, double r0, double dt);

}  // namespace brq_analysis::dynamics
