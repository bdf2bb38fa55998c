// Damping inputs of a dynamic analysis: Rayleigh coefficients from two modal ratios, the
// Rayleigh ratio of one mode, composite damping weighted by strain energy (EN 1998-2 §4.1.3) and
// the effective-mass-weighted average ratio of a modal basis.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"

namespace brq_analysis::mass_damping {

// The refusal of inputs that leave a damping quantity undefined; its text is the whole message.
class DampingError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct RayleighCoefficients {
  double alpha = 0.0;  // on M
  double beta = 0.0;   // on K
};

// C = α·M + β·K with ratio z1 at circular frequency w1 and z2 at w2. Throws DampingError when a
// frequency is not finite and positive, when w1 and w2 are too close to separate α from β, and
// when α or β comes out non-finite (frequencies whose squares overflow, a non-finite ratio).
RayleighCoefficients rayleigh_from_damping(double z1, double w1, double z2, double w2);

// α/(2ω) + β·ω/2, times pond; 0 for ω ≤ 0.
double rayleigh_modal_ratio(double alpha, double beta, double omega, double pond);

// Σ ξ_k·E_k / Σ E_k over (ξ, E) pairs; 0 when the energies sum to 0.
double strain_energy_damping(std::span<const std::pair<double, double>> contributions);

// ½·φᵀ·K·φ of a square K with one row per entry of φ. Throws DampingError for any other shape.
double modal_strain_energy(std::span<const double> phi, const std::vector<std::vector<double>>& k_sub);

// Σ m_i·ξ_i / Σ m_i with m_i the effective masses of the first min(modes, ratios) modes in
// `direction`; the plain mean of those ratios when the masses do not sum above 0; 0 for a
// direction above 5 or no mode or ratio.
double average_modal_damping(const dynamics::ModalResult& modal, std::span<const double> ratios,
                             std::size_t direction);

}  // namespace brq_analysis::mass_damping
