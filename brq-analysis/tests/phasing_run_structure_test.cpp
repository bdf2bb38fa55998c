// Staging run, structure events: activation, sustained loads against the static solve, staged
// continuity, deactivation and its spring-back, labelled states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brq_analysis/static/static_pipeline.hpp"
#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::CaseResult;

constexpr double kSpan = 10.0;
constexpr double kQ = 10.0;
constexpr std::size_t kMy = 4;  // local end-force index of the bending moment about y

// A 3-D portal with a cantilevered beam: every load kind the timeline builders produce.
Model portal() {
  Builder b;
  const Id a = b.node(0, 0, 0), c = b.node(0, 0, 4), d = b.node(5, 0, 4), e = b.node(5, 0, 0), f = b.node(8, 2, 4);
  b.bar(a, c);
  b.bar(c, d);
  b.bar(d, e);
  b.bar(d, f);
  b.support(a, kFixed);
  b.support(e, kFixed);
  return b.model;
}

std::vector<Load> portal_loads() {
  return {uniform(2, -12.0), point(2, 0.3, -40.0), nodal(5, 1, 7.5), load::SelfWeight{},
          load::BarUniform{4, LoadFrame::Local, {0.0, 3.0, -2.0}}};
}

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double scale) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_LE(std::abs(got[i] - want[i]), 1e-12 * scale) << i;
}

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

TEST(PhasageStructure, ActivatingEverythingThenLoadingEqualsTheStaticSolve) {
  Model model = portal();
  model.materials[0].rho = 2.5;
  Builder with_case;
  with_case.model = model;
  with_case.load_case(portal_loads());
  const CaseResult stat = brq_analysis::solve_static(with_case.model).cases.front();

  auto run = run_on(model);
  run.run({ev::Activate{{1, 2, 3, 4}, {1, 4}}, ev::Charg{portal_loads()}});
  const CaseResult acc = std::move(run).into_result().acc;
  expect_close(acc.u_full, stat.u_full, max_abs(stat.u_full));
  expect_close(acc.reactions, stat.reactions, max_abs(stat.reactions));
  for (std::size_t b = 0; b < acc.bar_forces.size(); ++b) {
    const auto& want = stat.bar_forces[b].f_local;
    const double scale = *std::max_element(want.begin(), want.end(), [](double x, double y) { return std::abs(x) < std::abs(y); });
    for (std::size_t k = 0; k < 12; ++k)
      EXPECT_LE(std::abs(acc.bar_forces[b].f_local[k] - want[k]), 1e-12 * std::abs(scale)) << b << " " << k;
  }
}

// Two spans of 10 under q = 10, cast span by span: the second span's load alone is carried
// continuously, so M_B = qL²/16 instead of the monolithic qL²/8.
TEST(PhasageStructure, TwoSpansCastOneAfterTheOther) {
  Builder b = continuous_beam(2, kSpan);
  auto staged = run_on(b.model);
  staged.run({ev::Activate{{1}, {1, 2}}, ev::Charg{{uniform(1, -kQ)}}, ev::Etat{"span 1"},
              ev::Activate{{2}, {3}}, ev::Charg{{uniform(2, -kQ)}}, ev::Etat{"span 2"}, ev::Etat{"span 2"}});
  const auto result = std::move(staged).into_result();
  const CaseResult& acc = result.acc;
  EXPECT_NEAR(std::abs(acc.bar_forces[0].f_local[6 + kMy]), kQ * kSpan * kSpan / 16.0, 1e-9);
  EXPECT_NEAR(acc.reactions[2], 43.75, 1e-9);
  EXPECT_NEAR(acc.reactions[6 + 2], 112.5, 1e-9);
  EXPECT_NEAR(acc.reactions[12 + 2], 43.75, 1e-9);
  ASSERT_EQ(result.etats.size(), 3u);
  EXPECT_EQ(result.etats[2], result.etats[1]);  // a repeated label is a second entry
  EXPECT_EQ(result.etats[0].first, "span 1");
  EXPECT_NEAR(result.etats[0].second->reactions[2], 50.0, 1e-9);
  EXPECT_EQ(result.etats[1].second, acc);
  const std::vector<ph::RegimeStamp> stamps{{"charg", ph::AnalysisRegime::Linear}, {"charg", ph::AnalysisRegime::Linear}};
  EXPECT_EQ(result.regime_stamps, stamps);

  auto monolithic = run_on(b.model);
  monolithic.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(1, -kQ), uniform(2, -kQ)}}});
  EXPECT_NEAR(std::abs(monolithic.state().acc.bar_forces[0].f_local[6 + kMy]), kQ * kSpan * kSpan / 8.0, 1e-9);
}

TEST(PhasageStructure, ReactivationZeroesTheBarAndRestartsItsClock) {
  Builder b = continuous_beam(2, kSpan);
  auto run = run_on(b.model, creeping_concrete(), ph::OneShotKernel{}, 10.0);
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(2, -kQ), point(2, 0.3, -kQ)}}, ev::Date{20.0},
           ev::Activate{{2}, {}}});
  const auto& s = run.state();
  EXPECT_NE(s.acc.bar_forces[1].f_local[kMy], 0.0);  // an active bar is left alone
  EXPECT_EQ(s.bar_t0.at(2), 10.0);

  run.run({ev::Deactivate{{2}, {3}}, ev::Activate{{2}, {3}}});
  const auto& r = run.state();
  EXPECT_EQ(r.bar_t0.at(2), 20.0);
  for (const CaseResult* c : {&r.acc, &r.ledgers.s_g, &r.ledgers.s_po, &r.ledgers.s_dp}) {
    EXPECT_EQ(c->bar_forces[1].f_local, (std::array<double, 12>{}));
    EXPECT_EQ(c->bar_forces[1].d_local, (std::array<double, 12>{}));
    // Nothing of the load it carried before is read along it any more.
    EXPECT_EQ(c->bar_forces[1].force_at(kMy, 0.5), 0.0);
  }
}

TEST(PhasageStructure, DeactivatingAnUnloadedOrInactiveBarDoesNothing) {
  Builder b = continuous_beam(3, kSpan);
  auto run = run_on(b.model);
  run.run({ev::Activate{{1, 2, 3}, {1, 2, 3, 4}}, ev::Deactivate{{3}, {9, 4}}, ev::Deactivate{{3}, {}}});
  EXPECT_EQ(run.state().active_bars, (std::set<Id>{1, 2}));
  EXPECT_EQ(run.state().active_supports, (std::set<Id>{1, 2, 3}));
  EXPECT_TRUE(run.state().regime_stamps.empty());
  EXPECT_FALSE(run.state().ledgers.ledger_invalidated_by);
}

// A mistyped id would leave a bar or a support out of the structure: the event is refused,
// naming the id as given, before the active sets change.
TEST(PhasageStructure, UnknownIdsAreRefusedBeforeAnythingChanges) {
  Builder b = continuous_beam(2, kSpan);
  const std::string prefix = "assembly error: unsupported: phasage ";
  const struct {
    const char* name;
    ph::PhaseEvent event;
    std::string message;
  } cases[] = {
      {"unknown bar", ev::Activate{{2, 99}, {3}}, prefix + "Activate references missing bar 99"},
      {"negative bar id", ev::Activate{{-2}, {}}, prefix + "Activate references missing bar -2"},
      {"node without support", ev::Activate{{2}, {3, 444}},
       prefix + "Activate references node 444, which carries no support of the model"},
      {"unknown bar removed", ev::Deactivate{{1, 77}, {}}, prefix + "Deactivate references missing bar 77"},
  };
  for (const auto& c : cases) {
    auto run = run_on(b.model);
    run.apply(ev::Activate{{1}, {1, 2}});
    EXPECT_EQ(error_of([&] { run.apply(c.event); }), c.message) << c.name;
    EXPECT_EQ(run.state().active_bars, (std::set<Id>{1})) << c.name;
    EXPECT_EQ(run.state().active_supports, (std::set<Id>{1, 2})) << c.name;
  }
}

void expect_unloaded(const ph::PhasingState& s, std::size_t nodes, std::size_t bars) {
  for (std::size_t i = 0; i < 6 * nodes; ++i) EXPECT_NEAR(s.acc.reactions[i], 0.0, 1e-9) << i;
  for (std::size_t b = 0; b < bars; ++b)
    for (double f : s.acc.bar_forces[b].f_local) EXPECT_NEAR(f, 0.0, 1e-9) << b;
}

// A three-span beam loaded on span 3, then span 3 and its last roller removed: the bar takes
// its load with it, so the end forces it exerted spring back onto node 3 and spans 1 and 2 come
// back to rest.
TEST(PhasageStructure, RemovingALoadedBarReleasesItsEndForcesOnTheStructureLeft) {
  Builder b = continuous_beam(3, kSpan);
  auto run = run_on(b.model);
  run.run({ev::Activate{{1, 2, 3}, {1, 2, 3, 4}}, ev::Charg{{uniform(3, -kQ)}}, ev::Deactivate{{3}, {4}}});
  const auto& s = run.state();
  expect_unloaded(s, 3, 2);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(s.acc.reactions[18 + k], 0.0);
  EXPECT_EQ(s.regime_stamps.back().increment_class, "deactivate-release");
  ASSERT_TRUE(s.ledgers.ledger_invalidated_by);
  EXPECT_EQ(*s.ledgers.ledger_invalidated_by,
            "Deactivate of force-carrying bars [3] at date 28 (bar removal releases a mixed-origin locked-in "
            "state in one un-decomposable increment)");
  // The removed bar keeps the forces it had.
  EXPECT_NEAR(s.acc.bar_forces[2].f_local[6 + kMy], 0.0, 1e-9);
  EXPECT_NE(s.acc.bar_forces[2].f_local[kMy], 0.0);
}

// The roller at node 3 leaves with bar 2, so no active bar reaches node 3 any more: its
// spring-back has nowhere to go and is dropped instead of being parked in an automatic clamp.
TEST(PhasageStructure, SupportSpringBackOnlyAtANodeOfTheStructureLeft) {
  Builder b = continuous_beam(2, kSpan);
  auto run = run_on(b.model);
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(2, -kQ)}}, ev::Deactivate{{2}, {3}}});
  const auto& s = run.state();
  for (const CaseResult* c : {&s.acc, &s.ledgers.s_g, &s.ledgers.s_po, &s.ledgers.s_dp})
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(c->reactions[12 + k], 0.0);
  expect_unloaded(s, 2, 1);
  EXPECT_EQ(s.active_supports, (std::set<Id>{1, 2}));
}

TEST(PhasageStructure, ReleaseOfAnEccentricBarIsRefused) {
  Builder b = continuous_beam(2, kSpan);
  b.model.bars[1].ecc_or = Vec3{0.0, 0.0, 0.5};
  auto run = run_on(b.model);
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(2, -kQ)}}});
  EXPECT_EQ(error_of([&] { run.apply(ev::Deactivate{{2}, {}}); }),
            "assembly error: unsupported: phasage Deactivate bar 2: the D-12 release of a bar with EXC eccentric "
            "links or Winkler soil is not implemented (the rotation-only end-force transfer would be wrong) — keep "
            "the bar active or remove the feature");
}

TEST(PhasageStructure, ChargRefusesANonFiniteValueBeforeAnySolve) {
  Builder b = continuous_beam(1, kSpan);
  auto run = run_on(b.model);
  run.apply(ev::Activate{{1}, {1, 2}});
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(error_of([&] { run.apply(ev::Charg{{uniform(1, -kQ), point(1, bad, -1.0)}}); }),
              "assembly error: unsupported: phasage Charg load 1 carries a non-finite value");
    load::SupportDisp disp{1, {}};
    disp.disp[2] = bad;
    EXPECT_EQ(error_of([&] { run.apply(ev::Charg{{disp}}); }),
              "assembly error: unsupported: phasage Charg load 0 carries a non-finite value");
  }
  EXPECT_TRUE(run.state().regime_stamps.empty());
  EXPECT_EQ(run.state().acc, run.ctx().zero_increment());
}

// A Charg's loads are no load case: the run holds them to the load-case checks itself, before any
// solve, also for an id the activation only recorded.
TEST(PhasageStructure, ChargRefusesWhatModelValidationRefuses) {
  Builder b = continuous_beam(1, kSpan);
  const std::string prefix = "assembly error: unsupported: phasage Charg load ";
  const struct {
    const char* name;
    std::vector<Load> loads;
    std::string message;
  } cases[] = {
      {"missing bar", {uniform(1, -kQ), uniform(99, -kQ)}, prefix + "1 references missing bar 99"},
      {"missing node", {nodal(42, 2, -1.0)}, prefix + "0 references missing node 42"},
      {"settlement of a missing node", {load::SupportDisp{43, {}}}, prefix + "0 references missing node 43"},
      {"abscissa past the end", {point(1, 1.5, -1.0)},
       prefix + "0: unsupported feature: bar_concentrated 'at'=1.5 on bar 1 must be in [0,1]"},
      {"reversed segment", {load::BarLinear{1, LoadFrame::Global, {0, 0, -1}, {0, 0, -1}, 0.6, 0.2}},
       prefix + "0: unsupported feature: bar_linear on bar 1 needs 0 \u2264 x1 \u2264 x2 \u2264 1 (got x1=0.6, x2=0.2)"},
      {"dislocation before the origin", {load::Dislocation{1, -0.5, {}}},
       prefix + "0: unsupported feature: dislocation 'at'=-0.5 on bar 1 must be in [0,1]"},
  };
  for (const auto& c : cases) {
    auto run = run_on(b.model);
    run.apply(ev::Activate{{1}, {1, 2}});
    EXPECT_EQ(error_of([&] { run.apply(ev::Charg{c.loads}); }), c.message) << c.name;
    EXPECT_TRUE(run.state().regime_stamps.empty()) << c.name;
    EXPECT_EQ(run.state().acc, run.ctx().zero_increment()) << c.name;
  }
}

TEST(PhasageStructure, EmptyChargStampsNothing) {
  Builder b = continuous_beam(1, kSpan);
  auto run = run_on(b.model);
  run.run({ev::Activate{{1}, {1, 2}}, ev::Charg{}});
  EXPECT_TRUE(run.state().regime_stamps.empty());
  EXPECT_EQ(run.state().acc, run.ctx().zero_increment());
}

}  // namespace
