// Staging run, applying events: the regime guard, the variants not handled yet, the clock's
// refusals, first-wins ledger notes, and what a refusal leaves behind.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "brq_model/number_text.hpp"
#include "phasing_staged_timeline.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::AnalysisError;
using Regime = ph::AnalysisRegime;

constexpr double kL = 10.0;

Model beam() {
  Builder b = continuous_beam(2, kL);
  return b.model;
}

// One event of each variant, in declaration order.
std::vector<ph::PhaseEvent> one_of_each() {
  return {ev::Activate{{1}, {1}},
          ev::Deactivate{{1}, {}},
          ev::Charg{},
          ev::Prestress{},
          ev::PrestressLosses{},
          ev::PrestressLossRatio{{1}, 0.5},
          ev::Detension{{1}},
          ev::Grout{{1}},
          ev::ReleaseBench{{1}},
          ev::Date{40.0},
          ev::Etat{"e"},
          ev::Sauver{"s"},
          ev::Jack{ph::JackMode::Relatif, 0.01, 1, 2},
          ev::JackToZero{std::nullopt, 1},
          ev::ReplaceSupport{Support{1, kPinned, SupportRigid{}, std::nullopt}},
          ev::PlaceHinge{1, true, false, brq_analysis::BarEnd::Origin},
          ev::CloseHinge{1, brq_analysis::BarEnd::Origin},
          ev::ReplaceHinge{1, false, true, brq_analysis::BarEnd::Origin},
          ev::ActivatePlaced{{2}, {}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, std::nullopt},
          ev::ModifySection{1, 1},
          ev::ActivateCables{{1}},
          ev::TensionCables{},
          ev::CableThermal{{1}, 10.0, 1e-5},
          ev::SetRegime{Regime::Linear}};
}

enum class Outcome { Refused, InternalFault, Passes };

Outcome outcome_of(ph::PhasageRun& run, const ph::PhaseEvent& event) {
  try {
    run.apply(event);
  } catch (const AnalysisError& e) {
    // Sauver passes the guard and applies its own regime refusal.
    const bool guard = std::string(e.what()).starts_with("phasage analysis-regime guard (E5): event ");
    return std::holds_alternative<AnalysisError::Regime>(e.payload()) && guard ? Outcome::Refused : Outcome::Passes;
  } catch (const std::logic_error&) {
    return Outcome::InternalFault;
  }
  return Outcome::Passes;
}

TEST(PhasageApply, EventNamesInDeclarationOrder) {
  const char* names[] = {"Activate",     "Deactivate",     "Charg",         "Prestress",      "PrestressLosses",
                         "PrestressLossRatio", "Detension", "Grout",         "ReleaseBench",   "Date",
                         "Etat",         "Sauver",         "Jack",          "JackToZero",     "ReplaceSupport",
                         "PlaceHinge",   "CloseHinge",     "ReplaceHinge",  "ActivatePlaced", "ModifySection",
                         "ActivateCables", "TensionCables", "CableThermal", "SetRegime"};
  const auto events = one_of_each();
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].index(), i);
    EXPECT_STREQ(ph::event_name(events[i]), names[i]);
  }
}

// Under a non-linear regime only the structure-building and observing events pass; a Date only
// under second_order on a kelvin_chain run.
TEST(PhasageApply, RegimeGuard) {
  const Law law = creeping_concrete();
  const ph::CreepKernel kelvin = ph::KelvinChainKernel{brq_model::hereditary::KelvinChain::fit_default(law)};
  const std::set<std::size_t> passing = {0, 2, 10, 11, 18, 19, 23};
  for (const Regime regime : {Regime::SecondOrder, Regime::Corotational}) {
    for (const ph::CreepKernel& kernel : {ph::CreepKernel{ph::OneShotKernel{}}, kelvin}) {
      const bool date_passes = regime == Regime::SecondOrder && kernel.index() == 2;
      const auto events = one_of_each();
      for (std::size_t i = 0; i < events.size(); ++i) {
        auto run = run_on(beam(), law, kernel);
        run.state_mut().regime = regime;
        const bool passes = passing.contains(i) || (i == 9 && date_passes);
        const Outcome got = outcome_of(run, events[i]);
        if (passes) EXPECT_NE(got, Outcome::Refused) << i;
        else EXPECT_EQ(got, Outcome::Refused) << i;
      }
    }
  }
  auto run = run_on(beam());
  run.apply(ev::SetRegime{Regime::SecondOrder});
  EXPECT_EQ(error_of([&] { run.apply(ev::Date{40.0}); }),
            "phasage analysis-regime guard (E5): event Date under the second_order regime: its algebra is a "
            "superposition (linear-only) construct in v1 — switch back with SetRegime(Linear) first, or keep the "
            "stage linear (each lift is its own roadmap derivation)");
  run.apply(ev::SetRegime{Regime::Corotational});
  EXPECT_EQ(error_of([&] { run.apply(ev::Deactivate{}); }),
            "phasage analysis-regime guard (E5): event Deactivate under the corotational regime: its algebra is a "
            "superposition (linear-only) construct in v1 — switch back with SetRegime(Linear) first, or keep the "
            "stage linear (each lift is its own roadmap derivation)");
  // Activate and Etat pass and work under any regime.
  run.run({ev::Activate{{1}, {1, 2}}, ev::Etat{"under corotational"}});
  EXPECT_EQ(run.state().etats.size(), 1u);
}

// A cable-free run refuses every cable event before anything changes.
TEST(PhasageApply, CableEventsOnACableFreeModelAreRefused) {
  const auto events = one_of_each();
  for (std::size_t i = 20; i < 23; ++i) {
    auto run = run_on(beam());
    run.apply(ev::Activate{{1}, {1, 2}});
    EXPECT_EQ(error_of([&] { run.apply(events[i]); }),
              "phasage cable event rejected: the model has no cable elements: add Model::cables entries (Python "
              "add_cable_element) and run the cable-aware driver (solve_phasage_cables / PhasageRun::new_with_cables)")
        << i;
    EXPECT_EQ(run.state().acc, run.ctx().zero_increment()) << i;
  }
}

// A non-linear regime is refused where its tangents cannot carry the run's state, in this order;
// a refusal changes nothing, and switching to the current regime or back to linear always works.
TEST(PhasageApply, SetRegimeRefusalsInOrder) {
  const Law law = creeping_concrete();
  const ph::CreepKernel kelvin = ph::KelvinChainKernel{brq_model::hereditary::KelvinChain::fit_default(law)};
  const std::string prefix = "phasage analysis-regime guard (E5): SetRegime(";
  const std::string open_hinges =
      " with OPEN phase hinges: a hinge is an ART-class end release, unrepresentable in both GNL tangents (E1 gate "
      "/ ADR-015) — clavage (CloseHinge) first";
  const std::string live_tendons =
      " with live loss-tracked tendons: the K = 1 elastic redistribution is a superposition construct — tension "
      "after the GNL stage, or use constant-force tendons";
  const ph::TendonWithLosses lossy = phasing_staged_timeline::lossy_tendon(1);
  struct Row {
    const char* what;
    ph::CreepKernel kernel;
    std::vector<ph::PhaseEvent> before;
    Regime regime;
    std::string text;  // empty: accepted
  };
  const std::vector<ph::PhaseEvent> hinged = {ev::Activate{{1, 2}, {1, 2, 3}},
                                              ev::PlaceHinge{2, true, false, brq_analysis::BarEnd::Origin}};
  const std::vector<ph::PhaseEvent> tensioned = {ev::Activate{{1, 2}, {1, 2, 3}}, ev::PrestressLosses{{lossy}}};
  const std::vector<Row> rows = {
      {"volterra before the hinge", ph::VolterraKernel{}, hinged, Regime::SecondOrder,
       prefix + "second_order) on a volterra-kernel run: the Volterra integrator re-walks the full stress history "
                "per window (the out-of-loop oracle — exactness over speed) and is not interleaved with the GNL "
                "machinery; the supported composition is kernel kelvin_chain x regime second_order (E12)"},
      {"corotational on kelvin_chain", kelvin, hinged, Regime::Corotational,
       prefix + "corotational) on a kelvin_chain-kernel run: the v1 corotational increment starts stress-free at "
                "the accumulated configuration"},
      {"second_order on kelvin_chain", kelvin, {}, Regime::SecondOrder, ""},
      {"open hinge", ph::OneShotKernel{}, hinged, Regime::Corotational, prefix + "corotational)" + open_hinges},
      {"closed hinge", ph::OneShotKernel{}, {hinged[0], hinged[1], ev::CloseHinge{2, brq_analysis::BarEnd::Origin}},
       Regime::SecondOrder, ""},
      {"loss-tracked tendon", ph::OneShotKernel{}, tensioned, Regime::SecondOrder,
       prefix + "second_order)" + live_tendons},
      {"back to linear with a tendon", ph::OneShotKernel{}, tensioned, Regime::Linear, ""},
  };
  for (const Row& row : rows) {
    auto run = run_on(beam(), law, row.kernel);
    run.run(row.before);
    const Regime before = run.state().regime;
    if (row.text.empty()) {
      run.apply(ev::SetRegime{row.regime});
      EXPECT_EQ(run.state().regime, row.regime) << row.what;
      continue;
    }
    EXPECT_EQ(error_of([&] { run.apply(ev::SetRegime{row.regime}); }).substr(0, row.text.size()), row.text)
        << row.what;
    EXPECT_EQ(run.state().regime, before) << row.what;
  }

  // Active cables refuse a non-linear regime.
  auto run = run_on(beam());
  run.state_mut().active_cables = {{1, 10.0}};
  EXPECT_EQ(error_of([&] { run.apply(ev::SetRegime{Regime::SecondOrder}); }),
            prefix + "second_order) with ACTIVE cable elements: the coupled cable kernel composes a LINEAR frame; "
                     "GNL frame x exact catenary is a separate roadmap item (docs/21 s.5.4 rule 11) and rejects in v1");
}

TEST(PhasageApply, DateRefusalsComeBeforeAnyChange) {
  auto run = run_on(beam(), creeping_concrete());
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(1, -1.0)}}, ev::Date{40.0}});
  const ph::PhasingState before = run.state();
  EXPECT_EQ(error_of([&] { run.apply(ev::Date{39.0}); }),
            "phasage timeline date 39 goes backward from the current clock 40 (creep/shrinkage dates must be "
            "non-decreasing)");
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(error_of([&] { run.apply(ev::Date{bad}); }),
              "assembly error: unsupported: phasing date " + brq_model::num(bad) +
                  " is not a finite number of days — creep and shrinkage cannot be evaluated there");
  }
  run.state_mut().active_cables[1] = 12.0;
  EXPECT_EQ(error_of([&] { run.apply(ev::Date{50.0}); }),
            "phasage cable event rejected: Date(50) with ACTIVE cable elements: the cable-creep coupling of the "
            "interval is not implemented (docs/21 s.5.4 rule 4) — advance the clock before activating cables, or "
            "keep the cable stages date-free");
  run.state_mut().active_cables.clear();
  EXPECT_EQ(run.state().acc, before.acc);
  EXPECT_EQ(run.state().regime_stamps, before.regime_stamps);
  EXPECT_EQ(run.state().date, 40.0);
}

// The deferred losses refuse a tendon on a removed bar after the creep increment of the same
// event: that increment stays, the clock does not move.
TEST(PhasageApply, ARefusalAfterAnIncrementLeavesIt) {
  Builder b = continuous_beam(2, kL);
  b.model.supports[0].blocked = kFixed;
  ph::TendonWithLosses t{{2, 0.0, 0.0, 0.0, 1.0}, {}};
  t.losses.ap = 0.001;
  t.losses.ep = 195000.0;
  auto run = run_on(b.model, creeping_concrete());
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(1, -5.0)}}, ev::PrestressLosses{{t}},
           ev::Deactivate{{2}, {3}}});
  const std::size_t stamps = run.state().regime_stamps.size();
  EXPECT_EQ(error_of([&] { run.apply(ev::Date{300.0}); }),
            "phasage Date(300) with a live prestress tendon on DEACTIVATED bar 2: deferred losses cannot accrue on "
            "an inactive bar (deactivating a tensioned tendon's bar across Date events is rejected)");
  ASSERT_EQ(run.state().regime_stamps.size(), stamps + 1);
  EXPECT_EQ(run.state().regime_stamps.back().increment_class, "date-creep");
  EXPECT_EQ(run.state().date, 28.0);
}

TEST(PhasageApply, FirstLedgerNoteWins) {
  Builder b = continuous_beam(3, kL);
  auto run = run_on(b.model);
  run.run({ev::Activate{{1, 2, 3}, {1, 2, 3, 4}}, ev::Charg{{uniform(3, -1.0), uniform(2, -1.0)}},
           ev::Deactivate{{3}, {4}}});
  const std::string first = *run.state().ledgers.ledger_invalidated_by;
  run.state_mut().mark_jack_invalidation("Jack (state-derived mode)", 2, true);
  run.apply(ev::Deactivate{{2}, {3}});
  EXPECT_EQ(*run.state().ledgers.ledger_invalidated_by, first);

  auto fresh = run_on(b.model);
  fresh.state_mut().mark_jack_invalidation("JackToZero (reaction form)", 2, false);
  EXPECT_FALSE(fresh.state().ledgers.ledger_invalidated_by);
  fresh.state_mut().mark_jack_invalidation("JackToZero (reaction form)", 2, true);
  EXPECT_EQ(*fresh.state().ledgers.ledger_invalidated_by,
            "JackToZero (reaction form) on support node 2 at date 28 (the jack magnitude is derived from the "
            "accumulated state, whose prestress share at that DOF is non-zero — the increment is un-decomposable by "
            "origin)");
}

TEST(PhasageApply, ModelWithCableElementsIsRefused) {
  Builder b = continuous_beam(1, kL);
  b.add_cable_element(CableElement{1, 1, 2, 10.5, 1000.0, 0.1});
  EXPECT_EQ(error_of([&] { run_on(b.model); }),
            "model carries cable elements, which the phasage timeline driver (phasing v1) cannot represent (an exact "
            "catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: "
            "E6 (landed): run the cable-aware driver — PhasageRun::new_with_cables / solve_phasage_cables");
}

}  // namespace
