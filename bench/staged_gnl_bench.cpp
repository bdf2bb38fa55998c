// Timing of a staging Charg under the second-order regime.
//
// The bridge frame of bridge_frame.hpp (prismatic columns) is activated whole and loaded by the
// deck load under the linear regime, which leaves the columns compressed; after SetRegime
// second_order a Charg pushes every deck node sideways (20 kN). For each target size the program
// prints the free DOF count, the linear Charg's time, the second-order Charg's time, its
// iterations, the number of symbolic analyses (1 expected) and each tangent factorisation's time
// against the first (which includes the analysis). The second-order increment is computed once
// with one worker thread and once with all cores; the program says whether both gave the same
// bits. Exit status 1 when they differ.
//
// Build: make bench. Usage: staged_gnl_bench [target DOF ...]   (default: 10000 100000)
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bit_hash.hpp"
#include "bridge_frame.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_solver/blas.hpp"
#include "phasing/gnl_increment.hpp"

namespace {

using namespace brq_model;
namespace ph = brq_analysis::phasing;
namespace ev = brq_analysis::phasing::event;
namespace gnl = brq_analysis::gnl_increment;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Increment {
  std::uint64_t hash = 0;
  gnl::SecondOrderProfile profile;
  double seconds = 0.0;
};

Increment second_order_increment(const ph::PhasageRun& run, const std::vector<Load>& loads) {
  const auto& state = run.state();
  const auto hinges = state.hinge_ledger();
  Increment out;
  const auto t0 = Clock::now();
  const brq_analysis::CaseResult inc =
      gnl::solve_gnl(run.ctx(), state.view(hinges), state.acc, ph::AnalysisRegime::SecondOrder, loads, &out.profile);
  out.seconds = seconds_since(t0);
  out.hash = brq_bench::hash_doubles(inc.u_full);
  return out;
}

bool bench(double target) {
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  Model model = brq_bench::deck_loaded_bridge(shape);
  const std::vector<Load> deck = model.load_cases.front().loads;
  model.load_cases.clear();
  std::vector<Load> sideways;
  for (int st = 0; st < brq_bench::stations(shape); ++st)
    for (int g = 0; g < shape.girders; ++g)
      sideways.push_back(load::NodalForce{brq_bench::deck_node(shape, st, g), {0, 20.0, 0, 0, 0, 0}});
  std::vector<Id> bars, supports;
  for (const Bar& b : model.bars) bars.push_back(b.id);
  for (const Support& s : model.supports) supports.push_back(s.node);
  const std::size_t n_free = brq_bench::free_dofs(model);

  auto run = ph::PhasageRun::new_with_kernel(std::make_shared<const Model>(model),
                                             std::make_shared<const creep::TimeDependentConcrete>(),
                                             ph::OneShotKernel{}, 28.0);
  run.apply(ev::Activate{bars, supports});
  auto t0 = Clock::now();
  run.apply(ev::Charg{deck});
  const double t_linear = seconds_since(t0);
  run.apply(ev::SetRegime{ph::AnalysisRegime::SecondOrder});

  Increment one, all;
  {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    one = second_order_increment(run, sideways);
  }
  all = second_order_increment(run, sideways);
  t0 = Clock::now();
  run.apply(ev::Charg{sideways});
  const double t_event = seconds_since(t0);

  std::printf("target %.0f DOF: %zu free DOF, %zu bars\n", target, n_free, model.bars.size());
  std::printf("  linear deck Charg (pipeline build, Cholesky, solve): %.3f s\n", t_linear);
  std::printf("  second-order sideways Charg: %.3f s as an event; increment alone %.3f s (1 thread), %.3f s (%d threads)\n",
              t_event, one.seconds, all.seconds, tbb::info::default_concurrency());
  const auto& p = all.profile;
  std::printf("  iterations %llu, symbolic analyses %llu\n", static_cast<unsigned long long>(p.iterations),
              static_cast<unsigned long long>(p.symbolic_analyses));
  for (std::size_t k = 0; k < p.factor_seconds.size(); ++k) {
    std::printf("    factorisation %zu: %.4f s (%.2f of the first)%s\n", k + 1, p.factor_seconds[k],
                p.factor_seconds[k] / p.factor_seconds.front(), k == 0 ? ", with the symbolic analysis" : "");
  }
  const bool same = one.hash == all.hash;
  std::printf("  1 thread and %d threads: %s\n", tbb::info::default_concurrency(), same ? "bit-identical" : "DIFFERENT");
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  brq_solver::init_blas();
  std::vector<double> targets;
  for (int i = 1; i < argc; ++i) targets.push_back(std::strtod(argv[i], nullptr));
  if (targets.empty()) targets = {1.0e4, 1.0e5};
  bool same = true;
  for (double target : targets) {
    if (!(target > 0)) {
      std::fprintf(stderr, "usage: staged_gnl_bench [target DOF ...]\n");
      return 2;
    }
    same = bench(target) && same;
  }
  return same ? 0 : 1;
}
