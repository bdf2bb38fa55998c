/*
 * Tests the linear path of solve_reglage, where each unknown scales a load case and the response
 * is linear in the factors. Closed-form beam results check the computed factors, pass counts and
 * multipliers. Further tests check that the infeasibility and equality-rank refusals name the rows
 * at fault. A table checks the validation refusals in their order of checking. Last, the helpers
 * describe, compile_problem, net_multipliers and max_scaled_violation are checked on hand-built
 * inputs whose expected values are worked out in the comments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/reglage/reglage.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace brq_analysis::reglage;
using frame_fixtures::Builder;
constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN for the refusal cases; the weight and bound texts print it as NaN.
const double kNaN = std::nan("");

// A load-case factor unknown with weight 1, unbounded unless bounds are given.
UnknownEntry factor(brq_model::Id case_id, double weight = 1.0, double lower = -kInf, double upper = kInf) {
  return {CaseFactor{case_id}, weight, lower, upper};
}
TargetEntry equal(RegObservable o, double value) { return {Equality{value}, o}; }
TargetEntry range(RegObservable o, double lower, double upper) { return {Range{lower, upper}, o}; }

// Span L = 10 in `spans` bars on the X axis, E·Iy = 1e5 for bending under vertical loads.
Builder beam(int spans) {
  // Setting E = 1e5/Iy gives E·Iy = 1e5 whatever section the fixture uses, so the closed-form
  // results below come out round.
  Builder b = frame_fixtures::continuous_beam(spans, 10.0);
  b.model.materials[0].e = 1e5 / frame_fixtures::kIy;
  return b;
}

// Simply supported beam of two elements (nodes 1, 2, 3): case 1 a unit downward load at
// mid-span (the template), case 2 a uniform load on bar 1.
brq_model::Model simple_beam_model() {
  Builder b = frame_fixtures::simple_beam(2, 10.0);
  b.model.materials[0].e = 1e5 / frame_fixtures::kIy;
  b.load_case({frame_fixtures::nodal(2, 2, -1.0)});
  b.load_case({frame_fixtures::uniform(1, -1.0)});
  return b.model;
}

// Returns the ReglageError text or "no error"; any other exception escapes and fails the test.
std::string failure(const brq_model::Model& model, const std::vector<UnknownEntry>& unknowns,
                    const std::vector<TargetEntry>& targets, const ReglageOptions& options = {}) {
  try {
    solve_reglage(model, unknowns, targets, RegNorm::L2, options);
  } catch (const ReglageError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ReglageLinearPath, SimplySupportedBeamMidSpanFactor) {
  brq_model::Model model = simple_beam_model();
  // Dropping case 2 leaves only the unit mid-span load.
  model.load_cases.pop_back();
  for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
    // Mid-span deflection per unit load is L³/(48·EI) = 1000/4.8e6, so reaching -0.01 takes 48;
    // with one unknown and one equality, every norm gives the same factor.
    const ReglageResult r =
        solve_reglage(model, std::vector{factor(1)}, std::vector{equal(Displacement{2, 2}, -0.01)}, norm, {});
    EXPECT_NEAR(r.factors[0], 48.0, 1e-9);  // 0.01·48·EI/L³
    EXPECT_NEAR(r.observables[0], -0.01, 1e-14);
    // Two passes, and no cable state on the linear path.
    EXPECT_EQ(r.iterations, 2u);
    EXPECT_EQ(r.violation_trace.size(), 2u);
    EXPECT_FALSE(r.state.has_value());
    for (double k : r.kkt) EXPECT_LE(k, 1e-9);
  }
}

// Two spans under q = 10: the settlement of the middle support that brings its reaction to zero.
TEST(ReglageLinearPath, TwoSpanJackToZero) {
  Builder b = beam(2);
  // Case 1: q = 10 on both spans.
  b.load_case({frame_fixtures::uniform(1, -10.0), frame_fixtures::uniform(2, -10.0)});
  brq_model::OptF6 disp{};
  disp[2] = -1.0;
  // Case 2: a unit downward settlement of the middle node 2, the unknown.
  b.load_case({brq_model::load::SupportDisp{2, disp}});
  const ReglageResult r =
      solve_reglage(b.model, std::vector{factor(2)}, std::vector{equal(Reaction{2, 2}, 0.0)}, RegNorm::L2, {});
  // Under q the middle reaction is 1.25·q·L = 125, and a unit settlement of the middle of the 20 m
  // length relieves it by 48·EI/20³ = 600, so the factor is 125/600.
  EXPECT_NEAR(r.factors[0], 125.0 / 600.0, 1e-9);
  EXPECT_NEAR(r.observables[0], 0.0, 1e-9);
}

TEST(ReglageLinearPath, RangesMultipliersAndPassCounts) {
  const brq_model::Model model = simple_beam_model();
  // The base (case 2) already holds the mid-span deflection inside a wide range: zero optimum, one pass.
  const ReglageResult idle =
      solve_reglage(model, std::vector{factor(1)}, std::vector{range(Displacement{2, 2}, -1.0, 1.0)}, RegNorm::L2, {});
  // The range already holds at zero, so no pass moves the factor.
  EXPECT_EQ(idle.factors[0], 0.0);
  EXPECT_EQ(idle.iterations, 1u);

  // Upper side active: deflection must reach at most -0.01 beyond the base one.
  const double base = solve_reglage(model, std::vector{factor(1)}, std::vector{range(Displacement{2, 2}, -1.0, 1.0)},
                                    RegNorm::L2, {})
                          .observables[0];
  // Weight 2 changes nothing: one unknown and one active side still give 48, where the unit case
  // adds exactly -0.01.
  const ReglageResult pushed = solve_reglage(model, std::vector{factor(1, 2.0)},
                                             std::vector{range(Displacement{2, 2}, -kInf, base - 0.01)}, RegNorm::L2, {});
  EXPECT_NEAR(pushed.factors[0], 48.0, 1e-9);
  EXPECT_GT(pushed.target_multipliers[0], 0.0);  // upper side active
  // The unknown is unbounded, so its bound multiplier stays 0.
  EXPECT_EQ(pushed.bound_multipliers[0], 0.0);

  // max_outer = 1 ends after one pass when the optimum is away from zero.
  ReglageOptions once;
  once.max_outer = 1;
  const std::string text =
      failure(model, {factor(1)}, {range(Displacement{2, 2}, -kInf, base - 0.01)}, once);
  // After one pass the violation is 0, but the factor has moved from 0 to 48, so the drift reads 1
  // and the pass count runs out.
  EXPECT_EQ(text, "reglage: no convergence after 1 outer passes (max scaled violation 0.000e0, factor drift 1.000e0; "
                  "trace attached)");
}

TEST(ReglageLinearPath, InfeasibleBoundsNameTheOffendingRow) {
  // The unit case pushes mid-span down; a factor held at or below 0 cannot bring it to -1. Phase 1
  // names the row whose artificial it could not drive to zero.
  EXPECT_EQ(failure(simple_beam_model(), {factor(1, 1.0, -kInf, 0.0)}, {range(Displacement{2, 2}, -kInf, -1.0)}),
            "infeasible constraint set; offending: target 0 upper range side on Displacement { node: 2, dof: 2 }");
}

TEST(ReglageLinearPath, RankTestOfEqualities) {
  brq_model::Model model = simple_beam_model();
  // Two unknowns, so that two equalities are not over-determined and reach the rank test.
  const std::vector<UnknownEntry> two{factor(1), factor(2)};
  // Identical rows with equal values are reported as redundant; with different values, as
  // contradictory.
  EXPECT_EQ(failure(model, two, {equal(Displacement{2, 2}, -0.01), equal(Displacement{2, 2}, -0.01)}),
            "equality targets [0, 1] are linearly dependent (redundant): drop one or replace with ranges");
  EXPECT_EQ(failure(model, two, {equal(Displacement{2, 2}, -0.01), equal(Displacement{2, 2}, -0.02)}),
            "equality targets [0, 1] contradict each other (dependent rows, inconsistent values)");
  // A range on the same observable is no equality; one equality is never rank-tested.
  EXPECT_EQ(failure(model, two, {equal(Displacement{2, 2}, -0.01), range(Displacement{2, 2}, -1.0, 1.0)}),
            "no error");
}

TEST(ReglageEqualityStructure, ListsOnlyTheRowsOfTheDependency) {
  // The rows for targets 3 and 5 are proportional with consistent values (2·(0,1,0) = (0,2,0) and
  // 2·2 = 4). Row 0 is independent and is left out of the payload.
  const std::vector<EqualityRow> rows{{0, {1, 0, 0}, 1}, {3, {0, 1, 0}, 2}, {5, {0, 2, 0}, 4}};
  try {
    check_equality_structure(rows, 1e-10);
    FAIL();
  } catch (const ReglageError& e) {
    EXPECT_EQ(std::get<ReglageError::DependentEqualities>(e.payload()).targets, (ReglageError::Indices{3, 5}));
  }
  // Rows differing by 1e-3 stay independent under the 1e-10 tolerance.
  EXPECT_NO_THROW(check_equality_structure({{0, {1, 0}, 1}, {1, {1, 1e-3}, 2}}, 1e-10));
}

// The first failing test decides, in validation order.
TEST(ReglageValidation, RefusalTexts) {
  const brq_model::Model model = simple_beam_model();
  const std::vector<UnknownEntry> one{factor(1)};
  const std::vector<TargetEntry> mid{equal(Displacement{2, 2}, -0.01)};
  auto with = [](auto change) {
    ReglageOptions o;
    change(o);
    return o;
  };
  // One over each cap: 257 copies of the same unknown report the size, so the size test comes
  // before the duplicate check.
  std::vector<UnknownEntry> many_unknowns(257, factor(1));
  std::vector<TargetEntry> many_targets(1025, mid[0]);
  // At the caps the request passes the size test and fails later on a missing node.
  std::vector<UnknownEntry> cap_unknowns;
  // Distinct missing cases 1000..1255 reach the reference check, which reports the first missing
  // case before the targets' missing node 99.
  for (brq_model::Id i = 0; i < 256; ++i) cap_unknowns.push_back(factor(1000 + i));
  std::vector<TargetEntry> cap_targets(1024, range(Displacement{2, 2}, -1, 1));
  cap_targets.back() = range(Displacement{99, 2}, -1, 1);

  struct Case {
    const char* name;
    std::vector<UnknownEntry> unknowns;
    std::vector<TargetEntry> targets;
    ReglageOptions options;
    std::string text;
  };
  // Orderings shown below: a reversed range is refused before its missing node is checked; a NaN
  // bound reads as lower above upper; a range with both sides at +∞ is reported as an equality;
  // CableL0{1} beside CaseFactor{1} is no duplicate; a range with equal sides counts as an
  // equality in the over-determined count; node 2 is not a support, so its reaction is refused.
  const std::vector<Case> cases = {
      {"max_outer", one, mid, with([](auto& o) { o.max_outer = 0; }), "bad reglage options: max_outer must be >= 1"},
      {"drift NaN", one, mid, with([&](auto& o) { o.tol_drift_rel = kNaN; }),
       "bad reglage options: tol_drift_rel must be finite and > 0"},
      {"feas 0", one, mid, with([](auto& o) { o.tol_feas_rel = 0; }),
       "bad reglage options: tol_feas_rel must be finite and > 0"},
      {"svd 1", one, mid, with([](auto& o) { o.svd_rank_tol = 1; }), "bad reglage options: svd_rank_tol must be in (0, 1)"},
      {"svd NaN", one, mid, with([&](auto& o) { o.svd_rank_tol = kNaN; }),
       "bad reglage options: svd_rank_tol must be in (0, 1)"},
      {"no unknown", {}, mid, {}, "reglage needs at least one unknown"},
      {"no target", one, {}, {}, "reglage needs at least one target"},
      {"257", many_unknowns, mid, {}, "257 unknowns x 1 targets exceeds the dense caps (256 x 1024)"},
      {"1025", one, many_targets, {}, "1 unknowns x 1025 targets exceeds the dense caps (256 x 1024)"},
      {"caps pass", cap_unknowns, cap_targets, {}, "unknown references missing load case 1000"},
      {"duplicate", {factor(1), factor(2), factor(1)}, mid, {}, "duplicate unknown at index 2"},
      {"not a duplicate", {factor(1), {CableL0{1}, 1, -kInf, kInf}}, mid, {},
       "unknown references missing cable element 1"},
      {"weight 0", {factor(1, 0.0)}, mid, {}, "weight 0 at unknown 0: must be finite and > 0"},
      {"weight -2.5", {factor(2), factor(1, -2.5)}, mid, {}, "weight -2.5 at unknown 1: must be finite and > 0"},
      {"weight inf", {factor(1, kInf)}, mid, {}, "weight inf at unknown 0: must be finite and > 0"},
      {"weight NaN", {factor(1, kNaN)}, mid, {}, "weight NaN at unknown 0: must be finite and > 0"},
      {"bounds", {factor(1, 1, 2, 1)}, mid, {}, "unknown 0: lower bound exceeds upper bound"},
      {"NaN bound", {factor(1, 1, kNaN, 1)}, mid, {}, "unknown 0: lower bound exceeds upper bound"},
      {"missing case", {factor(7)}, mid, {}, "unknown references missing load case 7"},
      {"range order", one, {range(Displacement{2, 2}, 1, 0)}, {},
       "target 0: range needs lower <= upper (NaN rejected)"},
      {"range NaN", one, {range(Displacement{2, 2}, kNaN, 0)}, {},
       "target 0: range needs lower <= upper (NaN rejected)"},
      {"range open", one, {range(Displacement{2, 2}, -kInf, kInf)}, {},
       "target 0: range needs at least one finite side"},
      {"equal infinite sides", one, {range(Displacement{2, 2}, kInf, kInf)}, {},
       "target 0: equality value must be finite"},
      {"equality inf", one, {equal(Displacement{2, 2}, -kInf)}, {}, "target 0: equality value must be finite"},
      {"goal before node", one, {range(Displacement{99, 2}, 1, 0)}, {},
       "target 0: range needs lower <= upper (NaN rejected)"},
      {"missing node", one, {equal(Displacement{99, 2}, 0)}, {}, "target references missing node 99"},
      {"dof 6", one, {equal(Displacement{2, 6}, 0)}, {}, "target 0: displacement dof must be 0..6"},
      {"reaction dof", one, {equal(Reaction{1, 6}, 0)}, {}, "target 0: reaction dof must be 0..6"},
      {"free reaction", one, {equal(Reaction{2, 2}, 0)}, {},
       "reaction target on node 2 dof 2: the DOF is not rigidly blocked \u2014 the reaction there is the equilibrium "
       "residual"},
      {"missing bar", one, {equal(BarForce{9, 0, 0}, 0)}, {}, "target references missing bar 9"},
      {"bar end first", one, {equal(BarForce{1, 2, 9}, 0)}, {},
       "target 0: bar end must be 0 (origin) or 1 (extremity)"},
      {"bar comp", one, {equal(BarForce{1, 1, 6}, 0)}, {}, "target 0: bar force component must be 0..6"},
      {"cable target", one, {equal(CableTension{1}, 0)}, {}, "target references missing cable element 1"},
      {"overdetermined", one, {equal(Displacement{2, 2}, 0), range(BarForce{1, 1, 4}, 3, 3)}, {},
       "2 equality targets for 1 unknowns: over-determined \u2014 use ranges or drop targets"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(model, c.unknowns, c.targets, c.options), c.text) << c.name;
  }
}

TEST(ReglageValidation, ModelLevelRefusals) {
  brq_model::Model model = simple_beam_model();
  // A reaction target on a spring-supported free DOF is refused like any free DOF.
  Builder sprung;
  // A spring on node 2 dof 2 does not block the DOF rigidly, so only the message prefix is
  // checked.
  sprung.model = model;
  sprung.spring(2, 2, 1e3);
  EXPECT_EQ(failure(sprung.model, {factor(1)}, {equal(Reaction{2, 2}, 0)}).rfind("reaction target on node 2 dof 2:", 0),
            0u);

  // Any unilateral support refuses the model before validation, whatever the targets.
  brq_model::Model unilateral = model;
  // The bad section and the target on missing node 99 would each fail validation; the unilateral
  // refusal is reported instead.
  unilateral.supports.push_back({3, {}, brq_model::SupportUnilateral{}, std::nullopt});
  unilateral.bars[0].section = 42;  // would fail validation
  EXPECT_EQ(failure(unilateral, {factor(1)}, {equal(Displacement{99, 9}, 0)}),
            "unilateral (DECOL) support on node 3: reglage rejects \u2014 the response is not a linearizable function "
            "of the unknowns");

  brq_model::Model broken = model;
  broken.bars[0].section = 42;
  // An invalid section passes reglage validation and fails in the linear analysis, whose model
  // error comes back under this prefix.
  EXPECT_EQ(failure(broken, {factor(1)}, {equal(Displacement{2, 2}, 0)}).rfind("linear analysis failed: model error: ", 0),
            0u);
}

TEST(ReglageDescribe, TextsOfEveryRowKind) {
  using optim::ConstraintRef;
  using K = ConstraintRef::Kind;
  const std::vector<TargetEntry> targets{equal(BarForce{4, 1, 5}, 0), equal(Reaction{3, 0}, 0),
                                         range(Displacement{7, 2}, 0, 1)};
  const std::vector<UnknownEntry> unknowns{{CableL0{2}, 1, 0, 1}, factor(3)};
  // One call per row kind: equality and range sides on targets, lower and upper bounds on
  // unknowns, each named by index and observable.
  EXPECT_EQ(describe({K::TargetEquality, 0}, targets, unknowns), "target 0 equality on BarForce { bar: 4, end: 1, comp: 5 }");
  EXPECT_EQ(describe({K::TargetLower, 1}, targets, unknowns), "target 1 lower range side on Reaction { node: 3, dof: 0 }");
  EXPECT_EQ(describe({K::TargetUpper, 2}, targets, unknowns), "target 2 upper range side on Displacement { node: 7, dof: 2 }");
  EXPECT_EQ(describe({K::UnknownUpper, 0}, targets, unknowns), "unknown 0 upper bound on CableL0 { cable: 2 }");
  EXPECT_EQ(describe({K::UnknownLower, 1}, targets, unknowns), "unknown 1 lower bound on CaseFactor { case: 3 }");
  EXPECT_EQ(debug_text(RegObservable{CableTension{5}}), "CableTension { cable: 5 }");
}

// Range rows read coefficients·x <= rhs about the current point; bounds apply to the factor.
TEST(ReglageCompile, RowsAndNetMultipliers) {
  const std::vector<ResolvedTarget> targets{
      {ResolvedTarget::Goal::Equality, 2.0, 2.0},
      {ResolvedTarget::Goal::Range, -kInf, 5.0},
      {ResolvedTarget::Goal::Range, 1.0, 3.0},
  };
  // Two unknowns with weights 1, bounds x0 ≥ -1 and x1 ≤ 4, rows (1,0), (0,2), (1,1), observables
  // 1, 2, 3 and point (0.5, 0.5). Each rhs is the goal minus the observable plus row·x; for the
  // equality, 2 − 1 + 0.5 = 1.5.
  const optim::OptimProblem p =
      compile_problem(2, {1, 1}, {{-1.0, kInf}, {-kInf, 4.0}}, {{1, 0}, {0, 2}, {1, 1}}, targets, {1, 2, 3}, {0.5, 0.5});
  ASSERT_EQ(p.equalities.size(), 1u);
  EXPECT_DOUBLE_EQ(p.equalities[0].rhs, 0.5 + 1.0);
  // Infinite sides give no row: target 1 gives its upper side only and target 2 gives both, then
  // one row per finite bound, five in all.
  ASSERT_EQ(p.inequalities.size(), 5u);
  EXPECT_DOUBLE_EQ(p.inequalities[0].rhs, 1.0 + 3.0);     // target 1 upper
  EXPECT_DOUBLE_EQ(p.inequalities[1].rhs, 1.0 + 0.0);     // target 2 upper
  EXPECT_DOUBLE_EQ(p.inequalities[2].rhs, -(1.0 - 2.0));  // target 2 lower
  EXPECT_EQ(p.inequalities[2].coefficients, (std::vector<double>{-1, -1}));
  EXPECT_DOUBLE_EQ(p.inequalities[3].rhs, 1.0);  // unknown 0 lower: -x0 <= 1
  EXPECT_DOUBLE_EQ(p.inequalities[4].rhs, 4.0);  // unknown 1 upper
  optim::OptimSolution s;
  s.equality_multipliers = {0.7};
  s.inequality_multipliers = {0.1, 0.2, 0.5, 0.3, 0.4};
  // The net multiplier of a range is upper minus lower, 0.2 − 0.5 for target 2; a lower bound's
  // multiplier enters with a minus sign.
  const NetMultipliers net = net_multipliers(s, p, 3, 2);
  EXPECT_EQ(net.targets, (std::vector<double>{0.7, 0.1, 0.2 - 0.5}));
  EXPECT_EQ(net.bounds, (std::vector<double>{-0.3, 0.4}));
}

// A NaN observable is never met: it must not hide behind a max that starts from 0.
TEST(ReglageCompile, ScaledViolationKeepsNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<ResolvedTarget> targets{
      {ResolvedTarget::Goal::Equality, 2.0, 2.0, {}, 0, 0, 2.0},
      {ResolvedTarget::Goal::Range, -kInf, 5.0, {}, 0, 0, 5.0},
      {ResolvedTarget::Goal::Range, 1.0, 3.0, {}, 0, 0, 3.0},
  };
  // Violations are divided by the last field: |3 − 2|/2 = 0.5; 4 lies inside (-∞, 5]; 0 lies 1
  // below [1, 3], giving 1/3. The largest is 0.5.
  EXPECT_DOUBLE_EQ(max_scaled_violation(targets, {3.0, 4.0, 0.0}), 0.5);
  const std::vector<std::vector<double>> unmeasured{{nan, 4.0, 2.0}, {2.0, nan, 2.0}, {2.0, 4.0, nan}};
  // A NaN in any position yields NaN.
  for (const std::vector<double>& y : unmeasured) EXPECT_TRUE(std::isnan(max_scaled_violation(targets, y)));
}

}  // namespace
