// Timings of the railway and convoy-pattern machinery.
//
//   pattern: fascicule61::pattern_extreme of a pattern with axles and segments (LM71 with 50 m
//     tails) on a line of n samples at n steps.
//   sweep: hslm_resonance_sweep_dynamic of HSLM-A1 on a ~500-free-DOF simply supported span at
//     2000 steps per crossing over 50 speeds; then, for one speed, its three parts one by one:
//     the force history, the dense assembly with both factorisations, the stepping alone.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: railway_bench pattern [samples=10000]
//        railway_bench sweep [speeds=50]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_analysis/railway/load_models.hpp"
#include "brq_analysis/railway/resonance_sweep.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "dynamics/dense_model.hpp"
#include "dynamics/newmark_stepper.hpp"
#include "peak_rss.hpp"

namespace {

using namespace brq_analysis;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void pattern(std::size_t samples) {
  InfluenceLine line;
  for (std::size_t i = 0; i < samples; ++i) {
    const double x = 0.01 * static_cast<double>(i);
    line.x.push_back(x);
    line.values.push_back(std::sin(0.37 * x) + 0.3 * std::cos(2.1 * x));
    line.load_nodes.push_back(i + 1);
  }
  const auto lm71 = railway::lm71_pattern(1.0, 50.0);
  const auto t0 = Clock::now();
  const auto [mx, mn] = fascicule61::pattern_extreme(line, lm71, samples);
  const double s = seconds_since(t0);
  std::printf("pattern_extreme, %zu samples, %zu steps, 4 axles + 2 segments: %.4f s (%.3f us per position); "
              "max %.6g min %.6g\n",
              samples, samples, s, 1e6 * s / static_cast<double>(samples + 1), mx, mn);
}

// A 3-D girder of 83 bars over 40 m, pinned and on a roller: 498 free DOFs; 5 t/m.
brq_model::Model girder(std::vector<dynamics::PathStation>& path) {
  brq_model::ModelBuilder b;
  b.add_material(brq_model::Material{0, std::nullopt, 3.5e7, 0.2, 2.0, 9.81, std::nullopt});
  b.add_section(brq_model::SectionConstant{brq_model::Props{.sx = 2.5, .ix = 1.0, .iy = 1.8, .iz = 4.0}});
  constexpr int kNodes = 84;
  for (int i = 0; i < kNodes; ++i) {
    const double s = 40.0 * i / (kNodes - 1);
    b.add_node(s, 0.0, 0.0);
    path.emplace_back(i + 1, s);
  }
  for (int i = 1; i < kNodes; ++i) b.add_bar(brq_model::Bar{.n1 = i, .n2 = i + 1, .section = 1, .material = 1});
  b.add_support(brq_model::Support{1, {true, true, true, true, false, false}, brq_model::SupportRigid{}, std::nullopt});
  b.add_support(brq_model::Support{kNodes, {false, true, true, false, false, false}, brq_model::SupportRigid{}, std::nullopt});
  return b.model;
}

void sweep(std::size_t count) {
  std::vector<dynamics::PathStation> path;
  const brq_model::Model model = girder(path);
  const auto train = railway::hslm_a(0);
  const std::uint64_t steps = 2000;
  const dynamics::NewmarkParams params;
  const double a = 0.3, b = 1e-4;
  std::vector<double> speeds;
  for (std::size_t i = 0; i < count; ++i) speeds.push_back(40.0 + 2.0 * static_cast<double>(i));
  const double r0 = -train.axles.back().first;  // the leading axle enters at the first station
  const auto index = brq_model::validate(model);
  const std::size_t mid_dof = *brq_assembly::DofMap::build(model, index).equation(6 * index.nodes.at(42) + 2);

  auto t0 = Clock::now();
  const auto peaks =
      railway::hslm_resonance_sweep_dynamic(model, path, train, 2, mid_dof, speeds, a, b, r0, params, steps);
  const double total = seconds_since(t0);
  double worst = 0.0, at = 0.0;
  for (const auto& [v, p] : peaks)
    if (p > worst) worst = p, at = v;
  std::printf("sweep, HSLM-A1, %zu speeds, %llu steps per crossing: %.3f s, %.3f s per speed; peak %.4g at %g m/s; "
              "peak RSS %ld MB\n",
              count, static_cast<unsigned long long>(steps), total, total / static_cast<double>(count), worst, at,
              peak_rss_mb());

  // One speed, part by part.
  const double v = 80.0;
  const double dt = (40.0 + train.axles.back().first) / v / static_cast<double>(steps);
  t0 = Clock::now();
  const auto forces = dynamics::moving_convoy_force_history(model, path, train, 2, steps, v, r0, dt);
  const double force_s = seconds_since(t0);
  t0 = Clock::now();
  const dynamics::detail::DenseRoad road{"time integration", "", "order {} above {}", ""};
  const auto dm = dynamics::detail::prepare_dense_model(model, road);
  const double assembly_s = seconds_since(t0);
  t0 = Clock::now();
  const auto ops = dynamics::detail::newmark_operators(dm.stiffness, dm.mass, a, b, params, dt);
  const double factor_s = seconds_since(t0);
  double peak = 0.0;
  t0 = Clock::now();
  dynamics::detail::newmark_steps(
      ops, params, dt, {}, {}, forces.size(), [&](std::size_t k) { return std::span<const double>(forces[k]); },
      [&](std::span<const double> u, std::span<const double>, std::span<const double>) {
        peak = std::fmax(peak, std::fabs(u[mid_dof]));
      });
  const double step_s = seconds_since(t0);
  std::printf("one speed (%g m/s), %zu free DOFs: force history %.4f s, dense assembly %.4f s, "
              "operators and factorisations %.4f s, stepping %.4f s; peak %.4g\n",
              v, dm.dofs.n_free, force_s, assembly_s, factor_s, step_s, peak);
}

}  // namespace

int main(int argc, char** argv) {
  if (!brq_solver::init_blas()) std::printf("warning: sequential BLAS build\n");
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pattern") {
    pattern(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000);
  } else if (mode == "sweep") {
    sweep(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50);
  } else {
    std::fprintf(stderr, "usage: railway_bench pattern [samples] | sweep [speeds]\n");
    return 2;
  }
  return 0;
}
