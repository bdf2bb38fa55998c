// Staged increments under the second-order and co-rotational regimes: the beam-column closed
// form about an accumulated compression, the indefinite tangent, the exact linear answer when no
// bar carries axial force, the geometric coupling of displaced supports, the refusals and their
// tags, and independence of the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "../src/phasing/gnl_increment.hpp"
#include "brq_analysis/phasing/gnl_increment.hpp"
#include "brq_testing/thread_count.hpp"
#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using Regime = ph::AnalysisRegime;
namespace gnl = brq_analysis::gnl_increment;
using brq_analysis::CaseResult;

constexpr std::size_t kDx = 0, kDy = 1, kRz = 5;
constexpr int kElements = 8;
constexpr Id kTip = kElements + 1;

// A cantilever along X of unit length, EI = 1 about both axes, clamped at node 1, in 8 bars;
// axially stiff, so the axial shortening stays small.
Builder cantilever() {
  Builder b;
  b.model.materials[0].e = 1.0;
  b.model.sections[0].kind = SectionConstant{Props{.sx = 1.0e4, .ix = 1.0, .iy = 1.0, .iz = 1.0}};
  for (int i = 0; i <= kElements; ++i) b.node(static_cast<double>(i) / kElements);
  for (Id i = 1; i <= kElements; ++i) b.bar(i, i + 1);
  b.support(1, kFixed);
  return b;
}

std::vector<Id> all_bars() {
  std::vector<Id> bars;
  for (Id i = 1; i <= kElements; ++i) bars.push_back(i);
  return bars;
}

constexpr double kPcr = std::numbers::pi * std::numbers::pi / 4.0;  // π²EI/(4L²)

// The cantilever built and compressed by P at its tip under the linear regime, then switched.
ph::PhasageRun compressed(const Model& model, double p, Regime regime, std::vector<Id> supports = {1}) {
  auto run = run_on(model);
  run.run({ev::Activate{all_bars(), std::move(supports)}, ev::Charg{{nodal(kTip, kDx, -p)}}, ev::SetRegime{regime}});
  return run;
}

double tip(const CaseResult& c, std::size_t component) { return c.u_full[6 * (kTip - 1) + component]; }

// The lateral tip deflection of a beam-column under P and H: H·(tan kL − kL)/(P·k).
TEST(GnlIncrement, SecondOrderTipFollowsTheBeamColumnClosedForm) {
  const double p = kPcr / 2.0, h = 1.0e-3;
  auto run = compressed(cantilever().model, p, Regime::SecondOrder);
  const double before = tip(run.state().acc, kDy);
  run.apply(ev::Charg{{nodal(kTip, kDy, h)}});
  const double k = std::sqrt(p);
  const double exact = h * (std::tan(k) - k) / (p * k);
  const double got = tip(run.state().acc, kDy) - before;
  EXPECT_LT(rel_diff(got, exact), 1e-4) << got << " vs " << exact;
  EXPECT_NEAR(got / (h / 3.0), 1.986, 1e-3);
  // The clamp takes the lateral load and the moment H·L + P·δ of the deflected column.
  const auto& r = run.state().acc.reactions;
  EXPECT_NEAR(std::abs(r[kDy]), h, 1e-12);
  EXPECT_LT(rel_diff(std::abs(r[kRz]), h * 1.0 + p * got), 1e-4);
  EXPECT_EQ(run.state().regime_stamps.back(), (ph::RegimeStamp{"charg", Regime::SecondOrder}));
  EXPECT_EQ(run.state().ledgers.ledger_invalidated_by,
            "Charg solved under the second_order regime at date 28 (ledger weighting is a superposition construct — "
            "linear-regime timelines only, docs/21 s.5.4; the raw ledgers stay readable and their sum still "
            "reproduces the master state)");
}

// One symbolic analysis serves every iteration; the profile counts the factorisations.
TEST(GnlIncrement, SecondOrderFactorisesOnOneSymbolicAnalysis) {
  auto run = compressed(cantilever().model, kPcr / 2.0, Regime::SecondOrder);
  const auto& state = run.state();
  const auto hinges = state.hinge_ledger();
  gnl::SecondOrderProfile profile;
  gnl::solve_gnl(run.ctx(), state.view(hinges), state.acc, Regime::SecondOrder, {nodal(kTip, kDy, 1e-3)}, &profile);
  EXPECT_EQ(profile.symbolic_analyses, 1u);
  EXPECT_GE(profile.iterations, 2u);
  EXPECT_EQ(profile.factor_seconds.size(), profile.iterations);
}

// Beyond the critical load of the accumulated compression the first tangent is indefinite: the
// event fails at iteration 1 and the accumulated state stays as it was.
TEST(GnlIncrement, SecondOrderBeyondCriticalLeavesTheStateUnchanged) {
  auto run = compressed(cantilever().model, 1.05 * kPcr, Regime::SecondOrder);
  const CaseResult before = run.state().acc;
  const auto stamps = run.state().regime_stamps.size();
  EXPECT_EQ(error_of([&] { run.apply(ev::Charg{{nodal(kTip, kDy, 1e-3)}}); }),
            "phasage SecondOrder stage increment [beyond_critical]: tangent K_e - KG(N_acc + N(du)) went indefinite "
            "at iteration 1 (2 negative pivots): the stage load exceeds the critical load of the accumulated + "
            "increment axial state; reduce the stage load or run a buckling analysis for the critical multiplier");
  EXPECT_EQ(run.state().acc, before);
  EXPECT_EQ(run.state().regime_stamps.size(), stamps);
}

// A shallow two-bar arch clamped at both feet, its crown pushed down: the bars' compression grows
// with the crown's drop, so the fixed point moves N from one iterate to the next. Below the limit
// load it converges to the value of an independent plane-frame P-Delta iteration; just below the
// limit it creeps too slowly for 30 iterations; above it the iterates drift until the tangent
// turns indefinite. A failure leaves the state as it was.
TEST(GnlIncrement, SecondOrderShallowArchOutcomes) {
  Builder arch;
  arch.node(-1.0);
  arch.node(0.0, 0.0, 0.1);
  arch.node(1.0);
  arch.bar(1, 2);
  arch.bar(2, 3);
  arch.support(1, kFixed);
  arch.support(3, kFixed);
  struct Row {
    double load;
    std::string error;  // the start of the error text; empty when the increment converges
  };
  const std::vector<Row> rows = {
      {1.0e5, ""},
      {2.4e5,
       "phasage SecondOrder stage increment [not_converged]: P-Delta fixed point: no convergence after 30 iterations "
       "(last rel_du "},
      {3.0e5,
       "phasage SecondOrder stage increment [beyond_critical]: tangent K_e - KG(N_acc + N(du)) went indefinite at "
       "iteration 6 (1 negative pivots)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.load);
    auto run = run_on(arch.model);
    run.run({ev::Activate{{1, 2}, {1, 3}}, ev::SetRegime{Regime::SecondOrder}});
    const std::string error = error_of([&] { run.apply(ev::Charg{{nodal(2, 2, -row.load)}}); });
    if (row.error.empty()) {
      EXPECT_EQ(error, "no error");
      EXPECT_LT(rel_diff(run.state().acc.u_full[6 + 2], -0.23043310988007762), 1e-9);
      continue;
    }
    EXPECT_EQ(error.substr(0, row.error.size()), row.error);
    EXPECT_EQ(run.state().acc, run.ctx().zero_increment());
    EXPECT_TRUE(run.state().regime_stamps.empty());
  }
}

// Clamped ends whose end bars release both bending rotations make a pin-ended beam-column: under
// P = Pcr/2 a mid-span load Q deflects it by Q·(tan(kL/2) − kL/2)/(2·P·k), and the clamps, which
// the released ends cannot bend, take no moment once the geometric share of the reactions has
// passed through the release condensation as KG did.
TEST(GnlIncrement, SecondOrderThroughEndReleases) {
  Builder b = cantilever();
  b.model.bars.front().releases = EndReleases{.ry_or = true, .rz_or = true};
  b.model.bars.back().releases = EndReleases{.ry_ex = true, .rz_ex = true};
  b.support(kTip, Flags6{false, true, true, true, true, true});
  const double p = std::numbers::pi * std::numbers::pi / 2.0, q = 1e-3;
  const Id mid = kElements / 2 + 1;
  auto run = compressed(b.model, p, Regime::SecondOrder, {1, kTip});
  const CaseResult before = run.state().acc;
  run.apply(ev::Charg{{nodal(mid, kDy, q)}});
  const auto& acc = run.state().acc;
  const double k = std::sqrt(p);
  const double exact = q * (std::tan(k / 2.0) - k / 2.0) / (2.0 * p * k);
  EXPECT_LT(rel_diff(acc.u_full[6 * (mid - 1) + kDy] - before.u_full[6 * (mid - 1) + kDy], exact), 1e-3);
  for (const Id node : {Id{1}, kTip}) {
    SCOPED_TRACE(node);
    EXPECT_NEAR(acc.reactions[6 * (node - 1) + kRz], 0.0, 1e-12 * q);
    EXPECT_NEAR(acc.reactions[6 * (node - 1) + kDy], -q / 2.0, 1e-9 * q);
  }
}

// With 400 short bars the products K·u cancel far below the stiffness terms: the residual rests
// at its rounding, above the relative tolerance, while the iterate no longer moves. The increment
// still converges, to the beam-column tip at kL = 1.
TEST(GnlIncrement, SecondOrderResidualAtItsRoundingFloorConverges) {
  constexpr int kFine = 400;
  Builder b;
  b.model.materials[0].e = 1.0;
  b.model.sections[0].kind = SectionConstant{Props{.sx = 1.0e6, .ix = 1.0, .iy = 1.0, .iz = 1.0}};
  std::vector<Id> bars;
  for (int i = 0; i <= kFine; ++i) b.node(static_cast<double>(i) / kFine);
  for (Id i = 1; i <= kFine; ++i) bars.push_back(b.bar(i, i + 1).id);
  b.support(1, kFixed);
  const Id end = kFine + 1;
  const double h = 1e-3;
  auto run = run_on(b.model);
  run.run({ev::Activate{bars, {1}}, ev::Charg{{nodal(end, kDx, -1.0)}}, ev::SetRegime{Regime::SecondOrder}});
  const double before = run.state().acc.u_full[6 * kFine + kDy];
  EXPECT_EQ(error_of([&] { run.apply(ev::Charg{{nodal(end, kDy, h)}}); }), "no error");
  const double got = run.state().acc.u_full[6 * kFine + kDy] - before;
  EXPECT_NEAR(got / (h / 3.0), 3.0 * (std::tan(1.0) - 1.0), 1e-6);
}

// A fixed-base portal of short stiff bars (columns and beam of unit length, n bars each, EI = 1)
// carrying p on both heads, then pushed sideways by h: indeterminate, so the axial forces change
// from iterate to iterate, and each solve is known only to about 1e-7 of du, far above 1e-12 once
// the residual has passed. The increment converges, to the sway of the same portal in 20 bars a member.
TEST(GnlIncrement, SecondOrderChangeAtTheNoiseOfTheSolveConverges) {
  const auto sway = [](int n, double ea) {
    Builder b;
    b.model.option = brq_model::AnalysisOption::Plane;
    b.model.materials[0].e = 1.0;
    b.model.sections[0].kind = SectionConstant{Props{.sx = ea, .ix = 1.0, .iy = 1.0, .iz = 1.0}};
    const Id foot1 = b.node(0.0), foot2 = b.node(1.0);
    std::vector<Id> bars;
    const auto member = [&](Id from, double x0, double y0, double x1, double y1, Id to) {
      for (int i = 1; i <= n; ++i) {
        const double s = static_cast<double>(i) / n;
        const Id next = i == n && to != 0 ? to : b.node(x0 + s * (x1 - x0), y0 + s * (y1 - y0));
        bars.push_back(b.bar(from, next).id);
        from = next;
      }
      return from;
    };
    const Id head1 = member(foot1, 0, 0, 0, 1, 0), head2 = member(foot2, 1, 0, 1, 1, 0);
    member(head1, 0, 1, 1, 1, head2);
    b.support(foot1, kFixed);
    b.support(foot2, kFixed);
    auto run = run_on(b.model);
    run.run({ev::Activate{bars, {foot1, foot2}}, ev::Charg{{nodal(head1, kDy, -5.0), nodal(head2, kDy, -5.0)}},
             ev::SetRegime{Regime::SecondOrder}});
    const double before = run.state().acc.u_full[6 * (head1 - 1) + kDx];
    EXPECT_EQ(error_of([&] { run.apply(ev::Charg{{nodal(head1, kDx, 1.0)}}); }), "no error");
    return run.state().acc.u_full[6 * (head1 - 1) + kDx] - before;
  };
  EXPECT_NEAR(sway(100, 1e6) / sway(20, 1e6), 1.0, 1e-5);
}

// No axial force anywhere, accumulated or from the increment: the linear increment exactly, bar
// loads along the span kept, and no tangent factorised.
TEST(GnlIncrement, SecondOrderWithoutAxialForceIsTheLinearIncrement) {
  const Model model = cantilever().model;
  const std::vector<Load> loads = {nodal(kTip, kDy, 2.0), load::BarUniform{3, LoadFrame::Global, F3{0.0, 0.0, -1.5}}};
  auto linear = run_on(model);
  linear.run({ev::Activate{all_bars(), {1}}, ev::Charg{loads}});
  auto second = run_on(model);
  second.run({ev::Activate{all_bars(), {1}}, ev::SetRegime{Regime::SecondOrder}, ev::Charg{loads}});
  EXPECT_EQ(second.state().acc, linear.state().acc);
  EXPECT_NE(second.state().acc.bar_forces[2].span_load[2][0], 0.0);

  const auto hinges = second.state().hinge_ledger();
  gnl::SecondOrderProfile profile;
  gnl::solve_gnl(second.ctx(), second.state().view(hinges), linear.ctx().zero_increment(), Regime::SecondOrder,
                 loads, &profile);
  EXPECT_EQ(profile.iterations, 0u);
  EXPECT_EQ(profile.symbolic_analyses, 0u);
}

// A displaced support couples into the tangent as it does into K_e: the tip reaction found by
// imposing the tip deflection δ, applied as a load on the column without that support, gives δ
// back. Without the geometric fold, or without the geometric share of the reactions, it does not.
// The last bar may hang from the tip on a rigid offset.
TEST(GnlIncrement, SecondOrderFoldsTheDisplacedSupportsGeometricCoupling) {
  const double p = 0.6 * kPcr, delta = 1e-3;
  for (const bool offset : {false, true}) {
    SCOPED_TRACE(offset ? "rigid offset at the tip" : "plain bars");
    Builder column = cantilever();
    if (offset) column.model.bars.back().ecc_ex = Vec3{0.0, 0.0, 0.05};
    Builder propped = column;
    propped.support(kTip, Flags6{false, true, false, false, false, false});
    auto imposed = compressed(propped.model, p, Regime::SecondOrder, {1, kTip});
    OptF6 disp{};
    disp[kDy] = delta;
    imposed.apply(ev::Charg{{load::SupportDisp{kTip, disp}}});
    const double reaction = imposed.state().acc.reactions[6 * (kTip - 1) + kDy];
    ASSERT_GT(std::abs(reaction), 0.0);

    auto loaded = run_on(column.model);
    loaded.run({ev::Activate{all_bars(), {1}}, ev::Charg{{nodal(kTip, kDx, -p)}},
                ev::SetRegime{Regime::SecondOrder}, ev::Charg{{nodal(kTip, kDy, reaction)}}});
    EXPECT_LT(rel_diff(tip(loaded.state().acc, kDy), delta), 1e-9);
    EXPECT_LT(rel_diff(tip(loaded.state().acc, kRz), tip(imposed.state().acc, kRz)), 1e-9);
  }
}

// The same round trip through a prop whose frame is turned about Z: the settlement is given along
// the turned axis, so the fold and the reactions must pass through the support frame. The prop is
// placed after the compression so that both columns carry the same P.
TEST(GnlIncrement, SecondOrderFoldsTheCouplingOfATurnedSupport) {
  const double p = 0.6 * kPcr, delta = 1e-3, alpha = 0.3;
  const Builder column = cantilever();
  Builder propped = column;
  propped.support(kTip, Flags6{false, true, false, false, false, false}).rot_alpha = alpha;
  auto imposed = run_on(propped.model);
  OptF6 disp{};
  disp[kDy] = delta;
  imposed.run({ev::Activate{all_bars(), {1}}, ev::Charg{{nodal(kTip, kDx, -p)}}, ev::Activate{{}, {kTip}},
               ev::SetRegime{Regime::SecondOrder}, ev::Charg{{load::SupportDisp{kTip, disp}}}});
  const auto& r = imposed.state().acc.reactions;
  const double fx = r[6 * (kTip - 1) + kDx], fy = r[6 * (kTip - 1) + kDy];
  ASSERT_GT(std::abs(fy), 0.0);

  auto loaded = run_on(column.model);
  loaded.run({ev::Activate{all_bars(), {1}}, ev::Charg{{nodal(kTip, kDx, -p)}}, ev::SetRegime{Regime::SecondOrder},
              ev::Charg{{load::NodalForce{kTip, {fx, fy, 0.0, 0.0, 0.0, 0.0}}}}});
  const auto along_turned_y = [&](const ph::PhasageRun& run, const ph::PhasageRun& base) {
    return -std::sin(alpha) * (tip(run.state().acc, kDx) - tip(base.state().acc, kDx)) +
           std::cos(alpha) * (tip(run.state().acc, kDy) - tip(base.state().acc, kDy));
  };
  auto compressed_only = run_on(column.model);
  compressed_only.run({ev::Activate{all_bars(), {1}}, ev::Charg{{nodal(kTip, kDx, -p)}}});
  EXPECT_LT(rel_diff(along_turned_y(imposed, compressed_only), delta), 1e-12);
  EXPECT_LT(rel_diff(along_turned_y(loaded, compressed_only), delta), 1e-9);
  EXPECT_LT(rel_diff(tip(loaded.state().acc, kDx), tip(imposed.state().acc, kDx)), 1e-9);
  EXPECT_LT(rel_diff(tip(loaded.state().acc, kRz), tip(imposed.state().acc, kRz)), 1e-9);
}

// The fold reads six prescribed values per node and writes one value per free equation: shorter
// vectors are refused rather than read or written past their end.
TEST(GnlIncrement, FoldRefusesShortVectors) {
  const Model model = cantilever().model;
  const auto pipe = brq_analysis::StaticPipeline::build_prevalidated(model, brq_analysis::validate_for_analysis(model));
  const std::vector<double> axial(model.bars.size(), -1.0);
  std::vector<double> u_p(6 * model.nodes.size(), 0.0), rhs(pipe.dofs.n_free, 0.0);
  u_p[kDy] = 1e-3;
  EXPECT_NO_THROW(gnl::fold_geometric_kfp(pipe, axial, u_p, rhs));
  EXPECT_NE(rhs[*pipe.dofs.equation(6 + kDy)], 0.0);
  EXPECT_THROW(gnl::fold_geometric_kfp(pipe, axial, std::span(u_p).first(6), rhs), std::invalid_argument);
  EXPECT_THROW(gnl::fold_geometric_kfp(pipe, axial, u_p, std::span(rhs).first(3)), std::invalid_argument);
}

// A spring coupling the settling dz of a support to its free dx loads the bar axially: the
// second-order increment keeps that load in every right-hand side, as the linear solve does.
TEST(GnlIncrement, SecondOrderKeepsTheSpringCouplingOfADisplacedSupport) {
  constexpr double kSpring = 2.0e5, kCoupling = 5.0e4, kSettle = -0.01, kLength = 5.0;
  Builder b = continuous_beam(1, kLength);
  SupportElasticFull full;
  full.packed[0] = kSpring;    // K(dx, dx)
  full.packed[2] = kCoupling;  // K(dz, dx)
  b.model.supports[1].kind = full;
  auto run = run_on(b.model);
  OptF6 settle{};
  settle[2] = kSettle;
  run.run({ev::Activate{{1}, {1, 2}}, ev::SetRegime{Regime::SecondOrder}, ev::Charg{{load::SupportDisp{2, settle}}}});
  const double ux = -kCoupling * kSettle / (kE * kArea / kLength + kSpring);
  EXPECT_LT(rel_diff(run.state().acc.u_full[6 + kDx], ux), 1e-12);
  EXPECT_NE(run.state().acc.bar_forces[0].f_local[0], 0.0);
}

// The refusals that come before any solve, in both regimes: the loads the linear increment
// refuses, and active cable elements even with no load at all.
TEST(GnlIncrement, RefusalsBeforeTheSolve) {
  const Builder b = cantilever();
  const std::map<Id, double> cables = {{1, 2.0}};
  const std::string cable_text =
      " with ACTIVE cable elements: the coupled cable kernel composes a LINEAR frame; GNL frame x exact catenary is "
      "a separate roadmap item (docs/21 s.5.4 rule 11) and rejects in v1";
  for (const Regime regime : {Regime::SecondOrder, Regime::Corotational}) {
    SCOPED_TRACE(ph::regime_name(regime));
    auto run = run_on(b.model);
    run.apply(ev::Activate{{1, 2, 3}, {1}});
    const auto& s = run.state();
    const auto hinges = s.hinge_ledger();
    const ph::ActiveView view = s.view(hinges);
    const ph::ActiveView with_cables{view.bars, view.supports, view.support_overrides, view.hinges,
                                     view.section_overrides, cables};
    const auto solve = [&](const ph::ActiveView& v, std::vector<Load> loads) {
      return error_of([&] { run.ctx().solve_increment_gnl(v, s.acc, regime, std::move(loads)); });
    };
    const std::string cable_refusal =
        std::string("phasage analysis-regime guard (E5): SetRegime(") + ph::regime_name(regime) + ")" + cable_text;
    EXPECT_EQ(solve(with_cables, {}), cable_refusal);
    EXPECT_EQ(solve(with_cables, {nodal(4, kDy, 1.0)}), cable_refusal);
    // A load the guard refuses is reported before the cables.
    EXPECT_EQ(solve(with_cables, {uniform(6, -1.0)}).substr(0, 40), "phasage increment load targets bar 6, wh");
    // Only bars 1 to 3 are active: the tip is reached by nothing.
    EXPECT_EQ(solve(view, {nodal(kTip, kDy, 1.0)}).substr(0, 69),
              "assembly error: unsupported: phasage increment load targets node 9, w");
    EXPECT_EQ(run.ctx().solve_increment_gnl(view, s.acc, regime, {}), run.ctx().zero_increment());
  }
}

// Refusals of the solvers themselves carry their regime's tag.
TEST(GnlIncrement, TaggedRefusals) {
  Builder on_uplift = cantilever();
  on_uplift.add_support(Support{kTip, Flags6{false, false, true, false, false, false},
                                SupportUnilateral{OptF6{std::nullopt, std::nullopt, 1.0}}, std::nullopt});
  auto second = run_on(on_uplift.model);
  second.run({ev::Activate{all_bars(), {1, kTip}}, ev::SetRegime{Regime::SecondOrder}});
  EXPECT_EQ(error_of([&] { second.apply(ev::Charg{{nodal(kTip, kDy, 1.0)}}); }),
            "phasage SecondOrder stage increment [unsupported]: DECOL unilateral support at node 9: the active-set x "
            "geometric-stiffness interplay is not represented in K_T (the E1 gate verbatim)");

  auto corot = run_on(cantilever().model);
  corot.run({ev::Activate{all_bars(), {1}}, ev::SetRegime{Regime::Corotational}});
  const std::string text = error_of([&] { corot.apply(ev::Charg{{uniform(2, -1.0)}}); });
  EXPECT_EQ(text.substr(0, 54), "phasage Corotational stage increment [load_unsupported");
  EXPECT_EQ(corot.state().acc, corot.ctx().zero_increment());
}

// The co-rotational increment starts at the moved geometry: a column pushed sideways by δ under
// the linear regime, then loaded axially by V, takes the base moment V·δ of the lever arm (a
// linear increment would take none).
TEST(GnlIncrement, CorotationalSolvesAboutTheMovedGeometry) {
  const double v = 0.01 * kPcr;
  auto run = run_on(cantilever().model);
  run.run({ev::Activate{all_bars(), {1}}, ev::Charg{{nodal(kTip, kDy, 0.03)}}});
  const double delta = tip(run.state().acc, kDy);
  const double moment_before = run.state().acc.reactions[kRz];
  run.run({ev::SetRegime{Regime::Corotational}, ev::Charg{{nodal(kTip, kDx, -v)}}});
  const double moment = run.state().acc.reactions[kRz] - moment_before;
  EXPECT_LT(rel_diff(std::abs(moment), v * delta), 0.03) << moment << " vs " << v * delta;
  EXPECT_EQ(run.state().regime_stamps.back(), (ph::RegimeStamp{"charg", Regime::Corotational}));
}

// Under second_order on a kelvin_chain run, a Date solves its creep, taken from the rate bank,
// with the staged second-order increment and says so in the ledger note. On a cantilever that
// carries no axial force it creeps as the linear regime's history walk does over one window.
TEST(GnlIncrement, KelvinChainDateUnderSecondOrder) {
  Law law = creeping_concrete();
  const ph::CreepKernel kelvin = ph::KelvinChainKernel{brq_model::hereditary::KelvinChain::fit_default(law)};
  Builder b = line({0.0, 10.0, 20.0});
  b.support(1, kFixed);
  const auto timeline = [&](Regime regime) {
    auto run = run_on(b.model, law, kelvin);
    run.run({ev::Activate{{1, 2}, {1}}, ev::Charg{{uniform(1, -10.0), uniform(2, -10.0)}}, ev::SetRegime{regime}});
    return run;
  };
  const double elastic_tip = timeline(Regime::Linear).state().acc.u_full[6 * 2 + 2];
  auto linear = timeline(Regime::Linear);
  auto run = timeline(Regime::SecondOrder);
  linear.apply(ev::Date{400.0});
  run.apply(ev::Date{400.0});
  const auto& s = run.state();
  for (std::size_t i = 0; i < s.acc.u_full.size(); ++i)
    EXPECT_NEAR(s.acc.u_full[i], linear.state().acc.u_full[i], 1e-12 + 1e-9 * std::abs(linear.state().acc.u_full[i]))
        << i;
  EXPECT_EQ(s.regime_stamps.back(), (ph::RegimeStamp{"date-creep", Regime::SecondOrder}));
  EXPECT_EQ(s.date, 400.0);
  EXPECT_EQ(s.ledgers.ledger_invalidated_by,
            "Date creep solved under the second_order regime at date 400 (ledger weighting is a superposition "
            "construct — linear-regime timelines only, docs/21 s.5.4; the raw ledgers stay readable and their sum "
            "still reproduces the master state)");
  // The cantilever creeps further down.
  EXPECT_LT(s.acc.u_full[6 * 2 + 2], 1.5 * elastic_tip);
}

// A compressed deck grillage loaded under either regime: the same bits on any number of threads.
TEST(GnlIncrement, IndependentOfTheThreadCount) {
  Deck deck;
  std::vector<Id> bars;
  for (const auto& bar : deck.b.model.bars) bars.push_back(bar.id);
  std::vector<Id> supports;
  for (const auto& row : deck.grid) supports.insert(supports.end(), {static_cast<Id>(row.front()), static_cast<Id>(row.back())});
  std::vector<Load> push, on_bars, on_nodes;
  for (const auto& row : deck.grid) push.push_back(nodal(static_cast<Id>(row.back()), kDx, -2.0e3));
  for (Id bar = 1; bar <= 18; ++bar) on_bars.push_back(uniform(bar, -3.0 - bar % 4));
  for (const std::uint64_t node : deck.flat) on_nodes.push_back(nodal(static_cast<Id>(node), 2, -1.0 - node % 3));
  struct Row {
    Regime regime;
    std::vector<Load> loads;
  };
  for (const Row& row : {Row{Regime::SecondOrder, on_bars}, Row{Regime::Corotational, on_nodes}}) {
    SCOPED_TRACE(ph::regime_name(row.regime));
    const auto final_state = [&] {
      auto run = run_on(deck.b.model);
      run.run({ev::Activate{bars, supports}, ev::Charg{push}, ev::SetRegime{row.regime}, ev::Charg{row.loads}});
      return run.state().acc;
    };
    ASSERT_NO_THROW(final_state());
    EXPECT_TRUE(brq_testing::same_on_any_thread_count(
        final_state, [](const CaseResult& a, const CaseResult& b) {
          return brq_testing::SameBits{}(a.u_full, b.u_full) && brq_testing::SameBits{}(a.reactions, b.reactions) &&
                 a == b;
        }));
  }
}

}  // namespace
