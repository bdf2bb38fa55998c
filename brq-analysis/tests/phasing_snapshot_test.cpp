// Staging snapshots: SAUVER and its refusals, the snapshot's round trip, and every check that a
// snapshot fits the presented model, in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "brq_model/number_text.hpp"
#include "phasing_staged_timeline.hpp"

namespace {

using namespace phasing_run_fixtures;
using namespace phasing_staged_timeline;
using brq_analysis::BarEnd;

TEST(PhasingSnapshot, SauverWritesTheCanonicalStateAndReadsBackIdentically) {
  const Model model = staged_deck();
  // A creeping law with no hereditary kernel, since hereditary kernels refuse SAUVER.
  auto run = run_on(model, creeping_concrete());
  run.run(first_half());
  // first_half ends in its only SAUVER, labelled "half".
  ASSERT_EQ(run.snapshots().size(), 1u);
  // Each stored entry pairs the label with the snapshot, and the snapshot keeps the label too.
  const auto& [label, snap] = run.snapshots().front();
  EXPECT_EQ(label, "half");
  EXPECT_EQ(snap.label, "half");
  // Fingerprints of the model and of the concrete law tie the snapshot to both.
  EXPECT_EQ(snap.model_fingerprint, brq_analysis::tangent::model_fingerprint(model));
  EXPECT_EQ(snap.concrete_fingerprint, brq_analysis::tangent::concrete_fingerprint(creeping_concrete()));
  // The start date is 28, and the Date event set the date to 60.
  EXPECT_EQ(snap.t0_start, 28.0);
  EXPECT_EQ(snap.date, 60.0);
  EXPECT_EQ(snap.active_bars, (std::vector<Id>{1, 2}));
  EXPECT_EQ(snap.active_supports, (std::vector<Id>{1, 2, 3}));
  // One hinge placed and then closed, one placed span, one tendon with losses and one replaced
  // support.
  EXPECT_EQ(snap.hinges.size(), 1u);
  EXPECT_EQ(snap.placements.size(), 1u);
  EXPECT_EQ(snap.live_tendons.size(), 1u);
  EXPECT_EQ(snap.support_overrides.size(), 1u);
  EXPECT_EQ(snap.acc, run.state().acc);
  // Stored results carry case id −1, the accumulated one and each labelled state alike.
  EXPECT_EQ(snap.acc.case_id, -1);
  for (const auto& [name, state] : snap.etats) EXPECT_EQ(state->case_id, -1) << name;

  // Restoring and then writing under the same label must reproduce the snapshot exactly.
  const ph::PhasingState back = ph::PhasingState::from_snapshot(run.ctx(), snap);
  EXPECT_EQ(back.to_snapshot(run.ctx(), "half"), snap);
  // The restored state has no regime stamps, no hereditary record and the linear regime.
  EXPECT_TRUE(back.regime_stamps.empty());
  EXPECT_FALSE(back.hereditary);
  EXPECT_EQ(back.regime, ph::AnalysisRegime::Linear);
}

TEST(PhasingSnapshot, SauverRefusals) {
  const Model model = staged_deck();
  const Law law = creeping_concrete();
  const std::string hereditary =
      "' creep kernel: the stress histories are not part of the snapshot schema, so the snapshot would silently "
      "resume wrong — snapshot/resume is supported on one_shot runs only (E3)";
  // The third argument picks the creep kernel, and both hereditary kernels refuse SAUVER.
  auto volterra = run_on(model, law, ph::VolterraKernel{});
  EXPECT_EQ(error_of([&] { volterra.apply(ev::Sauver{"s"}); }),
            "SAUVER on a phasage run with the hereditary 'volterra" + hereditary);
  auto kelvin = run_on(model, law, ph::KelvinChainKernel{brq_model::hereditary::KelvinChain::fit_default(law)});
  EXPECT_EQ(error_of([&] { kelvin.apply(ev::Sauver{"s"}); }),
            "SAUVER on a phasage run with the hereditary 'kelvin_chain" + hereditary);

  const std::string tail =
      "): the regime stamps are not part of snapshot schema v2 and a silently stamp-less snapshot would resume "
      "claiming all-linear provenance — hard reject (the HereditarySnapshotUnsupported doctrine)";
  auto run = run_on(model, law);
  // Merely switching to second order, with nothing solved, refuses SAUVER while that regime is
  // active.
  run.apply(ev::SetRegime{ph::AnalysisRegime::SecondOrder});
  EXPECT_EQ(error_of([&] { run.apply(ev::Sauver{"gnl"}); }),
            "phasage analysis-regime guard (E5): SAUVER 'gnl' on a GNL-bearing timeline (regime second_order active" +
                tail);
  run.apply(ev::SetRegime{ph::AnalysisRegime::Linear});
  // This SAUVER stores the snapshot "clean".
  run.apply(ev::Sauver{"clean"});  // a non-linear regime that solved nothing leaves no stamp
  // Injected stamps: the message names the first non-linear one, the corotational "charg", not the
  // later second-order one.
  run.state_mut().regime_stamps = {{"charg", ph::AnalysisRegime::Linear}, {"charg", ph::AnalysisRegime::Corotational},
                                   {"date-creep", ph::AnalysisRegime::SecondOrder}};
  // An empty label gets as far as this check and is shown as ''.
  EXPECT_EQ(error_of([&] { run.apply(ev::Sauver{""}); }),
            "phasage analysis-regime guard (E5): SAUVER '' on a GNL-bearing timeline (a corotational-regime increment "
            "was solved (charg)" + tail);
  // Only "clean" was stored; the refused SAUVERs add nothing.
  EXPECT_EQ(run.snapshots().size(), 1u);
}

// One corruption per row, each on a snapshot that passes every earlier check.
TEST(PhasingSnapshot, ChecksInTheirOrder) {
  const Model model = staged_deck();
  auto run = run_on(model, creeping_concrete());
  run.run(first_half());
  // Every row corrupts a copy of this snapshot, which passes every check.
  const ph::PhasingSnapshot good = run.snapshots().front().second;
  const std::string corrupt = "assembly error: unsupported: phasing snapshot: ";
  using S = ph::PhasingSnapshot;
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    // Some rows corrupt two fields, and only the earlier check may report. The first row makes
    // acc.u_full 25 long against 4 nodes × 6 = 24 and empties etats[0].u_full, yet only acc is
    // reported. In the hinge rows, Origin sorts before Extremity, and an equal (bar, end) pair
    // also breaks strict order.
    std::function<void(S&)> corrupt;
    std::string text;
  } cases[] = {
      {[](S& s) { s.acc.u_full.push_back(0.0); s.etats[0].second.edit().u_full.clear(); },
       "phasing snapshot field acc.u_full has length 25 but the model layout requires 24 — the snapshot does not fit "
       "this model"},
      {[](S& s) { s.etats[1].second.edit().bar_forces.pop_back(); s.ledger_g.reactions.clear(); },
       "phasing snapshot field etats[1].bar_forces has length 2 but the model layout requires 3 — the snapshot does "
       "not fit this model"},
      {[](S& s) { s.ledger_po.reactions.pop_back(); },
       "phasing snapshot field ledger_po.reactions has length 23 but the model layout requires 24 — the snapshot "
       "does not fit this model"},
      {[](S& s) { std::swap(s.acc.bar_forces[1], s.acc.bar_forces[2]); },
       corrupt + "acc.bar_forces[1] is bar 3 but the model's bar at that position is 2 — the snapshot's bar order "
                 "does not match the model"},
      {[](S& s) { s.hinges = {{4, true, false, BarEnd::Extremity}, {4, true, false, BarEnd::Origin}}; },
       corrupt + "hinges is not strictly ascending by (bar, end) — the canonical ledger form is violated"},
      {[](S& s) { s.hinges = {{4, true, false, BarEnd::Origin}, {4, false, true, BarEnd::Origin}}; },
       corrupt + "hinges is not strictly ascending by (bar, end) — the canonical ledger form is violated"},
      {[](S& s) { s.placements.push_back(s.placements.front()); },
       corrupt + "placements is not strictly ascending by node — the canonical ledger form is violated"},
      {[](S& s) { s.section_overrides = {{2, 1}, {1, 1}}; },
       corrupt + "section_overrides is not strictly ascending by bar id — the canonical form is violated"},
      {[](S& s) { s.active_bars = {2, 1}; s.section_overrides = {{1, 1}}; },
       corrupt + "active_bars is not strictly ascending — the canonical form is violated"},
      {[](S& s) { s.active_supports = {1, 1}; },
       corrupt + "active_supports is not strictly ascending — the canonical form is violated"},
      {[](S& s) { s.bar_t0 = {{2, 28.0}, {1, 28.0}}; }, corrupt + "bar_t0 is not strictly ascending — the canonical form is violated"},
      {[](S& s) { s.support_overrides.push_back(s.support_overrides.front()); },
       corrupt + "support_overrides is not strictly ascending — the canonical form is violated"},
      {[](S& s) { s.section_overrides = {{3, 1}}; },
       corrupt + "section override (bar 3 -> section 1) does not resolve against the model's ACTIVE bars / section "
                 "pool — the snapshot is corrupted or belongs to another model"},
      {[](S& s) { s.section_overrides = {{1, 4}}; },
       corrupt + "section override (bar 1 -> section 4) does not resolve against the model's ACTIVE bars / section "
                 "pool — the snapshot is corrupted or belongs to another model"},
      {[](S& s) { s.section_stages.push_back({2, 1, 9, 28.0, {}, {}}); },
       corrupt + "section stage record (bar 2, 1 -> 9) does not resolve against the model's bar / section pool"},
      {[](S& s) { s.active_cables = {{2, 1.0}, {2, 1.0}}; },
       corrupt + "active_cables is not strictly ascending by cable id — the canonical form is violated"},
      {[](S& s) { s.active_cables = {{2, 1.0}}; },
       corrupt + "active cable 2 does not resolve against the model's cable pool — the snapshot is corrupted or "
                 "belongs to another model"},
  };
  for (const auto& c : cases) {
    S s = good;
    c.corrupt(s);
    // from_snapshot must throw with exactly this text.
    EXPECT_EQ(error_of([&] { (void)ph::PhasingState::from_snapshot(run.ctx(), s); }), c.text) << c.text;
  }

  // Unstrained lengths, on a model that has the cable.
  Model cabled = model;
  // Adds cable element 5 so the entry resolves and only its unstrained length is checked.
  cabled.cable_elements.push_back(CableElement{5, 1, 4, 30.0, 1e5, 0.1});
  auto cable_run = ph::PhasageRun::new_with_cables(std::make_shared<const Model>(cabled), law_of(), 28.0);
  // Zero, negative, infinite and NaN lengths are all refused; the message prints the value through
  // brq_model::num.
  for (const double l0 : {0.0, -1.0, inf, std::nan("")}) {
    S s = good;
    s.active_cables = {{5, l0}};
    EXPECT_EQ(error_of([&] { (void)ph::PhasingState::from_snapshot(cable_run.ctx(), s); }),
              corrupt + "active cable 5 carries unstrained length " + brq_model::num(l0) + " (must be finite and > 0)");
  }
  S s = good;
  s.active_cables = {{5, 30.0}};
  // A finite positive length resolves and is kept as given.
  EXPECT_EQ(ph::PhasingState::from_snapshot(cable_run.ctx(), s).active_cables.at(5), 30.0);
}

}  // namespace
