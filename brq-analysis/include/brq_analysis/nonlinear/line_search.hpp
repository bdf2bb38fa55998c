// Acceptance of a line-search trial in the Newton drivers.
#pragma once

#include <optional>
#include <span>

#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::nonlinear {

// Whether the trial u + α·du, with residual r_t (norm r_t_norm, tolerance tol_t), replaces the
// iterate u with residual r (norm r_norm); `slots` holds the factor of the tangent K at u, du being
// its solution for r. A non-finite trial residual is never accepted.
//
// A slender member is far stiffer axially than in bending: the full Newton step of a large
// rotation overstretches the chords, so the residual norm, dominated by the axial forces, jumps
// although the step is the right one and the next iteration pulls the chords back. Demanding a
// smaller residual norm alone then halves α again and again and the iteration crawls or stalls.
// The trial is therefore also accepted when it lowers the energy of the residual, r·K⁻¹·r: the
// work |δ·r_t| of the trial residual on its correction δ = K⁻¹·r_t, against |du·r| at u. That
// measure weighs each residual by the stiffness that resists it, so a large axial residual of a
// stiff chord counts for little, while a trial far along a soft mode still counts in full.
bool accept_trial(const FactorSlots& slots, std::span<const double> du, std::span<const double> r, double r_norm,
                  std::span<const double> r_t, double r_t_norm, double tol_t);

// Whether a valid trial that failed accept_trial is still the right step: its own Newton
// correction K_t⁻¹·r_t, K_t the tangent at the trial, is at most half the step α·du that reached
// it (Euclidean norms). Near the solution Newton contracts quadratically, so a trial whose
// residual is large only because a full rotation step overstretched the stiff chords passes,
// while a step thrown far along a soft mode does not. K_t is factorised into `trial_factor` on the
// held analysis `symbolic`; any failure of that factorisation (an exactly zero pivot included)
// fails the test. `trial_rest` is the part of K_t outside k_trial (see LowRankRest). After a pass
// `trial_factor` holds the factor of k_trial, and `trial_rest` is prepared for it, for the next
// iteration.
bool newton_correction_contracts(std::optional<brq_solver::LdltFactor>& trial_factor, LowRankRest& trial_rest,
                                 const brq_solver::SharedSymbolic& symbolic, const brq_solver::CscMatrix& k_trial,
                                 std::span<const double> r_t, double step_norm);

}  // namespace brq_analysis::nonlinear
