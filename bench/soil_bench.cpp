// Timing of the contact and form-finding analyses.
//
// uplift: the bridge frame of bridge_frame.hpp (5 girders, 9 spans: 40 column feet and 10 deck
//   bearings, all 50 compression-only vertically) under 20 cases of span loads with deck uplift;
//   passes per case, and time per pass split into pipeline rebuild and solve.
// soil: a deck grillage on no-tension, capped vertical Winkler springs at every deck node;
//   passes per case and time per pass against the one factorisation of the call.
// bed: a 'plane' beam of 2,000 to 16,000 bars on no-tension springs at every node, under nodal
//   forces drawn from [-1, uplift] at every node (a third of the springs lift), for a stiff beam
//   and for stiff springs under a flexible one, under point loads between which the beam floats,
//   and (0.5 m bars) under 1e5 down on the first 70 % of its nodes and 2e5 up at its free end,
//   which turns the whole unloaded end up off its springs; linear solves (passes) and the best of
//   three times per size, and the time against the 2,000-bar bed.
// form <unknowns>: a deck beam hung from inclined hangers, one hanger length per deck node to be
//   found so that the deck is level; steps, deviation trace, time per Gauss-Newton step split
//   into the equilibria, the tangent factorisation, the Jacobian solves and the SVD, and the
//   slackest hanger at the seed and at the solution.
//
// Build: make bench. Usage: soil_bench uplift | soil | bed | form 10 | form 100 | form 500
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_analysis/form_finding/jacobi_svd.hpp"
#include "brq_analysis/nonlinear/plastic_soil.hpp"
#include "brq_analysis/nonlinear/uplift.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/builder.hpp"
#include "brq_solver/blas.hpp"
#include "form_finding/initial_state_problem.hpp"

namespace {

using namespace brq_model;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The smallest pass cap with which `run` succeeds (the pass count), searched by doubling then
// bisection; 0 when even `limit` fails.
template <typename Run>
std::uint64_t passes_needed(Run run, std::uint64_t limit) {
  const auto ok = [&](std::uint64_t cap) {
    try {
      run(cap);
      return true;
    } catch (const brq_analysis::AnalysisError&) {
      return false;
    }
  };
  std::uint64_t hi = 1;
  while (hi < limit && !ok(hi)) hi *= 2;
  if (hi >= limit && !ok(limit)) return 0;
  std::uint64_t lo = hi / 2;  // fails (or 0)
  while (hi - lo > 1) {
    const std::uint64_t mid = (lo + hi) / 2;
    (ok(mid) ? hi : lo) = mid;
  }
  return hi;
}

Model uplift_bridge() {
  brq_bench::BridgeShape shape;
  shape.girders = 5;
  shape.spans = 9;
  shape.per_span = 20;
  Model m = brq_bench::generate_bridge(shape);
  for (Support& s : m.supports) {
    OptF6 signs{};
    signs[2] = 1.0;
    s.kind = SupportUnilateral{signs};
  }
  for (int c = 0; c < 20; ++c) {
    LoadCase lc{c + 1, std::nullopt, {}};
    const int span = c % shape.spans, edge = c % shape.girders;
    for (int st = 0; st < brq_bench::stations(shape); ++st)
      for (int g = 0; g < shape.girders; ++g) {
        const bool loaded = st / shape.per_span == span && g <= edge;
        lc.loads.push_back(load::NodalForce{brq_bench::deck_node(shape, st, g), {0, 0, loaded ? -900.0 : 10.0, 0, 0, 0}});
      }
    m.load_cases.push_back(std::move(lc));
  }
  return m;
}

int run_uplift() {
  const Model m = uplift_bridge();
  std::printf("uplift: %zu nodes, %zu bars, %zu supports, %zu cases\n", m.nodes.size(), m.bars.size(),
              m.supports.size(), m.load_cases.size());
  auto t0 = Clock::now();
  const auto all = brq_analysis::solve_static_uplift_plastic_capped(m, {}, std::nullopt);
  const double total = seconds_since(t0);

  std::uint64_t sum = 0;
  std::printf("  passes per case:");
  for (const LoadCase& c : m.load_cases) {
    Model one = clone_without_cases(m);
    one.load_cases.push_back(c);
    const std::uint64_t p = passes_needed(
        [&](std::uint64_t cap) { brq_analysis::solve_static_uplift_plastic_capped(one, {}, cap); }, 200);
    std::printf(" %llu", static_cast<unsigned long long>(p));
    sum += p;
  }
  std::printf("\n");

  // One pass: the rewritten model's pipeline rebuilt and factorised, then its case solved.
  Model rigid = clone_without_cases(m);
  for (Support& s : rigid.supports) s.kind = SupportRigid{};
  rigid.load_cases.push_back(m.load_cases.front());
  const Index index = brq_analysis::validate_for_analysis(m);
  double rebuild = 0.0, solve = 0.0;
  constexpr int kReps = 5;
  for (int r = 0; r < kReps; ++r) {
    t0 = Clock::now();
    const auto pipe = brq_analysis::StaticPipeline::build_prevalidated(rigid, index);
    rebuild += seconds_since(t0);
    t0 = Clock::now();
    const auto res = pipe.solve_cases(rigid, rigid.load_cases);
    solve += seconds_since(t0);
  }
  std::printf("  %llu passes in %.3f s: %.2f ms per pass (rebuild %.2f ms + solve %.2f ms measured apart)\n",
              static_cast<unsigned long long>(sum), total, 1e3 * total / static_cast<double>(sum),
              1e3 * rebuild / kReps, 1e3 * solve / kReps);
  std::printf("  case 0 reaction sum %.6g\n", all.results.cases[0].reactions[2]);
  return 0;
}

int run_soil() {
  brq_bench::BridgeShape shape;
  shape.girders = 6;
  shape.spans = 4;
  shape.per_span = 30;
  ModelBuilder b;
  b.model = brq_bench::generate_bridge(shape);
  std::vector<brq_analysis::SoilSpring> springs;
  for (int st = 0; st < brq_bench::stations(shape); ++st)
    for (int g = 0; g < shape.girders; ++g) {
      const Id node = brq_bench::deck_node(shape, st, g);
      OptF6 k{};
      k[2] = 2e4;
      b.model.supports.push_back(Support{node, {}, SupportElasticDiag{k}, std::nullopt});
      springs.push_back({node, 2, 0.0, 300.0});
    }
  LoadCase lc{1, std::nullopt, {}};
  for (int st = 0; st < brq_bench::stations(shape); ++st)
    for (int g = 0; g < shape.girders; ++g)
      lc.loads.push_back(load::NodalForce{brq_bench::deck_node(shape, st, g),
                                          {0, 0, st < shape.per_span ? -700.0 : 60.0, 0, 0, 0}});
  b.model.load_cases.push_back(lc);
  const Model& m = b.model;
  std::printf("soil: %zu nodes, %zu springs, 1 case\n", m.nodes.size(), springs.size());
  brq_analysis::solve_static(m);  // starts the worker pool
  auto t0 = Clock::now();
  const auto pipe = brq_analysis::StaticPipeline::build_prevalidated(m, brq_analysis::validate_for_analysis(m));
  const double build = seconds_since(t0);
  t0 = Clock::now();
  brq_analysis::solve_static_plastic_soil_capped(m, springs, std::nullopt);
  const double total = seconds_since(t0);
  const std::uint64_t p = passes_needed(
      [&](std::uint64_t cap) { brq_analysis::solve_static_plastic_soil_capped(m, springs, cap); },
      brq_analysis::kSoilPassLimit);
  t0 = Clock::now();
  constexpr int kReps = 10;
  for (int r = 0; r < kReps; ++r) pipe.solve_case(lc);
  const double solve = seconds_since(t0) / kReps;
  std::printf("  one factorisation (validate, build, factor) %.2f ms; %llu passes in %.3f s: %.2f ms per pass (solve_case alone %.2f ms)\n",
              1e3 * build, static_cast<unsigned long long>(p), total, 1e3 * (total - build) / static_cast<double>(p),
              1e3 * solve);
  return 0;
}

// A straight beam of `bars` bars of length `spacing` along X (nodes 1 .. bars + 1), one material
// of modulus `e` and one constant section.
ModelBuilder straight_beam(int bars, double spacing, double e, Props props) {
  ModelBuilder b;
  b.add_material(Material{0, std::nullopt, e, 0.2, std::nullopt, 9.81, std::nullopt});
  b.add_section(SectionConstant{props});
  for (int i = 0; i <= bars; ++i) b.add_node(spacing * i, 0.0, 0.0);
  for (int i = 1; i <= bars; ++i) {
    Bar bar;
    bar.n1 = i;
    bar.n2 = i + 1;
    bar.section = 1;
    bar.material = 1;
    b.add_bar(bar);
  }
  return b;
}

// How the nodes of a bed are loaded.
enum class BedLoads {
  Random,     // from a fixed linear congruential sequence in [-1, uplift], the same for every build
  Points,     // 50 down at every 25th node and 1 up at the others
  LiftedEnd,  // 1e5 down on the first 70 % of the nodes, 2e5 up at the last
};

// A 'plane' beam of `bars` bars of length `spacing` along X, held at node 1 in dx only (the springs
// alone hold it in Y), on no-tension springs k in Y at every node, loaded at its nodes by `loads`.
Model beam_bed(int bars, double spacing, double k, double ei, double uplift, BedLoads loads,
               std::vector<brq_analysis::SoilSpring>& springs) {
  ModelBuilder b = straight_beam(bars, spacing, ei, Props{.sx = 1.0, .iz = 1.0});
  b.model.option = AnalysisOption::Plane;
  b.add_support(Support{1, {true, false, false, false, false, false}, SupportRigid{}, std::nullopt});
  LoadCase& lc = b.add_load_case();
  std::uint64_t state = 86;
  springs.clear();
  const Id loaded_nodes = static_cast<Id>(0.7 * (bars + 1));
  for (Id n = 1; n <= bars + 1; ++n) {
    OptF6 stiffness{};
    stiffness[1] = k;
    b.add_support(Support{n, {}, SupportElasticDiag{stiffness}, std::nullopt});
    springs.push_back({n, 1, 0.0, std::numeric_limits<double>::infinity()});
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(state >> 11) * 0x1.0p-53;
    double force = 0.0;
    switch (loads) {
      case BedLoads::Random: force = -1.0 + (1.0 + uplift) * unit; break;
      case BedLoads::Points: force = (n - 1) % 25 == 12 ? -50.0 : 1.0; break;
      case BedLoads::LiftedEnd: force = (n <= loaded_nodes ? -1e5 : 0.0) + (n == bars + 1 ? 2e5 : 0.0); break;
    }
    lc.loads.push_back(load::NodalForce{n, {0, force, 0, 0, 0, 0}});
  }
  return std::move(b.model);
}

int run_bed() {
  struct Family {
    const char* name;
    double spacing, k, ei, uplift;
    BedLoads loads;
  };
  const Family families[] = {
      {"stiff beam (k 1e4, EI 1e3)", 1.0, 1e4, 1e3, 0.45, BedLoads::Random},
      {"stiff springs (k 1e6, EI 0.1)", 1.0, 1e6, 0.1, 0.3, BedLoads::Random},
      {"point loads (k 1e6, EI 100)", 1.0, 1e6, 100.0, 0.0, BedLoads::Points},
      {"lifted end (0.5 m bars, k 2.5e7, EI 3e9)", 0.5, 2.5e7, 3e9, 0.0, BedLoads::LiftedEnd}};
  brq_analysis::solve_static(uplift_bridge());  // starts the worker pool
  for (const Family& f : families) {
    std::printf("bed: %s\n", f.name);
    double first = 0.0;
    for (int bars : {2000, 4000, 8000, 16000}) {
      std::vector<brq_analysis::SoilSpring> springs;
      const Model m = beam_bed(bars, f.spacing, f.k, f.ei, f.uplift, f.loads, springs);
      double best = std::numeric_limits<double>::infinity();
      brq_analysis::StaticResults r;
      try {
        for (int rep = 0; rep < 3; ++rep) {
          const auto t0 = Clock::now();
          r = brq_analysis::solve_static_plastic_soil_capped(m, springs, std::nullopt);
          best = std::min(best, seconds_since(t0));
        }
      } catch (const brq_analysis::AnalysisError& e) {
        std::printf("  %5d bars: %s\n", bars, e.what());
        continue;
      }
      std::size_t lifted = 0;
      for (int n = 0; n <= bars; ++n) lifted += r.cases[0].u_full[6 * n + 1] > 0.0;
      const std::uint64_t passes = passes_needed(
          [&](std::uint64_t cap) { brq_analysis::solve_static_plastic_soil_capped(m, springs, cap); },
          brq_analysis::kSoilPassLimit);
      if (first == 0.0) first = best;
      std::printf("  %5d bars, %4zu springs lifted: %3llu linear solves, %.3f s (%.2f times the first)\n", bars,
                  lifted, static_cast<unsigned long long>(passes), best, best / first);
    }
  }
  return 0;
}

// A deck beam of `n` + 1 bays along X, pinned and on a roller at its ends; each inner deck node
// hangs from an inclined weightless-ish hanger to a fixed anchor 10 m above, and carries 100 down.
Model hung_deck(int n) {
  ModelBuilder b = straight_beam(n + 1, 5.0, 3.4e7, Props{.sx = 0.5, .ix = 0.05, .iy = 0.1, .iz = 0.2});
  b.add_support(Support{1, {true, true, true, true, false, false}, SupportRigid{}, std::nullopt});
  b.add_support(Support{n + 2, {false, true, true, false, false, false}, SupportRigid{}, std::nullopt});
  LoadCase& lc = b.add_load_case();
  for (int i = 1; i <= n; ++i) {
    const Id anchor = b.add_node(5.0 * i + 1.0, 0.0, 10.0);
    b.add_support(Support{anchor, {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
    b.add_cable_element(CableElement{0, anchor, i + 1, std::sqrt(101.0) * (1.0 - 1e-3), 2e5, 0.01});
    lc.loads.push_back(load::NodalForce{i + 1, {0, 0, -100.0, 0, 0, 0}});
  }
  return std::move(b.model);
}

int run_form(int n) {
  using namespace brq_analysis::form_finding;
  const Model m = hung_deck(n);
  std::vector<FormUnknown> unknowns;
  std::vector<FormTarget> targets;
  std::vector<double> init;
  for (int i = 1; i <= n; ++i) {
    unknowns.push_back({FormUnknown::Kind::Cable, i});
    targets.push_back({i + 1, 2, 0.0});
    init.push_back(std::sqrt(101.0) * (1.0 - 6e-4));
  }
  FormFindingOptions o;
  o.cable.tol_rel = 1e-9;  // the residual floor of the long beams lies near 1e-10
  o.tol_dev_rel = 1e-6;
  std::printf("form: %d unknowns, %zu nodes\n", n, m.nodes.size());
  auto t0 = Clock::now();
  InitialStateResult r;
  r.values = init;
  try {
    r = solve_initial_state(m, unknowns, targets, init, o);
    std::printf("  solve_initial_state: %llu steps, %.3f s, max deviation %.3e, sigma ratio %.3e\n  trace:",
                static_cast<unsigned long long>(r.iterations), seconds_since(t0), r.max_deviation, r.sigma_ratio);
    for (double t : r.deviation_trace) std::printf(" %.3e", t);
    std::printf("\n");
  } catch (const FormFindingError& e) {
    // Where the full step fails, the capped steps can still run out of iterations.
    std::printf("  %.3f s: %s\n  trace:", seconds_since(t0), e.what());
    if (const auto* p = std::get_if<FormFindingError::NoConvergence>(&e.payload()))
      for (double t : p->trace) std::printf(" %.3e", t);
    std::printf("\n");
  }

  // The parts of one step, at the initial point and at the solution.
  InitialStateProblem problem(m, unknowns, targets, init, o);
  for (const std::vector<double>* at : {&std::as_const(init), &std::as_const(r.values)}) {
    t0 = Clock::now();
    const Evaluation ev = problem.evaluate(*at);
    const double t_eq = seconds_since(t0);
    t0 = Clock::now();
    const auto cables = problem.cables_at(ev);
    const auto tangent = problem.factor_tangent(cables);
    const double t_factor = seconds_since(t0);
    // The deck's travel along X shortens the chords of the hangers near the roller; a slack one
    // barely moves its node, which leaves the Jacobian nearly singular there.
    std::size_t slackest = 0;
    for (std::size_t k = 0; k < cables.size(); ++k)
      if (cables[k].forces.plane.t1() < cables[slackest].forces.plane.t1()) slackest = k;
    std::printf("  lowest hanger tension %.4g (hanger %zu of %zu), roller travel %.4f\n",
                cables[slackest].forces.plane.t1(), slackest + 1, cables.size(),
                ev.state.results.cases.front().u_full[6 * (n + 1)]);
    t0 = Clock::now();
    const Columns j = problem.jacobian(cables, tangent);
    const double t_jac = seconds_since(t0);
    std::vector<double> rhs(ev.deviations.size());
    for (std::size_t i = 0; i < rhs.size(); ++i) rhs[i] = -ev.deviations[i];
    t0 = Clock::now();
    const SvdStep step = svd_solve(j, rhs, o.svd_rank_tol);
    const double t_svd = seconds_since(t0);
    std::printf("  step parts: equilibrium %.2f ms, factorisation %.2f ms, Jacobian solves %.2f ms, SVD %.2f ms "
                "(ratio %.3e)\n",
                1e3 * t_eq, 1e3 * t_factor, 1e3 * t_jac, 1e3 * t_svd, step.sigma_ratio);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  brq_solver::init_blas();
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "uplift") return run_uplift();
  if (what == "soil") return run_soil();
  if (what == "bed") return run_bed();
  if (what == "form" && argc > 2) return run_form(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: soil_bench uplift | soil | bed | form <unknowns>\n");
  return 2;
}
