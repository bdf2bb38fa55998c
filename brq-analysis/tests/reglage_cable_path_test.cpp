/*
 * Tests the cable path of the reglage solver, where cable statics is nonlinear and the unknowns
 * are load-case factors or stay unstressed lengths. CableTuning's sensitivity rows are checked
 * against central differences of its own measured observables. solve_reglage then tunes one stay
 * length to a target tension and levels a hung deck with one hanger length per levelled node.
 * Last, the refusals specific to this path are matched word for word. Most tests share the
 * two-stay cantilever and the tight settings below.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/reglage/reglage.hpp"
#include "cable_fixtures.hpp"
#include "reglage/cable_tuning.hpp"

namespace {

using namespace brq_analysis::reglage;
using cable_fixtures::Builder;
// Open bounds and open range sides.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Catenary and cable-loop tolerances near 1e-13, small enough for the 1e-6 finite-difference
// checks and the 1e-8 tension check below.
ReglageOptions tight() {
  ReglageOptions o;
  o.cable = {brq_cable::CatenaryOptions{100, 1e-13, 200, 1e-13}, 60, 1e-12, 1, 40};
  return o;
}

// The stayed cantilever (bar 1: nodes 1–2, stay 1 from node 3 to the tip 2) with a second stay
// 2 from node 4 (20, 0, 10) to the tip; case 1 is empty (the base), case 2 a tip load (template).
brq_model::Model two_stays() {
  Builder b = cable_fixtures::stayed_cantilever(2e5, 0.5, 1e-3);
  b.node(20.0, 0.0, 10.0);
  b.support(4, cable_fixtures::kFixed);
  // The second stay's unstressed length is sqrt(200)·(1 − 1e-3) ≈ 14.128, 0.1 % below sqrt(200).
  cable_fixtures::cable(b, 4, 2, std::sqrt(200.0) * (1.0 - 1e-3), 2e5, 0.5);
  b.load_case({cable_fixtures::nodal(2, 2, -50.0)});
  return b.model;
}

// Sensitivity rows against central differences of two equilibrium solves per unknown.
TEST(ReglageCablePath, SensitivitiesMatchCentralDifferences) {
  const brq_model::Model model = two_stays();
  ResolvedRequest r;
  // One unknown is the factor of the template case (index 1); the other is the length of stay 0,
  // starting from its model l0.
  r.unknowns = {{ResolvedUnknown::Kind::LoadCase, 1, 0.0},
                {ResolvedUnknown::Kind::Cable, 0, model.cable_elements[0].l0}};
  using Obs = ResolvedTarget::Observable;
  const auto target = [](Obs o, std::size_t position, std::size_t sub = 0) {
    ResolvedTarget t;
    t.observable = o;
    t.position = position;
    t.sub_index = sub;
    return t;
  };
  // Positions index flat vectors at six entries per node: 6·1 + 2 is node index 1 dof 2, and 6·2 +
  // 0 is node index 2 dof 0. Bar targets pick the component through sub_index.
  r.targets = {target(Obs::Displacement, 6 * 1 + 2), target(Obs::Reaction, 6 * 0 + 2), target(Obs::Reaction, 6 * 2 + 0),
               target(Obs::BarForce, 0, 4), target(Obs::BarForce, 0, 6), target(Obs::CableTension, 0),
               target(Obs::CableTension, 1)};
  r.weights = {1, 1};
  r.bounds = {{-kInf, kInf}, {-kInf, kInf}};
  const ReglageOptions options = tight();
  CableTuning tuning(model, r, options);

  // Template factor 0.7 and 0.004 on the stay-length unknown; each unknown gets its own difference
  // step.
  const std::vector<double> x0{0.7, 0.004};
  const auto rows = tuning.sensitivities(tuning.measure(x0));
  const double steps[] = {1e-4, 1e-5};
  for (std::size_t k = 0; k < 2; ++k) {
    std::vector<double> up = x0, down = x0;
    up[k] += steps[k];
    down[k] -= steps[k];
    const std::vector<double> y_up = tuning.observables(tuning.measure(up));
    const std::vector<double> y_down = tuning.observables(tuning.measure(down));
    for (std::size_t j = 0; j < rows.size(); ++j) {
      // Central difference (y+ − y−)/(2h); the tolerance is 1e-6 relative, floored at 1e-6
      // absolute once |fd| < 1.
      const double fd = (y_up[j] - y_down[j]) / (2 * steps[k]);
      EXPECT_NEAR(rows[j][k], fd, 1e-6 * std::max(std::abs(fd), 1.0)) << "target " << j << " unknown " << k;
    }
  }
}

TEST(ReglageCablePath, TunesAStayLengthToATension) {
  brq_model::Model model = two_stays();
  // Dropping the tip-load case leaves only the empty base, since this path accepts a single
  // non-unknown case (see the first refusal below).
  model.load_cases.pop_back();
  const std::vector<UnknownEntry> unknowns{{CableL0{1}, 1.0, -kInf, kInf}};
  // The tension of stay 1 at zero change, then a tuning that raises it by 10 %.
  const ReglageResult idle =
      solve_reglage(model, unknowns, std::vector<TargetEntry>{{Range{0.0, kInf}, CableTension{1}}}, RegNorm::L2, tight());
  ASSERT_TRUE(idle.state.has_value());
  // The range [0, ∞) already holds at zero change, so the factor stays exactly 0 and the
  // observable is the base tension h0.
  EXPECT_EQ(idle.factors[0], 0.0);
  const double h0 = idle.observables[0];
  ASSERT_GT(h0, 0.0);

  const ReglageResult r = solve_reglage(model, unknowns, std::vector<TargetEntry>{{Equality{1.1 * h0}, CableTension{1}}},
                                        RegNorm::L2, tight());
  EXPECT_NEAR(r.observables[0], 1.1 * h0, 1e-8 * h0);
  EXPECT_LT(r.factors[0], 0.0);  // a shorter stay pulls harder
  // Zero tolerance: the reported observable is exactly the h of the first cable force in the
  // returned state.
  EXPECT_NEAR(r.state->cable_forces[0].h, r.observables[0], 0.0);
  EXPECT_GE(r.iterations, 2u);
  EXPECT_LE(r.max_violation, 1e-9);
}

// Levelling the hung deck by its hanger lengths: as many equalities as unknowns, so the targets
// fix the factors, whose drift stalls at the noise of the re-analysis above tol_drift_rel.
TEST(ReglageCablePath, HungDeckLevelsWithTheDefaults) {
  ReglageOptions options;
  // Looser values than tight(): 1e-12 and 1e-10 in place of 1e-13 and 1e-12.
  options.cable = {brq_cable::CatenaryOptions{100, 1e-12, 200, 1e-13}, 60, 1e-10, 1, 40};
  for (const int hangers : {20, 40, 80}) {
    SCOPED_TRACE(hangers);
    const brq_model::Model model = cable_fixtures::hung_deck(hangers).model;
    std::vector<UnknownEntry> unknowns;
    std::vector<TargetEntry> targets;
    for (int i = 1; i <= hangers; ++i) {
      unknowns.push_back({CableL0{static_cast<brq_model::Id>(i)}, 1.0, -kInf, kInf});
      // Hanger i gets one length unknown, and node i + 1 gets a zero vertical (dof 2) displacement
      // target, so equalities and unknowns are equal in number.
      targets.push_back({Equality{0.0}, Displacement{static_cast<brq_model::Id>(i + 1), 2}});
    }
    const ReglageResult r = solve_reglage(model, unknowns, targets, RegNorm::L2, options);
    EXPECT_LE(r.max_violation, 1e-9);
    const std::vector<double>& u = r.state->results.cases[0].u_full;
    // Node i + 1 sits at index i of u_full, with six DOFs per node.
    for (int i = 1; i <= hangers; ++i) EXPECT_NEAR(u[6 * static_cast<std::size_t>(i) + 2], 0.0, 1e-9);
  }
}

TEST(ReglageCablePath, Refusals) {
  const brq_model::Model model = two_stays();
  const std::vector<TargetEntry> tension{{Equality{100.0}, CableTension{1}}};
  const auto failure = [&](const brq_model::Model& m, std::vector<UnknownEntry> u, std::vector<TargetEntry> t) {
    try {
      solve_reglage(m, u, t, RegNorm::L2, tight());
    } catch (const ReglageError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const UnknownEntry stay{CableL0{1}, 1.0, -kInf, kInf};
  // two_stays keeps both the empty base and the tip-load case, so with only a length unknown two
  // fixed cases remain.
  EXPECT_EQ(failure(model, {stay}, tension),
            "cable path: 2 non-unknown load cases remain \u2014 cable statics is nonlinear, combine them into one base "
            "case");
  brq_model::Model bar_loaded = model;
  // A uniform bar load in case 2 makes that case unusable as an unknown template on this path.
  bar_loaded.load_cases[1].loads.push_back(cable_fixtures::uniform(1, -1.0));
  EXPECT_EQ(failure(bar_loaded, {{CaseFactor{2}, 1, -kInf, kInf}}, tension),
            "cable path: unknown case 2 carries a distributed (BarUniform) load \u2014 unknown template cases are "
            "restricted to nodal forces there");
  // Node 1 dof 2 is blocked, so a displacement target there has no sensitivity.
  EXPECT_EQ(failure(model, {{CaseFactor{2}, 1, -kInf, kInf}}, {{Equality{0.0}, Displacement{1, 2}}}),
            "displacement target on node 1 dof 2: blocked DOF \u2014 zero sensitivity row on the cable path");
  brq_model::Model rotated = model;
  // Any rotation on the support of node 1 makes reaction targets on it refused here.
  rotated.supports[0].rot_alpha = 0.3;
  EXPECT_EQ(failure(rotated, {{CaseFactor{2}, 1, -kInf, kInf}}, {{Equality{0.0}, Reaction{1, 2}}}),
            "reaction target on ROT-rotated support node 1 is not supported on the cable path");
}

}  // namespace
