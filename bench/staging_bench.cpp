// Timing of the staging increment and the creep maps on generated bridge frames
// (bridge_frame.hpp), the whole structure active.
//
// - Increment: the first increment (working model, numbering, assembly, factorisation, solve,
//   map back) against a cache-hit increment (loads, solve, recovery, map back), at about 1e4 and
//   2e5 DOF; then that increment added onto the state, its sums checked against the largest
//   double.
// - one_shot creep map per date at about 1e4 and 1e5 bars, on one thread and on all, with a
//   check that both give the same loads.
// - Volterra hereditary map on about 1e4 bars against the length of each bar's history.
//
// Build: make bench (the program lands in build-bench/bench/). Usage: staging_bench.
// Exit status 1 when the one-thread and all-thread loads differ.
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_analysis/phasing/increment_context.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace ph = brq_analysis::phasing;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Staged {
  std::shared_ptr<const brq_model::Model> model;
  std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law;
  ph::PhasingCtx ctx;
  std::set<brq_model::Id> bars, supports;
  std::map<brq_model::Id, brq_model::Support> support_overrides;
  std::vector<ph::HingeEntry> hinges;
  std::map<brq_model::Id, brq_model::Id> section_overrides;
  std::map<brq_model::Id, double> cables;

  static std::shared_ptr<const brq_model::creep::TimeDependentConcrete> concrete() {
    brq_model::creep::TimeDependentConcrete law;
    law.fck = 40.0;
    return std::make_shared<const brq_model::creep::TimeDependentConcrete>(law);
  }
  explicit Staged(double target_dofs)
      : model(std::make_shared<const brq_model::Model>(
            brq_bench::generate_bridge(brq_bench::shape_for(target_dofs)))),
        law(concrete()),
        ctx(ph::PhasingCtx::create(model, law, 28.0)) {
    for (const auto& bar : model->bars) bars.insert(bar.id);
    for (const auto& s : model->supports) supports.insert(s.node);
  }
  ph::ActiveView view() const { return {bars, supports, support_overrides, hinges, section_overrides, cables}; }
  std::vector<brq_model::Load> deck_loads(double value) const {
    std::vector<brq_model::Load> loads;
    for (std::size_t b = 0; b < model->bars.size(); b += 7)
      loads.push_back(brq_model::load::BarUniform{model->bars[b].id, brq_model::LoadFrame::Global, {0.0, 0.0, value}});
    return loads;
  }
};

void time_increments(double target) {
  const Staged s(target);
  auto start = Clock::now();
  const brq_analysis::CaseResult first = s.ctx.solve_increment(s.view(), {}, s.deck_loads(-10.0));
  const double t_first = seconds_since(start);
  start = Clock::now();
  const brq_analysis::CaseResult hit = s.ctx.solve_increment(s.view(), first.u_full, s.deck_loads(-5.0));
  const double t_hit = seconds_since(start);
  std::printf("increment  %8zu DOF  %7zu bars  first %8.3f s  cache hit %8.3f s  ratio %.3f\n",
              6 * s.model->nodes.size(), s.model->bars.size(), t_first, t_hit, t_hit / t_first);
  // The increment added onto the state (its sums checked against the largest double), the state
  // already in its full form, as after a run's first increment.
  brq_analysis::CaseResult acc = first;
  ph::accumulate(acc, hit);
  double t_add = 1e300;  // the fastest of a few, on a shared machine
  for (int repeat = 0; repeat < 5; ++repeat) {
    start = Clock::now();
    ph::accumulate_finite(acc, hit, *s.model, "bench increment", "the accumulated state");
    t_add = std::min(t_add, seconds_since(start));
  }
  std::printf("accumulate %8zu DOF  %8.4f s  (%.1f%% of a cache-hit increment)\n", 6 * s.model->nodes.size(), t_add,
              100.0 * t_add / t_hit);
}

template <typename Map>
bool time_map_on_threads(const char* what, std::size_t bars, Map&& map) {
  std::vector<brq_model::Load> reference;
  bool same = true;
  for (const int threads : {1, tbb::info::default_concurrency()}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    const auto start = Clock::now();
    const std::vector<brq_model::Load> loads = map();
    const double t = seconds_since(start);
    std::printf("%-28s %7zu bars  %2d threads  %8.4f s  %zu loads\n", what, bars, threads, t, loads.size());
    if (threads == 1) reference = loads;
    else same = same && loads == reference;
  }
  return same;
}

}  // namespace

int main() {
  for (const double target : {1.0e4, 2.0e5}) time_increments(target);

  bool same = true;
  const ph::CreepWindow window{28.0, 128.0, -2.0e-5};
  for (const double target : {6.0e4, 6.0e5}) {
    const Staged s(target);
    const brq_analysis::CaseResult acc = s.ctx.solve_increment(s.view(), {}, s.deck_loads(-10.0));
    const std::vector<double> ages(s.model->bars.size(), 28.0);
    same = time_map_on_threads("one_shot creep map, 1 date", s.model->bars.size(), [&] {
             return ph::one_shot_creep_loads(s.ctx, s.bars, {}, acc, ages, window);
           }) && same;
  }

  const Staged s(6.0e4);
  const brq_analysis::CaseResult acc = s.ctx.solve_increment(s.view(), {}, s.deck_loads(-10.0));
  for (const std::size_t history : {1u, 10u, 100u}) {
    ph::HereditaryState state = ph::HereditaryState::create(s.model->bars.size(), nullptr);
    for (std::size_t i = 0; i < s.model->bars.size(); ++i)
      for (std::size_t h = 0; h < history; ++h)
        state.histories[i].push_back({acc.bar_forces[i].f_local, 28.0 + static_cast<double>(h)});
    char label[64];
    std::snprintf(label, sizeof label, "volterra map, history %zu", history);
    same = time_map_on_threads(label, s.model->bars.size(), [&] {
             return ph::hereditary_creep_loads(s.ctx, ph::VolterraKernel{}, s.bars, {}, acc, state, window);
           }) && same;
  }
  std::printf("one thread and all threads give the same loads: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
