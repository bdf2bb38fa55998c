// Initial-state form finding on a weightless inverse V and a stayed cantilever.
#include "brq_analysis/form_finding/initial_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "brq_analysis/form_finding/cable_state.hpp"
#include "cable_fixtures.hpp"
#include "error_text.hpp"

namespace {

using namespace cable_fixtures;
using namespace brq_analysis::form_finding;
using Kind = FormUnknown::Kind;

// Anchors (0,0,0) and (10,0,0), middle node 3 placed at (5,0,−2) with its rotations held, two
// weightless cables of EA 1e4 and a downward P = 10 at the middle node.
Builder inverse_v() {
  // Node ids follow creation order: 1 and 2 are the anchors, 3 the apex.
  Builder b;
  b.node(0.0);
  b.node(10.0);
  b.node(5.0, 0.0, -2.0);
  b.support(1, kFixed);
  b.support(2, kFixed);
  b.support(3, kRotationsHeld);
  // The model's own L0 of 5.3 is what a cable left out of the unknowns keeps.
  cable(b, 1, 3, 5.3, 1e4, 0.0);
  cable(b, 3, 2, 5.3, 1e4, 0.0);
  b.load_case({nodal(3, 2, -10.0)});
  return b;
}

// Through (5, −2): T = P·√29/4 in each cable.
double inverse_v_l0() { return std::sqrt(29.0) / (1.0 + 10.0 * std::sqrt(29.0) / 4.0 / 1e4); }

// Each unknown names a kind and a 1-based element id.
const FormUnknown kBothCables[] = {{Kind::Cable, 1}, {Kind::Cable, 2}};
// Targets are node, component and absolute coordinate: x = 5 and z = −2 of the apex, where it is
// drawn.
const FormTarget kApex[] = {{3, 0, 5.0}, {3, 2, -2.0}};

// Returns the text of the FormFindingError that run throws, for whole-message comparisons.
std::string error_of(const std::function<void()>& run) { return test_support::error_text<FormFindingError>(run); }

TEST(InitialState, L0SensitivityMatchesCentralDifferencesOfTheAnchorForces) {
  // A heavy inclined cable; anchor 2 sits in a support frame turned by 0.4.
  const brq_model::Vec3 p1{0.0, 0.0, 0.0}, p2{30.0, 12.0, 8.0};
  // h is the central-difference step, whose truncation error is O(h²). The comparison below uses a
  // relative tolerance plus an absolute floor of 1e-5.
  const double l0 = 36.0, ea = 5e4, w = 0.7, h = 1e-5;
  const brq_cable::CatenaryOptions kernel{};
  brq_assembly::NodeRotations rotations(2);
  // Only the second node's frame is turned, so each end force must be carried into its own node's
  // frame.
  rotations[1] = brq_assembly::support_rotation(0.4);
  const auto forces = brq_cable::element3::solve_cable_element(p1, p2, kernel, l0, ea, w);
  // full starts at 1 while expected starts at 0, so all 12 entries, rotations included, must be
  // written rather than added to.
  std::vector<double> full(12, 1.0);
  cable_l0_rhs_full(full, 0, 1, forces, rotations, w);
  const auto up = brq_cable::element3::solve_cable_element(p1, p2, kernel, l0 + h, ea, w);
  const auto down = brq_cable::element3::solve_cable_element(p1, p2, kernel, l0 - h, ea, w);
  std::vector<double> expected(12, 0.0);
  // The expected column is d(end forces)/d(L0) by central differences, placed into the node
  // frames.
  brq_analysis::form_finding::add_force_at_node(
      expected, rotations, 0,
      {(up.f1[0] - down.f1[0]) / (2 * h), (up.f1[1] - down.f1[1]) / (2 * h), (up.f1[2] - down.f1[2]) / (2 * h)});
  brq_analysis::form_finding::add_force_at_node(
      expected, rotations, 1,
      {(up.f2[0] - down.f2[0]) / (2 * h), (up.f2[1] - down.f2[1]) / (2 * h), (up.f2[2] - down.f2[2]) / (2 * h)});
  for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(full[k], expected[k], 1e-5 * (1.0 + std::abs(expected[k]))) << k;
}

TEST(InitialState, InverseVFindsBothUnstrainedLengths) {
  const Builder b = inverse_v();
  // The two starts differ, so the solver must move each length on its own.
  const double init[] = {5.37, 5.375};
  const InitialStateResult r = solve_initial_state(b.model, kBothCables, kApex, init, FormFindingOptions{});
  EXPECT_NEAR(r.values[0], inverse_v_l0(), 1e-8);
  EXPECT_NEAR(r.values[1], inverse_v_l0(), 1e-8);
  EXPECT_GT(r.iterations, 0u);
  // The trace holds one entry for the start plus one per iteration.
  EXPECT_EQ(r.deviation_trace.size(), r.iterations + 1);
  // Convergence is measured relative to span_scale, not in absolute units.
  EXPECT_LE(r.max_deviation, 1e-9 * r.span_scale);
  EXPECT_EQ(r.span_scale, std::sqrt(104.0));
  EXPECT_GT(r.sigma_ratio, 0.0);
  // The state is the equilibrium at the values found: the apex stays where it was drawn.
  EXPECT_NEAR(r.state.results.cases[0].u_full[6 * 2 + 2], 0.0, 1e-8);

  // Started at the answer: no step, ratio 1, one trace entry.
  const double exact[] = {inverse_v_l0(), inverse_v_l0()};
  // Already at the answer: the check at the start stops before any step, leaving sigma_ratio at
  // exactly 1 and a trace of one entry.
  const InitialStateResult at = solve_initial_state(b.model, kBothCables, kApex, exact, FormFindingOptions{});
  EXPECT_EQ(at.iterations, 0u);
  EXPECT_EQ(at.sigma_ratio, 1.0);
  EXPECT_EQ(at.deviation_trace.size(), 1u);
}

TEST(InitialState, TargetsAtATurnedSupportFrameStayGlobal) {
  // The apex's support frame turned about Z: its equations no longer run along the global axes
  // the targets name, yet the answer is that of the unturned inverse V.
  for (const double alpha : {0.3, std::numbers::pi / 2}) {
    SCOPED_TRACE(alpha);
    Builder b = inverse_v();
    // supports[2] is the apex's support; at π/2 its local x lies along global y.
    b.model.supports[2].rot_alpha = alpha;
    const double init[] = {5.37, 5.375};
    const InitialStateResult r = solve_initial_state(b.model, kBothCables, kApex, init, FormFindingOptions{});
    EXPECT_NEAR(r.values[0], inverse_v_l0(), 1e-8);
    EXPECT_NEAR(r.values[1], inverse_v_l0(), 1e-8);
  }
}

TEST(InitialState, LeastSquaresTakesMoreTargetsThanUnknowns) {
  Builder b = inverse_v();
  // Cable 2 is set to the exact L0 so the single unknown can meet both targets at once.
  b.model.cable_elements[1].l0 = inverse_v_l0();
  const FormUnknown one[] = {{Kind::Cable, 1}};
  const double init[] = {5.3};
  // Without the opt-in, more targets than unknowns is refused.
  EXPECT_EQ(error_of([&] { solve_initial_state(b.model, one, kApex, init, FormFindingOptions{}); }),
            "2 targets for 1 unknowns: over-determined \u2014 set least_squares = true to opt in (docs/21 s.5.2 #19)");
  FormFindingOptions o;
  o.least_squares = true;
  const InitialStateResult r = solve_initial_state(b.model, one, kApex, init, o);
  EXPECT_NEAR(r.values[0], inverse_v_l0(), 1e-7);
}

TEST(InitialState, BarShorteningAndStayLengthLevelTheCantilever) {
  // Tip of the stayed cantilever, loaded by 10 down, to (9.999, 0, 0): the stay length sets z, the
  // bar shortening x.
  Builder b = stayed_cantilever(1e5, 0.0, 1e-3);
  // Node 2, component 2 takes −10, added to the first load case.
  b.model.load_cases[0].loads.push_back(nodal(2, 2, -10.0));
  const FormUnknown unknowns[] = {{Kind::Cable, 1}, {Kind::Bar, 1}};
  const FormTarget targets[] = {{2, 0, 9.999}, {2, 2, 0.0}};
  const double init[] = {std::sqrt(200.0) * (1.0 - 2e-4), 0.0};
  FormFindingOptions loose;
  // A looser deviation tolerance for the outer loop and a tighter tolerance for the inner cable
  // equilibrium.
  loose.tol_dev_rel = 1e-7;
  loose.cable.tol_rel = 1e-10;
  const InitialStateResult r = solve_initial_state(b.model, unknowns, targets, init, loose);
  const std::vector<double>& u = r.state.results.cases[0].u_full;
  // Each node has six dofs, so node 2's start at index 6; its x coordinate is 10 plus u[6].
  EXPECT_NEAR(10.0 + u[6], 9.999, 1e-6);
  EXPECT_NEAR(u[8], 0.0, 1e-6);
  EXPECT_GT(r.values[1], 0.0);

  // δ = 0 leaves the plain equilibrium of the model.
  const FormUnknown bar_only[] = {{Kind::Bar, 1}};
  const double zero[] = {0.0};
  // The same options object feeds both solves, so the two equilibria use identical cable settings.
  const FormFindingOptions& o = loose;
  const auto plain = brq_analysis::cable_static::solve_cable_static_impl(b.model, o.cable);
  const FormTarget here[] = {{2, 0, 10.0 + plain.results.cases[0].u_full[6]}};
  // With δ = 0 and the target placed at the plain equilibrium, no step is taken. The state must
  // then equal the plain solve bit for bit.
  const InitialStateResult same = solve_initial_state(b.model, bar_only, here, zero, o);
  EXPECT_EQ(same.iterations, 0u);
  EXPECT_EQ(same.state.results.cases[0].u_full, plain.results.cases[0].u_full);
}

TEST(InitialState, TargetOnABlockedNodeIsRankDeficient) {
  const Builder b = inverse_v();
  // Node 1 is fixed, so its z cannot respond to any unknown and that row of the Jacobian is zero.
  const FormTarget targets[] = {{3, 2, -2.0}, {1, 2, 0.0}};
  const double init[] = {5.3, 5.3};
  const std::string text = error_of([&] { solve_initial_state(b.model, kBothCables, targets, init, FormFindingOptions{}); });
  // rfind from 0 returning 0 is a prefix test; the ratio printed after it varies.
  EXPECT_EQ(text.rfind("deviation Jacobian is rank-deficient (sigma_min/sigma_max = ", 0), 0u) << text;
}

TEST(InitialState, IterationCapCarriesTheTrace) {
  const Builder b = inverse_v();
  const double init[] = {5.37, 5.375};
  FormFindingOptions o;
  // One iteration from this start is not enough, so the cap throws.
  o.max_iterations = 1;
  try {
    solve_initial_state(b.model, kBothCables, kApex, init, o);
    ADD_FAILURE() << "converged in one step";
  } catch (const FormFindingError& e) {
    // The NoConvergence payload carries the iteration count and a trace of count + 1 deviations,
    // which must be falling.
    const auto& p = std::get<FormFindingError::NoConvergence>(e.payload());
    EXPECT_EQ(p.iterations, 1u);
    EXPECT_EQ(p.trace.size(), 2u);
    EXPECT_LT(p.trace[1], p.trace[0]);
    EXPECT_EQ(std::string(e.what()).rfind("form finding: no convergence after 1 iterations (max deviation ", 0), 0u);
  }
}

// Every hanger length of the hung deck levels its deck node. One capped hanger would shorten every
// step (10 hangers: not level after 30) unless the full Gauss-Newton step is tried first.
TEST(InitialState, HungDecksLevelInFewSteps) {
  // Hanger i is cable i and targets z = 0 at node i + 1. Its start is the model's L0, found at
  // index i − 1 because ids are 1-based.
  for (const int hangers : {10, 40, 100}) {
    SCOPED_TRACE(hangers);
    const brq_model::Model model = hung_deck(hangers).model;
    std::vector<FormUnknown> unknowns;
    std::vector<FormTarget> targets;
    std::vector<double> init;
    for (int i = 1; i <= hangers; ++i) {
      unknowns.push_back({Kind::Cable, i});
      targets.push_back({i + 1, 2, 0.0});
      init.push_back(model.cable_elements[static_cast<std::size_t>(i - 1)].l0);
    }
    const InitialStateResult r = solve_initial_state(model, unknowns, targets, init, FormFindingOptions{});
    EXPECT_LE(r.iterations, 12u);
    EXPECT_LE(r.max_deviation, 1e-9 * r.span_scale);
    const std::vector<double>& u = r.state.results.cases[0].u_full;
    // Index 6·i + 2 is z of node i + 1.
    for (int i = 1; i <= hangers; ++i) EXPECT_NEAR(u[6 * static_cast<std::size_t>(i) + 2], 0.0, 1e-9 * r.span_scale);
  }
}

// Some cases would trip two checks, so they fix the order. max_iterations fails with no targets
// given, so options come first. 4097 identical targets fail the dense cap, so it runs before the
// duplicate-target check.
TEST(InitialState, RefusalsInOrder) {
  const struct {
    const char* name;
    std::vector<FormUnknown> unknowns;
    std::vector<FormTarget> targets;
    std::vector<double> init;
    std::function<void(Builder&, FormFindingOptions&)> change;
    std::string message;
  } cases[] = {
      {"max_iterations", {{Kind::Cable, 1}}, {}, {}, [](Builder&, FormFindingOptions& o) { o.max_iterations = 0; },
       "bad form-finding options: max_iterations must be >= 1"},
      {"tol_dev_rel", {{Kind::Cable, 1}}, {}, {}, [](Builder&, FormFindingOptions& o) { o.tol_dev_rel = NAN; },
       "bad form-finding options: tol_dev_rel must be finite and > 0"},
      {"svd_rank_tol", {{Kind::Cable, 1}}, {}, {}, [](Builder&, FormFindingOptions& o) { o.svd_rank_tol = 1.0; },
       "bad form-finding options: svd_rank_tol must be in (0, 1)"},
      {"no unknowns", {}, {}, {}, {}, "form finding needs at least one unknown"},
      {"no targets", {{Kind::Cable, 1}}, {}, {}, {}, "form finding needs at least one target"},
      {"init length", {{Kind::Cable, 1}}, {{3, 2, -2.0}}, {}, {}, "init has 0 values for 1 unknowns (must match)"},
      {"underdetermined", {{Kind::Cable, 1}, {Kind::Cable, 2}}, {{3, 2, -2.0}}, {5.3, 5.3}, {},
       "2 unknowns but only 1 targets: the unstrained-length set is indeterminate (no minimum-norm default; add "
       "targets or drop unknowns)"},
      {"dense cap", {{Kind::Cable, 1}}, std::vector<FormTarget>(4097, {3, 2, -2.0}), {5.3},
       [](Builder&, FormFindingOptions& o) { o.least_squares = true; },
       "4097 targets x 1 unknowns exceeds the dense Gauss-Newton cap (4096)"},
      {"duplicate unknown", {{Kind::Cable, 1}, {Kind::Cable, 1}}, {{3, 0, 5.0}, {3, 2, -2.0}}, {5.3, 5.3}, {},
       "duplicate unknown at index 1"},
      {"component", {{Kind::Cable, 1}}, {{3, 3, 0.0}}, {5.3}, {},
       "target on node 3 component 3: only translations 0..3 are targetable"},
      {"duplicate target", {{Kind::Cable, 1}, {Kind::Cable, 2}}, {{3, 2, -2.0}, {3, 2, -1.0}}, {5.3, 5.3}, {},
       "duplicate target at index 1"},
      {"target value", {{Kind::Cable, 1}}, {{3, 2, INFINITY}}, {5.3}, {},
       "bad form-finding options: target value must be finite"},
      {"two cases", {{Kind::Cable, 1}}, {{3, 2, -2.0}}, {5.3}, [](Builder& b, FormFindingOptions&) { b.load_case(); },
       "equilibrium solve failed: cable statics is nonlinear: exactly one combined load case is required (got 2; no "
       "superposition)"},
      {"missing cable", {{Kind::Cable, 9}}, {{3, 2, -2.0}}, {5.3}, {}, "unknown references missing cable element 9"},
      {"cable init", {{Kind::Cable, 1}}, {{3, 2, -2.0}}, {0.0}, {},
       "initial value 0 at unknown index 0 out of range (cable L0 must be finite and > 0; bar delta finite)"},
      {"missing bar", {{Kind::Bar, 1}}, {{3, 2, -2.0}}, {0.0}, {}, "unknown references missing bar 1"},
      {"bar init", {{Kind::Bar, 1}}, {{3, 2, -2.0}}, {NAN}, [](Builder& b, FormFindingOptions&) { b.bar(1, 3); },
       "initial value NaN at unknown index 0 out of range (cable L0 must be finite and > 0; bar delta finite)"},
      {"bar length", {{Kind::Bar, 1}}, {{3, 2, -2.0}}, {0.0},
       [](Builder& b, FormFindingOptions&) {
         // Node 4 sits at the origin with node 1, so bar 1 between them has zero length.
         b.node(0.0);
         b.bar(1, 4);
       },
       "bad form-finding options: bar of zero length"},
      {"missing node", {{Kind::Cable, 1}}, {{8, 2, -2.0}}, {5.3}, {}, "target references missing node 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = inverse_v();
    FormFindingOptions o;
    // change is empty for most cases; each case starts from a fresh inverse V and default options.
    if (c.change) c.change(b, o);
    EXPECT_EQ(error_of([&] { solve_initial_state(b.model, c.unknowns, c.targets, c.init, o); }), c.message);
  }
}

}  // namespace
