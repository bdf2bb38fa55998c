// A whole fire on one section: from a uniform temperature, outer steps of the thermal solver with
// the gas conditions of each exposed edge taken from its curve at the start of the step; a few
// sampled fields and the final one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brq_fiber/material/fire_material.hpp"
#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fire/curves/exposure_curve.hpp"

namespace brq_fire::transient {

struct EdgeExposure {
  std::optional<curves::ExposureCurve> curve;  // none: adiabatic edge
  double resistance = 0.0;                     // protection, m² K/W, used only with a curve
};

struct ThermalHistory {
  std::vector<double> sample_times_min;
  std::vector<std::vector<double>> samples;  // one field (°C per fibre) per sample time
  std::vector<double> final_temps;
  double dt = 0.0;  // outer step, s
  std::uint64_t n_steps = 0;
  std::uint64_t total_substeps = 0;
};

// At most 8000 outer steps of at least duration/400; samples every ⌊n_steps/max_samples⌋ steps
// plus the first and the last. A history that would store more than 1e8 temperatures is refused
// before marching. Throws thermal::ThermalError.
ThermalHistory solve_thermal_history(const brq_fiber::mesh::FiberMesh& mesh,
                                     const brq_fiber::material::FireMaterial& material,
                                     std::span<const EdgeExposure> exposures, double emissivity,
                                     double initial_temp_c, double duration_min, std::uint64_t max_samples);

inline constexpr double max_stored_temperatures = 1.0e8;

}  // namespace brq_fire::transient
