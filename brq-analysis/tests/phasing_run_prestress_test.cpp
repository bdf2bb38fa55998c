// Staging run, tendon events: instantaneous losses, elastic shortening of earlier tendons,
// strands on their casting bench, the manual deferred-loss fraction, de-tensioning, grouting,
// and every refusal of the tendon inputs and events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "phasing/live_tendon_loads.hpp"
#include "brq_model/number_text.hpp"
#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::CaseResult;
namespace pre = brq_model::prestress;

// Young's modulus of the concrete bar. Both the bar's stiffness and the hand-worked
// elastic-shortening losses use it, so each expected shortening divides by this value.
constexpr double kConcreteE = 35000.0;
constexpr double kArea = 0.5;
// Non-finite inputs for the refusal cases. Their printed forms ("NaN", "inf", "-inf") show up in
// the expected messages.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One concrete bar along X, pinned at its origin, free to shorten at its extremity. The law
// (when given) covers material 1.
Model bar_of(double length) {
  // Two nodes at x = 0 and x = length carry one bar with the concrete modulus and kArea as its
  // section area.
  Builder b = line({0.0, length}, kConcreteE, kArea, 0.04);
  // A pin at node 1 and a roller at node 2 leave the bar free to shorten axially. Its axial end
  // force therefore equals the tendon force with its sign reversed, which the tests below check.
  b.support(1, kPinned);
  b.support(2, kRoller);
  return b.model;
}

// A tendon on bar 1 whose three geometry terms are zero. Its only equivalent load is the axial
// force given last.
ph::TendonWithLosses centred(double force, ph::TendonLosses losses = {}) {
  return {{1, 0.0, 0.0, 0.0, force}, losses};
}

// Sets only the steel modulus and the steel area; every other loss input keeps its default.
ph::TendonLosses steel(double ap) {
  ph::TendonLosses l;
  l.ep = 195000.0;
  l.ap = ap;
  return l;
}

// The worked friction case. Its exponent is mu·alpha + k·s = 0.19·0.1 + 0.001·10 = 0.029, and the
// 0.006 draw-in drives the set-back.
ph::TendonLosses friction_example() {
  ph::TendonLosses l = steel(0.0021);
  l.p0 = 3.0;
  l.mu = 0.19;
  l.alpha = 0.1;
  l.k = 0.001;
  l.s = 10.0;
  l.delta = 0.006;
  return l;
}

// Activates bar 1 with the supports at nodes 1 and 2, then tensions every tendon of the list in a
// single PrestressLosses event.
ph::PhasageRun tensioned(double length, std::vector<ph::TendonWithLosses> tendons, Law law = {}) {
  auto run = run_on(bar_of(length), law);
  run.run({ev::Activate{{1}, {1, 2}}, ev::PrestressLosses{std::move(tendons)}});
  return run;
}

// Component 6 is the first force component at the bar's second end.
double axial(const CaseResult& c) { return c.bar_forces[0].f_local[6]; }  // N, tension positive

TEST(PhasagePrestress, FrictionAndSetBackOfTheWorkedExample) {
  const auto run = tensioned(40.0, {centred(1.0, friction_example())});
  // Friction factor at the section s = 10: exp(-0.029) = 0.971416.
  const double phi_f = std::exp(-(0.19 * 0.1 + 0.001 * 10.0));
  // Slope of the friction stress loss per unit length: (3 / 0.0021) · 0.029 / 10 = 4.142857.
  const double p = (3.0 / 0.0021) * (0.19 * 0.1 + 0.001 * 10.0) / 10.0;
  // Set-back length λ = √(195000 · 0.006 / 4.142857) = 16.805. It exceeds s = 10, so the section
  // lies inside the set-back zone.
  const double lambda = std::sqrt(195000.0 * 0.006 / p);
  EXPECT_NEAR(phi_f, 0.971416, 5e-7);
  EXPECT_NEAR(p, 4.142857, 5e-7);
  EXPECT_NEAR(lambda, 16.8052, 5e-5);
  // Set-back stress loss at the section: 2p(λ − s) = 2 · 4.142857 · 6.8052 = 56.3857.
  EXPECT_NEAR(2.0 * p * (lambda - 10.0), 56.3857, 5e-5);
  const ph::LiveTendon& t = run.state().live_tendons.at(0);
  // Expected force = 3 · 0.971416 − 0.0021 · 56.3857 = 2.914248 − 0.118410 = 2.795839. With p0 > 0
  // the jacking force comes from p0, and the tendon's own force of 1.0 plays no part.
  EXPECT_NEAR(t.force, 2.795839, 5e-7);
  EXPECT_DOUBLE_EQ(t.losses.sigma_pi, t.force / 0.0021);  // resolved from the force
  // Before any Date the run's clock stands at 28, which matches the 28 + … dates used further
  // down.
  EXPECT_EQ(t.t0, 28.0);
  EXPECT_NEAR(axial(run.state().acc), -t.force, 1e-10 * t.force);  // solved: 1e-10 holds on any kernel
  // Only prestress has acted so far, so the whole accumulated state sits in the S(P0) ledger.
  EXPECT_EQ(run.state().acc, run.state().ledgers.s_po);
  EXPECT_EQ(run.state().regime_stamps, (std::vector<ph::RegimeStamp>{{"prestress", ph::AnalysisRegime::Linear}}));
}

TEST(PhasagePrestress, InstantaneousLossCases) {
  struct Case {
    const char* what;
    double length;
    ph::TendonLosses losses;
    double force;
    double expected;
  };
  // p0 = 0 takes the jacking force from the tendon force of 3.0, which reproduces the worked
  // result 2.795839.
  ph::TendonLosses own_force = friction_example();
  own_force.p0 = 0.0;
  // With Ap = 0 there is no set-back term, leaving only friction: 3 · exp(-0.029).
  ph::TendonLosses no_steel = friction_example();
  no_steel.ap = 0.0;
  ph::TendonLosses beyond = steel(0.0021);
  beyond.p0 = 3.0;
  beyond.k = 0.001;
  // With λ < s the section keeps only the friction loss, since k·s = 0.03 and mu = 0 give 3 ·
  // exp(-0.03).
  beyond.s = 30.0;  // λ = √(ep·δ/(P0·k/ap)) = 28.6 < s
  beyond.delta = 0.006;
  // With no friction and s left at its default 0, the draw-in spreads over the whole 40 length: 3
  // − 0.0021 · 195000 · 0.006 / 40 = 2.93857.
  ph::TendonLosses frictionless = steel(0.0021);
  frictionless.p0 = 3.0;
  frictionless.delta = 0.006;
  // Same friction factor and loss slope as the worked example, reused in the expected formulas
  // below.
  const double phi_ex = std::exp(-0.029);
  const double p_ex = (3.0 / 0.0021) * 0.029 / 10.0;
  const Case cases[] = {
      {"p0 = 0 jacks with the force", 40.0, own_force, 3.0, 2.795839},
      {"no steel area, no set-back", 40.0, no_steel, 1.0, 3.0 * phi_ex},
      {"set-back over the whole bar", 10.0, friction_example(), 1.0,
       3.0 * phi_ex - 0.0021 * (p_ex * 10.0 + 195000.0 * 0.006 / 10.0 - 2.0 * p_ex * 10.0)},
      {"section beyond the set-back length", 40.0, beyond, 1.0, 3.0 * std::exp(-0.03)},
      {"frictionless set-back at s = 0", 40.0, frictionless, 1.0, 3.0 - 0.0021 * 195000.0 * 0.006 / 40.0},
  };
  // Each case gets a fresh run, so no tendon from an earlier case is still present to shorten this
  // one.
  for (const Case& c : cases) {
    const auto run = tensioned(c.length, {centred(c.force, c.losses)});
    EXPECT_NEAR(run.state().live_tendons.at(0).force, c.expected, 5e-7) << c.what;
  }
}

// Two runs. The first tendons one strand; the second adds an equal strand in a later event.
TEST(PhasagePrestress, SecondTendonShortensTheFirst) {
  const auto run = tensioned(10.0, {centred(2.0, steel(0.0015))});
  auto both = tensioned(10.0, {centred(2.0, steel(0.0015))});
  both.apply(ev::PrestressLosses{{centred(2.0, steel(0.0015))}});
  const auto& s = both.state();
  EXPECT_EQ(run.state().live_tendons[0].force, 2.0);  // nothing shortens the first at its own tensioning
  // Elastic shortening of the first strand: Ap·Ep/E · P/A = 0.0015 · (195000/35000) · 2 / 0.5 =
  // 0.0334286.
  EXPECT_NEAR(2.0 - s.live_tendons[0].force, 0.0334286, 5e-8);
  EXPECT_EQ(s.live_tendons[1].force, 2.0);
  // The bar carries 2 − 0.0334286 + 2 = 3.966571 in compression.
  EXPECT_NEAR(axial(s.acc), -3.966571, 5e-7);
  // The second tensioning is followed by a redistribution increment, which carries the shortening
  // loss of the first strand.
  const std::vector<ph::RegimeStamp> stamps{{"prestress", ph::AnalysisRegime::Linear},
                                            {"prestress", ph::AnalysisRegime::Linear},
                                            {"redistribution", ph::AnalysisRegime::Linear}};
  EXPECT_EQ(s.regime_stamps, stamps);
}

TEST(PhasagePrestress, RelaxationOfClassTwoAtOneThousandHours) {
  ph::TendonLosses l;
  l.relaxation = brq_model::creep::RelaxationClass::Class2;
  l.sigma_pi = 1395.0;
  l.fpk = 1860.0;
  // σpi/fpk = 1395/1860 = 0.75. The result is a stress: 21.189 after 1000 hours, nothing at time
  // zero, and nothing once the class is cleared.
  EXPECT_NEAR(ph::relaxation_after(l, 1000.0), 21.189, 5e-4);
  EXPECT_EQ(ph::relaxation_after(l, 0.0), 0.0);
  l.relaxation.reset();
  EXPECT_EQ(ph::relaxation_after(l, 1000.0), 0.0);
}

// Relaxation alone: the law covers another material, so no creep and no shrinkage reach the bar.
ph::TendonLosses relaxing() {
  // Ap = 0.0015, Class 2, fpk = 1860. A force of 1395 · 0.0015 resolves to σpi = 1395, the same
  // stress ratio of 0.75 as above.
  ph::TendonLosses l = steel(0.0015);
  l.relaxation = brq_model::creep::RelaxationClass::Class2;
  l.fpk = 1860.0;
  return l;
}

Law elsewhere() {
  // The creep law is moved onto material 2, which no bar in these models uses.
  Law law = creeping_concrete();
  law.material = 2;
  return law;
}

TEST(PhasagePrestress, DateAccruesTheRelaxationOfItsWindow) {
  auto run = tensioned(10.0, {centred(1395.0 * 0.0015, relaxing())}, elsewhere());
  // 1000/24 days after the tensioning date of 28 is exactly 1000 hours of relaxation.
  run.apply(ev::Date{28.0 + 1000.0 / 24.0});
  // The expected force loss is Ap times the 1000-hour relaxation stress, scaled by 5/6.
  const double loss = 0.0015 * (5.0 / 6.0) * ph::relaxation_after(run.state().live_tendons[0].losses, 1000.0);
  EXPECT_NEAR(1395.0 * 0.0015 - run.state().live_tendons[0].force, loss, 1e-15);
  // As a stress this is (5/6) · 21.189 ≈ 17.66.
  EXPECT_NEAR(loss / 0.0015, (5.0 / 6.0) * 21.189, 5e-4);
  EXPECT_EQ(run.state().regime_stamps.back().increment_class, "date-losses");
}

// Steel area without steel modulus: every loss term is scaled by Ep = 0, so nothing is lost.
TEST(PhasagePrestress, NoSteelModulusNoDeferredLoss) {
  ph::TendonLosses l;
  l.ap = 0.0015;
  auto run = tensioned(10.0, {centred(2.0, l)}, creeping_concrete());
  // The creeping law does cover this bar, so the increment is stamped date-creep. Ep = 0, however,
  // leaves the tendon force exactly at 2.0.
  run.apply(ev::Date{1000.0});
  EXPECT_EQ(run.state().live_tendons[0].force, 2.0);
  EXPECT_EQ(run.state().regime_stamps.back().increment_class, "date-creep");
}

// A fraction taken after a Date counts only the loss still to come: ratio 1 after a first date
// leaves nothing for the horizon, and the total is the full loss once.
TEST(PhasagePrestress, LossRatioRunsFromTheClock) {
  // σpi = 1395 on Ap = 0.0015 gives P = 2.0925.
  const double p = 1395.0 * 0.0015;
  auto run = tensioned(10.0, {centred(p, relaxing())}, elsewhere());
  const ph::TendonLosses& l = run.state().live_tendons[0].losses;
  // 876000 hours = 36500 days, the horizon that the later Date of 28 + 36500 reaches.
  const double full = 0.0015 * (5.0 / 6.0) * ph::relaxation_after(l, 876000.0);
  // After 1000 hours have already accrued, a ratio of 1 takes the whole remainder up to the
  // horizon, so the total lost equals the full loss.
  run.run({ev::Date{28.0 + 1000.0 / 24.0}, ev::PrestressLossRatio{{1}, 1.0}});
  const ph::LiveTendon& t = run.state().live_tendons[0];
  EXPECT_NEAR(p - t.force, full, 1e-14);
  EXPECT_EQ(run.state().regime_stamps.back().increment_class, "loss-ratio");
  const double before = t.force;
  // Moving the Date to the horizon adds nothing more, and the credit left by the ratio is used up.
  run.apply(ev::Date{28.0 + 36500.0});
  EXPECT_EQ(run.state().live_tendons[0].force, before);
  EXPECT_NEAR(run.state().live_tendons[0].manual_loss_credit, 0.0, 1e-15);
  // The losses sit in S(ΔP) and nowhere else.
  const auto& s = run.state();
  // Axial force here is tension-positive, so the loss shows in the S(ΔP) ledger as +full, while
  // the accumulated axial force is −(p − full).
  EXPECT_NEAR(axial(s.ledgers.s_dp), full, 1e-14);
  EXPECT_NEAR(axial(s.acc), -(p - full), 1e-10 * p);  // solved: 1e-10 holds on any kernel
}

// Past the design horizon no deferred loss remains: a fraction of it changes nothing, where
// reading the clock beyond the horizon would give the steel its relaxation back.
TEST(PhasagePrestress, LossRatioPastTheHorizonLeavesTheForce) {
  const double p = 1395.0 * 0.0015;
  auto run = tensioned(10.0, {centred(p, relaxing())}, elsewhere());
  // 28 + 40000 lies beyond the horizon of 28 + 36500.
  run.apply(ev::Date{28.0 + 40000.0});
  // s is a reference to the state, so the checks after the ratio read the state as it stands after
  // that event.
  const ph::PhasingState& s = run.state();
  const double force = s.live_tendons[0].force;
  // If the stamp count stays the same, the ratio recorded no increment at all.
  const auto stamps = s.regime_stamps.size();
  run.apply(ev::PrestressLossRatio{{1}, 1.0});
  EXPECT_EQ(s.live_tendons[0].force, force);
  EXPECT_EQ(s.live_tendons[0].manual_loss_credit, 0.0);
  EXPECT_EQ(s.regime_stamps.size(), stamps);
}

TEST(PhasagePrestress, LossRatioThenDateAccruesOnlyTheRest) {
  const double p = 1395.0 * 0.0015;
  auto run = tensioned(10.0, {centred(p, relaxing())}, elsewhere());
  const double full = 0.0015 * (5.0 / 6.0) * ph::relaxation_after(run.state().live_tendons[0].losses, 876000.0);
  // A ratio of 0.3 before any Date takes 0.3 of the full loss up to the horizon.
  run.apply(ev::PrestressLossRatio{{1}, 0.3});
  EXPECT_NEAR(p - run.state().live_tendons[0].force, 0.3 * full, 1e-15);
  // The Date then adds only the remaining 0.7, so the total is the full loss, not 1.3 times it.
  run.apply(ev::Date{28.0 + 36500.0});
  EXPECT_NEAR(p - run.state().live_tendons[0].force, full, 1e-14);
}

// A strand on its casting bench does not act on the concrete: tensioning, losses and a
// de-tensioning change its force only; the release applies the force it then has, once.
ph::TendonLosses on_bench_strand() {
  // The relaxing strand gains a bond record in the OnBench state, with l_bt = 0.5.
  ph::TendonLosses l = relaxing();
  pre::PretensionBond bond;
  bond.l_bt = 0.5;
  bond.state = pre::BenchState::OnBench;
  l.pretension = bond;
  return l;
}

TEST(PhasagePrestress, StrandOnTheBenchLoadsTheConcreteOnlyAtRelease) {
  const double p = 1395.0 * 0.0015;
  auto run = tensioned(10.0, {centred(p, on_bench_strand())}, elsewhere());
  // The zero increment is the baseline. The concrete must still equal it after tensioning, a Date
  // and a ratio.
  const CaseResult zero = run.ctx().zero_increment();
  EXPECT_EQ(run.state().acc, zero);
  run.run({ev::Date{28.0 + 1000.0 / 24.0}, ev::PrestressLossRatio{{1}, 0.5}});
  EXPECT_EQ(run.state().acc, zero);
  const double at_release = run.state().live_tendons[0].force;
  // Relaxation over the window plus half of the remaining deferred loss have lowered the force
  // below p.
  EXPECT_LT(at_release, p);

  run.apply(ev::ReleaseBench{{1}});
  const auto& s = run.state();
  const ph::LiveTendon& t = s.live_tendons[0];
  EXPECT_EQ(t.losses.pretension->state, pre::BenchState::Transferred);
  // Elastic shortening of the strand under its own transfer: ΔP = Ap·Ep/E·P/A.
  const double shortening = 0.0015 * (195000.0 / kConcreteE) * at_release / kArea;
  // The factor is 0.0015 · 5.5714 / 0.5 = 0.016714, so the release loses 1.67% of the force it
  // applies.
  EXPECT_NEAR(at_release - t.force, shortening, 1e-14);
  EXPECT_NEAR(axial(s.acc), -t.force, 1e-10 * t.force);  // the concrete holds the strand's force, once
  const std::vector<ph::RegimeStamp> tail{{"bench_release", ph::AnalysisRegime::Linear},
                                          {"redistribution", ph::AnalysisRegime::Linear}};
  EXPECT_EQ(std::vector<ph::RegimeStamp>(s.regime_stamps.end() - 2, s.regime_stamps.end()), tail);
  // The strand is now Transferred, so a second release finds no on-bench strand.
  EXPECT_EQ(error_of([&] { run.apply(ev::ReleaseBench{{1}}); }),
            "phasage ReleaseBench event rejected: ReleaseBench: bar 1 carries no live on-bench pretensioned strand "
            "to release (tension a pretensioned strand on it first, or it was already released)");
}

TEST(PhasagePrestress, DetensionOfAStrandOnTheBenchLoadsNothing) {
  auto run = tensioned(10.0, {centred(2.0, on_bench_strand())});
  run.apply(ev::Detension{{1}});
  // The on-bench strand is removed, and since it never loaded the concrete, nothing is loaded now.
  EXPECT_TRUE(run.state().live_tendons.empty());
  EXPECT_EQ(run.state().acc, run.ctx().zero_increment());
}

TEST(PhasagePrestress, DetensionReleasesEveryTendonOfTheBar) {
  // A lossless 2.0 and a 1.0 tendon with steel. The second shortens the first, but de-tensioning
  // removes both, so what cancels is their combined force.
  auto run = tensioned(10.0, {centred(2.0), centred(1.0, steel(0.0015))});
  run.apply(ev::Detension{{1}});
  const auto& s = run.state();
  EXPECT_TRUE(s.live_tendons.empty());
  EXPECT_NEAR(axial(s.acc), 0.0, 1e-10 * 3.0);  // solved: what cancels is of the two tendons' force
  EXPECT_EQ(s.regime_stamps.back().increment_class, "detension");
}

TEST(PhasagePrestress, GroutBondsTheUnbondedTendons) {
  ph::TendonLosses unbonded = steel(0.0015);
  unbonded.bonded = false;
  auto run = tensioned(10.0, {centred(2.0, unbonded)});
  run.apply(ev::Grout{{1}});
  // Grouting sets bonded on the live tendon, and a second Grout then finds nothing left unbonded.
  EXPECT_TRUE(run.state().live_tendons[0].losses.bonded);
  EXPECT_EQ(error_of([&] { run.apply(ev::Grout{{1}}); }),
            "phasage Grout event rejected: Grout: every live tendon on bar 1 is already bonded (double-grout)");
}

TEST(PhasagePrestress, EventRefusals) {
  // Ap = 0, so this tendon carries no deferred losses, which is why a ratio on bar 1 is refused
  // further down.
  auto run = tensioned(10.0, {centred(2.0, steel(0.0))});
  struct Case {
    ph::PhaseEvent event;
    std::string message;
  };
  // Ratios appear in the messages as number text: 0, -0.5, 1.5, inf and NaN.
  const std::string ratio_tail = " is not a real fraction in (0, 1] (a manual deferred-loss fraction must be > 0 and <= 1)";
  const std::string ratio = "phasage PrestressLossRatio event rejected: PrestressLossRatio: ratio ";
  // The NaN case with an empty bar list reports the ratio, so the ratio is checked before the bar
  // list. The Detension on {1, 5} is refused as a whole, and bar 1 keeps its tendon.
  const Case cases[] = {
      {ev::PrestressLossRatio{{1}, 0.0}, ratio + "0" + ratio_tail},
      {ev::PrestressLossRatio{{1}, -0.5}, ratio + "-0.5" + ratio_tail},
      {ev::PrestressLossRatio{{1}, 1.5}, ratio + "1.5" + ratio_tail},
      {ev::PrestressLossRatio{{1}, kInf}, ratio + "inf" + ratio_tail},
      {ev::PrestressLossRatio{{}, kNaN}, ratio + "NaN" + ratio_tail},
      {ev::PrestressLossRatio{{}, 1.0}, "phasage PrestressLossRatio event rejected: PrestressLossRatio names no bar (empty list)"},
      {ev::PrestressLossRatio{{1}, 1.0},
       "phasage PrestressLossRatio event rejected: PrestressLossRatio: bar 1 carries no live loss-bearing tendon "
       "(Ap > 0) to apply a deferred-loss fraction to (tension a lossy tendon on it first)"},
      {ev::Detension{{}}, "phasage Detension event rejected: Detension names no bar (empty list)"},
      {ev::Detension{{1, 5}},
       "phasage Detension event rejected: Detension: bar 5 carries no live tendon to de-tension (tension one first, "
       "or it was already de-tensioned)"},
      {ev::Grout{{}}, "phasage Grout event rejected: Grout names no bar (empty list)"},
      {ev::Grout{{5}}, "phasage Grout event rejected: Grout: bar 5 carries no live tendon to grout (tension it first)"},
      {ev::Grout{{1}}, "phasage Grout event rejected: Grout: every live tendon on bar 1 is already bonded (double-grout)"},
      {ev::ReleaseBench{{}}, "phasage ReleaseBench event rejected: ReleaseBench names no bar (empty list)"},
  };
  // Each refused event must leave the accumulated state and the one live tendon as they were.
  const CaseResult before = run.state().acc;
  for (const Case& c : cases) EXPECT_EQ(error_of([&] { run.apply(c.event); }), c.message);
  EXPECT_EQ(run.state().acc, before);
  EXPECT_EQ(run.state().live_tendons.size(), 1u);
}

TEST(PhasagePrestress, LossesOnADeactivatedBarAreRefused) {
  // Two bars, fixed at node 1 and on rollers at nodes 2 and 3.
  Builder b = line({0.0, 10.0, 20.0}, kConcreteE, kArea, 0.04);
  b.support(1, kFixed);
  b.support(2, kRoller);
  b.support(3, kRoller);
  auto run = run_on(b.model, elsewhere());
  ph::TendonWithLosses t = centred(2.0, relaxing());
  t.tendon.bar = 2;
  // The tendon sits on bar 2, and that bar is then deactivated along with the roller at node 3.
  run.run({ev::Activate{{1, 2}, {1, 2, 3}}, ev::PrestressLosses{{t}}, ev::Deactivate{{2}, {3}}});
  // The ratio is checked at the run's current date of 28 and is refused with the same
  // deactivated-bar message a Date would give.
  EXPECT_EQ(error_of([&] { run.apply(ev::PrestressLossRatio{{2}, 0.5}); }),
            "phasage Date(28) with a live prestress tendon on DEACTIVATED bar 2: deferred losses cannot accrue on an "
            "inactive bar (deactivating a tensioned tendon's bar across Date events is rejected)");
  EXPECT_EQ(error_of([&] { run.apply(ev::Date{40.0}); }),
            "phasage Date(40) with a live prestress tendon on DEACTIVATED bar 2: deferred losses cannot accrue on an "
            "inactive bar (deactivating a tensioned tendon's bar across Date events is rejected)");
}

TEST(PhasagePrestress, TendonInputRefusals) {
  const std::string head = "assembly error: unsupported: phasage tendon on bar 1: ";
  const std::string overflow = "assembly error: overflow: phasage tendon on bar 1: ";
  struct Case {
    const char* what;
    ph::TendonWithLosses tendon;
    std::string message;
  };
  // Builds the worked-example tendon with force 3.0, then applies one change to it.
  const auto with = [](auto change) {
    ph::TendonWithLosses t = centred(3.0, friction_example());
    change(t);
    return t;
  };
  const Case cases[] = {
      {"eccentricity", with([](auto& t) { t.tendon.e_mid = kNaN; }), head + "e_mid = NaN is not finite"},
      {"force", with([](auto& t) { t.tendon.force = kInf; }), head + "force = inf is not finite"},
      {"loss input", with([](auto& t) { t.losses.delta = -kInf; }), head + "delta = -inf is not finite"},
      {"bond input", with([](auto& t) {
         pre::PretensionBond bond;
         bond.l_bt = 1.0;
         bond.origin_offset = kNaN;
         t.losses.pretension = bond;
       }),
       head + "origin_offset = NaN is not finite"},
      {"negative mu", with([](auto& t) { t.losses.mu = -0.1; }), head + "friction coefficient mu = -0.1 is negative"},
      {"negative k", with([](auto& t) { t.losses.k = -0.001; }), head + "friction coefficient k = -0.001 is negative"},
      {"set-back at s = 0 under friction", with([](auto& t) { t.losses.s = 0.0; }),
       head + "the anchorage set-back needs s > 0 when friction acts (s = 0)"},
      {"force below zero", with([](auto& t) {
         // No friction and s = 0 spread a draw-in of 1.0 over the 40 length: 195000 · 1 / 40 =
         // 4875, so the force is 3 − 0.0021 · 4875 = −7.2375.
         t.losses = steel(0.0021);
         t.losses.p0 = 3.0;
         t.losses.delta = 1.0;
       }),
       head + "the force after the instantaneous losses is " + brq_model::num(3.0 - 0.0021 * 4875.0) + ", below zero"},
      // Finite inputs whose products pass the largest double.
      {"force after the losses past the largest double", with([](auto& t) { t.losses.delta = 1e308; }),
       overflow + "the force after the instantaneous losses passes the largest finite number"},
      {"loads past the largest double", with([](auto& t) { t.tendon.e_mid = 1e308; }),
       overflow + "its equivalent loads (its force times its eccentricities and slopes) pass the largest finite number"},
      {"inactive bar", with([](auto& t) { t.tendon.bar = 4; }),
       "phasage increment load targets bar 4, which is not active at this point of the timeline (a load on an "
       "inactive bar would take no effect; activate the bar before loading it)"},
  };
  // Each case gets a fresh 40-long bar, so the instantaneous losses match the worked example.
  for (const Case& c : cases) {
    auto run = run_on(bar_of(40.0));
    run.apply(ev::Activate{{1}, {1, 2}});
    // The first tendon of the list is already live when the second is refused.
    EXPECT_EQ(error_of([&] { run.apply(ev::PrestressLosses{{centred(1.0), c.tendon}}); }), c.message) << c.what;
    // The first tendon of the event stays live, yet no increment has been solved onto the
    // structure.
    EXPECT_EQ(run.state().live_tendons.size(), 1u) << c.what;
    EXPECT_EQ(run.state().acc, run.ctx().zero_increment()) << c.what;
  }
}

}  // namespace
