// Timing of cable statics and of the deck camber on the bridge frame of bridge_frame.hpp.
//
// cable <target DOF> <cables>: the frame (columns made prismatic, every deck node loaded
//   downward) hung from fixed anchors 30 m above the deck by taut catenary cables spread over the
//   deck nodes; prints the Newton steps and, per step, the time of the cable evaluations
//   (line-search trials included), of the tangent rebuild and of the refactorisation, with the
//   number of symbolic analyses (1 expected) and the whole call's time.
// increment <target DOF> <cables>: the same frame and cables in a staging run: the whole frame
//   active, every cable activated in one event (timed whole), then the deck case as one staged
//   cable increment on the engine's steps (Newton steps; per step the cable evaluation, tangent
//   values and refactorisation times) and as a Charg event (timed whole).
// camber <target DOF> [cables]: the frame alone, or hung by that many cables, the mid-span deck
//   nodes of the first span cambered against their dead-load sag; prints the passes and the time
//   per pass, and with cables one pass by its parts: the cable statics and the camber sensitivity
//   (coupled tangent, its factorisation, the frame differences and one back-substitution per
//   target), with a hash of the cambers, deviations and that sensitivity's bits.
//
// Build: make bench. Usage: cable_bench cable 20000 100 | increment 10000 20 | camber 20000 [100]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bit_hash.hpp"
#include "bridge_frame.hpp"
#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/suspension/deck_camber.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "cable_increment/timed_increment.hpp"
#include "cable_static/coupled_newton.hpp"
#include "suspension/camber_sensitivity.hpp"

namespace {

using namespace brq_model;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void print_split(const brq_analysis::cable_static::detail::NewtonTimes& times, double steps) {
  std::printf("  per step: cable evaluations %.4f s (%.1f evaluations), tangent values %.4f s, "
              "refactorisation %.4f s; symbolic analyses %zu, factorisations %zu\n",
              times.evaluation / steps, static_cast<double>(times.evaluations) / steps, times.tangent / steps,
              times.factor / steps, times.symbolic_analyses, times.factorisations);
}

int cable_run(double target, int cables) {
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  Model m = brq_bench::deck_loaded_bridge(shape);
  brq_bench::hang_cables(m, shape, cables);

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
  print_split(times, steps);
  if (!end.converged) std::printf("  NOT CONVERGED\n");
  return end.converged ? 0 : 1;
}

int increment_run(double target, int cables) {
  namespace ph = brq_analysis::phasing;
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  Model m = brq_bench::deck_loaded_bridge(shape);
  brq_bench::hang_cables(m, shape, cables);
  std::vector<Id> bars, supports, cable_ids;
  for (const Bar& b : m.bars) bars.push_back(b.id);
  for (const Support& s : m.supports) supports.push_back(s.node);
  for (const CableElement& c : m.cable_elements) cable_ids.push_back(c.id);
  const std::vector<Load>& deck = m.load_cases[0].loads;
  auto run = ph::PhasageRun::new_with_cables(std::make_shared<const Model>(m),
                                             std::make_shared<const creep::TimeDependentConcrete>(), 28.0);
  run.apply(ph::event::Activate{bars, supports});
  auto t0 = Clock::now();
  run.apply(ph::event::ActivateCables{cable_ids});
  const double t_activate = seconds_since(t0);

  // The deck case on the hung frame, on the engine's steps: the staged cable increment with its
  // cables at their lengths (what a Charg solves), then the same through the event.
  const auto specs = run.ctx().cable_specs(run.state().active_cables, {}, {});
  Model working = clone_without_cases(m);
  working.cable_elements.clear();
  brq_analysis::cable_static::detail::NewtonTimes times;
  t0 = Clock::now();
  brq_analysis::cable_increment::detail::solve_cable_increment_timed(working, deck, run.state().acc.u_full, specs,
                                                                    {100, 1e-12, 200, 1e-13}, &times);
  const double t_increment = seconds_since(t0);
  t0 = Clock::now();
  run.apply(ph::event::Charg{deck});
  const double t_charg = seconds_since(t0);
  std::printf("%zu free DOF, %d cables: ActivateCables event %.3f s; deck Charg event %.3f s\n",
              brq_bench::free_dofs(working), cables, t_activate, t_charg);
  std::printf("deck cable increment: %zu Newton steps, %.3f s\n", times.factorisations, t_increment);
  print_split(times, static_cast<double>(std::max<std::size_t>(times.factorisations, 1)));
  return 0;
}

int camber_run(double target, int cables) {
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  Model m = brq_bench::deck_loaded_bridge(shape);
  if (cables > 0) brq_bench::hang_cables(m, shape, cables);
  std::vector<brq_analysis::suspension::CamberTarget> targets;
  std::vector<std::size_t> positions;
  for (int g = 0; g < shape.girders; ++g) {
    const Id node = brq_bench::deck_node(shape, shape.per_span / 2, g);
    targets.push_back({node, m.nodes[static_cast<std::size_t>(node - 1)].pos.z});
    positions.push_back(static_cast<std::size_t>(node - 1));
  }
  brq_analysis::suspension::CamberOptions options;
  options.inner = {brq_cable::CatenaryOptions{100, 1e-12, 200, 1e-13}, 60, 1e-10, 1, 40};
  auto t0 = Clock::now();
  const auto s = brq_analysis::suspension::solve_deck_camber(m, targets, options);
  const double t = seconds_since(t0);
  std::printf("camber, %d cables, %zu targets: %llu updates, %zu passes, %.3f s per pass, max deviation %.3e\n", cables,
              targets.size(), static_cast<unsigned long long>(s.iterations), s.deviation_trace.size(),
              t / static_cast<double>(s.deviation_trace.size()), s.max_deviation);
  if (cables == 0) return 0;

  t0 = Clock::now();
  const auto state = brq_analysis::cable_static::solve_cable_static_impl(m, options.inner);
  const double t_static = seconds_since(t0);
  brq_analysis::suspension::CamberNumbering numbering;
  numbering.index = brq_model::validate(m);
  numbering.dofs = brq_assembly::DofMap::build(m, numbering.index);
  numbering.rotations = brq_assembly::node_rotations(m, numbering.index);
  t0 = Clock::now();
  const auto j = brq_analysis::suspension::camber_sensitivity(m, numbering, positions, state.results.cases[0].u_full,
                                                              options.inner.kernel, 1e-7 * s.span_scale, 0);
  std::printf("  one pass, %zu free DOF: cable statics %.3f s, camber sensitivity %.3f s\n", numbering.dofs.n_free,
              t_static, seconds_since(t0));
  std::uint64_t h = brq_bench::hash_doubles(s.camber);
  h = brq_bench::hash_doubles(s.deviations, h);
  h = brq_bench::hash_doubles(s.deviation_trace, h);
  for (const std::vector<double>& column : j) h = brq_bench::hash_doubles(column, h);
  std::printf("  result hash %016llx\n", static_cast<unsigned long long>(h));
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: cable_bench cable <target DOF> <cables> | increment <target DOF> <cables> | camber <target DOF> "
               "[cables]\n");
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
  if (what == "increment" && argc == 4) return increment_run(target, std::atoi(argv[3]));
  if (what == "camber" && (argc == 3 || argc == 4)) return camber_run(target, argc == 4 ? std::atoi(argv[3]) : 0);
  return usage();
}
