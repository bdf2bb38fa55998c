// The speed sweep: force history, dense operators and integration rebuilt per speed, nothing
// shared between speeds.
#include "brq_analysis/railway/resonance_sweep.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/number_text.hpp"
#include "dynamics/dense_model.hpp"
#include "dynamics/moving_convoy_rows.hpp"
#include "dynamics/newmark_stepper.hpp"

namespace brq_analysis::railway {
namespace {

[[noreturn]] void refuse(std::string text) { throw AnalysisError(AnalysisError::Message{std::move(text)}); }

// The largest |u[dof]| of the direct integration from rest: time_integrate's run and refusals (a
// response that stops being finite among them), with only the peak kept instead of every instant.
double integrated_peak(const brq_model::Model& model, const dynamics::ForceHistory& forces, std::size_t dof,
                       const dynamics::NewmarkParams& params, double dt, double rayleigh_a, double rayleigh_b) {
  namespace detail = dynamics::detail;
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::time_integration_road());
  const detail::NewmarkOperators ops =
      detail::newmark_operators(dm.stiffness, dm.mass, rayleigh_a, rayleigh_b, params, dt);
  dm = detail::DenseModel{};
  double peak = 0.0;
  detail::newmark_steps(
      ops, params, dt, {}, {}, forces.size(), [&](std::size_t k) { return std::span<const double>(forces[k]); },
      [&](std::span<const double> u, std::span<const double>, std::span<const double>) {
        peak = std::max(peak, std::abs(u[dof]));
      });
  return peak;
}

}  // namespace

std::vector<std::pair<double, double>> hslm_resonance_sweep_dynamic(
    const brq_model::Model& model, std::span<const dynamics::PathStation> path,
    const fascicule61::ConvoyPattern& pattern, std::size_t comp, std::size_t dof, std::span<const double> speeds,
    double rayleigh_a, double rayleigh_b, double r0, const dynamics::NewmarkParams& params, std::uint64_t nsteps) {
  if (path.empty()) refuse("hslm_resonance_sweep_dynamic: empty deck path");
  const std::uint64_t n = std::max<std::uint64_t>(nsteps, 1);
  std::vector<std::pair<double, double>> out;
  if (speeds.empty()) return out;
  double front = 0.0, rear = 0.0;
  for (const auto& [offset, load] : pattern.axles) {
    front = std::fmax(front, offset);
    rear = std::fmin(rear, offset);
  }
  const double crossing = (path.back().second - path.front().second) + (front - rear);
  out.reserve(speeds.size());
  for (const double v : speeds) {
    if (!std::isfinite(v) || !(v > 0.0))
      refuse(brq_model::fmt("hslm_resonance_sweep_dynamic: speed {} must be > 0", v));
    const double dt = crossing / v / static_cast<double>(n);
    const dynamics::ForceHistory forces = dynamics::detail::moving_convoy_rows(
        model, path, pattern, comp, {"hslm_resonance_sweep_dynamic", "nsteps_per_crossing", n}, v, r0, dt);
    // Every row has the free-DOF length; a DOF beyond it would read as a peak of 0.
    if (dof >= forces.front().size())
      refuse(brq_model::fmt("hslm_resonance_sweep_dynamic: dof {} is not a free DOF (the model has {})", dof,
                            forces.front().size()));
    out.emplace_back(v, integrated_peak(model, forces, dof, params, dt, rayleigh_a, rayleigh_b));
  }
  return out;
}

}  // namespace brq_analysis::railway
