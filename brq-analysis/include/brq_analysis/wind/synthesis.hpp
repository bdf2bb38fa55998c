// Correlated along-wind (u) and vertical (w) fluctuation histories at a set of wind points by the
// spectral representation method, deterministic in the seed, and the check of their spectra.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/wind_field.hpp"

namespace brq_analysis::wind {

struct StochasticWindField {
  std::vector<WindPoint> points;  // the stations, in order
  TurbulenceSpectrum spectrum = TurbulenceSpectrum::Kaimal;
  double c_y = 0.0, c_z = 0.0;  // Davenport constants
  double n_up = 0.0;            // cut-off frequency (Hz)
  std::uint64_t n_freq = 0;     // frequency intervals; n_k = k·n_up/n_freq, k = 1..n_freq

  // Throws WindError (TemporalGrid, the points' errors, Coherence).
  static void validate(const StochasticWindField& field);
};

struct WindHistories {
  std::vector<double> freqs;               // n_1..n_Nf
  std::vector<std::vector<double>> u, w;   // [station][step], sample k at time k·dt
  std::vector<Vec3> positions;             // per station
  double dt = 0.0;
  std::uint64_t n_steps = 0;
  double dn = 0.0;
};

// Per station, over freqs: target and estimated S_u, then target and estimated S_w.
struct PsdCheck {
  std::vector<double> freqs;
  std::vector<std::vector<double>> target_u, estimate_u, target_w, estimate_w;

  // One component's lists (target_u with estimate_u, or target_w with estimate_w), station j, over
  // the frequencies both lists hold. Absent when j is not below either list's station count.
  // The largest |estimate − target|/target over targets above `floor` (0 without any; NaN skipped).
  static std::optional<double> max_rel_error(const std::vector<std::vector<double>>& target,
                                             const std::vector<std::vector<double>>& estimate, std::size_t j,
                                             double floor);
  // Σ estimate / Σ target, 0 when Σ target ≤ 0: the variance ratio (dn cancels).
  static std::optional<double> variance_ratio(const std::vector<std::vector<double>>& target,
                                              const std::vector<std::vector<double>>& estimate, std::size_t j);
};

// Bounds the values a synthesis or its check may store (histories, phases, coefficients).
inline constexpr std::uint64_t max_synthesis_values = std::uint64_t{1} << 30;

// Throws WindError for a bad field, dt, n_steps, or a cut-off above the Nyquist frequency 1/(2 dt).
WindHistories synthesize_wind(const StochasticWindField& field, std::uint64_t seed, std::uint64_t n_steps, double dt);

// Targets and periodogram estimates at the synthesis frequencies; an estimate is divided by the
// record length times dn, so a faithful synthesis reads its target over any whole number of 1/dn.
PsdCheck check_synthesized_psd(const WindHistories& histories, const StochasticWindField& field);

}  // namespace brq_analysis::wind
