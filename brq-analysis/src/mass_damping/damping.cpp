// Rayleigh calibration, composite and average modal damping.
#include "brq_analysis/mass_damping/damping.hpp"

#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"

namespace brq_analysis::mass_damping {

// Solves α/(2ω) + βω/2 = ζ at both frequencies, which gives β = 2(z2·w2 − z1·w1)/d and α =
// 2·w1·w2·(z1·w2 − z2·w1)/d. For example, z1 = z2 = 0.05 with w1 = 10 and w2 = 20 gives d = 300, α
// ≈ 0.6667 and β ≈ 0.003333, and ζ(10) = 0.0333 + 0.0167 = 0.05. The order of w1 and w2 does not
// matter, because swapping them flips the signs of d and of both numerators.
RayleighCoefficients rayleigh_from_damping(double z1, double w1, double z2, double w2) {
  const auto positive = [](double w) { return std::isfinite(w) && w > 0.0; };
  if (!positive(w1) || !positive(w2))
    throw DampingError(brq_model::fmt(
        "rayleigh_from_damping: frequencies must be finite and > 0 (got w1 = {}, w2 = {})", w1, w2));
  const double d = w2 * w2 - w1 * w1;
  // Equal frequencies make d exactly zero, and the two conditions then cannot be met together.
  if (std::fabs(d) < 1e-300)
    throw DampingError(brq_model::fmt(
        "rayleigh_from_damping: w1 = {} and w2 = {} are too close to fix two damping ratios", w1, w2));
  const RayleighCoefficients c{(z1 * w2 - z2 * w1) * (2.0 * w1 * w2) / d, (z2 * w2 - z1 * w1) * 2.0 / d};
  // Squares beyond the double range, or a non-finite ratio, leave no usable coefficient.
  if (!std::isfinite(c.alpha) || !std::isfinite(c.beta))
    throw DampingError(brq_model::fmt(
        "rayleigh_from_damping: z1 = {}, w1 = {}, z2 = {}, w2 = {} give non-finite coefficients (alpha = {}, beta = {})",
        z1, w1, z2, w2, c.alpha, c.beta));
  return c;
}

// Rayleigh ratio at ω scaled by pond; ω of zero or below gives 0 instead of dividing by zero.
double rayleigh_modal_ratio(double alpha, double beta, double omega, double pond) {
  if (omega <= 0.0) return 0.0;
  return (alpha / (omega + omega) + beta * omega * 0.5) * pond;
}

// Mean of the ratios weighted by their energies, Σξ·e / Σe. For example, {(0.02, 3), (0.05, 1)}
// gives 0.11 / 4 = 0.0275. An empty list or a zero total energy gives 0.
double strain_energy_damping(std::span<const std::pair<double, double>> contributions) {
  double weighted = 0.0, energy = 0.0;
  for (const auto& [xi, e] : contributions) {
    weighted += xi * e;
    energy += e;
  }
  return energy == 0.0 ? 0.0 : weighted / energy;
}

// Computes ½·φᵀKφ after checking that k_sub is n×n. For example, φ = {1, 1} with K = [[2, −1],
// [−1, 2]] gives rows 1 and 1, so e = 2 and the result is 1.
double modal_strain_energy(std::span<const double> phi, const std::vector<std::vector<double>>& k_sub) {
  const std::size_t n = phi.size();
  if (k_sub.size() != n)
    throw DampingError(brq_model::fmt("modal_strain_energy: k_sub has {} rows for {} entries of phi", k_sub.size(), n));
  for (std::size_t i = 0; i < n; ++i)
    if (k_sub[i].size() != n)
      throw DampingError(brq_model::fmt("modal_strain_energy: row {} of k_sub has {} entries for {} entries of phi", i,
                                        k_sub[i].size(), n));
  double e = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double row = 0.0;
    for (std::size_t j = 0; j < n; ++j) row += k_sub[i][j] * phi[j];
    e += row * phi[i];
  }
  return e * 0.5;
}

// Only the first min(modes, ratios) pairs are used, and a direction above 5 gives 0. For example,
// masses 3 and 1 with ratios 0.02 and 0.06 give (0.06 + 0.06) / 4 = 0.03.
double average_modal_damping(const dynamics::ModalResult& modal, std::span<const double> ratios,
                             std::size_t direction) {
  if (direction > 5) return 0.0;
  const std::size_t k = std::min(modal.modes.size(), ratios.size());
  if (k == 0) return 0.0;
  double weighted = 0.0, mass = 0.0, plain = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    const double m = modal.modes[i].effective_mass[direction];
    weighted += m * ratios[i];
    mass += m;
    plain += ratios[i];
  }
  // Without a positive directional mass (zero, negative or NaN) the weights mean nothing.
  return mass > 0.0 ? weighted / mass : plain / static_cast<double>(k);
}

}  // namespace brq_analysis::mass_damping
