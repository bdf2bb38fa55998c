// Modal superposition: each modal coordinate integrated from rest on its own scalar equation.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"
#include "newmark_stepper.hpp"

namespace brq_analysis::dynamics {
namespace {

// Refuses before anything is allocated: a damping list whose length differs from the mode count, a
// non-finite ratio, and a dt that is not finite and positive (the negated test also catches NaN).
// It also refuses any force row whose length is not n_full or that holds a non-finite entry.
void check_inputs(const ModalResult& modal, std::span<const std::vector<double>> force, std::span<const double> xis,
                  double dt, std::size_t n_full) {
  if (xis.size() != modal.modes.size())
    detail::refuse(brq_model::fmt("time_history_modal: {} damping ratios for {} modes", xis.size(),
                                  modal.modes.size()));
  for (std::size_t j = 0; j < xis.size(); ++j)
    if (!std::isfinite(xis[j])) detail::refuse(brq_model::fmt("time_history_modal: xis[{}] is non-finite", j));
  if (!(std::isfinite(dt) && dt > 0.0))
    detail::refuse(brq_model::fmt("time_history_modal: dt = {} must be finite and > 0", dt));
  for (std::size_t k = 0; k < force.size(); ++k) {
    if (force[k].size() != n_full)
      detail::refuse(brq_model::fmt("time_history_modal: force row {} has {} entries, expected {} full DOFs", k,
                                    force[k].size(), n_full));
    for (std::size_t c = 0; c < n_full; ++c)
      if (!std::isfinite(force[k][c]))
        detail::refuse(brq_model::fmt("time_history_modal: force[{}][{}] is non-finite", k, c));
  }
}

// out += q·φ over the shorter of the two (a basis whose shapes differ in length writes nothing
// out of bounds).
void add_scaled(std::vector<double>& out, double q, const std::vector<double>& shape) {
  const std::size_t len = std::min(out.size(), shape.size());
  for (std::size_t i = 0; i < len; ++i) out[i] += q * shape[i];
}

// The modal force φᵀ·F is summed over the shorter of the two vectors, so entries one has beyond
// the other are ignored.
double project(const std::vector<double>& shape, const std::vector<double>& row) {
  const std::size_t len = std::min(shape.size(), row.size());
  double s = 0.0;
  for (std::size_t i = 0; i < len; ++i) s += shape[i] * row[i];
  return s;
}

}  // namespace

// Each mode is integrated on its own scalar equation q̈ + c·q̇ + ω²·q = φᵀ·F, starting from q = q̇
// = 0. Its q·φ, q̇·φ and q̈·φ are then added into the full-DOF histories, mode after mode. n_full
// is the first shape's length, or 0 when there are no modes.
TimeHistory time_history_modal(const ModalResult& modal, std::span<const std::vector<double>> force,
                               std::span<const double> xis, const NewmarkParams& params, double dt) {
  const std::size_t n_full = modal.modes.empty() ? 0 : modal.modes.front().shape.size();
  check_inputs(modal, force, xis, dt, n_full);

  // With no force rows there is still one instant, at rest, so each history has at least one row.
  const std::size_t instants = force.empty() ? 1 : force.size();
  TimeHistory out;
  out.dt = dt;
  out.displacements.assign(instants, std::vector<double>(n_full, 0.0));
  out.velocities = out.displacements;
  out.accelerations = out.displacements;

  const double alpha = params.alpha, beta = params.beta, gamma = params.gamma;
  for (std::size_t j = 0; j < modal.modes.size(); ++j) {
    brq_model::check_interrupt();
    const Mode& mode = modal.modes[j];
    const double omega = mode.omega;
    const double w2 = omega * omega;
    const double c = 2.0 * xis[j] * omega;
    std::vector<double> f(force.size());
    for (std::size_t k = 0; k < force.size(); ++k) f[k] = project(mode.shape, force[k]);

    // Starting from rest, the initial acceleration is the first modal force alone: f₀ − c·0 −
    // ω²·0.
    double q = 0.0, qd = 0.0, qdd = f.empty() ? 0.0 : f[0];
    add_scaled(out.accelerations[0], qdd, mode.shape);
    // The denominator depends only on the mode and the parameters, so it is computed once per
    // mode. For example, alpha = 0, beta = 0.25, gamma = 0.5, dt = 0.01, ω = 10 and c = 0 give
    // 0.25·1e-4·100 + 1 = 1.0025.
    const double denominator = beta * (1.0 + alpha) * dt * dt * w2 + gamma * (1.0 + alpha) * dt * c + 1.0;
    brq_model::InterruptPoll poll;
    for (std::size_t k = 0; k + 1 < force.size(); ++k) {
      poll.tick();
      // Newmark predictors built from the previous state alone. The corrector below adds β·dt²·q̈
      // and γ·dt·q̈ to them.
      const double q_tilde = q + dt * qd + dt * dt * (0.5 - beta) * qdd;
      const double qd_tilde = qd + dt * (1.0 - gamma) * qdd;
      // Equilibrium is weighted between instants k and k+1 by alpha. With alpha = 0 this reduces
      // to (f_{k+1} − c·q̇̃ − ω²·q̃) over the denominator, which is plain Newmark.
      qdd = ((1.0 + alpha) * f[k + 1] - alpha * f[k] - c * ((1.0 + alpha) * qd_tilde - alpha * qd) -
             w2 * ((1.0 + alpha) * q_tilde - alpha * q)) /
            denominator;
      q = q_tilde + beta * dt * dt * qdd;
      qd = qd_tilde + gamma * dt * qdd;
      // A blown-up state is refused, naming the mode, ω·dt and step k+1, before it can be added
      // into the histories.
      if (!std::isfinite(q) || !std::isfinite(qd) || !std::isfinite(qdd))
        detail::refuse_non_finite_response(
            "time_history_modal", brq_model::fmt("mode {} (omega*dt = {})", j, omega * dt), params, dt, k + 1);
      add_scaled(out.displacements[k + 1], q, mode.shape);
      add_scaled(out.velocities[k + 1], qd, mode.shape);
      add_scaled(out.accelerations[k + 1], qdd, mode.shape);
    }
  }
  return out;
}

}  // namespace brq_analysis::dynamics
