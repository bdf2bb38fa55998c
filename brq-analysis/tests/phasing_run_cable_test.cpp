// Staging runs with cable elements: the cable path of an increment, the cable events and their
// refusals, and what active cables change for the other events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_model/number_text.hpp"
#include "brq_testing/thread_count.hpp"
#include "phasing_fixtures.hpp"
#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::CaseResult;
using Regime = ph::AnalysisRegime;
using Kind = ph::TensionOrderKind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kRejected = "phasage cable event rejected: ";

ph::PhasageRun cable_run(const Model& model) {
  return ph::PhasageRun::new_with_cables(std::make_shared<const Model>(model), law_of(), 28.0);
}

// The start of `text` as long as `expected`, to compare against it.
std::string head(const std::string& text, const std::string& expected) { return text.substr(0, expected.size()); }

double sum_at(const std::vector<double>& full, std::initializer_list<std::size_t> nodes, std::size_t k) {
  double s = 0.0;
  for (const std::size_t p : nodes) s += full[6 * p + k];
  return s;
}

// Two cantilever stubs clamped at x = 0 and x = 24 with tips at x = 2 and x = 22 (bars 1 and 3;
// bar 2 joins the tips and is never built); cable 1 hangs between the tips.
Builder stubs(double w = 0.3) {
  Builder b = line({0.0, 2.0, 22.0, 24.0});
  b.support(1, kFixed);
  b.support(4, kFixed);
  b.add_cable_element(CableElement{0, 2, 3, 20.05, 2e5, w});
  return b;
}

// A function, not a namespace-scope constant: GCC tries to constant-evaluate a constant vector of
// events and runs out of memory doing so.
std::vector<ph::PhaseEvent> stubs_up() { return {ev::Activate{{1, 3}, {1, 4}}, ev::ActivateCables{{1}}}; }

// A bar of axial stiffness k = E·A/L clamped at x = 0; a weightless cable pulls its tip towards a
// clamped anchor a chord c further along x.
constexpr double kBarL = 10.0, kChord = 10.0, kCableEa = 1e5, kCableL0 = 9.99;

Builder tip_and_anchor() {
  Builder b = line({0.0, kBarL, kBarL + kChord});
  b.support(1, kFixed);
  b.support(3, kFixed);
  b.add_cable_element(CableElement{0, 2, 3, kCableL0, kCableEa, 0.0});
  return b;
}

// Four clamped nodes (a clamped bar 1 → 2 and lone clamps at nodes 3 and 4) and two cables whose
// anchors never move: cable 1 from node 1 to node 3 (lh 8, dz 6, chord 10) of weight `w`, cable 2
// from node 1 to node 4, a millimetre off the vertical.
Builder fixed_anchors(double w) {
  Builder b;
  b.node(0.0);
  b.node(10.0);
  b.node(8.0, 0.0, 6.0);
  b.node(0.001, 0.0, 8.0);
  b.bar(1, 2);
  for (Id n : {1, 2, 3, 4}) b.support(n, kFixed);
  b.add_cable_element(CableElement{0, 1, 3, 9.99, kCableEa, w});
  b.add_cable_element(CableElement{0, 1, 4, 7.99, kCableEa, w});
  return b;
}

TEST(PhasageCables, CableSpecsInModelOrder) {
  Builder b = fixed_anchors(0.1);
  b.add_cable_element(CableElement{0, 2, 3, 6.5, 7.0, 0.2});
  const auto ctx = ph::PhasingCtx::create(std::make_shared<const Model>(b.model), law_of(), 28.0);
  const std::vector<Id> activated = {2};
  const auto specs = ctx.cable_specs({{3, 6.0}, {1, 5.0}}, activated, {{1, 4.5}, {2, 99.0}});
  ASSERT_EQ(specs.size(), 3u);
  EXPECT_EQ(specs[0].id, 1);
  EXPECT_EQ(specs[0].baseline_l0, 5.0);
  EXPECT_EQ(specs[0].l0, 4.5);
  EXPECT_EQ(specs[1].id, 2);
  EXPECT_FALSE(specs[1].baseline_l0);
  EXPECT_EQ(specs[1].l0, 7.99);  // the model's length; orders are not read for a new cable
  EXPECT_EQ(specs[2].id, 3);
  EXPECT_EQ(specs[2].baseline_l0, 6.0);
  EXPECT_EQ(specs[2].l0, 6.0);
  EXPECT_EQ(specs[2].n1, 1u);
  EXPECT_EQ(specs[2].n2, 2u);
  EXPECT_EQ(specs[2].ea, 7.0);
  EXPECT_EQ(specs[2].w, 0.2);
  EXPECT_TRUE(ctx.cable_specs({}, {}, {{1, 4.0}}).empty());
}

// Anchors must hang on an active bar end or an active support; with nothing carried the first
// cable's origin anchor is named.
TEST(PhasageCables, IncrementRefusesAnAnchorOffTheStructure) {
  const Model model = stubs().model;
  const auto ctx = ph::PhasingCtx::create(std::make_shared<const Model>(model), law_of(), 28.0);
  const std::vector<Id> activated = {1};
  const auto specs = ctx.cable_specs({}, activated, {});
  const std::vector<double> acc(24, 0.0);
  phasing_fixtures::ViewParts parts;
  const auto anchor_text = [](Id node) {
    return kRejected + "cable element 1: anchor node " + std::to_string(node) +
           " is not part of the active structure (no active bar reaches it and it carries no active support) — the "
           "staged auto-clamp would park the cable pull in a phantom reaction; activate the carrying bar/support "
           "first";
  };
  EXPECT_EQ(error_of([&] { ctx.solve_increment_cables(parts.view(), acc, {}, specs); }), anchor_text(2));
  parts.bars = {1};
  parts.supports = {1};
  EXPECT_EQ(error_of([&] { ctx.solve_increment_cables(parts.view(), acc, {}, specs); }), anchor_text(3));
  parts.supports.insert(3);  // node 3 carried by a support of its own, no bar
  const CaseResult inc = ctx.solve_increment_cables(parts.view(), acc, {}, specs);
  EXPECT_GT(inc.u_full[6 * 1 + 0], 0.0);  // tip 2 pulled towards the cable
  ASSERT_EQ(inc.bar_forces.size(), 3u);
  EXPECT_EQ(inc.bar_forces[1].f_local, (std::array<double, 12>{}));  // bar 2 took no part
  EXPECT_EQ(inc.bar_forces[1].length, 20.0);
  EXPECT_TRUE(inc.non_superposable);
  EXPECT_EQ(ctx.cache(), nullptr);
}

// A level cable between two equal stubs hangs symmetrically; the clamps carry its weight.
TEST(PhasageCables, ActivatedLevelCableHangsFromTheStubs) {
  auto run = cable_run(stubs().model);
  run.run(stubs_up());
  const auto states = run.cable_states();
  ASSERT_EQ(states.size(), 1u);
  const ph::CablePhaseState& c = states.front();
  const double wl = 0.3 * 20.05;
  EXPECT_EQ(c.l0, 20.05);
  EXPECT_NEAR(c.t1, c.t2, 1e-9 * c.t1);
  EXPECT_NEAR(c.force_anchor1[0] + c.force_anchor2[0], 0.0, 1e-9 * wl);
  EXPECT_NEAR(c.force_anchor1[2] + c.force_anchor2[2], -wl, 1e-9 * wl);
  const CaseResult& acc = run.state().acc;
  EXPECT_NEAR(sum_at(acc.reactions, {0, 3}, 2), wl, 1e-8 * wl);
  EXPECT_NEAR(sum_at(acc.reactions, {0, 3}, 0), 0.0, 1e-8 * wl);
  EXPECT_NEAR(acc.u_full[6 * 1 + 2], acc.u_full[6 * 2 + 2], 1e-12);  // both tips sag alike
  EXPECT_LT(acc.u_full[6 * 1 + 2], 0.0);
  EXPECT_EQ(acc.bar_forces[1].f_local, (std::array<double, 12>{}));
  EXPECT_EQ(run.state().ledgers.s_g, acc);
  EXPECT_EQ(run.state().ledgers.s_po.u_full, std::vector<double>(24, 0.0));
  ASSERT_EQ(run.state().regime_stamps.size(), 1u);
  EXPECT_EQ(run.state().regime_stamps.back(), (ph::RegimeStamp{"cable-activate", Regime::Linear}));
}

// Cable and bar in series: T = EA·(c − L0)/L0 / (1 + EA/(L0·k)).
TEST(PhasageCables, TautCableOnABarTipSharesItsStretch) {
  auto run = cable_run(tip_and_anchor().model);
  run.run({ev::Activate{{1}, {1, 3}}, ev::ActivateCables{{1}}});
  const double k = kE * kArea / kBarL;
  const double t = kCableEa * (kChord - kCableL0) / kCableL0 / (1.0 + kCableEa / (kCableL0 * k));
  const CaseResult& acc = run.state().acc;
  EXPECT_NEAR(-acc.bar_forces[0].f_local[0], t, 1e-9 * t);
  EXPECT_NEAR(acc.u_full[6 * 1 + 0], t / k, 1e-9 * t / k);
  EXPECT_NEAR(run.cable_states().front().t1, t, 1e-9 * t);
  EXPECT_NEAR(acc.reactions[0], -t, 1e-9 * t);
}

// With cables active every increment is solved coupled; loads keep their span terms and the
// guards of the linear increment.
TEST(PhasageCables, LoadIncrementsWithActiveCables) {
  auto run = cable_run(stubs().model);
  run.run({ev::Activate{{1, 3}, {1, 4}}, ev::Charg{{uniform(1, -2.0)}}});
  const auto span_once = run.state().acc.bar_forces[0].span_load;
  const auto loads_once = run.state().acc.bar_forces[0].local_loads.size();
  run.apply(ev::ActivateCables{{1}});
  const ph::PhasingState before = run.state();
  run.apply(ev::Charg{});
  EXPECT_EQ(run.state().acc, before.acc);  // nothing to solve
  EXPECT_EQ(run.state().regime_stamps, before.regime_stamps);

  run.apply(ev::Charg{{uniform(1, -2.0)}});
  auto span_twice = span_once;
  for (auto& axis : span_twice)
    for (double& v : axis) v *= 2.0;
  EXPECT_EQ(run.state().acc.bar_forces[0].span_load, span_twice);
  EXPECT_EQ(run.state().acc.bar_forces[0].local_loads.size(), 2 * loads_once);
  // The tips carry the load's share on top of the cable: bar 1's clamp takes 2·2 more downward.
  EXPECT_NEAR(sum_at(run.state().acc.reactions, {0, 3}, 2) - sum_at(before.acc.reactions, {0, 3}, 2), 4.0, 1e-8);

  EXPECT_EQ(error_of([&] { run.apply(ev::Charg{{uniform(2, -1.0)}}); }),
            "phasage increment load targets bar 2, which is not active at this point of the timeline (a load on an "
            "inactive bar would take no effect; activate the bar before loading it)");
}

// A jack on a clamp is a prescribed displacement of the coupled increment: the stub's tip and the
// cable follow it, and the clamps still carry exactly the cable's weight.
TEST(PhasageCables, AJackMovesAnAnchorThroughTheCablePath) {
  auto run = cable_run(stubs().model);
  run.run(stubs_up());
  const ph::PhasingState before = run.state();
  run.apply(ev::Jack{ph::JackMode::Relatif, -0.01, 4, 2});
  const CaseResult& acc = run.state().acc;
  EXPECT_EQ(acc.u_full[6 * 3 + 2], -0.01);
  EXPECT_LT(acc.u_full[6 * 2 + 2], before.acc.u_full[6 * 2 + 2] - 0.009);  // tip 3 rides down with its clamp
  const double wl = 0.3 * 20.05;
  EXPECT_NEAR(sum_at(acc.reactions, {0, 3}, 2), wl, 1e-8 * wl);
  EXPECT_EQ(run.state().regime_stamps.back().increment_class, "jack");
}

TEST(PhasageCables, EventGateAndActivationRefusals) {
  Builder b = stubs();
  b.add_cable_element(CableElement{0, 2, 3, 20.1, 2e5, 0.3});
  Builder free = line({0.0, 10.0});
  free.support(1, kFixed);
  auto cable_free = run_on(free.model);
  auto run = cable_run(b.model);
  run.apply(ev::Activate{{1}, {1}});
  const std::string anchor = "cable element 1: anchor node 3 is not part of the active structure";
  struct Row {
    const char* what;
    ph::PhasageRun* on;
    ph::PhaseEvent event;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"cable-free model first", &cable_free, ev::ActivateCables{{}},
       "the model has no cable elements: add Model::cables entries"},
      {"empty list", &run, ev::CableThermal{{}, 1.0, 1.0},
       "the event names no cable (empty list) — a cable event must order something"},
      {"unknown", &run, ev::ActivateCables{{9}}, "cable element 9 does not exist in the model"},
      {"twice", &run, ev::TensionCables{{{1, Kind::L0, 0, 1.0}, {2, Kind::L0, 0, 1.0}, {1, Kind::L0, 0, 1.0}}},
       "cable element 1 appears twice in one event — two simultaneous orders for one cable are ambiguous; split "
       "into ordered events"},
      {"unknown before twice", &run, ev::ActivateCables{{1, 1, 9}},
       "cable element 1 appears twice in one event — two simultaneous orders for one cable are ambiguous; split "
       "into ordered events"},
      {"tension inactive", &run, ev::TensionCables{{{2, Kind::L0, 0, 1.0}}},
       "cable element 2 is not active at this point of the timeline — ActivateCables first (the legacy implicit "
       "activation by first tensioning and its inactive-flexible ponderation are deliberately not copied)"},
      {"thermal inactive", &run, ev::CableThermal{{1}, 1.0, 1.0},
       "cable element 1 is not active at this point of the timeline — ActivateCables first (the legacy implicit "
       "activation by first tensioning and its inactive-flexible ponderation are deliberately not copied)"},
      {"anchor n2 off the structure", &run, ev::ActivateCables{{1}}, anchor},
  };
  for (const Row& row : rows) {
    const CaseResult acc = row.on->state().acc;
    EXPECT_EQ(head(error_of([&] { row.on->apply(row.event); }), kRejected + row.text), kRejected + row.text)
        << row.what;
    EXPECT_EQ(row.on->state().acc, acc) << row.what;
    EXPECT_TRUE(row.on->state().active_cables.empty()) << row.what;
  }
  // The origin anchor is looked at first.
  auto bare = cable_run(b.model);
  bare.apply(ev::Activate{{}, {4}});
  const std::string origin = kRejected + "cable element 1: anchor node 2 is not part of the active structure";
  EXPECT_EQ(head(error_of([&] { bare.apply(ev::ActivateCables{{1}}); }), origin), origin);

  run.run({ev::Activate{{3}, {4}}, ev::ActivateCables{{1}}});
  EXPECT_EQ(error_of([&] { run.apply(ev::ActivateCables{{2, 1}}); }),
            kRejected + "cable element 1 is already active — re-activation has no re-cast semantics (use "
                        "TensionCables to change its tension/length)");
  EXPECT_EQ(run.state().active_cables, (std::map<Id, double>{{1, 20.05}}));
}

// Targets resolved between anchors that never move are met exactly after the event.
TEST(PhasageCables, TensionTargetsAreMetBetweenFixedAnchors) {
  struct Row {
    double w;
    Kind kind;
    std::uint8_t end;
    double value;
  };
  const Row rows[] = {{0.0, Kind::H, 0, 80.0}, {0.0, Kind::T, 0, 100.0}, {0.0, Kind::T, 1, 100.0},
                      {0.5, Kind::H, 0, 80.0}, {0.5, Kind::T, 0, 100.0}, {0.5, Kind::T, 1, 100.0}};
  for (const Row& row : rows) {
    auto run = cable_run(fixed_anchors(row.w).model);
    run.run({ev::Activate{{1}, {1, 2, 3}}, ev::ActivateCables{{1}},
             ev::TensionCables{{{1, row.kind, row.end, row.value}}}});
    const ph::CablePhaseState c = run.cable_states().front();
    const double got = row.kind == Kind::H ? c.h : row.end == 0 ? c.t1 : c.t2;
    EXPECT_NEAR(got, row.value, 1e-8 * row.value) << row.w << " " << int(row.kind) << int(row.end);
    if (row.w == 0.0 && row.kind == Kind::H) {
      // H on a straight cable is the chord tension times lh/c: T = 80·10/8.
      EXPECT_EQ(run.state().active_cables.at(1), 10.0 * kCableEa / (100.0 + kCableEa));
    }
    EXPECT_FALSE(run.state().ledgers.ledger_invalidated_by);
    EXPECT_EQ(run.state().regime_stamps.back().increment_class, "cable-tension");
  }
}

TEST(PhasageCables, TensionOrderRefusals) {
  auto run = cable_run(fixed_anchors(0.0).model);
  run.run({ev::Activate{{1}, {1, 2, 3, 4}}, ev::ActivateCables{{1, 2}}});
  // Node 4 moved right over node 1: cable 2 hangs vertically in the state.
  run.state_mut().acc.u_full[6 * 3 + 0] = -0.001;
  const ph::PhasingState before = run.state();
  const std::string coupled = "phasage coupled increment: cable element ";
  const std::string vertical =
      "vertical cable chord (horizontal projection 0 vs scale 8): the (H,V) catenary parameterization degenerates; "
      "vertical hangers are not supported by this kernel (E10a follow-up)";
  struct Row {
    ph::TensionOrder order;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{2, Kind::H, 0, 10.0}, coupled + "2: " + vertical},
      {{2, Kind::T, 1, 10.0}, coupled + "2: " + vertical},
      // A length order reads no anchor: it reaches the length check.
      {{2, Kind::L0, 0, -1.0}, kRejected + "cable element 2: the ordered/resulting unstrained length -1 must be "
                                           "finite and > 0"},
      {{1, Kind::L0, 0, kNaN}, kRejected + "cable element 1: the ordered/resulting unstrained length NaN must be "
                                           "finite and > 0"},
      {{1, Kind::H, 0, -5.0}, coupled + "1: tension-control target must be > 0 (got -6.25)"},
      {{1, Kind::T, 0, 0.0}, coupled + "1: tension-control target must be > 0 (got 0)"},
      {{1, Kind::T, 0, kNaN}, coupled + "1: non-finite cable input: target tension"},
      {{1, Kind::H, 0, std::numeric_limits<double>::max()}, coupled + "1: non-finite cable input: target tension"},
  };
  for (const Row& row : rows) {
    // A valid order on the other cable comes first: nothing of the event applies.
    const ph::TensionOrder other = row.order.cable == 1 ? ph::TensionOrder{2, Kind::L0, 0, 7.995}
                                                        : ph::TensionOrder{1, Kind::L0, 0, 9.9};
    EXPECT_EQ(error_of([&] { run.apply(ev::TensionCables{{other, row.order}}); }), row.text)
        << row.order.cable << " " << int(row.order.kind);
    EXPECT_EQ(run.state().active_cables, before.active_cables);
    EXPECT_EQ(run.state().acc, before.acc);
    EXPECT_EQ(run.state().regime_stamps, before.regime_stamps);
  }
  // Weighted cables resolve through the tension control; its refusal carries the kernel's text.
  auto heavy = cable_run(fixed_anchors(0.5).model);
  heavy.run({ev::Activate{{1}, {1, 2, 3}}, ev::ActivateCables{{1}}});
  EXPECT_EQ(error_of([&] { heavy.apply(ev::TensionCables{{{1, Kind::T, 0, -1.0}}}); }),
            coupled + "1: tension-control target must be > 0 (got -1)");
}

// A length order alone drives the increment; the ledgers keep the origins apart.
TEST(PhasageCables, LengthOrdersDriveTheIncrement) {
  auto run = cable_run(stubs().model);
  run.run(stubs_up());
  const ph::PhasingState before = run.state();
  run.apply(ev::TensionCables{{{1, Kind::L0, 0, 20.02}}});
  EXPECT_EQ(run.state().active_cables.at(1), 20.02);
  EXPECT_EQ(run.state().ledgers.s_g, before.ledgers.s_g);
  EXPECT_GT(run.state().acc.u_full[6 * 1 + 0], before.acc.u_full[6 * 1 + 0]);  // tighter: tip 2 drawn in
  EXPECT_NE(run.state().ledgers.s_po.u_full, std::vector<double>(24, 0.0));
  // The accumulated state stays the sum of its origins.
  CaseResult sum = run.state().ledgers.s_g;
  ph::accumulate(sum, run.state().ledgers.s_po);
  for (std::size_t i = 0; i < sum.u_full.size(); ++i) EXPECT_NEAR(sum.u_full[i], run.state().acc.u_full[i], 1e-15);
  // Re-ordering the current length changes nothing and solves nothing, but is stamped.
  const ph::PhasingState now = run.state();
  run.apply(ev::TensionCables{{{1, Kind::L0, 0, 20.02}}});
  EXPECT_EQ(run.state().acc, now.acc);
  EXPECT_EQ(run.state().regime_stamps.size(), now.regime_stamps.size() + 1);
}

// A stiff 40 m deck clamped at both ends hangs from 20 sagging stays (EA 2e6, w 0.5, 2e-4 short
// of their chords) to clamps 30 m above; every deck node carries `p` downward.
Builder stayed_deck(double p, std::vector<brq_model::Load>& loads) {
  std::vector<double> xs;
  for (int i = 0; i <= 20; ++i) xs.push_back(2.0 * i);
  Builder b = line(xs, 3e10, 5.0, 2.0);
  b.support(1, kFixed);
  b.support(21, kFixed);
  const double chord = std::sqrt(25.0 + 900.0);
  for (Id deck = 1; deck <= 20; ++deck) {
    const Id top = b.node(2.0 * static_cast<double>(deck - 1) + 5.0, 0.0, 30.0);
    b.support(top, kFixed);
    b.add_cable_element(CableElement{0, top, deck, chord * (1.0 - 2e-4), 2e6, 0.5});
    loads.push_back(nodal(deck, 2, -p));
  }
  return b;
}

// A slight re-tension of many stays changes the cable forces far less than the rounding of the
// catenary sums that make them: it converges at that rounding, onto the equilibrium that a fresh
// solve with the new lengths finds.
TEST(PhasageCables, SlightRetensionOfManyStaysConverges) {
  struct Row {
    double p, shortening;
  };
  for (const auto [p, shortening] : {Row{0.0, 1e-4}, Row{0.0, 1e-6}, Row{2e4, 1e-4}}) {
    std::vector<brq_model::Load> loads;
    const Builder b = stayed_deck(p, loads);
    std::vector<Id> bars, supports, cables;
    for (const brq_model::Bar& bar : b.model.bars) bars.push_back(bar.id);
    for (const brq_model::Support& s : b.model.supports) supports.push_back(s.node);
    for (const CableElement& c : b.model.cable_elements) cables.push_back(c.id);
    auto run = cable_run(b.model);
    run.run({ev::Activate{bars, supports}, ev::ActivateCables{cables}});
    if (p > 0.0) run.apply(ev::Charg{loads});
    std::vector<ph::TensionOrder> orders;
    for (const Id c : cables) orders.push_back({c, Kind::L0, 0, run.state().active_cables.at(c) * (1.0 - shortening)});
    run.apply(ev::TensionCables{orders});

    Model fresh = b.model;
    for (CableElement& c : fresh.cable_elements) c.l0 = run.state().active_cables.at(c.id);
    fresh.load_cases = {brq_model::LoadCase{1, std::nullopt, p > 0.0 ? loads : std::vector<brq_model::Load>{}}};
    const auto direct = brq_analysis::cable_static::solve_cable_static_impl(fresh, {});
    const std::vector<double>& u = direct.results.cases.front().u_full;
    const std::vector<double>& staged = run.state().acc.u_full;
    double scale = 0.0, gap = 0.0;
    for (std::size_t i = 0; i < u.size(); ++i) {
      scale = std::max(scale, std::fabs(u[i]));
      gap = std::max(gap, std::fabs(staged[i] - u[i]));
    }
    EXPECT_GT(scale, 0.0) << p << " " << shortening;
    EXPECT_LE(gap, 1e-8 * scale) << p << " " << shortening;
  }
}

// A stiff tie (E·A/L0 = 1e8 N/m) pulls the tip of a soft bar (E·A/L = 1e5 N/m) 0.4 m along x.
// As the tip's coordinate rounds, the tie's force moves in steps of about 1e8 · ulp(10.4 m) =
// 2e-7 N, and a frame this soft cannot take up the difference (a stiff deck's K·u can, which is
// why the stays above converge either way). A slight re-tension changes the forces by 1 N or
// less, so its relative tolerance lies far below that step: it converges at the rounding, onto
// the series closed form with the new length.
TEST(PhasageCables, SlightRetensionOfAStiffTieOnASoftBarConverges) {
  constexpr double bar_k = 1e5, tie_ea = 1e9, tie_l0 = 9.6;
  Builder b = line({0.0, kBarL, kBarL + kChord}, bar_k * kBarL, 1.0);
  b.support(1, kFixed);
  b.support(3, kFixed);
  b.add_cable_element(CableElement{0, 2, 3, tie_l0, tie_ea, 0.0});
  auto run = cable_run(b.model);
  run.run({ev::Activate{{1}, {1, 3}}, ev::ActivateCables{{1}}});
  for (const double shortening : {1e-6, 1e-9}) {
    const double l0 = run.state().active_cables.at(1) * (1.0 - shortening);
    run.apply(ev::TensionCables{{{1, Kind::L0, 0, l0}}});
    const double t = tie_ea * (kChord - l0) / l0 / (1.0 + tie_ea / (l0 * bar_k));
    EXPECT_NEAR(run.state().acc.u_full[6 * 1 + 0], t / bar_k, 1e-9 * t / bar_k) << shortening;
  }
}

// Every order of one event reads the anchors as they stood before it: a weightless cable ordered
// beside another takes the length of the chord before either moved the tips.
TEST(PhasageCables, OrdersOfOneEventReadTheStateBeforeIt) {
  Builder b = stubs();
  b.add_cable_element(CableElement{0, 2, 3, 19.99, 1e4, 0.0});
  const std::vector<ph::TensionOrder> orders = {{1, Kind::H, 0, 80.0}, {2, Kind::T, 0, 50.0}};
  const std::vector<ph::PhaseEvent> up = {ev::Activate{{1, 3}, {1, 4}}, ev::ActivateCables{{1, 2}}};
  auto together = cable_run(b.model);
  together.run(up);
  const auto at = [&](std::size_t p) { return together.state().anchor_position(together.ctx(), Id(p + 1)).at; };
  const brq_model::Vec3 x2 = at(1), x3 = at(2);
  const double dx = x3.x - x2.x, dy = x3.y - x2.y, dz = x3.z - x2.z;
  const double lh = std::sqrt(dx * dx + dy * dy);
  const double chord = std::sqrt(lh * lh + dz * dz);
  together.apply(ev::TensionCables{orders});
  EXPECT_EQ(together.state().active_cables.at(2), chord * 1e4 / (50.0 + 1e4));
  EXPECT_EQ(together.state().regime_stamps.back().increment_class, "cable-tension");
  auto apart = cable_run(b.model);
  apart.run(up);
  apart.run({ev::TensionCables{{orders[0]}}, ev::TensionCables{{orders[1]}}});
  EXPECT_EQ(apart.state().active_cables.at(1), together.state().active_cables.at(1));
  EXPECT_NE(apart.state().active_cables.at(2), together.state().active_cables.at(2));
}

TEST(PhasageCables, ThermalLengthsCompound) {
  auto run = cable_run(stubs().model);
  run.run(stubs_up());
  run.run({ev::CableThermal{{1}, 10.0, 1e-4}, ev::CableThermal{{1}, -20.0, 1e-4}});
  EXPECT_EQ(run.state().active_cables.at(1), (1.0 + -20.0 * 1e-4) * ((1.0 + 10.0 * 1e-4) * 20.05));
  EXPECT_EQ(run.state().regime_stamps.back().increment_class, "cable-thermal");
  EXPECT_EQ(run.state().ledgers.s_po.u_full, std::vector<double>(24, 0.0));

  const ph::PhasingState before = run.state();
  struct Row {
    double dt, alpha;
    std::string text;
  };
  const std::vector<Row> rows = {
      {-2.0, 0.5, "cable element 1: the ordered/resulting unstrained length 0 must be finite and > 0"},
      {kNaN, kNaN, "CableThermal input dt is not finite"},
      {10.0, std::numeric_limits<double>::infinity(), "CableThermal input alpha is not finite"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(error_of([&] { run.apply(ev::CableThermal{{1}, row.dt, row.alpha}); }), kRejected + row.text);
    EXPECT_EQ(run.state().active_cables, before.active_cables);
  }
}

// A tension target read from anchors that prestress has moved cannot be split by origin; a
// length order reads no anchor.
TEST(PhasageCables, TensionTargetOnAPrestressedAnchorNotesTheLedgers) {
  auto run = cable_run(tip_and_anchor().model);
  run.run({ev::Activate{{1}, {1, 3}}, ev::Prestress{{ph::Tendon{1, 0.0, 0.0, 0.0, 50.0}}}, ev::ActivateCables{{1}},
           ev::TensionCables{{{1, Kind::L0, 0, 9.995}}}});
  ASSERT_NE(run.state().ledgers.s_po.u_full[6 * 1 + 0], 0.0);
  EXPECT_FALSE(run.state().ledgers.ledger_invalidated_by);
  run.apply(ev::TensionCables{{{1, Kind::H, 0, 60.0}}});
  ASSERT_TRUE(run.state().ledgers.ledger_invalidated_by);
  EXPECT_EQ(*run.state().ledgers.ledger_invalidated_by,
            "TensionCables (tension-target order) at date 28 (the L0 resolution reads anchor displacements whose "
            "prestress share is non-zero — the increment is un-decomposable by origin)");
}

// Active cables through events: the regime switch, the clock and the reaction jack refuse them,
// the cable events refuse a non-linear regime, and a save point resumes to the same bits.
TEST(PhasageCables, WhatActiveCablesRefuse) {
  auto run = cable_run(stubs().model);
  run.run(stubs_up());
  const ph::PhasingState before = run.state();
  EXPECT_EQ(error_of([&] { run.apply(ev::SetRegime{Regime::SecondOrder}); }),
            "phasage analysis-regime guard (E5): SetRegime(second_order) with ACTIVE cable elements: the coupled "
            "cable kernel composes a LINEAR frame; GNL frame x exact catenary is a separate roadmap item (docs/21 "
            "s.5.4 rule 11) and rejects in v1");
  const std::string date = kRejected + "Date(40) with ACTIVE cable elements: the cable-creep coupling";
  EXPECT_EQ(head(error_of([&] { run.apply(ev::Date{40.0}); }), date), date);
  const std::string jack = kRejected + "JackToZero(Reaction) on support node 1 while cables are active";
  EXPECT_EQ(head(error_of([&] { run.apply(ev::JackToZero{std::uint8_t{2}, 1}); }), jack), jack);
  EXPECT_EQ(run.state().acc, before.acc);
  EXPECT_EQ(run.state().regime, Regime::Linear);
  EXPECT_EQ(run.state().date, 28.0);

  // Under a non-linear regime the cable events are refused by the guard before their own checks.
  auto staged = cable_run(stubs().model);
  staged.run({ev::Activate{{1, 3}, {1, 4}}, ev::SetRegime{Regime::Corotational}});
  for (const ph::PhaseEvent& e : std::vector<ph::PhaseEvent>{ev::ActivateCables{{1}}, ev::TensionCables{},
                                                               ev::CableThermal{{9}, kNaN, 0.0}}) {
    EXPECT_EQ(error_of([&] { staged.apply(e); }),
              std::string("phasage analysis-regime guard (E5): event ") + ph::event_name(e) +
                  " under the corotational regime: its algebra is a superposition (linear-only) construct in v1 — "
                  "switch back with SetRegime(Linear) first, or keep the stage linear (each lift is its own roadmap "
                  "derivation)");
  }
  staged.run({ev::SetRegime{Regime::Linear}, ev::ActivateCables{{1}}});
  EXPECT_EQ(staged.state().acc, before.acc);
}

TEST(PhasageCables, SavePointResumesTheCables) {
  const Model model = stubs().model;
  const std::vector<ph::PhaseEvent> rest = {ev::TensionCables{{{1, Kind::H, 0, 40.0}}},
                                            ev::Charg{{uniform(3, -1.0)}}, ev::CableThermal{{1}, 5.0, 1e-3}};
  auto whole = cable_run(model);
  whole.run(stubs_up());
  whole.run({ev::Sauver{"cabled"}});
  const ph::PhasingSnapshot snap = whole.snapshots().front().second;
  EXPECT_EQ(snap.active_cables, (std::vector<std::pair<Id, double>>{{1, 20.05}}));
  whole.run(rest);
  auto resumed = ph::PhasageRun::resume_with_cables(std::make_shared<const Model>(model), law_of(), snap);
  resumed.run(rest);
  EXPECT_EQ(resumed.state().acc, whole.state().acc);
  EXPECT_EQ(resumed.state().active_cables, whole.state().active_cables);
}

TEST(PhasageCables, SameBitsOnAnyThreadCount) {
  const Model model = stubs().model;
  EXPECT_TRUE(brq_testing::same_on_any_thread_count([&] {
    auto run = cable_run(model);
    run.run(stubs_up());
    run.run({ev::Charg{{uniform(1, -3.0), uniform(3, -1.0)}}, ev::TensionCables{{{1, Kind::T, 1, 50.0}}},
             ev::CableThermal{{1}, -5.0, 1e-3}});
    std::vector<double> bits = run.state().acc.u_full;
    bits.insert(bits.end(), run.state().acc.reactions.begin(), run.state().acc.reactions.end());
    for (const auto& rec : run.state().acc.bar_forces) bits.insert(bits.end(), rec.f_local.begin(), rec.f_local.end());
    return bits;
  }, brq_testing::SameBits{}));
}

}  // namespace
