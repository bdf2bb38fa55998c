// Temporal stochastic wind response: synthetic turbulence at the bar midpoints, quasi-steady
// buffeting forces lumped at the bar ends, direct Newmark/HHT integration with Rayleigh damping,
// plus the static mean-wind response. Deterministic for a given seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/wind_field.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::wind {

struct TemporalWindOptions {
  double rayleigh_alpha = 0.0;  // C = a_R·M + b_R·K
  double rayleigh_beta = 0.0;
  double n_up = 0.0;            // synthesis cut-off (Hz)
  std::uint64_t n_freq = 0;     // synthesis frequency intervals
  dynamics::NewmarkParams integrator;
};

// Per-DOF lists have six entries per node in the full layout; blocked DOFs hold 0 fluctuation.
struct WindTimeResult {
  std::vector<double> freqs;      // synthesis frequencies
  std::vector<double> mean;       // static mean-wind response
  std::vector<double> rms;        // standard deviation of the fluctuation
  std::vector<double> fluct_max;  // largest fluctuating response
  std::vector<double> fluct_min;  // smallest fluctuating response
  std::vector<double> max;        // mean + fluct_max
  std::vector<double> min;        // mean + fluct_min
  double dt = 0.0;
  std::uint64_t n_steps = 0;
  std::map<std::int64_t, std::size_t> node_index;  // node id → position
  std::size_t dofs_per_node = 6;
};

// The statistics run over the n_steps instants from rest, start-up transient included. Each force
// row is built when its step needs it; only the synthesised histories are held. Throws WindError.
WindTimeResult temporal_wind(const brq_model::Model& model, const TurbulenceField& turbulence,
                             const WindField& field, std::uint64_t seed, std::uint64_t n_steps,
                             const TemporalWindOptions& opts, double dt);

}  // namespace brq_analysis::wind
