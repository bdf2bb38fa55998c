// Staging run, the clock: creep of a determinate beam under the three kernels, the prop
// reaction a creeping cantilever builds, the split of the state by origin, and results that do
// not depend on the number of threads.
#include <gtest/gtest.h>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <cmath>

#include "brq_analysis/phasing/creep_kernels.hpp"
#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::CaseResult;
using brq_model::hereditary::KelvinChain;

// Span, load magnitude (always applied downward as −kQ) and loading age in days; kT0 equals
// run_on's default t0, so runs that omit it share the same clock.
constexpr double kL = 10.0;
constexpr double kQ = 10.0;
constexpr double kT0 = 28.0;

// A simply supported beam in two bars, its mid-span node 2.
Model simple_beam() {
  // Nodes 1, 2, 3 at x = 0, 5, 10 give bars 1 (1→2) and 2 (2→3); a pin at node 1 and a roller at
  // node 3 make the beam statically determinate.
  Builder b = line({0.0, kL / 2, kL});
  b.support(1, kPinned);
  b.support(3, kRoller);
  return b.model;
}

TEST(PhasageDate, DeterminateBeamFollowsOnePlusRPhiUnderEveryKernel) {
  const Law law = creeping_concrete();
  // The Kelvin chain is fitted to the same law, so its own φ from chain_phi, not the law's
  // coefficient, sets that case's expectation.
  const KelvinChain chain = KelvinChain::fit_default(law);
  const double r = law.creep_strain_ratio();
  struct Case {
    const char* what;
    ph::CreepKernel kernel;
    double phi;
  };
  // Every kernel is checked at the final date of 400 days; the one_shot and volterra cases share
  // the law's coefficient.
  const Case cases[] = {
      {"one_shot", ph::OneShotKernel{}, law.creep_coefficient(400.0, kT0)},
      {"volterra", ph::VolterraKernel{}, law.creep_coefficient(400.0, kT0)},
      {"kelvin_chain", ph::KelvinChainKernel{chain}, ph::chain_phi(chain, 400.0, kT0)},
  };
  for (const Case& c : cases) {
    auto run = run_on(simple_beam(), law, c.kernel, kT0);
    // The elastic state is saved before any Date, so etats[0] is the instantaneous response that
    // creep multiplies; the extra date at 60 days checks that two windows give the same total as
    // one.
    run.run({ev::Activate{{1, 2}, {1, 3}}, ev::Charg{{uniform(1, -kQ), uniform(2, -kQ)}}, ev::Etat{"elastic"},
             ev::Date{60.0}, ev::Date{400.0}});
    const auto result = std::move(run).into_result();
    // Index 6 + 2 is entry 2 of node 2's six-entry block, the mid-span node.
    const double elastic = result.etats[0].second->u_full[6 + 2];
    EXPECT_LT(elastic, 0.0);
    // On a determinate beam the stresses never redistribute, so creep only scales the elastic
    // value: with r·φ = 0.5 the expected deflection is 1.5 × elastic.
    EXPECT_LT(rel_diff(result.acc.u_full[6 + 2], elastic * (1.0 + r * c.phi)), 1e-9) << c.what;
    EXPECT_EQ(result.regime_stamps.back().increment_class, "date-creep") << c.what;
  }
}

// A cantilever loaded, then propped at its tip: each window adds r·Δφ·(3qL/8 − R), so the prop
// reaction is the exact product (3qL/8)·(1 − Π(1 − r·Δφ_k)).
TEST(PhasageDate, PropAddedAfterLoadingPicksUpTheCreep) {
  Builder b = line({0.0, kL});
  b.support(1, kFixed);
  // Only entry 2 of the tip is blocked, so the prop restrains one translation and leaves the tip
  // free to rotate.
  b.support(2, Flags6{false, false, true, false, false, false});
  const Law law = creeping_concrete();
  auto run = run_on(b.model, law);
  // The prop support is activated after the load, so it starts with zero reaction and only the
  // creep windows load it.
  run.run({ev::Activate{{1}, {1}}, ev::Charg{{uniform(1, -kQ)}}, ev::Activate{{}, {2}}});
  const double r = law.creep_strain_ratio();
  double product = 1.0, before = kT0;
  for (const double t : {35.0, 90.0, 365.0, 3650.0}) {
    run.apply(ev::Date{t});
    // product holds Π(1 − r·Δφ_k) over the windows so far, and before carries the previous date so
    // each Δφ starts where the last window ended.
    product *= 1.0 - r * (law.creep_coefficient(t, kT0) - law.creep_coefficient(before, kT0));
    before = t;
    // 3qL/8 is the prop reaction of a monolithic propped cantilever, 37.5 for q = 10 and L = 10;
    // if product fell to 0.5 the expected reaction would be 18.75.
    const double expected = 3.0 * kQ * kL / 8.0 * (1.0 - product);
    EXPECT_LT(rel_diff(run.state().acc.reactions[6 + 2], expected), 1e-9) << t;
  }
  EXPECT_EQ(run.state().date, 3650.0);
  // shr_prev keeps the shrinkage at the last date so the next window can take its difference.
  EXPECT_EQ(run.state().shr_prev, law.shrinkage(3650.0));
}

TEST(PhasageDate, SameDateSolvesNothingButSetsTheClock) {
  auto run = run_on(simple_beam(), creeping_concrete(), ph::OneShotKernel{}, kT0);
  // The Date lands on t0 itself, so this window has zero length.
  run.run({ev::Activate{{1, 2}, {1, 3}}, ev::Charg{{uniform(1, -kQ)}}, ev::Date{kT0}});
  // The one stamp comes from the earlier events; the zero-length Date adds none, yet it still sets
  // date and shr_prev.
  EXPECT_EQ(run.state().regime_stamps.size(), 1u);
  EXPECT_EQ(run.state().date, kT0);
  EXPECT_EQ(run.state().shr_prev, creeping_concrete().shrinkage(kT0));
}

// A bar outside the law's material neither creeps nor shrinks.
TEST(PhasageDate, BarOutsideTheLawStaysElastic) {
  Law law = creeping_concrete();
  // line() gives every bar material 1, so a law scoped to material 2 covers none of them.
  law.material = 2;
  auto run = run_on(simple_beam(), law);
  run.run({ev::Activate{{1, 2}, {1, 3}}, ev::Charg{{uniform(1, -kQ)}}, ev::Etat{"elastic"}, ev::Date{1000.0}});
  // Whole states are compared exactly: a 1000-day Date must leave every number of the elastic
  // snapshot untouched.
  EXPECT_EQ(run.state().acc, run.state().etats[0].second);
}

// A centred tendon on a free-shortening bar under N = −P: its first window loses
// Ap·(Ep·Δεsh + Δφ·Ep·r/E·P/A) under every kernel, each with its own φ.
TEST(PhasageDate, DeferredLossOfTheFirstWindow) {
  const Law law = creeping_concrete();
  const KelvinChain chain = KelvinChain::fit_default(law);
  // E = 35000 and area A = 0.5 reappear as E and A in the expected loss below.
  Builder b = line({0.0, kL}, 35000.0, 0.5, 0.04);
  b.support(1, kPinned);
  b.support(2, kRoller);
  ph::TendonWithLosses tendon{{1, 0.0, 0.0, 0.0, 2.0}, {}};
  tendon.losses.ep = 195000.0;
  tendon.losses.ap = 0.0015;
  const double r = law.creep_strain_ratio();
  // Ep·Δεsh over the single window from t0 to 100 days, the shrinkage part of the stress loss.
  const double shrink = 195000.0 * (law.shrinkage(100.0) - law.shrinkage(kT0));
  struct Case {
    const char* what;
    ph::CreepKernel kernel;
    double dphi;
  };
  const Case cases[] = {
      {"one_shot", ph::OneShotKernel{}, law.creep_coefficient(100.0, kT0)},
      {"volterra", ph::VolterraKernel{}, law.creep_coefficient(100.0, kT0)},
      {"kelvin_chain", ph::KelvinChainKernel{chain}, ph::chain_phi(chain, 100.0, kT0)},
  };
  for (const Case& c : cases) {
    auto run = run_on(b.model, law, c.kernel, kT0);
    run.run({ev::Activate{{1}, {1, 2}}, ev::PrestressLosses{{tendon}}, ev::Date{100.0}});
    // The creep term is the strain Δφ·r·σ/E times Ep, with σ = P/A = 2.0/0.5 = 4; multiplying both
    // stress terms by Ap = 0.0015 gives a force.
    const double expected = 0.0015 * (shrink + c.dphi * 195000.0 * r / 35000.0 * (2.0 / 0.5));
    // The initial force 2.0 minus the live force is the loss actually applied to the tendon.
    EXPECT_LT(rel_diff(2.0 - run.state().live_tendons[0].force, expected), 1e-12) << c.what;
    EXPECT_EQ(run.state().regime_stamps.back().increment_class, "date-losses") << c.what;
  }
}

// The parenthesised order of the sums is fixed because the comparison is exact and floating-point
// addition is not associative.
void expect_sum_is_acc(const ph::PhasageResult& r) {
  const auto& l = r.ledgers;
  for (std::size_t i = 0; i < r.acc.u_full.size(); ++i) {
    EXPECT_EQ((l.s_g.u_full[i] + l.s_po.u_full[i]) + l.s_dp.u_full[i], r.acc.u_full[i]);
    EXPECT_EQ((l.s_g.reactions[i] + l.s_po.reactions[i]) + l.s_dp.reactions[i], r.acc.reactions[i]);
  }
  // Each bar's f_local holds 12 entries, six per end.
  for (std::size_t b = 0; b < r.acc.bar_forces.size(); ++b)
    for (std::size_t k = 0; k < 12; ++k)
      EXPECT_EQ((l.s_g.bar_forces[b].f_local[k] + l.s_po.bar_forces[b].f_local[k]) + l.s_dp.bar_forces[b].f_local[k],
                r.acc.bar_forces[b].f_local[k]);
}

TEST(PhasageDate, LedgersAddUpToTheStateBitForBitOnSingleOriginTimelines) {
  const Law law = creeping_concrete();
  const Model beam = simple_beam();
  ph::TendonWithLosses tendon{{1, 0.0, -0.1, 0.0, 2.0}, {}};
  tendon.losses.ep = 195000.0;
  tendon.losses.ap = 0.0015;
  ph::TendonWithLosses other = tendon;
  other.tendon.bar = 2;
  // Apart from activation, the first timeline has only loads and dates and the second only
  // prestress events, so each draws its increments from one origin.
  const std::vector<std::vector<ph::PhaseEvent>> timelines = {
      {ev::Activate{{1, 2}, {1, 3}}, ev::Charg{{uniform(1, -kQ), uniform(2, -kQ / 3)}}, ev::Date{90.0},
       ev::Charg{{point(2, 0.4, -7.0)}}, ev::Date{900.0}},
      {ev::Activate{{1, 2}, {1, 3}}, ev::PrestressLosses{{tendon}}, ev::PrestressLosses{{other}}, ev::Detension{{1}}},
  };
  for (const auto& events : timelines) {
    const auto result = ph::solve_phasage_with_kernel(beam, law, ph::OneShotKernel{}, events, kT0);
    expect_sum_is_acc(result);
  }
}

// Two hundred bars so that the creep maps split into several tasks.
TEST(PhasageDate, SameResultOnOneThreadAndOnAll) {
  std::vector<double> xs;
  // 201 nodes spaced 0.25 apart give 200 bars over 50 m.
  for (int i = 0; i <= 200; ++i) xs.push_back(0.25 * i);
  Builder b = line(xs);
  b.support(1, kFixed);
  // Rollers at nodes 21, 41, …, 201, ten in all and 5 m apart, plus the fixed end at node 1.
  for (Id n = 21; n <= 201; n += 20) b.support(n, kRoller);
  std::vector<Id> bars, supports;
  std::vector<Load> loads;
  for (Id i = 1; i <= 200; ++i) {
    bars.push_back(i);
    // The load grows with the bar id, −1.01 on bar 1 to −3.0 on bar 200, so the bars do not all
    // carry the same state.
    loads.push_back(uniform(i, -1.0 - 0.01 * static_cast<double>(i)));
  }
  for (const auto& s : b.model.supports) supports.push_back(s.node);
  const std::vector<ph::PhaseEvent> events{ev::Activate{bars, supports}, ev::Charg{loads}, ev::Date{100.0},
                                           ev::Date{1000.0}};
  const Law law = creeping_concrete();
  for (const ph::CreepKernel& kernel : {ph::CreepKernel{ph::OneShotKernel{}}, ph::CreepKernel{ph::VolterraKernel{}}}) {
    std::optional<CaseResult> one;
    for (const int threads : {1, tbb::info::default_concurrency()}) {
      // The limit holds only for this loop iteration; the first pass runs on one thread.
      tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
      const CaseResult acc = ph::solve_phasage_with_kernel(b.model, law, kernel, events, kT0).acc;
      // The one-thread result is the reference and the later run must equal it exactly; when
      // default_concurrency is 1, both passes run on one thread and the check cannot fail.
      if (!one) one = acc;
      else EXPECT_EQ(acc, *one);
    }
  }
}

}  // namespace
