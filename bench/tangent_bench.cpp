// Timing of building each kind of saved tangent on the bridge frame of bridge_frame.hpp under
// the deck case: about a linear static case, about the SAUVER snapshot of a staging run with the
// whole structure active, and about a cable-static state with cables hung from fixed anchors.
// Each build is timed alone, after the solve that gives its state.
//
// Build: make bench. Usage: tangent_bench [target DOF] [cables] (default 100000 20)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/tangent/tangent_state.hpp"
#include "brq_solver/blas.hpp"

namespace {

using namespace brq_model;
using Clock = std::chrono::steady_clock;
using brq_analysis::tangent::TangentState;
namespace ph = brq_analysis::phasing;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

template <typename Build>
void time_build(const char* kind, double solve_seconds, Build&& build) {
  const auto t0 = Clock::now();
  const TangentState t = build();
  std::printf("%-22s state solve %.3f s, tangent build %.3f s (%zu free DOF, %zu stored entries)\n", kind,
              solve_seconds, seconds_since(t0), t.n_free(), t.operator_.values.size());
}

}  // namespace

int main(int argc, char** argv) {
  const double target = argc > 1 ? std::atof(argv[1]) : 1e5;
  const int cables = argc > 2 ? std::atoi(argv[2]) : 20;
  if (!(target > 0) || cables < 1) {
    std::fprintf(stderr, "usage: tangent_bench [target DOF] [cables]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  brq_solver::init_blas();
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  const Model m = brq_bench::deck_loaded_bridge(shape);
  std::printf("bridge of %zu nodes, %zu bars, %zu free DOF\n", m.nodes.size(), m.bars.size(),
              brq_bench::free_dofs(m));

  auto t0 = Clock::now();
  const brq_analysis::StaticResults linear = brq_analysis::solve_static(m);
  time_build("of_static_case", seconds_since(t0), [&] { return TangentState::of_static_case(m, linear, 0); });

  std::vector<Id> bars, supports;
  for (const Bar& b : m.bars) bars.push_back(b.id);
  for (const Support& s : m.supports) supports.push_back(s.node);
  t0 = Clock::now();
  auto run = ph::PhasageRun::new_with_kernel(std::make_shared<const Model>(m),
                                             std::make_shared<const creep::TimeDependentConcrete>(),
                                             ph::OneShotKernel{}, 28.0);
  run.run({ph::event::Activate{bars, supports}, ph::event::Charg{m.load_cases[0].loads}, ph::event::Sauver{"s"}});
  const ph::PhasingSnapshot& snapshot = run.snapshots().front().second;
  time_build("of_phasing_snapshot", seconds_since(t0),
             [&] { return TangentState::of_phasing_snapshot(m, snapshot); });

  Model cabled = m;
  brq_bench::hang_cables(cabled, shape, cables);
  t0 = Clock::now();
  const auto cable_static = brq_analysis::cable_static::solve_cable_static_impl(cabled, {});
  time_build("of_cable_state", seconds_since(t0), [&] {
    return TangentState::of_cable_state(cabled, cable_static.results, {100, 1e-12, 200, 1e-13});
  });
  return 0;
}
