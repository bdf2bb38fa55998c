// Response-spectrum analysis of a modal basis and the modal combination rules (SRSS, CQC with
// equal or per-mode damping, and the double sum with a strong-motion duration).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/spectrum.hpp"

namespace brq_analysis::dynamics {

enum class ModalCombination { Srss, Cqc };

struct SpectralResponse {
  double base_shear = 0.0;
  std::vector<double> modal_base_shears;                 // one per mode
  std::vector<double> displacements;                     // combined peaks, full layout, global axes
  std::vector<std::vector<double>> modal_displacements;  // one full-layout vector per mode
};

// CQC correlation matrix, row by row: entry (i, j) at i·n + j.
struct CqcRho {
  std::vector<double> rho;
  std::size_t n = 0;

  static CqcRho new_equal(std::span<const double> omegas, double xi);
  // One damping ratio per mode.
  static CqcRho new_unequal(std::span<const double> omegas, std::span<const double> xis);
};

// Peaks of every mode for ground motion along (or about) direction dir < 6: modes with
// ω ≤ 1e-9 contribute nothing. A combined sum that rounds negative gives 0; NaN passes through.
// Peaks are scaled by a power of two before they are squared, so a result that fits in a double
// comes out finite at any magnitude; a modal or combined value of finite data that does not
// throws std::overflow_error naming it ("the combined base shear exceeds the largest double").
// Looks for Ctrl-C every few hundred pairs of modes.
SpectralResponse response_spectrum(const ModalResult& modal, std::size_t dir, const Spectrum& spectrum,
                                   ModalCombination rule, double xi);
// As response_spectrum with one damping ratio per mode (used by CQC only).
SpectralResponse response_spectrum_modal_damping(const ModalResult& modal, std::size_t dir,
                                                 const Spectrum& spectrum, std::span<const double> xis,
                                                 ModalCombination rule);

// The combinations below scale the values by a power of two before squaring them: a result that
// fits in a double is finite, one of finite values that does not throws std::overflow_error
// "the combined value exceeds the largest double"; values that are not finite pass into the
// result. The double sums look for Ctrl-C every few hundred pairs.

// √(Σ_i Σ_j v_i·ρ_ij·v_j) with ρ of the first len(vals) omegas and damping xi.
double cqc(std::span<const double> vals, std::span<const double> omegas, double xi);
// Rosenblueth double sum with strong-motion duration t_d; omegas and xis at least as long as vals.
double combine_double_sum(std::span<const double> vals, std::span<const double> omegas,
                          std::span<const double> xis, double t_d);

// √(Σ v_i²) in list order; 0 for an empty list. Also the directional SRSS of per-direction peaks.
double srss(std::span<const double> vals);
// Ten-percent rule (US NRC RG 1.92): SRSS plus 2·|v_i·v_j| for every pair whose frequencies lie
// within 10 % of the lower one; pairs with a frequency ≤ 0 are never close. omegas at least as
// long as vals.
double combine_ten_percent(std::span<const double> vals, std::span<const double> omegas);
// Newmark 30 % rule: the largest of |E_k| + 0.3·Σ_{j≠k} |E_j|, never below 0; one pass.
double combine_directional_30pct(std::span<const double> per_direction);

}  // namespace brq_analysis::dynamics
