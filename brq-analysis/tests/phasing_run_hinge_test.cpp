// Staging run, solve-free structure events: phase hinges and their closure (clavage), placed
// activation with its carriers, and section swaps.
#include <gtest/gtest.h>

#include <cmath>

#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::BarEnd;
using brq_analysis::CaseResult;

// Span length and uniform load magnitude for the two-span beams below.
constexpr double kL = 10.0, kQ = 10.0;
constexpr std::size_t kMyEx = 10;  // My at the extremity in f_local

Model two_spans() {
  // Nodes at x = 0, 10 and 20 give bars 1 and 2 meeting at node 2 (B); a pin at node 1 and rollers
  // at nodes 2 and 3.
  Builder b = line({0.0, kL, 2 * kL});
  b.support(1, kPinned);
  b.support(2, kRoller);
  b.support(3, kRoller);
  return b.model;
}

// Two simply supported spans made continuous over B after loading: creep pulls the moment over
// B towards the monolithic qL²/8 by the factor 1 − Π(1 − r·Δφ_k) of the one_shot kernel.
TEST(PhasageHinge, SpansMadeContinuousCreepTowardsTheMonolithicMoment) {
  const Law law = creeping_concrete();
  auto run = run_on(two_spans(), law);
  // The hinge releases ry at bar 1's extremity over B, so both spans take their load as simply
  // supported.
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::PlaceHinge{1, true, false, BarEnd::Extremity},
           ev::Charg{{uniform(1, -kQ), uniform(2, -kQ)}}});
  // With ry released, the end My of bar 1 over B is zero.
  EXPECT_NEAR(run.state().acc.bar_forces[0].f_local[kMyEx], 0.0, 1e-9);
  // Closing the hinge locks in that zero moment, so only the later Date windows build a moment
  // over B.
  run.apply(ev::CloseHinge{1, BarEnd::Extremity});
  // The first date equals t0, so the windows are 28→60, 60→180, 180→1000 and 1000→10000.
  const double dates[] = {28.0, 60.0, 180.0, 1000.0, 10000.0};
  double remaining = 1.0;
  for (std::size_t k = 1; k < std::size(dates); ++k) {
    run.apply(ev::Date{dates[k]});
    const double dphi = law.creep_coefficient(dates[k], 28.0) - law.creep_coefficient(dates[k - 1], 28.0);
    // remaining is the fraction of the monolithic moment not yet recovered after each window.
    remaining *= 1.0 - law.creep_strain_ratio() * dphi;
    // qL²/8 = 10 × 100 / 8 = 125, the moment over B of the continuous two-span beam under full
    // load.
    const double m_mono = kQ * kL * kL / 8.0;
    EXPECT_NEAR(std::abs(run.state().acc.bar_forces[0].f_local[kMyEx]), m_mono * (1.0 - remaining), 1e-9 * m_mono)
        << dates[k];
  }
  // After 10000 days, creep has recovered more than half of that moment.
  EXPECT_LT(remaining, 0.5);
}

TEST(PhasageHinge, OpenCloseAndReplace) {
  auto run = run_on(two_spans());
  // This hinge on bar 1's extremity releases ry only.
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::PlaceHinge{1, true, false, BarEnd::Extremity}});
  // {ry} → {rz} needs Mz = 0 at that end, not My.
  run.state_mut().acc.bar_forces[0].f_local[kMyEx] = 5.0;
  run.apply(ev::ReplaceHinge{1, false, true, BarEnd::Extremity});
  // The entry now releases only rz and is still open.
  EXPECT_EQ(run.state().hinges.at({1, BarEnd::Extremity}), (ph::HingeRelease{false, true, false}));
  run.apply(ev::CloseHinge{1, BarEnd::Extremity});
  EXPECT_TRUE(run.state().hinges.at({1, BarEnd::Extremity}).closed);
  // A hinge entry of a bar no longer active can still be closed.
  run.run({ev::PlaceHinge{2, false, true, BarEnd::Origin}, ev::Deactivate{{2}, {}}});
  EXPECT_FALSE(run.state().hinges.contains({2, BarEnd::Origin}));
  // The entry is written back by hand so that the close runs on a bar that is no longer active.
  run.state_mut().hinges[{2, BarEnd::Origin}] = ph::HingeRelease{false, true, false};
  run.apply(ev::CloseHinge{2, BarEnd::Origin});
  EXPECT_TRUE(run.state().hinges.at({2, BarEnd::Origin}).closed);
}

TEST(PhasageHinge, Refusals) {
  Model model = two_spans();
  // supports[2] is node 3's support, now fully fixed.
  model.supports[2].blocked = kFixed;
  // Bar 2's own static release of rz at its extremity makes the hinge cases on that end hit the
  // static-release refusal.
  model.bars[1].releases.rz_ex = true;
  const std::string head = "phasage hinge event on bar ";
  const std::string end_force =
      " is non-zero; placing a hinge there must release it (spring-back), which is not implemented — place hinges on "
      "moment-free joints or before loading";
  const std::string closed =
      "rejected: the hinge here was closed (clavage); re-opening would have to spring back the moment locked in since "
      "closure, which is not implemented";
  const std::string no_open = "rejected: no OPEN phase hinge exists at this bar end (nothing to close / replace)";
  const std::string static_release =
      "rejected: the DOF is already released by the bar's own static end releases (ART); a later clavage would "
      "stiffen a model-declared permanent release";
  // Each case replays before on a freshly activated run, then applies event, which must throw
  // exactly text.
  const struct {
    std::vector<ph::PhaseEvent> before;
    ph::PhaseEvent event;
    std::string text;
  } cases[] = {
      {{}, ev::PlaceHinge{1, false, false, BarEnd::Origin},
       head + "1 (Origin end) rejected: the hinge releases no DOF (set ry and/or rz; to remove a hinge use CloseHinge)"},
      {{}, ev::PlaceHinge{9, true, false, BarEnd::Origin},
       head + "9 (Origin end) rejected: the bar is not an active bar of the model at this event (activate it first)"},
      {{ev::Deactivate{{1}, {}}}, ev::PlaceHinge{1, true, false, BarEnd::Origin},
       head + "1 (Origin end) rejected: the bar is not an active bar of the model at this event (activate it first)"},
      {{}, ev::PlaceHinge{2, true, true, BarEnd::Extremity}, head + "2 (Extremity end) " + static_release},
      {{ev::PlaceHinge{1, true, false, BarEnd::Origin}}, ev::PlaceHinge{1, false, true, BarEnd::Origin},
       head + "1 (Origin end) rejected: an OPEN phase hinge already exists at this bar end (use ReplaceHinge to swap "
              "its released DOF set)"},
      {{ev::PlaceHinge{1, true, false, BarEnd::Origin}, ev::CloseHinge{1, BarEnd::Origin}},
       ev::PlaceHinge{1, true, false, BarEnd::Origin}, head + "1 (Origin end) " + closed},
      {{ev::Charg{{uniform(1, -kQ)}}}, ev::PlaceHinge{1, true, true, BarEnd::Extremity},
       head + "1 (Extremity end) rejected: the accumulated end force at ry" + end_force},
      {{}, ev::CloseHinge{1, BarEnd::Origin}, head + "1 (Origin end) " + no_open},
      {{ev::PlaceHinge{1, true, false, BarEnd::Origin}, ev::CloseHinge{1, BarEnd::Origin}},
       ev::CloseHinge{1, BarEnd::Origin}, head + "1 (Origin end) " + no_open},
      {{}, ev::ReplaceHinge{1, true, false, BarEnd::Origin}, head + "1 (Origin end) " + no_open},
      {{ev::PlaceHinge{1, true, false, BarEnd::Origin}}, ev::ReplaceHinge{1, false, false, BarEnd::Origin},
       head + "1 (Origin end) rejected: the hinge releases no DOF (set ry and/or rz; to remove a hinge use CloseHinge)"},
      {{ev::PlaceHinge{1, true, false, BarEnd::Origin}, ev::CloseHinge{1, BarEnd::Origin}},
       ev::ReplaceHinge{1, true, false, BarEnd::Origin}, head + "1 (Origin end) " + closed},
      {{ev::PlaceHinge{2, true, false, BarEnd::Extremity}}, ev::ReplaceHinge{2, false, true, BarEnd::Extremity},
       head + "2 (Extremity end) " + static_release},
  };
  // A fresh run per case keeps one refusal's state from reaching the next case.
  for (const auto& c : cases) {
    auto run = run_on(model);
    run.apply(ev::Activate{{1, 2}, {1, 2, 3}});
    run.run(c.before);
    const auto hinges = run.state().hinges;
    // In the loaded case both ry and rz are asked, but the text names only ry, so the ry end force
    // is the one reported.
    EXPECT_EQ(error_of([&] { run.apply(c.event); }), c.text) << c.text;
    // A refused event leaves the hinge map exactly as it was copied just before.
    EXPECT_EQ(run.state().hinges, hinges);
  }
}

// A moment of 1e-300 is not zero; an entering rotation is checked, a kept one is not.
TEST(PhasageHinge, EndMomentMustBeExactlyZero) {
  auto run = run_on(two_spans());
  run.apply(ev::Activate{{1, 2}, {1, 2, 3}});
  // Entry 4 is My at the origin end, since the first six entries belong to the origin; even 1e-300
  // counts as non-zero.
  run.state_mut().acc.bar_forces[0].f_local[4] = 1e-300;
  EXPECT_NE(error_of([&] { run.apply(ev::PlaceHinge{1, true, false, BarEnd::Origin}); }).find("at ry is non-zero"),
            std::string::npos);
  // Releasing rz alone reads only entry 5, which is still zero, so this placement succeeds.
  run.apply(ev::PlaceHinge{1, false, true, BarEnd::Origin});
  // Mz at the origin becomes 2 after rz is already released, so it is not checked again.
  run.state_mut().acc.bar_forces[0].f_local[5] = 2.0;
  // Replacing {rz} by {ry, rz} makes ry enter, so the 1e-300 My is checked and refused.
  EXPECT_NE(error_of([&] { run.apply(ev::ReplaceHinge{1, true, true, BarEnd::Origin}); }).find("at ry is non-zero"),
            std::string::npos);
  // With My zeroed, the same replace passes even though Mz is 2.
  run.state_mut().acc.bar_forces[0].f_local[4] = 0.0;
  run.apply(ev::ReplaceHinge{1, true, true, BarEnd::Origin});  // rz stays released: its moment is not read
  EXPECT_EQ(run.state().hinges.at({1, BarEnd::Origin}), (ph::HingeRelease{true, true, false}));
}

// A cantilever A–B along x, its tip turned about z by a lateral tip load; fresh bars B–C and
// C–D hang from it.
struct Hanging {
  Model model;
  ph::PhasageRun run;
};

// Nodes 1–4 at x = 0, 4, 7, 9 give bars 1–3; only bar 1 and the fixed node 1 are activated, and
// the nodal load on node 2 (entry 1, value 3.0) deflects and turns the tip B.
Hanging turned_cantilever() {
  Builder b = line({0.0, 4.0, 7.0, 9.0});
  b.support(1, kFixed);
  Hanging h{b.model, run_on(b.model)};
  h.run.run({ev::Activate{{1}, {1}}, ev::Charg{{nodal(2, 1, 3.0)}}});
  return h;
}

TEST(PhasagePlacement, RigidLeverFromACarrierAndLevelByLevel) {
  for (const bool named : {true, false}) {
    Hanging h = turned_cantilever();
    // u is a copy, so tip stays valid while the run changes its state.
    const std::vector<double> u = h.run.state().acc.u_full;
    // tip points at node 2's block: tip[1] is its lateral displacement and tip[5] its rotation
    // about z.
    const double* tip = &u[6];
    ASSERT_NE(tip[5], 0.0);
    // Bars 2 and 3 bring in nodes 3 and 4; named passes B as the carrier, otherwise the carrier is
    // found from the placed structure.
    h.run.apply(ev::ActivatePlaced{{2, 3}, {}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever,
                                   named ? std::optional<Id>{2} : std::nullopt});
    const auto& p = h.run.state().placements;
    ASSERT_EQ(p.size(), 2u);
    // Records are keyed by node id: 3 is C and 4 is D.
    const ph::PlacementRecord& c = p.at(3);
    const ph::PlacementRecord& d = p.at(4);
    EXPECT_EQ(c.carrier, Id{2});
    // C at x = 7 lies 3 from B, so its lateral offset is v_B + 3θ_B, and the rotation is carried
    // unchanged.
    EXPECT_NEAR(c.offset[1], tip[1] + tip[5] * 3.0, 1e-15);
    EXPECT_EQ(c.offset[5], tip[5]);
    // Named: both nodes levered from B. Level by level: D from C, whose own offset is carried.
    EXPECT_EQ(d.carrier, named ? Id{2} : Id{3});
    // D at x = 9 lies 5 from B: levered from B it gets v_B + 5θ_B, and level by level from C it
    // gets (v_B + 3θ_B) + 2θ_B, equal to within round-off.
    EXPECT_NEAR(d.offset[1], tip[1] + tip[5] * 5.0, 1e-15);
    EXPECT_EQ(h.run.state().active_bars, (std::set<Id>{1, 2, 3}));
  }
}

TEST(PhasagePlacement, CarriersAndRefusals) {
  // Nodes 1–3 at x = 0, 4, 8 with both ends fixed, so node 2 lies 4 from each support.
  Builder b = line({0.0, 4.0, 8.0});
  b.support(1, kFixed);
  b.support(3, kFixed);
  const std::string head = "phasage ActivatePlaced rejected: ";
  const struct {
    ph::PhaseEvent event;
    std::string text;
  } cases[] = {
      {ev::ActivatePlaced{{1, 7}, {}, ph::PlacementMode::Abs, ph::RepercussionRule::RigidLever, std::nullopt},
       head + "bar 7 is not a bar of the model (the placement ledger needs the bar's geometry)"},
      {ev::ActivatePlaced{{1}, {}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, Id{9}},
       head + "carrier node 9 is not a node of the model"},
      {ev::ActivatePlaced{{1}, {}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, Id{2}},
       head + "carrier node 2 is not part of the placed structure at this event (not incident to an active bar, not "
              "an active support) — there is no deformed state to lever the placement from"},
      {ev::ActivatePlaced{{1, 2}, {1, 3}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, std::nullopt},
       head + "node 2 would be placed from two distinct equidistant carriers (1 and 3) whose repercussions disagree "
              "in general — split the activation into ordered events or name an explicit carrier"},
  };
  // Each refused case starts from an empty run and must leave no active bar and no placement.
  for (const auto& c : cases) {
    auto run = run_on(b.model);
    EXPECT_EQ(error_of([&] { run.apply(c.event); }), c.text);
    EXPECT_TRUE(run.state().active_bars.empty());
    EXPECT_TRUE(run.state().placements.empty());
  }
  // In abs mode the two carriers do not matter; the far nodes are supports, so only N is placed.
  auto run = run_on(b.model);
  // Bar 1 is listed twice and nodes 1 and 3 are activated supports, so node 2 is the only node
  // that gets a record.
  run.apply(ev::ActivatePlaced{{1, 2, 1}, {1, 3}, ph::PlacementMode::Abs, ph::RepercussionRule::PcpCompat, std::nullopt});
  ASSERT_EQ(run.state().placements.size(), 1u);
  // In abs mode the record has no carrier and a default offset.
  EXPECT_EQ(run.state().placements.at(2),
            (ph::PlacementRecord{2, ph::PlacementMode::Abs, ph::RepercussionRule::PcpCompat, {}, std::nullopt}));
  // Bars already active place nothing.
  run.apply(ev::ActivatePlaced{{1}, {}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, std::nullopt});
  EXPECT_EQ(run.state().placements.size(), 1u);
}

// Without a carrier and without any placed neighbour, a fresh bar's nodes get a record with no
// carrier and a zero offset.
TEST(PhasagePlacement, UnreachedNodesGetAZeroRecord) {
  // Only node 3 is supported and no support comes with bar 1, so neither of bar 1's nodes has a
  // carrier.
  Builder b = line({0.0, 4.0, 8.0});
  b.support(3, kFixed);
  auto run = run_on(b.model);
  run.apply(ev::ActivatePlaced{{1}, {}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, std::nullopt});
  EXPECT_EQ(run.state().placements.at(1),
            (ph::PlacementRecord{1, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, {}, std::nullopt}));
  // Both nodes of bar 1 get records, and no others.
  EXPECT_EQ(run.state().placements.size(), 2u);
}

Model with_second_section() {
  Model model = two_spans();
  // Section 2 has area 0.2 and iy, iz four times its ix; material 2 copies material 1 under a new
  // id.
  model.sections.push_back(Section{2, std::nullopt, SectionConstant{Props{.sx = 0.2, .ix = 1e-3, .iy = 4e-3, .iz = 4e-3}}});
  Material other = model.materials[0];
  other.id = 2;
  model.materials.push_back(other);
  return model;
}

TEST(PhasageSection, SwapRecordsTheLockedInForces) {
  Law scoped = creeping_concrete();
  scoped.material = 2;  // the law covers another material
  auto run = run_on(with_second_section(), scoped);
  // Bar 1 is loaded before its swap to section 2.
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(1, -kQ)}}, ev::ModifySection{1, 2}});
  const auto& s = run.state();
  EXPECT_EQ(s.section_overrides.at(1), 2);
  ASSERT_EQ(s.section_stages.size(), 1u);
  EXPECT_EQ(s.section_stages[0].old_section, 1);
  EXPECT_EQ(s.section_stages[0].new_section, 2);
  // The locked-in forces are bar 1's accumulated end forces at the moment of the swap.
  EXPECT_EQ(s.section_stages[0].locked_f_local, s.acc.bar_forces[0].f_local);
  // No Date has run, so the stage is stamped at t0.
  EXPECT_EQ(s.section_stages[0].date, 28.0);
  // Loads after the swap see the stiffer section.
  const double before = s.acc.u_full[6 + 4];
  run.apply(ev::Charg{{uniform(1, -kQ)}});
  // The same load applied again after the swap moves this entry by less than the first load did.
  EXPECT_LT(std::abs(run.state().acc.u_full[6 + 4] - before), std::abs(before));
  // Back to the bar's own section: the override goes, a second record is kept.
  run.run({ev::ModifySection{1, 1}, ev::ModifySection{1, 1}});
  EXPECT_FALSE(run.state().section_overrides.contains(1));
  EXPECT_EQ(run.state().section_stages.size(), 2u);
}

TEST(PhasageSection, Refusals) {
  const std::string clock =
      " rejected: the bar is subject to the run's time-dependent law (live creep clock t0 = 28 days spans the swap): "
      "a later Date would creep the OLD layer's locked-in forces on the NEW section's rigidities — rejected until E3 "
      "(per-layer creep cores); scope the law away from this bar (concrete.material) or swap before activation under "
      "the law";
  Law own = creeping_concrete();
  // The default law and one scoped to material 1 both cover bar 1 and refuse the swap with the
  // same text.
  own.material = 1;
  const struct {
    Law law;
    ph::PhaseEvent event;
    std::string text;
  } cases[] = {
      {Law{}, ev::ModifySection{3, 2},
       "phasage ModifySection on bar 3 rejected: the bar is not an active bar of the model at this event (activate it "
       "first)"},
      {Law{}, ev::ModifySection{1, 5}, "phasage ModifySection on bar 1 rejected: section 5 does not exist in the model's section pool"},
      {Law{}, ev::ModifySection{1, 2}, "phasage ModifySection on bar 1" + clock},
      {own, ev::ModifySection{1, 2}, "phasage ModifySection on bar 1" + clock},
  };
  // Each case activates bars 1 and 2, then the event must throw exactly the given text and record
  // no stage; bar 3 does not exist in this model, yet its text reports it as not active.
  for (const auto& c : cases) {
    auto run = run_on(with_second_section(), c.law);
    run.apply(ev::Activate{{1, 2}, {1, 2, 3}});
    EXPECT_EQ(error_of([&] { run.apply(c.event); }), c.text);
    EXPECT_TRUE(run.state().section_stages.empty());
  }
  // To the current section: nothing, even under a law that covers the bar.
  auto run = run_on(with_second_section(), own);
  // Bar 1 is already on section 1, so the swap does nothing and passes without the clock refusal.
  run.run({ev::Activate{{1}, {1, 2}}, ev::ModifySection{1, 1}});
  EXPECT_TRUE(run.state().section_stages.empty());
}

}  // namespace
