// Staging run, support events: jacks in their three modes, the reaction-zeroing jack, support
// replacement, and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::CaseResult;

constexpr double kL = 10.0, kQ = 10.0;
// Each node has six DOFs, so node B at position 1 starts at index 6. Its dz is component 2 of that
// block: 6 + 2 = 8, the index read in both reactions and u_full below.
constexpr std::size_t kBz = 6 + 2;  // dz of node B (position 1)

// Two spans of 10 with EI = 1e5 in the vertical plane: pinned at A, rollers at B and C.
Model two_spans() {
  // Nodes sit at x = 0, 10 and 20, and node 2 is the middle support B that every jack below
  // targets.
  Builder b = line({0.0, kL, 2 * kL}, 1e7, 0.1, 1e-2);
  b.support(1, kPinned);
  b.support(2, kRoller);
  b.support(3, kRoller);
  return b.model;
}

// Activates both bars and all three supports, then loads both spans with q = 10 downward. Each
// test rebuilds this from scratch so that every run starts from the same accumulated result.
ph::PhasageRun loaded_two_spans() {
  auto run = run_on(two_spans());
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(1, -kQ), uniform(2, -kQ)}}});
  return run;
}

TEST(PhasageSupport, JacksOnTheMiddleSupportOfATwoSpanBeam) {
  auto zeroed = loaded_two_spans();
  // The middle reaction of two equal spans under uniform load is 1.25·q·L = 1.25·10·10 = 125.
  EXPECT_NEAR(zeroed.state().acc.reactions[kBz], 125.0, 1e-9);
  // Reaction form: component 2 of node 2 is jacked until its reaction vanishes, which leaves one
  // simply supported span of 20.
  zeroed.apply(ev::JackToZero{std::uint8_t{2}, 2});
  const CaseResult& z = zeroed.state().acc;
  EXPECT_NEAR(z.reactions[kBz], 0.0, 1e-9);
  // 5·10·20⁴ / (384·1e5) = 8e6 / 3.84e7 is that span's midspan sag, and B sits at midspan, so its
  // dz must be minus this.
  const double deflection = 5.0 * kQ * std::pow(2 * kL, 4) / (384.0 * 1e5);  // 0.20833
  EXPECT_NEAR(z.u_full[kBz], -deflection, 1e-12);
  // A jack increment pushes a regime stamp of class "jack".
  EXPECT_EQ(zeroed.state().regime_stamps.back().increment_class, "jack");

  // Freeing B's vertical component springs the same reaction back: the same state.
  auto freed = loaded_two_spans();
  // The new support on node 2 blocks only component 1 and frees dz. The released 125 springs back
  // as one increment, which must reach the same state as the reaction-zeroing jack.
  freed.apply(ev::ReplaceSupport{Support{2, Flags6{false, true, false, false, false, false}, SupportRigid{}, {}}});
  const CaseResult& f = freed.state().acc;
  // These are exact zeros: the freed DOF's reaction entry is cleared, not solved toward zero, both
  // in the total and in the s_g ledger.
  EXPECT_EQ(f.reactions[kBz], 0.0);
  EXPECT_EQ(freed.state().ledgers.s_g.reactions[kBz], 0.0);
  // Every displacement component is compared with the jacked state z.
  for (std::size_t i = 0; i < f.u_full.size(); ++i) EXPECT_NEAR(f.u_full[i], z.u_full[i], 1e-12) << i;
  EXPECT_EQ(freed.state().regime_stamps.back().increment_class, "replace-support");

  // Settling B by 0.01 relieves it by (6EI/L³)·0.01 = 6.
  auto settled = loaded_two_spans();
  // Absolu imposes u = −0.01 at B starting from u = 0. That settlement of 0.01 relieves B by
  // 6·1e5/1000·0.01 = 6, so 125 becomes 119.
  settled.apply(ev::Jack{ph::JackMode::Absolu, -0.01, 2, 2});
  EXPECT_NEAR(settled.state().acc.reactions[kBz], 119.0, 1e-9);
  EXPECT_NEAR(settled.state().acc.u_full[kBz], -0.01, 1e-15);
  // Relatif adds, fois scales what is there.
  settled.run({ev::Jack{ph::JackMode::Relatif, -0.01, 2, 2}, ev::Jack{ph::JackMode::Fois, 0.5, 2, 2}});
  EXPECT_NEAR(settled.state().acc.u_full[kBz], -0.01, 1e-15);
  EXPECT_NEAR(settled.state().acc.reactions[kBz], 119.0, 1e-9);
  // And the displacement form drives every blocked displacement back to zero.
  settled.apply(ev::JackToZero{std::nullopt, 2});
  EXPECT_NEAR(settled.state().acc.u_full[kBz], 0.0, 1e-15);
  EXPECT_NEAR(settled.state().acc.reactions[kBz], 125.0, 1e-9);
}

TEST(PhasageSupport, EventsWithNothingToDoLeaveTheStateAlone) {
  // Each event has zero magnitude or targets something already zero. They are, in order: a zero
  // Relatif step, Absolu 0 on an undisplaced DOF, displacement-zeroing on an undisplaced node,
  // reaction-zeroing of node 1's x reaction (zero under this vertical load), and a zero Relatif
  // step on node 2's component 1.
  const std::vector<ph::PhaseEvent> idle = {
      ev::Jack{ph::JackMode::Relatif, 0.0, 2, 2},   ev::Jack{ph::JackMode::Absolu, 0.0, 2, 2},
      ev::JackToZero{std::nullopt, 2},              ev::JackToZero{std::uint8_t{0}, 1},
      ev::Jack{ph::JackMode::Relatif, 0.0, 2, 1}};
  // A fresh loaded run for each event keeps one idle event from masking another.
  for (const auto& event : idle) {
    auto run = loaded_two_spans();
    const auto before = run.state().acc;
    const auto stamps = run.state().regime_stamps.size();
    run.apply(event);
    // The whole accumulated result must compare equal, and no regime stamp may be added.
    EXPECT_EQ(run.state().acc, before) << ph::event_name(event);
    EXPECT_EQ(run.state().regime_stamps.size(), stamps);
  }
  // Fois 1 on a moved DOF changes nothing either.
  auto run = loaded_two_spans();
  // B is moved to −0.01 first, so Fois 1.0 scales a non-zero displacement instead of hitting the
  // zero-displacement refusal.
  run.apply(ev::Jack{ph::JackMode::Relatif, -0.01, 2, 2});
  const auto before = run.state().acc;
  run.apply(ev::Jack{ph::JackMode::Fois, 1.0, 2, 2});
  EXPECT_EQ(run.state().acc, before);
}

// Freeing a DOF whose reaction is zero moves nothing, pushes no stamp, and still zeroes the
// reaction entry; a component the new support blocks keeps its displacement.
TEST(PhasageSupport, ReplaceSupportWithoutSpringBack) {
  auto run = loaded_two_spans();
  const auto before = run.state().acc;
  const auto stamps = run.state().regime_stamps.size();
  // Node 3's new support blocks x and z and frees y. Its y reaction is zero under this in-plane
  // load, so nothing springs back.
  run.apply(ev::ReplaceSupport{Support{3, Flags6{true, false, true, false, false, false}, SupportRigid{}, {}}});
  EXPECT_EQ(run.state().acc.u_full, before.u_full);
  EXPECT_EQ(run.state().regime_stamps.size(), stamps);
  // The override is stored under the node id exactly as given.
  EXPECT_EQ(run.state().support_overrides.at(3).blocked, (Flags6{true, false, true, false, false, false}));
  // effective_support reads the override, so component 0, which the roller leaves free, now reads
  // as blocked.
  EXPECT_EQ(run.state().effective_support(run.ctx().model(), 3).blocked[0], true);
}

// A cantilever propped at its tip, loaded, then the prop removed: the unpropped cantilever.
TEST(PhasageSupport, RemovingATipPropLeavesTheCantilever) {
  // Two bars of 4 along x: fixed at node 1 and propped by a roller at the tip, node 3.
  Builder b = line({0.0, 4.0, 8.0});
  b.support(1, kFixed);
  b.support(3, kRoller);
  auto run = run_on(b.model);
  // Deactivating only support 3 after the load removes the prop, and the released tip reaction
  // must spring back.
  run.run({ev::Activate{{1, 2}, {1, 3}}, ev::Charg{{uniform(1, -kQ), uniform(2, -kQ)}}, ev::Deactivate{{}, {3}}});
  // The reference cantilever has the same geometry and load but is never propped.
  Builder free = line({0.0, 4.0, 8.0});
  free.support(1, kFixed);
  auto cantilever = run_on(free.model);
  cantilever.run({ev::Activate{{1, 2}, {1}}, ev::Charg{{uniform(1, -kQ), uniform(2, -kQ)}}});
  const CaseResult& got = run.state().acc;
  const CaseResult& want = cantilever.state().acc;
  // This is the tip dz: node 3 sits at position 2, so its index is 12 + 2. The tolerance below
  // scales with it.
  const double tip = std::abs(want.u_full[12 + 2]);
  for (std::size_t i = 0; i < got.u_full.size(); ++i) EXPECT_NEAR(got.u_full[i], want.u_full[i], 1e-12 * tip) << i;
  // All six reaction entries of the removed tip support must be exactly zero.
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(got.reactions[12 + k], 0.0);
  // The fixed end carries the whole load: two bars of 4 under q = 10 give 8·10 = 80.
  EXPECT_NEAR(got.reactions[2], 2 * 8.0 * kQ / 2, 1e-9);
}

// A unit jack in a mechanism direction meets only rounding noise: no jack of order 1/ε.
TEST(PhasageSupport, ReactionJackInAMechanismDirectionIsRefused) {
  Builder b;
  // Three nodes off one straight line, joined by two bars into a spatial frame.
  const Id a = b.node(0.0), c = b.node(3.0, 1.7, 0.9), d = b.node(7.1, 2.3, -0.4);
  b.bar(a, c);
  b.bar(c, d);
  b.support(a, kFixed);
  // Node d blocks only y and z, so only node a resists translation along x.
  b.support(d, Flags6{false, true, true, false, false, false});
  auto run = run_on(b.model);
  // A force of 5 along x at node 2 gives node a a non-zero x reaction to zero.
  run.run({ev::Activate{{1, 2}, {1, 3}}, ev::Charg{{nodal(2, 0, 5.0)}}});
  // Moving A along x carries the whole frame along: its unit jack strains nothing, and the
  // influence it reads is rounding noise (about 4e-11 here), not an exact zero.
  {
    // A unit displacement at component 0 of node 1, with every other component left unset.
    brq_model::OptF6 unit{};
    unit[0] = 1.0;
    const auto hinges = run.state().hinge_ledger();
    // Solves the unit-jack influence directly from the current state and the hinge ledger's view,
    // without applying it to the run.
    const auto inc =
        run.ctx().solve_increment(run.state().view(hinges), run.state().acc.u_full, {load::SupportDisp{1, unit}});
    // The influence is not exactly zero, yet the refusal below is still reached.
    ASSERT_NE(inc.reactions[0], 0.0);
    ASSERT_LT(std::abs(inc.reactions[0]), 1e-6);
  }
  // A reaction exists, so the refusal is not the nothing-to-do case.
  ASSERT_NE(run.state().acc.reactions[0], 0.0);
  const auto before = run.state().acc;
  EXPECT_EQ(error_of([&] { run.apply(ev::JackToZero{std::uint8_t{0}, 1}); }),
            "assembly error: unsupported: phasage JackToZero(Reaction) on support node 1 component 0: the unit-jack "
            "reaction influence is exactly zero (the structure offers no resistance at that DOF — a mechanism "
            "direction), so no finite jack can move the reaction");
  // The refused event leaves the accumulated result untouched.
  EXPECT_EQ(run.state().acc, before);
}

TEST(PhasageSupport, Refusals) {
  Model model = two_spans();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both support-kind refusals share this ending, which is matched verbatim.
  const std::string rigid_tail =
      " on support node 1: only axis-aligned Rigid supports are supported (elastic / unilateral kinds and "
      "rot_alpha-skewed supports need a support-frame reaction/displacement transfer) — keep the support rigid or "
      "extend the STG-1 surface";
  // Same blocking as a fixed support, but of the elastic-diagonal kind.
  const Support elastic{1, kFixed, SupportElasticDiag{}, {}};
  // A rot_alpha that is set, even to 0.0, makes the support skewed.
  const Support skewed{1, kFixed, SupportRigid{}, 0.0};
  // Rows cover a node never activated, a component the roller leaves free (0), one past the last
  // component (6), NaN on a free component (the component error wins), non-finite values, Fois on
  // a zero displacement at pinned node 1, both support kinds, and a free rotation.
  const struct {
    std::vector<ph::PhaseEvent> before;
    ph::PhaseEvent event;
    std::string text;
  } cases[] = {
      {{}, ev::Jack{ph::JackMode::Absolu, 0.1, 5, 2},
       "phasage jack/support event targets support node 5, which is not an active support at this point of the "
       "timeline (never activated, deactivated, or absent from the support pool) — activate the support before "
       "jacking or replacing it"},
      {{}, ev::Jack{ph::JackMode::Absolu, 0.1, 2, 0},
       "phasage jack on support node 2 SPATIALE component 0: the support does not rigidly block that DOF (a jack "
       "imposes a displacement, which only a rigid Dirichlet DOF can carry)"},
      {{}, ev::Jack{ph::JackMode::Absolu, 0.1, 2, 6},
       "phasage jack on support node 2 SPATIALE component 6: the support does not rigidly block that DOF (a jack "
       "imposes a displacement, which only a rigid Dirichlet DOF can carry)"},
      // The component is checked before the value, the value before the state is read.
      {{}, ev::Jack{ph::JackMode::Fois, nan, 2, 0},
       "phasage jack on support node 2 SPATIALE component 0: the support does not rigidly block that DOF (a jack "
       "imposes a displacement, which only a rigid Dirichlet DOF can carry)"},
      {{}, ev::Jack{ph::JackMode::Fois, nan, 2, 2},
       "assembly error: unsupported: phasage jack on support node 2 component 2: value NaN is not finite"},
      {{}, ev::Jack{ph::JackMode::Relatif, -std::numeric_limits<double>::infinity(), 2, 2},
       "assembly error: unsupported: phasage jack on support node 2 component 2: value -inf is not finite"},
      {{}, ev::Jack{ph::JackMode::Fois, 2.0, 1, 2},
       "phasage jack FOIS on support node 1 component 2: the current accumulated displacement is exactly zero, so "
       "scaling it is meaningless — use ABSOLU or RELATIF to impose a value"},
      {{}, ev::ReplaceSupport{skewed}, "assembly error: unsupported: phasage ReplaceSupport (new definition)" + rigid_tail},
      {{}, ev::ReplaceSupport{elastic}, "assembly error: unsupported: phasage ReplaceSupport (new definition)" + rigid_tail},
      {{}, ev::JackToZero{std::uint8_t{5}, 2},
       "phasage jack on support node 2 SPATIALE component 5: the support does not rigidly block that DOF (a jack "
       "imposes a displacement, which only a rigid Dirichlet DOF can carry)"},
  };
  for (const auto& c : cases) {
    auto run = run_on(model);
    // Only span 1 is loaded. Every row's before list is empty, so the refused event is the first
    // thing applied after this.
    run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::Charg{{uniform(1, -kQ)}}});
    const auto before = run.state().acc;
    EXPECT_EQ(error_of([&] {
                run.run(c.before);
                run.apply(c.event);
              }),
              c.text)
        << ph::event_name(c.event);
    // Each refusal must leave the accumulated result unchanged.
    EXPECT_EQ(run.state().acc, before) << ph::event_name(c.event);
  }
}

TEST(PhasageSupport, NonRigidSupportsAreRefusedPerEvent) {
  Model model = two_spans();
  // Setting rot_alpha on the model's own first support record, even to 0.0, makes support node 1
  // skewed.
  model.supports[0].rot_alpha = 0.0;
  const std::string tail =
      " on support node 1: only axis-aligned Rigid supports are supported (elastic / unilateral kinds and "
      "rot_alpha-skewed supports need a support-frame reaction/displacement transfer) — keep the support rigid or "
      "extend the STG-1 surface";
  const struct {
    ph::PhaseEvent event;
    const char* name;
  } cases[] = {{ev::Jack{ph::JackMode::Absolu, 0.1, 1, 2}, "Jack"},
               {ev::JackToZero{std::nullopt, 1}, "JackToZero"},
               {ev::ReplaceSupport{Support{1, kFixed, SupportRigid{}, {}}}, "ReplaceSupport (old definition)"}};
  for (const auto& c : cases) {
    auto run = run_on(model);
    // Only activation runs here, no load; the refusal needs no solved state.
    run.apply(ev::Activate{{1, 2}, {1, 2, 3}});
    // The expected text is the prefix, then the event name, then the shared tail.
    EXPECT_EQ(error_of([&] { run.apply(c.event); }), std::string("assembly error: unsupported: phasage ") + c.name + tail);
  }
}

// A snapshot keeps ids as they are: an override on a node the model does not have is no
// support of this structure, and the support events say so instead of failing a look-up.
TEST(PhasageSupport, OverrideOnANodeOutsideTheModelIsNoSupport) {
  const Model model = two_spans();
  auto saved = loaded_two_spans();
  saved.apply(ev::Sauver{"s"});
  ph::PhasingSnapshot snap = saved.snapshots().front().second;
  // Node 99 is listed as active and given an override, although the model has no such node.
  snap.active_supports.push_back(99);
  snap.support_overrides.push_back(Support{99, kFixed, SupportRigid{}, {}});
  const ph::PhaseEvent events[] = {ev::Jack{ph::JackMode::Relatif, 0.1, 99, 2}, ev::JackToZero{std::nullopt, 99},
                                   ev::JackToZero{std::uint8_t{2}, 99},
                                   ev::ReplaceSupport{Support{99, kPinned, SupportRigid{}, {}}}};
  for (const auto& event : events) {
    // Each event runs on a fresh run resumed from the edited snapshot.
    auto run = ph::PhasageRun::resume(std::make_shared<const Model>(model), law_of(), snap);
    EXPECT_EQ(error_of([&] { run.apply(event); }),
              "phasage jack/support event targets support node 99, which is not an active support at this point of "
              "the timeline (never activated, deactivated, or absent from the support pool) — activate the support "
              "before jacking or replacing it")
        << ph::event_name(event);
  }
}

TEST(PhasageSupport, ReactionJackRefusedWithActiveCablesBeforeAnySolve) {
  auto run = loaded_two_spans();
  // Writes an active cable straight into the state; no cable solve has run.
  run.state_mut().active_cables[1] = 10.0;
  const auto stamps = run.state().regime_stamps.size();
  EXPECT_EQ(error_of([&] { run.apply(ev::JackToZero{std::uint8_t{2}, 2}); }),
            "phasage cable event rejected: JackToZero(Reaction) on support node 2 while cables are active: the "
            "unit-influence reaction-zeroing algebra is linear-only and a catenary-coupled structure violates it — "
            "use Jack with an explicit displacement, or JackToZero(Displacement)");
  // The refusal pushes no regime stamp.
  EXPECT_EQ(run.state().regime_stamps.size(), stamps);
}

// A state-derived jack on a DOF with a prestress share notes the ledgers once, the first wins.
TEST(PhasageSupport, StateDerivedJacksInvalidateTheLedgers) {
  auto run = loaded_two_spans();
  run.apply(ev::Jack{ph::JackMode::Relatif, -0.01, 2, 2});
  // Puts a non-zero value at B's dz in the s_po ledger.
  run.state_mut().ledgers.s_po.u_full[kBz] = 1e-3;
  // Relatif carries its own magnitude, so even with that share present it leaves the ledgers
  // valid.
  run.apply(ev::Jack{ph::JackMode::Relatif, -0.01, 2, 2});
  EXPECT_FALSE(run.state().ledgers.ledger_invalidated_by);
  // The displacement form derives its magnitude from the accumulated state, which has a share
  // there, so the ledgers are marked invalid.
  run.apply(ev::JackToZero{std::nullopt, 2});
  ASSERT_TRUE(run.state().ledgers.ledger_invalidated_by);
  EXPECT_EQ(*run.state().ledgers.ledger_invalidated_by,
            "JackToZero (displacement form) on support node 2 at date 28 (the jack magnitude is derived from the "
            "accumulated state, whose prestress share at that DOF is non-zero — the increment is un-decomposable by "
            "origin)");

  auto freed = loaded_two_spans();
  // Gives B's dz reaction a non-zero s_dp share before that DOF is freed.
  freed.state_mut().ledgers.s_dp.reactions[kBz] = -2.0;
  freed.apply(ev::ReplaceSupport{Support{2, Flags6{false, true, false, false, false, false}, SupportRigid{}, {}}});
  EXPECT_EQ(*freed.state().ledgers.ledger_invalidated_by,
            "ReplaceSupport on node 2 at date 28 (the released reaction carries a non-zero prestress share — its "
            "spring-back is one un-decomposable mixed-origin increment)");
  // Freeing the DOF also clears that ledger's reaction entry.
  EXPECT_EQ(freed.state().ledgers.s_dp.reactions[kBz], 0.0);
}

}  // namespace
