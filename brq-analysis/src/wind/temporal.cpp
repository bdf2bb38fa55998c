// Temporal wind response: stations, synthesis, force rows streamed into the Newmark stepping
// core, running statistics per DOF and the static mean.
#include "brq_analysis/wind/temporal.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <optional>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/wind/synthesis.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/number_text.hpp"
#include "dynamics/dense_model.hpp"
#include "dynamics/newmark_stepper.hpp"
#include "wind/running_moments.hpp"
#include "wind/temporal_profile.hpp"
#include "wind/wind_structure.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

namespace {

using Clock = std::chrono::steady_clock;

// All grid and time-step input errors share the TemporalGrid kind.
WindError grid_error(const std::string& text) { return WindError::detail(WindErrorKind::TemporalGrid, text); }

// Where a station's drag, lift and moment per length land: per end node, the free equation of
// each of its six components and that component's share of (D, L, M), in the node's DOF frame.
struct StationLoad {
  std::array<std::array<double, 3>, 3> block{};  // force_block (rows D, L, M; columns u, v, w)
  // Absent for a component with no free equation; the force rows skip it.
  std::array<std::array<std::optional<std::size_t>, 6>, 2> equation;
  // share[e][c] weights (D, L, M) into component c at end e.
  std::array<std::array<std::array<double, 3>, 6>, 2> share{};
};

// Each end node takes half the bar's length of the station's per-length drag, lift and moment. The
// translations carry D and L along drag_dir and lift_dir; the rotations carry M about the bar
// axis.
StationLoad station_load(const detail::BarStation& bs, const BuffetingStation& station,
                         const brq_assembly::DofMap& dofs, const brq_assembly::NodeRotations& rotations) {
  StationLoad out;
  out.block = BuffetingStation::force_block(station);
  const double half = 0.5 * bs.length;
  // Global components per unit D, L and M: (L/2)·drag_dir, (L/2)·lift_dir, (L/2)·axis.
  std::array<std::array<double, 3>, 6> global{};
  for (int c = 0; c < 3; ++c) {
    global[c] = {half * bs.frame.drag_dir[c], half * bs.frame.lift_dir[c], 0.0};
    global[3 + c] = {0.0, 0.0, half * bs.frame.axis[c]};
  }
  const std::size_t ends[2] = {bs.p1, bs.p2};
  for (int e = 0; e < 2; ++e) {
    // Indexed by the node's position in the numbering. An absent rotation means the node's DOFs
    // are already global.
    const std::optional<brq_assembly::Mat6>& r = rotations[ends[e]];
    for (std::size_t c = 0; c < 6; ++c) {
      out.equation[e][c] = dofs.equation(6 * ends[e] + c);
      // A turned support frame takes Rᵀ of the global components.
      for (int k = 0; k < 3; ++k) {
        double v = 0.0;
        if (r)
          for (std::size_t j = 0; j < 6; ++j) v += (*r)[j * 6 + c] * global[j][k];
        else
          v = global[c][k];
        out.share[e][c][k] = v;
      }
    }
  }
  return out;
}

}  // namespace

namespace detail {

// Validates, numbers the model and builds one station and one StationLoad per loaded bar. It then
// synthesises the u and w histories and steps Newmark with a force row built from them at each
// step. Displacement statistics come out per free equation, and the static mean response is added
// to give max and min. Any failure throws before *times is written.
WindTimeResult temporal_wind_timed(const brq_model::Model& model, const TurbulenceField& turbulence,
                                   const WindField& field, std::uint64_t seed, std::uint64_t n_steps,
                                   const TemporalWindOptions& opts, double dt, TemporalTimes* times) {
  WindField::validate(field);
  TurbulenceField::validate(turbulence);
  if (!std::isfinite(dt) || !(dt > 0.0)) throw grid_error(fmt("time step dt must be finite and > 0 (got {})", dt));
  if (n_steps == 0) throw grid_error("n_steps must be >= 1");
  const NumberedModel numbered = number_wind_model(model);
  const Vec3 d = unit_direction(field);

  std::vector<StationLoad> loads;
  StochasticWindField stochastic;
  // loads and stochastic.points are pushed together, so history station s always drives loads[s].
  for (const BarStation& bs : bar_stations(model, numbered.index, field, d)) {
    const BuffetingStation station = buffeting_station(bs, turbulence, field);
    loads.push_back(station_load(bs, station, numbered.dofs, numbered.rotations));
    WindPoint in_wind_frame = station.point;  // coherence over the lateral and vertical separations
    in_wind_frame.pos = wind_frame_position(station.point.pos, d);
    stochastic.points.push_back(in_wind_frame);
  }
  // A model with no aero bars fails here, before any synthesis or matrix work.
  if (loads.empty()) throw WindError::no_aero_bars();
  stochastic.spectrum = turbulence.spectrum;
  stochastic.c_y = turbulence.coherence.c_y;
  stochastic.c_z = turbulence.coherence.c_z;
  stochastic.n_up = opts.n_up;
  stochastic.n_freq = opts.n_freq;

  TemporalTimes local;
  auto start = Clock::now();
  const WindHistories histories = synthesize_wind(stochastic, seed, n_steps, dt);
  local.synthesis = std::chrono::duration<double>(Clock::now() - start).count();

  start = Clock::now();
  const auto integration_error = [](const AnalysisError& e) {
    return WindError::detail(WindErrorKind::TemporalIntegration, e.what());
  };
  dynamics::detail::NewmarkOperators ops;
  try {
    dynamics::detail::DenseModel dense =
        dynamics::detail::prepare_dense_model(model, dynamics::detail::time_integration_road());
    ops = dynamics::detail::newmark_operators(dense.stiffness, dense.mass, opts.rayleigh_alpha, opts.rayleigh_beta,
                                              opts.integrator, dt);
  } catch (const AnalysisError& e) {
    throw integration_error(e);
  }
  const std::size_t n_free = numbered.dofs.n_free;
  // A single row buffer is reused and zeroed on every step; the returned span points into it and
  // is valid only until the next call.
  std::vector<double> row(n_free);
  RunningMoments moments(n_free);
  double row_seconds = 0.0;
  try {
    dynamics::detail::newmark_steps(
        ops, opts.integrator, dt, {}, {}, n_steps,
        [&](std::size_t k) {
          const auto row_start = Clock::now();
          std::fill(row.begin(), row.end(), 0.0);
          for (std::size_t s = 0; s < loads.size(); ++s) {
            const StationLoad& sl = loads[s];
            const double u = histories.u[s][k], w = histories.w[s][k];
            // Column 1 (v) of the force block is never read, since synthesis produces only u and w
            // histories.
            const double force[3] = {sl.block[0][0] * u + sl.block[0][2] * w, sl.block[1][0] * u + sl.block[1][2] * w,
                                     sl.block[2][0] * u + sl.block[2][2] * w};
            for (int e = 0; e < 2; ++e)
              for (std::size_t c = 0; c < 6; ++c)
                if (sl.equation[e][c])
                  row[*sl.equation[e][c]] += sl.share[e][c][0] * force[0] + sl.share[e][c][1] * force[1] +
                                             sl.share[e][c][2] * force[2];
          }
          row_seconds += std::chrono::duration<double>(Clock::now() - row_start).count();
          return std::span<const double>(row);
        },
        [&](std::span<const double> u, std::span<const double>, std::span<const double>) { moments.add(u); });
  } catch (const AnalysisError& e) {
    throw integration_error(e);  // a response that stopped being finite
  }
  local.force_rows = row_seconds;
  // The row callback runs inside newmark_steps, so its summed time is subtracted to leave
  // integration alone.
  local.integration = std::chrono::duration<double>(Clock::now() - start).count() - row_seconds;

  const std::size_t n_full = numbered.n_full;
  WindTimeResult out;
  out.freqs = histories.freqs;
  out.mean = mean_wind_response(model, field, numbered);
  // Results span all DOFs: restrained ones, with no equation, keep zero rms and fluctuation.
  out.rms.assign(n_full, 0.0);
  out.fluct_max.assign(n_full, 0.0);
  out.fluct_min.assign(n_full, 0.0);
  for (std::size_t r = 0; r < n_full; ++r) {
    const std::optional<std::size_t> eq = numbered.dofs.equation(r);
    if (!eq) continue;
    // The population variance of the displacement history, so rms here is its standard deviation
    // about its own mean.
    out.rms[r] = std::sqrt(moments.variance(*eq));
    out.fluct_max[r] = moments.max(*eq);
    out.fluct_min[r] = moments.min(*eq);
  }
  out.max.resize(n_full);
  out.min.resize(n_full);
  for (std::size_t r = 0; r < n_full; ++r) {
    // The static mean plus the extreme fluctuation: a mean of 0.010 and fluct_max 0.004 give max
    // 0.014.
    out.max[r] = out.mean[r] + out.fluct_max[r];
    out.min[r] = out.mean[r] + out.fluct_min[r];
  }
  out.dt = dt;
  out.n_steps = n_steps;
  out.node_index = node_map(numbered.index);
  out.dofs_per_node = numbered.dofs.dofs_per_node;
  // Timings are written only on success, so a throw leaves *times as it was.
  if (times != nullptr) *times = local;
  return out;
}

}  // namespace detail

WindTimeResult temporal_wind(const brq_model::Model& model, const TurbulenceField& turbulence,
                             const WindField& field, std::uint64_t seed, std::uint64_t n_steps,
                             const TemporalWindOptions& opts, double dt) {
  // The same analysis with the timings discarded.
  return detail::temporal_wind_timed(model, turbulence, field, seed, n_steps, opts, dt, nullptr);
}

}  // namespace brq_analysis::wind
