// Thermal history. The gas temperature is frozen over each outer step at its value at the start
// of the step, so the field lags the curve by up to one outer step (at most duration/400).
#include "brq_fire/transient/thermal_history.hpp"

#include <algorithm>
#include <cmath>

#include "brq_fire/thermal/thermal_error.hpp"
#include "brq_fire/thermal/thermal_solver.hpp"
#include "brq_model/interrupt.hpp"

namespace brq_fire::transient {

namespace {

using thermal::ThermalError;

// Builds one boundary condition per exposure, in the same order. An edge with a curve becomes gas
// at the curve's temperature at `t_min`, with the curve's convection coefficient, the shared
// emissivity and the edge's resistance. An edge without a curve is adiabatic.
std::vector<thermal::EdgeBc> conditions_at(std::span<const EdgeExposure> exposures, double emissivity,
                                           double t_min) {
  std::vector<thermal::EdgeBc> bcs;
  bcs.reserve(exposures.size());
  for (const EdgeExposure& e : exposures) {
    if (e.curve) {
      bcs.emplace_back(thermal::Gas{e.curve->gas_temperature_c(t_min), e.curve->alpha_c(), emissivity, e.resistance});
    } else {
      bcs.emplace_back(thermal::Adiabatic{});
    }
  }
  return bcs;
}

void check_storage(std::uint64_t samples, std::uint64_t fibers) {
  // The product is taken in double so that two large 64-bit counts cannot wrap before the limit
  // test.
  if (static_cast<double>(samples) * static_cast<double>(fibers) > max_stored_temperatures) {
    throw ThermalError(ThermalError::HistoryTooLarge{samples, fibers});
  }
}

}  // namespace

ThermalHistory solve_thermal_history(const brq_fiber::mesh::FiberMesh& mesh,
                                     const brq_fiber::material::FireMaterial& material,
                                     std::span<const EdgeExposure> exposures, double emissivity,
                                     double initial_temp_c, double duration_min, std::uint64_t max_samples) {
  std::vector<double> t(mesh.areas.size(), initial_temp_c);
  const auto first = thermal::ThermalSolver::create(mesh, material, conditions_at(exposures, emissivity, 0.0));
  // The stable step is taken once, from the starting field and the conditions at time 0. It then
  // bounds the outer step for the whole run.
  const double dt_cfl = first.stable_dt(t);
  const double d = duration_min > 0.0 ? 60.0 * duration_min : 0.0;  // NaN counts as 0
  // An endless duration has no finite outer step (and no finite step count to clamp).
  if (!std::isfinite(d)) throw ThermalError(ThermalError::BadTimeStep{});

  ThermalHistory h;
  // Zero duration, which includes negative or NaN input, stores only the starting field at time 0
  // and leaves `n_steps` at its default.
  if (d == 0.0) {
    check_storage(1, t.size());
    h.sample_times_min = {0.0};
    h.samples = {t};
    h.final_temps = std::move(t);
    return h;
  }
  // The outer step is the stable step, but never longer than duration/400. A stable step that is
  // non-finite or not positive falls back to d/400. For example, d = 3600 s with dt_cfl = 5 s
  // gives outer = 5 s and 720 steps.
  const double outer = std::isfinite(dt_cfl) && dt_cfl > 0.0 ? std::min(dt_cfl, d / 400.0) : d / 400.0;
  h.n_steps = static_cast<std::uint64_t>(std::clamp(std::ceil(d / outer), 1.0, 8000.0));
  // A `max_samples` of 0 is treated as 1. For example, 720 steps with max_samples 100 give stride
  // 7.
  const std::uint64_t stride = std::max<std::uint64_t>(h.n_steps / std::max<std::uint64_t>(max_samples, 1), 1);
  // The stored count is the start, the interior multiples of the stride below `n_steps`, and the
  // end. For 720 steps at stride 7 that is 2 + 719/7 = 104 samples.
  check_storage(2 + (h.n_steps - 1) / stride, t.size());
  // `dt` is recomputed so that the `n_steps` equal steps end exactly at d. When the 8000 cap
  // applies, `dt` can exceed the outer step.
  h.dt = d / static_cast<double>(h.n_steps);

  h.sample_times_min.push_back(0.0);
  h.samples.push_back(t);
  for (std::uint64_t q = 0; q < h.n_steps; ++q) {
    brq_model::check_interrupt();
    const double t_min = h.dt * static_cast<double>(q) / 60.0;
    // The solver is rebuilt every step because the gas temperatures change with `t_min`.
    const auto solver = thermal::ThermalSolver::create(mesh, material, conditions_at(exposures, emissivity, t_min));
    h.total_substeps += solver.step(t, h.dt).substeps;
    // The last step is left out here because the end state is always pushed after the loop.
    if (q + 1 < h.n_steps && (q + 1) % stride == 0) {
      h.sample_times_min.push_back(h.dt * static_cast<double>(q + 1) / 60.0);
      h.samples.push_back(t);
    }
  }
  h.sample_times_min.push_back(h.dt * static_cast<double>(h.n_steps) / 60.0);
  h.samples.push_back(t);
  h.final_temps = std::move(t);
  return h;
}

}  // namespace brq_fire::transient
