// Linear time integration of M ü + C u̇ + K u = F(t) by the Newmark family with the
// Hilber–Hughes–Taylor weighting: directly on the free DOFs of a model, or mode by mode over a
// modal basis.
//
// Force rows: row k is the load at t_k = k·Δt. Both entries store max(N, 1) instants: t_0 and one
// per step between consecutive rows.
#pragma once

#include <span>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::dynamics {

// (½, ¼, 0) average acceleration, (½, 1/6, 0) linear acceleration; HHT-α with α in [−1/3, 0]
// takes γ = (1 − 2α)/2, β = (1 − α)²/4. Any values are accepted.
struct NewmarkParams {
  double gamma = 0.5;  // velocity weight
  double beta = 0.25;  // displacement weight
  double alpha = 0.0;  // HHT weight; 0 is plain Newmark
};

struct TimeHistory {
  std::vector<std::vector<double>> displacements;  // one vector per stored instant
  std::vector<std::vector<double>> velocities;
  std::vector<std::vector<double>> accelerations;
  std::vector<double> energy;  // ½(uᵀKu + vᵀMv) per instant; empty for the modal superposition
  double dt = 0.0;
};

// Direct integration over the free DOFs (numbering of brq_assembly::DofMap) with the consistent
// bar mass and Rayleigh damping C = rayleigh_a·M + rayleigh_b·K. u0 and v0 are empty (zeros) or
// of the free-DOF length; each force row has the free-DOF length; Δt must be finite and > 0.
// Throws AnalysisError: the cable refusal, model and assembly errors, and the unsupported
// refusals "time_integrate: ..." (order above kMaxDenseEigenOrder, lengths, a non-finite entry of
// u0, v0 or a force row, mass or effective matrix not positive definite, and a response that
// stops being finite, named by its step: a conditionally stable scheme beyond its limit).
TimeHistory time_integrate(const brq_model::Model& model, std::span<const std::vector<double>> force,
                           std::span<const double> u0, std::span<const double> v0, const NewmarkParams& params,
                           double dt, double rayleigh_a, double rayleigh_b);

// Modal superposition from rest: each mode's coordinate is integrated on its own scalar equation
// q̈ + 2ξωq̇ + ω²q = φᵀF and recombined. Force rows and results are full-layout vectors in the
// shapes' axes (global for an engine modal result); `xis` holds one damping ratio per mode.
// Throws AnalysisError with the unsupported refusals "time_history_modal: ...", among them a
// modal coordinate that stops being finite (named by mode, ω·Δt and step).
TimeHistory time_history_modal(const ModalResult& modal, std::span<const std::vector<double>> force,
                               std::span<const double> xis, const NewmarkParams& params, double dt);

}  // namespace brq_analysis::dynamics
