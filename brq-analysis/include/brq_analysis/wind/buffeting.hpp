// Spectral buffeting: the gust response of a frame over a modal basis, from the turbulence acting
// on aerodynamic stations at the bar midpoints, integrated over the frequency grid per DOF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/wind/dense.hpp"
#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/wind_field.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::wind {

// One aerodynamic station per loaded bar.
struct StationPlacement {
  // Per mode: L·(φ̄·drag_dir), L·(φ̄·lift_dir), L·(θ̄·axis), φ̄ and θ̄ the mean translation and
  // rotation of the bar's end nodes.
  std::vector<std::array<double, 3>> modal_proj;
  BuffetingStation station;
  double length = 0.0;
};

struct WindSpectralResult {
  std::vector<double> frequencies;       // n_f (Hz)
  std::vector<std::vector<double>> psd;  // [frequency][DOF]
  std::vector<double> rms;               // σ
  std::vector<double> peak_fluct;        // g·σ
  std::vector<double> peak_factor;       // g
  std::vector<double> crossing_rate;     // ν (Hz)
  std::vector<double> mean;
  std::vector<double> max;               // mean + g·σ
  std::vector<double> min;               // mean − g·σ
  std::map<std::int64_t, std::size_t> node_index;  // node id → position
  std::size_t dofs_per_node = 6;

  // The PSD of one DOF at every frequency; absent for comp ≥ dofs_per_node or an unknown node.
  static std::optional<std::vector<double>> psd_at(const WindSpectralResult& result, std::int64_t node,
                                                   std::size_t comp);
};

// `modes` is any list of modes of the model (`mode` in messages is the index in it); only shape
// and omega are read. Throws WindError.
WindSpectralResult spectral_buffeting_impl(const brq_model::Model& model, std::span<const dynamics::Mode> modes,
                                           const TurbulenceField& turbulence, const WindField& field,
                                           bool aeroelastic, double zeta, double gust_period);

// Quasi-steady aerodynamic damping ratio per mode (0 for ω ≤ 1e-9); the drag term C_D is left out.
std::vector<double> aero_damping_diag(std::span<const StationPlacement> placements, std::span<const double> omegas);

// Trapezoid weights over the abscissae a (N = 1 gives [0]).
std::vector<double> trapezoid_weights(std::span<const double> a);

// Σ_i Σ_j v_i·A[i][j]·v_j.
double quad_form(const DenseMatrix& a, std::span<const double> v);

}  // namespace brq_analysis::wind
