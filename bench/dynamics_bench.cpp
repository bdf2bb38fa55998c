// Time integration, linear buckling and lateral-torsional buckling timings.
//
//   integrate: the dense-shape bridge frame with density (bridge_frame.hpp) at the largest size at
//     or below each target, 1000 Newmark steps under a harmonic deck load: the assembly, the two
//     factorisations, the stepping core alone (no storage) and the whole time_integrate call.
//   buckling: the same frames under the deck case: buckling_loads and buckling_modes_impl, beside
//     modal_frequencies and modal_analysis on the same frame.
//   ltb: a straight girder of n bars (40 reduced elements each) under a uniform moment.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: dynamics_bench integrate [targets=500 1000 2000 4000]
//        dynamics_bench buckling [targets=2000 4000]
//        dynamics_bench ltb [bars=10 25 49]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge_frame.hpp"
#include "peak_rss.hpp"
#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_solver/blas.hpp"
#include "dynamics/dense_model.hpp"
#include "dynamics/newmark_stepper.hpp"

namespace {

using namespace brq_analysis::dynamics;

constexpr std::size_t kSteps = 1000;

template <typename F>
auto timed(const char* what, F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  auto result = f();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  %-36s %9.3f s   peak RSS %6ld MB\n", what, s, peak_rss_mb());
  return std::pair{std::move(result), s};
}

void integrate(std::size_t target) {
  const auto [model, spans] = brq_bench::dense_bridge(target);
  std::printf("bridge frame, %d spans: %zu free DOFs, %zu bars\n", spans, brq_bench::free_dofs(model), model.bars.size());
  const detail::DenseRoad road{"time integration", "", "order {} above {}", ""};
  const detail::DenseModel dm = timed("assembly (K, M dense)", [&] { return detail::prepare_dense_model(model, road); }).first;
  const std::size_t n = dm.dofs.n_free;
  const NewmarkParams params{0.5, 0.25, 0.0};
  const double dt = 0.01, a = 0.05, b = 0.002;

  // The factorisations on their own, as the operator build makes them.
  timed("factorisation of M", [&] { return cholesky_lower(dm.mass).has_value(); });
  DenseMatrix effective{n, std::vector<double>(n * n)};
  for (std::size_t e = 0; e < n * n; ++e)
    effective.values[e] = dm.mass.values[e] + 0.5 * dt * (a * dm.mass.values[e] + b * dm.stiffness.values[e]) +
                          0.25 * dt * dt * dm.stiffness.values[e];
  timed("factorisation of K_eff", [&] { return cholesky_lower(effective).has_value(); });
  effective = DenseMatrix{};
  const auto [ops, ops_s] =
      timed("operators (C, K_eff, both factors)", [&] { return detail::newmark_operators(dm.stiffness, dm.mass, a, b, params, dt); });
  std::printf("  envelope of L_eff: %.1f%% of the lower triangle\n",
              100.0 * static_cast<double>(ops.effective_factor.packed_rows.size()) / (0.5 * n * (n + 1)));

  // Harmonic vertical load at every free DOF that is a translation along Z of a deck node.
  std::vector<std::size_t> loaded;
  for (std::size_t node = 0; node < model.nodes.size(); ++node)
    if (model.nodes[node].pos.z == 0.0)
      if (const auto e = dm.dofs.equation(6 * node + 2)) loaded.push_back(*e);
  std::vector<std::vector<double>> force(kSteps + 1, std::vector<double>(n, 0.0));
  for (std::size_t k = 0; k <= kSteps; ++k)
    for (std::size_t e : loaded) force[k][e] = -100.0 * std::sin(2.0 * M_PI * 1.5 * dt * static_cast<double>(k));

  double peak = 0.0;
  const double core_s =
      timed("stepping core, 1000 steps, no storage", [&] {
        detail::newmark_steps(
            ops, params, dt, {}, {}, force.size(), [&](std::size_t k) { return std::span<const double>(force[k]); },
            [&](std::span<const double> u, std::span<const double>, std::span<const double>) {
              for (double v : u) peak = std::max(peak, std::fabs(v));
            });
        return 0;
      }).second;
  std::printf("  time per step (core)                 %9.3f ms; peak |u| %.6g\n", 1e3 * core_s / kSteps, peak);
  const auto [history, total_s] = timed("time_integrate (whole call)", [&] {
    return time_integrate(model, force, {}, {}, params, dt, a, b);
  });
  std::printf("  per step including storage and energy %8.3f ms; final energy %.6g\n",
              1e3 * (total_s - ops_s) / kSteps, history.energy.back());
}

void buckling(std::size_t target) {
  auto [model, spans] = brq_bench::dense_bridge(target);
  brq_bench::add_deck_case(model, brq_bench::dense_shape(spans));
  std::printf("bridge frame, %d spans, deck case: %zu free DOFs\n", spans, brq_bench::free_dofs(model));
  const auto loads = timed("buckling_loads", [&] { return buckling_loads(model, 0); }).first;
  const auto modes = timed("buckling_modes_impl (one state)", [&] { return buckling_modes_impl(model, std::nullopt, 0); }).first;
  timed("modal_frequencies", [&] { return modal_frequencies(model); });
  timed("modal_analysis", [&] { return modal_analysis(model, {}); });
  std::printf("  %zu multipliers, first %.6g; %zu modes, first %.6g\n", loads.size(), loads.empty() ? 0.0 : loads[0],
              modes.size(), modes.empty() ? 0.0 : modes[0].factor);
}

// A 12 m span cut into `bars` bars, IPE-like section in kN and m, fork ends, unit end moments.
void ltb(int bars) {
  brq_model::ModelBuilder b;
  b.add_material(brq_model::Material{0, "S355", 2.1e8, 0.3, std::nullopt, 9.81, std::nullopt});
  b.add_section(brq_model::SectionConstant{brq_model::Props{.sx = 5.381e-3, .ix = 2.012e-7, .iy = 8.356e-5, .iz = 6.038e-6}},
                "IPE 300");
  b.model.warping_sections.push_back(brq_model::WarpingSection{1, 1.259e-7, 0.0});
  for (int i = 0; i <= bars; ++i) b.add_node(12.0 * i / bars, 0.0, 0.0);
  std::vector<std::int64_t> member;
  for (int i = 1; i <= bars; ++i) {
    brq_model::Bar bar;
    bar.n1 = i;
    bar.n2 = i + 1;
    bar.section = 1;
    bar.material = 1;
    b.add_bar(bar);
    member.push_back(b.model.bars.back().id);
  }
  b.add_support(brq_model::Support{1, {true, true, true, true, false, false}, brq_model::SupportRigid{}, std::nullopt});
  b.add_support(brq_model::Support{bars + 1, {false, true, true, true, false, false}, brq_model::SupportRigid{}, std::nullopt});
  b.add_load_case().loads = {brq_model::load::NodalForce{1, {0, 0, 0, 0, 1, 0}},
                             brq_model::load::NodalForce{bars + 1, {0, 0, 0, 0, -1, 0}}};
  std::printf("LTB member of %d bars: reduced order %d\n", bars, 4 * (40 * bars + 1));
  const BucklingMode mode = timed("lateral_torsional_buckling", [&] { return lateral_torsional_buckling(b.model, member, 0); }).first;
  std::printf("  M_cr %.6f kN·m\n", mode.factor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dynamics_bench integrate|buckling|ltb [sizes...]\n");
    return 2;
  }
  if (!brq_solver::init_blas()) std::printf("warning: sequential BLAS build\n");
  const std::string what = argv[1];
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (what == "integrate") {
    if (sizes.empty()) sizes = {500, 1000, 2000, 4000};
    for (std::size_t s : sizes) integrate(s);
  } else if (what == "buckling") {
    if (sizes.empty()) sizes = {2000, 4000};
    for (std::size_t s : sizes) buckling(s);
  } else if (what == "ltb") {
    if (sizes.empty()) sizes = {10, 25, 49};
    for (std::size_t s : sizes) ltb(static_cast<int>(s));
  } else {
    std::fprintf(stderr, "unknown benchmark %s\n", what.c_str());
    return 2;
  }
  return 0;
}
