// Timing of the tuning.
//
// optim <n> <targets>: random well-posed problems (range targets around a feasible point, every
//   factor bounded) under l2, l1 and linf; time, simplex pivots, KKT solves, largest KKT residual
//   and peak memory per norm. Defaults: the caps, 256 factors and 1024 range targets.
// linear <girders> <n> <targets>: a deck grillage of about 1e4 DOF, n template nodal-load cases
//   (default 256) and range targets on deflections (default 1024); time of the whole call, split into the static
//   solve and the passes.
// cable <hangers>: a deck hung from inclined hangers, one length change per hanger tuned to level
//   the deck; time per pass split into the equilibrium and the tangent plus sensitivities.
//
// Build: make bench. Usage: reglage_bench optim [256 1024] | linear [40 256 1024] | cable [20]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "brq_analysis/reglage/optim.hpp"
#include "brq_analysis/reglage/reglage.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/builder.hpp"
#include "child_peak.hpp"
#include "peak_rss.hpp"
#include "reglage/cable_tuning.hpp"
#include "reglage/optim/optim_paths.hpp"

namespace {

using namespace brq_analysis::reglage;
using Clock = std::chrono::steady_clock;
constexpr double kInf = std::numeric_limits<double>::infinity();

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

optim::OptimProblem random_problem(std::size_t n, std::size_t targets) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> x0(n);
  for (double& v : x0) v = u(gen);
  optim::OptimProblem p;
  p.n = n;
  for (std::size_t i = 0; i < n; ++i) p.weights.push_back(0.5 + std::abs(u(gen)));
  using K = optim::ConstraintRef::Kind;
  for (std::size_t j = 0; j < targets; ++j) {
    std::vector<double> a(n);
    double ax = 0.0;
    for (std::size_t i = 0; i < n; ++i) ax += (a[i] = u(gen)) * x0[i];
    p.inequalities.push_back({{K::TargetUpper, j}, a, ax + 0.5});
    for (double& v : a) v = -v;
    p.inequalities.push_back({{K::TargetLower, j}, a, -(ax - 0.5)});
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> e(n, 0.0);
    e[i] = 1.0;
    p.inequalities.push_back({{K::UnknownUpper, i}, e, 10.0});
    e[i] = -1.0;
    p.inequalities.push_back({{K::UnknownLower, i}, e, 10.0});
  }
  return p;
}

// Each norm in a child process, so that its peak memory is its own: the time of normalising the
// rows and running the norm's method (all of solve but the final copy), its simplex pivots (for l2
// those of the starting programme) and KKT solves, and the largest KKT residual.
void bench_optim(std::size_t n, std::size_t targets) {
  const optim::OptimProblem p = random_problem(n, targets);
  std::printf("optim: %zu factors, %zu range targets, %zu inequality rows\n", n, targets, p.inequalities.size());
  double w_max = 0.0;
  for (double w : p.weights) w_max = std::max(w_max, w);
  std::vector<double> scaled = p.weights;
  for (double& w : scaled) w /= w_max;
  for (RegNorm norm : {RegNorm::L2, RegNorm::L1, RegNorm::Linf}) {
    run_in_child([&] {
      const auto t0 = Clock::now();
      const optim::NormalisedProblem np = optim::normalise(p);
      const optim::ScaledAnswer a = norm == RegNorm::L2 ? optim::solve_l2_active_set(n, scaled, np)
                                                        : optim::solve_lp_norm(n, scaled, np, norm);
      const double t = seconds_since(t0);
      std::printf("  %-4s %8.2f s  %6llu pivots  %5llu KKT solves  objective %.6g  kkt max %.1e",
                  norm == RegNorm::L2 ? "l2" : norm == RegNorm::L1 ? "l1" : "linf", t,
                  static_cast<unsigned long long>(a.pivots), static_cast<unsigned long long>(a.kkt_solves),
                  a.objective * (norm == RegNorm::L2 ? w_max * w_max : w_max),
                  std::max({a.kkt.stationarity, a.kkt.primal_feasibility, a.kkt.dual_feasibility, a.kkt.complementarity}));
    });
  }
}

// A builder with one concrete material and one deck section (id 1 each).
brq_model::ModelBuilder concrete_builder() {
  brq_model::ModelBuilder b;
  brq_model::Material m;
  m.e = 3e7;
  m.nu = 0.2;
  b.add_material(m);
  b.add_section(brq_model::SectionConstant{brq_model::Props{.sx = 0.5, .ix = 0.02, .iy = 0.05, .iz = 0.3}});
  return b;
}

// A grillage of `girders` girders of 40 bars at 2 m, cross beams every other node.
brq_model::Model grillage(int girders, std::size_t cases, std::vector<std::uint64_t>& deck_nodes) {
  brq_model::ModelBuilder b = concrete_builder();
  constexpr int stations = 41;
  std::vector<std::vector<brq_model::Id>> n(girders);
  for (int g = 0; g < girders; ++g)
    for (int s = 0; s < stations; ++s) n[g].push_back(b.add_node(2.0 * s, 2.5 * g, 0.0));
  auto bar = [&](brq_model::Id a, brq_model::Id c) {
    brq_model::Bar br;
    br.n1 = a;
    br.n2 = c;
    br.section = 1;
    br.material = 1;
    b.add_bar(br);
  };
  for (int g = 0; g < girders; ++g)
    for (int s = 0; s + 1 < stations; ++s) bar(n[g][s], n[g][s + 1]);
  for (int s = 0; s < stations; s += 2)
    for (int g = 0; g + 1 < girders; ++g) bar(n[g][s], n[g + 1][s]);
  for (int g = 0; g < girders; ++g) {
    b.add_support({n[g][0], {true, true, true, true, false, false}, brq_model::SupportRigid{}, std::nullopt});
    b.add_support({n[g][stations - 1], {false, true, true, false, false, false}, brq_model::SupportRigid{}, std::nullopt});
  }
  for (int g = 0; g < girders; ++g)
    for (int s = 1; s + 1 < stations; ++s) deck_nodes.push_back(static_cast<std::uint64_t>(n[g][s]));
  b.add_load_case().loads.push_back(brq_model::load::BarUniform{1, brq_model::LoadFrame::Global, {0, 0, -10}});
  for (std::size_t c = 0; c < cases; ++c) {
    brq_model::F6 f{};
    f[2] = 100.0;
    b.add_load_case().loads.push_back(
        brq_model::load::NodalForce{static_cast<brq_model::Id>(deck_nodes[(c * 37) % deck_nodes.size()]), f});
  }
  return b.model;
}

void bench_linear(int girders, std::size_t n, std::size_t m) {
  std::vector<std::uint64_t> deck;
  const brq_model::Model model = grillage(girders, n, deck);
  std::vector<UnknownEntry> unknowns;
  for (brq_model::Id c = 2; c < brq_model::Id(2 + n); ++c) unknowns.push_back({CaseFactor{c}, 1.0, -10.0, 10.0});
  std::vector<TargetEntry> targets;
  for (std::size_t j = 0; j < m; ++j) {
    targets.push_back({Range{1e-5, 0.05}, Displacement{brq_model::Id(deck[(j * 13) % deck.size()]), 2}});
  }
  std::printf("linear: %zu nodes (%zu DOF), %zu unknowns, %zu range targets\n", model.nodes.size(),
              6 * model.nodes.size(), unknowns.size(), targets.size());
  auto t0 = Clock::now();
  (void)brq_analysis::solve_static(model);
  const double static_s = seconds_since(t0);
  for (RegNorm norm : {RegNorm::L2, RegNorm::L1}) {
    t0 = Clock::now();
    ReglageResult r;
    try {
      r = solve_reglage(model, unknowns, targets, norm, {});
    } catch (const ReglageError& e) {
      std::printf("  %-4s failed after %.2f s: %s\n", norm == RegNorm::L2 ? "l2" : "l1", seconds_since(t0), e.what());
      continue;
    }
    const double total = seconds_since(t0);
    std::printf("  %-4s total %.2f s (a static solve alone: %.2f s), %llu passes, objective %.4g  peak %ld MB\n",
                norm == RegNorm::L2 ? "l2" : "l1", total, static_s, static_cast<unsigned long long>(r.iterations),
                r.objective, peak_rss_mb());
  }
}

void bench_cable(int hangers) {
  brq_model::ModelBuilder b = concrete_builder();
  std::vector<brq_model::Id> deck;
  for (int i = 0; i <= hangers + 1; ++i) deck.push_back(b.add_node(5.0 * i, 0.0, 0.0));
  for (std::size_t i = 0; i + 1 < deck.size(); ++i) {
    brq_model::Bar br;
    br.n1 = deck[i];
    br.n2 = deck[i + 1];
    br.section = 1;
    br.material = 1;
    b.add_bar(br);
  }
  b.add_support({deck.front(), {true, true, true, true, false, false}, brq_model::SupportRigid{}, std::nullopt});
  b.add_support({deck.back(), {false, true, true, false, false, false}, brq_model::SupportRigid{}, std::nullopt});
  std::vector<UnknownEntry> unknowns;
  std::vector<TargetEntry> targets;
  for (int i = 1; i <= hangers; ++i) {
    const brq_model::Id top = b.add_node(5.0 * i - 4.0, 0.0, 20.0);
    b.add_support({top, {true, true, true, true, true, true}, brq_model::SupportRigid{}, std::nullopt});
    brq_model::CableElement c;
    c.n1 = top;
    c.n2 = deck[static_cast<std::size_t>(i)];
    c.l0 = std::sqrt(16.0 + 400.0) * 0.999;
    c.ea = 2e5;
    c.w = 0.1;
    const brq_model::Id id = b.add_cable_element(c);
    unknowns.push_back({CableL0{id}, 1.0, -kInf, kInf});
    targets.push_back({Equality{0.0}, Displacement{deck[static_cast<std::size_t>(i)], 2}});
  }
  b.add_load_case().loads.push_back(brq_model::load::SelfWeight{});
  ReglageOptions options;
  options.cable = {brq_cable::CatenaryOptions{100, 1e-12, 200, 1e-13}, 60, 1e-10, 1, 40};

  std::printf("cable: %d hangers, %zu nodes\n", hangers, b.model.nodes.size());
  auto t0 = Clock::now();
  const ReglageResult r = solve_reglage(b.model, unknowns, targets, RegNorm::L2, options);
  std::printf("  solve_reglage %.3f s, %llu passes, max violation %.1e\n", seconds_since(t0),
              static_cast<unsigned long long>(r.iterations), r.max_violation);

  // One pass by its parts on the path's own preparation.
  ResolvedRequest resolved;
  for (std::size_t i = 0; i < unknowns.size(); ++i) {
    resolved.unknowns.push_back({ResolvedUnknown::Kind::Cable, i, b.model.cable_elements[i].l0});
    ResolvedTarget t;
    t.position = 6 * static_cast<std::size_t>(deck[i + 1] - 1) + 2;
    resolved.targets.push_back(t);
    resolved.weights.push_back(1.0);
    resolved.bounds.emplace_back(-kInf, kInf);
  }
  CableTuning tuning(b.model, resolved, options);
  t0 = Clock::now();
  const auto state = tuning.measure(r.factors);
  const double eq = seconds_since(t0);
  t0 = Clock::now();
  const auto rows = tuning.sensitivities(state);
  const double sens = seconds_since(t0);
  std::printf("  per pass: equilibrium %.4f s, tangent factorisation + sensitivities %.4f s (%zu rows)\n", eq, sens,
              rows.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "optim";
  if (mode == "optim") {
    bench_optim(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 256, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1024);
  } else if (mode == "linear") {
    bench_linear(argc > 2 ? std::atoi(argv[2]) : 40, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 256,
                 argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1024);
  } else if (mode == "cable") {
    bench_cable(argc > 2 ? std::atoi(argv[2]) : 20);
  } else {
    std::fprintf(stderr, "usage: reglage_bench optim [n targets] | linear [girders n targets] | cable [hangers]\n");
    return 2;
  }
  return 0;
}
