// The linear static pipeline end to end: closed-form beams, superposition and refusals (the
// independence from the thread count is checked with the other entry points in thread_count_test).
#include "brq_analysis/static/static_pipeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <regex>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/validate.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::StaticPipeline;
using brq_analysis::StaticResults;
using brq_analysis::solve_static;

constexpr std::size_t kDz = 2, kTz = 2, kMy = 4;
constexpr double kL = 4.0;
constexpr double kQ = 10.0;  // downward load intensity
constexpr double kP = 30.0;  // downward point load

std::string error_of(const Model& model) {
  try {
    solve_static(model);
  } catch (const AnalysisError& e) {
    return e.what();
  }
  return "no error";
}

double reaction(const StaticResults& r, Id node, std::size_t dof, std::size_t c = 0) {
  return r.reaction(c, node, dof).value();
}

// The same uniform load as a bar load and as the weight of the bar.
TEST(StaticPipelineBeams, SimplySupportedUnderUniformLoad) {
  struct Case {
    const char* name;
    Load load;
    std::optional<double> rho;
  };
  const std::vector<Case> cases = {
      {"bar load", uniform(1, -kQ), std::nullopt},
      {"self-weight", load::SelfWeight{{0.0, 0.0, -9.81}}, kQ / (kArea * 9.81)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = continuous_beam(1, kL);
    b.model.materials[0].rho = c.rho;
    b.load_case({c.load});
    const StaticResults r = solve_static(b.model);
    ASSERT_EQ(r.cases.size(), 1u);
    const auto& bar = r.cases[0].bar_forces.at(0);
    EXPECT_NEAR(bar.local_disp_at(0.5)[2], -5.0 * kQ * std::pow(kL, 4) / (384.0 * kE * kIy), 1e-12);
    EXPECT_NEAR(std::abs(bar.force_at(kMy, 0.5)), kQ * kL * kL / 8.0, 1e-9);
    EXPECT_NEAR(std::abs(bar.force_at(kMy, 0.0)), 0.0, 1e-9);
    EXPECT_NEAR(bar.force_at(kTz, 0.5), 0.0, 1e-9);
    // Supports push up on the structure.
    EXPECT_NEAR(reaction(r, 1, kDz), kQ * kL / 2.0, 1e-9);
    EXPECT_NEAR(reaction(r, 2, kDz), kQ * kL / 2.0, 1e-9);
  }
}

TEST(StaticPipelineBeams, TwoSpanContinuousBeamUnderUniformLoad) {
  Builder b = continuous_beam(2, kL);
  b.load_case({uniform(1, -kQ), uniform(2, -kQ)});
  const StaticResults r = solve_static(b.model);
  EXPECT_NEAR(reaction(r, 1, kDz), 0.375 * kQ * kL, 1e-9);
  EXPECT_NEAR(reaction(r, 2, kDz), 1.25 * kQ * kL, 1e-9);
  EXPECT_NEAR(reaction(r, 3, kDz), 0.375 * kQ * kL, 1e-9);
  const auto& left = r.cases[0].bar_forces.at(0);
  const auto& right = r.cases[0].bar_forces.at(1);
  EXPECT_NEAR(std::abs(left.force_at(kMy, 1.0)), kQ * kL * kL / 8.0, 1e-9);
  EXPECT_NEAR(left.force_at(kMy, 1.0), right.force_at(kMy, 0.0), 1e-9);
  // The hogging moment over the support and the sagging moment in the span have opposite signs.
  EXPECT_LT(left.force_at(kMy, 1.0) * left.force_at(kMy, 0.375), 0.0);
  // Free components carry no reaction: the equilibrium residual is round-off.
  EXPECT_NEAR(reaction(r, 2, 4), 0.0, 1e-9);
}

// A mid-span point load, as a load on the bar and as a nodal force at a node splitting it.
TEST(StaticPipelineBeams, MidSpanPointLoadGivesQuarterSpanMoment) {
  struct Case {
    const char* name;
    int spans;
    Load load;
    std::size_t bar;
    double xi;
  };
  const std::vector<Case> cases = {
      {"load on the bar", 1, point(1, 0.5, -kP), 0, 0.5},
      {"nodal force at a split node", 2, nodal(2, kDz, -kP), 0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = continuous_beam(c.spans, kL / c.spans);
    if (c.spans == 2) b.model.supports.erase(b.model.supports.begin() + 1);  // free mid node
    b.load_case({c.load});
    const StaticResults r = solve_static(b.model);
    const auto& bar = r.cases[0].bar_forces.at(c.bar);
    EXPECT_NEAR(std::abs(bar.force_at(kMy, c.xi)), kP * kL / 4.0, 1e-9);
    EXPECT_NEAR(bar.local_disp_at(c.xi)[2], -kP * std::pow(kL, 3) / (48.0 * kE * kIy), 1e-12);
    EXPECT_NEAR(reaction(r, 1, kDz), kP / 2.0, 1e-9);
  }
}

TEST(StaticPipelineBeams, SolvingTheSumEqualsCombiningTheParts) {
  Builder b = continuous_beam(2, kL);
  const std::vector<Load> a = {uniform(1, -kQ), nodal(2, 0, 5.0)};
  const std::vector<Load> p = {point(2, 0.3, -kP),
                               load::BarLinear{1, LoadFrame::Local, F3{0, 1, 2}, F3{0, 3, -4}, 0.2, 0.7}};
  std::vector<Load> sum = a;
  sum.insert(sum.end(), p.begin(), p.end());
  b.load_case(a);
  b.load_case(p);
  b.load_case(sum);
  const StaticResults r = solve_static(b.model);
  const auto combined = r.combination({{0, 1.0}, {1, 1.0}});
  ASSERT_TRUE(combined.has_value());
  const auto& c = combined->cases[0];
  const auto& direct = r.cases[2];
  ASSERT_EQ(c.u_full.size(), direct.u_full.size());
  for (std::size_t k = 0; k < c.u_full.size(); ++k) {
    EXPECT_NEAR(c.u_full[k], direct.u_full[k], 1e-12) << k;
    EXPECT_NEAR(c.reactions[k], direct.reactions[k], 1e-9) << k;
  }
  for (std::size_t bar = 0; bar < 2; ++bar)
    for (double xi : {0.0, 0.1, 0.25, 0.3, 0.5, 0.65, 0.9, 1.0})
      for (std::size_t comp = 0; comp < 6; ++comp)
        EXPECT_NEAR(c.bar_forces[bar].force_at(comp, xi), direct.bar_forces[bar].force_at(comp, xi), 1e-9)
            << "bar " << bar << " xi " << xi << " comp " << comp;
}

TEST(StaticPipelineCases, NoLoadCaseGivesNoCase) {
  Builder b = continuous_beam(1, kL);
  const StaticResults r = solve_static(b.model);
  EXPECT_TRUE(r.cases.empty());
  EXPECT_EQ(r.node_positions.size(), 2u);
  EXPECT_EQ(r.dofs_per_node, 6u);
}

TEST(StaticPipelineCases, EmptyCaseIsAllZero) {
  Builder b = continuous_beam(2, kL);
  b.load_case();
  const StaticResults r = solve_static(b.model);
  ASSERT_EQ(r.cases.size(), 1u);
  const auto& c = r.cases[0];
  EXPECT_EQ(c.case_id, 1);
  EXPECT_FALSE(c.non_superposable);
  for (double v : c.u_full) EXPECT_EQ(v, 0.0);
  for (double v : c.reactions) EXPECT_EQ(v, 0.0);
  ASSERT_EQ(c.bar_forces.size(), 2u);
  for (const auto& bar : c.bar_forces)
    for (double v : bar.f_local) EXPECT_EQ(v, 0.0);
}

TEST(StaticPipelineCases, SupportSettlementMovesADeterminateBeamWithoutForces) {
  Builder b = continuous_beam(1, kL);
  OptF6 settle{};
  settle[kDz] = -0.01;
  b.load_case({load::SupportDisp{2, settle}});
  const StaticResults r = solve_static(b.model);
  const auto& c = r.cases[0];
  EXPECT_DOUBLE_EQ(r.node_disp(0, 2, kDz).value(), -0.01);
  EXPECT_NEAR(c.bar_forces[0].local_disp_at(0.5)[2], -0.005, 1e-12);
  for (double v : c.bar_forces[0].f_local) EXPECT_NEAR(v, 0.0, 1e-9);
  for (double v : c.reactions) EXPECT_NEAR(v, 0.0, 1e-9);
}

// A coupled spring at a settling support: its dz–dx term pushes the free dx of the node.
TEST(StaticPipelineCases, SpringCouplingToASettlementLoadsTheFreeComponent) {
  constexpr double kSpring = 2.0e5, kCoupling = 5.0e4, kSettle = -0.01;
  Builder b = continuous_beam(1, kL);
  SupportElasticFull full;
  full.packed[0] = kSpring;    // K(dx, dx)
  full.packed[2] = kCoupling;  // K(dz, dx)
  b.model.supports[1].kind = full;
  OptF6 settle{};
  settle[kDz] = kSettle;
  b.load_case({load::SupportDisp{2, settle}});
  const StaticResults r = solve_static(b.model);
  const double ux = -kCoupling * kSettle / (kE * kArea / kL + kSpring);
  EXPECT_NEAR(r.node_disp(0, 2, 0).value(), ux, 1e-15);
  // The spring's force on the structure is the reaction at the sprung component.
  EXPECT_NEAR(reaction(r, 2, 0), -(kSpring * ux + kCoupling * kSettle), 1e-9);
}

TEST(StaticPipelineCases, RotatedSupportReportsGlobalDisplacementsAndReactions) {
  // Cantilever along X; its tip sits on a support turned by 90°, whose blocked "dx" is global Y.
  Builder b;
  b.node(0.0);
  b.node(kL);
  b.bar(1, 2);
  b.support(1, kFixed);
  b.support(2, Flags6{true, false, false, false, false, false}).rot_alpha = std::numbers::pi / 2;
  b.load_case({nodal(2, 0, 7.0), nodal(2, 1, -3.0)});
  const StaticResults r = solve_static(b.model);
  EXPECT_NEAR(r.node_disp(0, 2, 0).value(), 7.0 * kL / (kE * kArea), 1e-15);
  EXPECT_NEAR(r.node_disp(0, 2, 1).value(), 0.0, 1e-15);
  EXPECT_NEAR(reaction(r, 2, 1), 3.0, 1e-9);
  EXPECT_NEAR(reaction(r, 2, 0), 0.0, 1e-9);
  EXPECT_NEAR(reaction(r, 1, 0), -7.0, 1e-9);
}

TEST(StaticPipelineErrors, RefusalsNameTheirCause) {
  struct Case {
    const char* name;
    std::function<void(Builder&)> edit;
    std::string message;
  };
  const std::string cable_text =
      "model carries cable elements, which the linear static pipeline (solve_static and "
      "everything composed on it) cannot represent (an exact catenary is a geometric "
      "nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: "
      "solve_cable_static (E2) is the cable-aware driver; linear consumption of the Card-1 "
      "K_comb surrogate (docs/24 s.3.1) is a separate, regime-stamped item";
  const std::vector<Case> cases = {
      {"cable element without load case",
       [](Builder& b) { b.model.cable_elements.push_back(CableElement{1, 1, 2, 4.5, 1e5, 0.1}); },
       cable_text},
      {"validation", [](Builder& b) { b.bar(1, 9); },
       "model error: bar 2 references missing node 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = continuous_beam(1, kL);
    c.edit(b);
    EXPECT_EQ(error_of(b.model), c.message);
  }
}

// Three collinear hinges: the middle node can drop freely, and its rotation, released on both
// bars, is held by nothing. The refusal names one of these unknowns, the one whose pivot failed
// or, when rounding left that pivot positive, the one it divided by.
TEST(StaticPipelineErrors, MechanismIsNotPositiveDefinite) {
  Builder b = continuous_beam(2, kL);
  b.model.bars[0].releases.ry_ex = true;
  b.model.bars[1].releases.ry_or = true;
  b.model.supports.erase(b.model.supports.begin() + 1);
  b.load_case({nodal(2, kDz, -1.0)});
  const std::string message = error_of(b.model);
  EXPECT_TRUE(std::regex_match(message, std::regex(R"(solve error: matrix not positive-definite \(Numeric\()"
                                                   R"(NonPositivePivot \{ index: \d+ \}\) at (dz|ry) of node 2\); )"
                                                   R"(check for a mechanism / unrestrained DOF)")))
      << message;
}

// The same chain held at the hinge by a spring only, which carries the whole load: -1/k. A spring
// of 1e-8 (2e-12 of the bars' stiffness there) leaves a solve that keeps four digits or more,
// whatever the rounding of that pivot; springs at round-off level leave a system that keeps none,
// refused as a mechanism at that pivot whatever sign rounding gave it. In between, the digits
// kept depend on how that one pivot rounds, which the acceptance test measures case by case.
TEST(StaticPipelineErrors, NearMechanismIsNotPositiveDefinite) {
  const auto chain = [](double spring) {
    Builder b = continuous_beam(2, kL);
    b.model.bars[0].releases.ry_ex = true;
    b.model.supports.erase(b.model.supports.begin() + 1);
    b.spring(2, kDz, spring);
    b.load_case({nodal(2, kDz, -1.0)});
    return b.model;
  };
  for (const double spring : {1e-2, 1e-8}) {
    SCOPED_TRACE(spring);
    const StaticResults held = solve_static(chain(spring));
    EXPECT_NEAR(held.node_disp(0, 2, kDz).value(), -1.0 / spring, 1e-4 / spring);
    EXPECT_NEAR(reaction(held, 2, kDz), 1.0, 1e-4);
  }
  for (const double spring : {1e-13, 1e-14}) {
    SCOPED_TRACE(spring);
    const std::string message = error_of(chain(spring));
    EXPECT_EQ(message.rfind("solve error: matrix not positive-definite (", 0), 0u) << message;
    EXPECT_NE(message.find(" at dz of node 2); check for a mechanism"), std::string::npos) << message;
  }
}

// Beams free to turn about their single pin: the last pivot is rounding, positive or negative
// depending on the BLAS kernel, so each must be refused at the factorisation whatever its size,
// length and load, never solved into displacements of 1e5 m that the residual gate passes.
TEST(StaticPipelineErrors, BeamTurningAboutItsPinIsRefusedAtEverySize) {
  const double lengths[] = {0.5, 1.0, 4.0, 10.0, 37.0, 120.0};
  const auto expect_refused = [](const Model& model) {
    const std::string message = error_of(model);
    EXPECT_EQ(message.rfind("solve error: matrix not positive-definite (", 0), 0u) << message;
  };
  for (int n = 1; n <= 24; ++n) {
    for (const double length : lengths) {
      for (const bool axial : {false, true}) {
        SCOPED_TRACE(std::to_string(n) + " bars over " + std::to_string(length) + (axial ? ", axial load" : ", no case"));
        Builder b = simple_beam(n, length);
        b.model.supports.pop_back();
        if (axial) b.load_case({nodal(n + 1, 0, 1.0)});
        expect_refused(b.model);
      }
    }
  }
  {
    SCOPED_TRACE("axial load with a small transverse part");
    Builder b = simple_beam(4, 4.0);
    b.model.supports.pop_back();
    b.load_case({nodal(3, 0, 1.0), nodal(3, kDz, 1e-4)});
    expect_refused(b.model);
  }
  {
    SCOPED_TRACE("plane beam on two dy supports");
    Builder b = simple_beam(4, 4.0);
    b.model.option = brq_model::AnalysisOption::Plane;
    b.model.supports.clear();
    b.support(1, Flags6{false, true, false, false, false, false});
    b.support(5, Flags6{false, true, false, false, false, false});
    b.load_case({nodal(3, 0, 1e-4), nodal(3, 1, -10.0)});
    expect_refused(b.model);
  }
}

// The first failing case in case order is reported, whatever the thread timing.
TEST(StaticPipelineErrors, FirstBadCaseInCaseOrderIsReported) {
  Builder b = continuous_beam(2, kL);
  const StaticPipeline pipe = StaticPipeline::build_prevalidated(b.model, brq_model::validate(b.model));
  std::vector<LoadCase> cases;
  for (Id i = 1; i <= 40; ++i) cases.push_back(LoadCase{i, std::nullopt, {uniform(1, -kQ)}});
  cases[17].loads.push_back(uniform(99, -1.0));
  cases[31].loads.push_back(nodal(77, 0, 1.0));
  try {
    pipe.solve_cases(b.model, cases);
    ADD_FAILURE() << "no error";
  } catch (const AnalysisError& e) {
    EXPECT_STREQ(e.what(), "assembly error: bad reference: load bar 99");
  }
}

TEST(StaticPipelineErrors, SupportDisplacementOnAFreeComponentIsRefused) {
  Builder b = continuous_beam(1, kL);
  OptF6 disp{};
  disp[4] = 0.001;
  b.load_case({load::SupportDisp{2, disp}});
  EXPECT_EQ(error_of(b.model),
            "assembly error: unsupported: imposed displacement on a free DOF (node 2 comp 4); "
            "block it with a support");
}

}  // namespace
