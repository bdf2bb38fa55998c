// Timing of cable statics and of the deck camber on the bridge frame of bridge_frame.hpp.
//
// cable <target DOF> <cables>: the frame (columns made prismatic, every deck node loaded
//   downward) hung from fixed anchors 30 m above the deck by taut catenary cables spread over the
//   deck nodes; prints the Newton steps and, per step, the time of the cable evaluations
//   (line-search trials included), of the tangent rebuild and of the refactorisation, with the
//   number of symbolic analyses (1 expected) and the whole call's time.
// camber <target DOF>: the frame alone, the mid-span deck nodes of the first span cambered
//   against their dead-load sag; prints the passes and the time per pass.
//
// Build: make bench. Usage: cable_bench cable 20000 100 | camber 20000
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/suspension/deck_camber.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "cable_static/coupled_newton.hpp"

namespace {

using namespace brq_model;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// `count` cables from fixed anchors above the deck to deck nodes spread over the stations.
void hang_cables(Model& m, const brq_bench::BridgeShape& shape, int count) {
  Id next_node = 0;
  for (const Node& n : m.nodes) next_node = std::max(next_node, n.id);
  const int st_count = brq_bench::stations(shape);
  for (int c = 0; c < count; ++c) {
    const int st = static_cast<int>((static_cast<long>(c) * st_count) / count);
    const int g = c % shape.girders;
    const Id deck = brq_bench::deck_node(shape, st, g);
    const Vec3 p = m.nodes[static_cast<std::size_t>(deck - 1)].pos;
    const Id anchor = ++next_node;
    m.nodes.push_back(Node{anchor, Vec3{p.x + 5.0, p.y, p.z + 30.0}});
    m.supports.push_back(Support{anchor, {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
    const double chord = std::sqrt(25.0 + 900.0);
    m.cable_elements.push_back(CableElement{c + 1, anchor, deck, chord * (1.0 - 2e-4), 2.0e6, 0.5});
  }
}

int cable_run(double target, int cables) {
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  Model m = brq_bench::deck_loaded_bridge(shape);
  hang_cables(m, shape, cables);

  auto t0 = Clock::now();
  const auto whole = brq_analysis::cable_static::solve_cable_static_impl(m, {});
  const double t_whole = seconds_since(t0);

  // The same solve on the engine's steps, timed part by part.
  using namespace brq_analysis::cable_static;
  const brq_analysis::StaticPipeline frame = detail::build_frame(m);
  const auto loads =
      brq_assembly::assemble_loads(m.load_cases[0], frame.index, frame.bars, frame.dofs, frame.rotations);
  const std::vector<double> f = detail::folded_load(frame, loads);
  detail::CoupledProblem problem(frame, detail::node_coords(m), detail::setups_of(m.cable_elements, frame), {});
  detail::NewtonTimes times;
  problem.times = &times;
  detail::Iterate it = detail::evaluate(problem, std::vector<double>(frame.dofs.n_free, 0.0), f, loads.prescribed);
  const detail::NewtonEnd end = detail::newton(problem, it, f, loads.prescribed);
  const double steps = static_cast<double>(std::max<std::size_t>(end.steps, 1));

  std::printf("%zu free DOF, %d cables: %llu Newton steps, whole call %.3f s\n", frame.dofs.n_free, cables,
              static_cast<unsigned long long>(whole.iterations), t_whole);
  std::printf("  per step: cable evaluations %.4f s (%.1f evaluations), tangent rebuild %.4f s, "
              "refactorisation %.4f s; symbolic analyses %zu, factorisations %zu, %s\n",
              times.evaluation / steps, static_cast<double>(times.evaluations) / steps, times.tangent / steps,
              times.factor / steps, times.symbolic_analyses, times.factorisations,
              end.converged ? "converged" : "NOT CONVERGED");
  return end.converged ? 0 : 1;
}

int camber_run(double target) {
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  const Model m = brq_bench::deck_loaded_bridge(shape);
  std::vector<brq_analysis::suspension::CamberTarget> targets;
  for (int g = 0; g < shape.girders; ++g) {
    const Id node = brq_bench::deck_node(shape, shape.per_span / 2, g);
    targets.push_back({node, m.nodes[static_cast<std::size_t>(node - 1)].pos.z});
  }
  const auto t0 = Clock::now();
  const auto s = brq_analysis::suspension::solve_deck_camber(m, targets, {});
  const double t = seconds_since(t0);
  std::printf("camber, %zu targets: %llu updates, %zu passes, %.3f s per pass, max deviation %.3e\n",
              targets.size(), static_cast<unsigned long long>(s.iterations), s.deviation_trace.size(),
              t / static_cast<double>(s.deviation_trace.size()), s.max_deviation);
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: cable_bench cable <target DOF> <cables> | camber <target DOF>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string what = argv[1];
  const double target = std::atof(argv[2]);
  if (!(target > 0)) return usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  brq_solver::init_blas();
  if (what == "cable" && argc == 4) return cable_run(target, std::atoi(argv[3]));
  if (what == "camber" && argc == 3) return camber_run(target);
  return usage();
}
