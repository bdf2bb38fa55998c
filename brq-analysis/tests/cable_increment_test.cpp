#include "brq_analysis/cable_increment/cable_increment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "cable_fixtures.hpp"

namespace {

using namespace cable_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::cable_increment::baseline_resisting;
using brq_analysis::cable_increment::CableSpec;
using brq_analysis::cable_increment::solve_cable_increment;
using brq_analysis::cable_static::CableStaticOptions;
using brq_analysis::cable_static::solve_cable_static_impl;

const brq_cable::CatenaryOptions kKernel{};

std::vector<double> cold(const Model& model) {
  return solve_cable_static_impl(model, CableStaticOptions{}).results.cases.at(0).u_full;
}

// The model's cables as specs, active before with `before` and after with `after`.
std::vector<CableSpec> specs_of(const Model& model, std::optional<double> before, double after) {
  std::vector<CableSpec> out;
  for (const CableElement& c : model.cable_elements)
    out.push_back({before, c.id, static_cast<std::size_t>(c.n1 - 1), static_cast<std::size_t>(c.n2 - 1),
                   c.ea, c.w, after});
  return out;
}

Model without_cables(Model model) {
  model.cable_elements.clear();
  return model;
}

TEST(CableIncrement, RetensioningMovesBetweenTheColdStates) {
  Builder old_len = weightless_v(10.0);
  Builder new_len = weightless_v(10.0);
  for (CableElement& c : new_len.model.cable_elements) c.l0 = 4.85;
  const std::vector<double> u_old = cold(old_len.model);
  const std::vector<double> u_new = cold(new_len.model);
  const auto inc = solve_cable_increment(without_cables(old_len.model), {}, u_old,
                                         specs_of(old_len.model, 4.9, 4.85), kKernel);
  EXPECT_EQ(inc.case_id, -1);
  EXPECT_TRUE(inc.non_superposable);
  for (std::size_t i = 0; i < u_old.size(); ++i) EXPECT_NEAR(inc.u_full[i], u_new[i] - u_old[i], 1e-10) << i;
}

TEST(CableIncrement, ABalancedStateTakesNoStep) {
  const Builder b = weightless_v(10.0);
  const std::vector<double> u = cold(b.model);
  const auto inc = solve_cable_increment(without_cables(b.model), {}, u, specs_of(b.model, 4.9, 4.9), kKernel);
  for (double v : inc.u_full) EXPECT_EQ(v, 0.0);
}

TEST(CableIncrement, ActivatingAStayEqualsCableStaticsOfTheWhole) {
  Builder b = stayed_cantilever(2e5, 0.5, 1e-4);
  b.model.load_cases[0].loads.push_back(nodal(2, 2, -30.0));
  const std::vector<double> whole = cold(b.model);

  const Model frame = without_cables(b.model);
  const std::vector<double> acc = brq_analysis::solve_static(frame).cases.at(0).u_full;
  const auto inc = solve_cable_increment(frame, {}, acc, specs_of(b.model, std::nullopt, b.model.cable_elements[0].l0),
                                         kKernel);
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_NEAR(acc[i] + inc.u_full[i], whole[i], 1e-9) << i;
  // The stay's anchor 3 reacts with minus the change of the cable's pull.
  const auto stay = solve_cable_static_impl(b.model, CableStaticOptions{}).cable_forces[0];
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(inc.reactions[12 + i], -stay.f1[i], 1e-8) << i;
}

TEST(CableIncrement, FullyBlockedStage) {
  for (double alpha : {0.0, 0.7}) {
    SCOPED_TRACE(alpha);
    Builder b = level_span();
    b.model.supports[3].blocked = kFixed;
    if (alpha != 0.0) b.model.supports[1].rot_alpha = alpha;
    const std::vector<double> zero(24, 0.0);
    const auto specs = specs_of(b.model, std::nullopt, 102.0);
    const auto inc = solve_cable_increment(without_cables(b.model), {}, zero, specs, kKernel);
    EXPECT_TRUE(inc.bar_forces.empty());
    EXPECT_EQ(inc.u_full, zero);
    EXPECT_NEAR(inc.reactions[2], 51.0, 1e-9);
    EXPECT_NEAR(inc.reactions[8], 51.0, 1e-9);
    EXPECT_NEAR(inc.reactions[6], 144.2105, 1e-4);  // global X, whatever the support frame
    EXPECT_NEAR(inc.reactions[7], 0.0, 1e-9);

    try {
      solve_cable_increment(without_cables(b.model), {nodal(4, 0, 1.0)}, zero, specs, kKernel);
      ADD_FAILURE();
    } catch (const AnalysisError& e) {
      EXPECT_EQ(std::string(e.what()), "assembly error: no free DOFs after supports");
    }
  }
}

TEST(CableIncrement, SettlementOfAnAnchorInItsSupportFrame) {
  // The level span at rest, then anchor 2 (frame turned a quarter) settles 0.5 outward in global
  // X: the increment moves it in full and its reactions carry the change of the pull.
  Builder b = level_span();
  b.model.supports[1].rot_alpha = M_PI / 2;
  brq_model::load::SupportDisp settle;
  settle.node = 2;
  settle.disp[1] = -0.5;
  const std::vector<double> zero(24, 0.0);
  const auto inc = solve_cable_increment(without_cables(b.model), {settle}, zero, specs_of(b.model, 102.0, 102.0),
                                         kKernel);
  const double dh = 167.3053124787995 - 144.21052011738604;
  EXPECT_NEAR(inc.u_full[6], 0.5, 1e-12);
  EXPECT_NEAR(inc.reactions[6], dh, 1e-7);
  EXPECT_NEAR(inc.reactions[0], -dh, 1e-7);
}

TEST(CableIncrement, Refusals) {
  struct Case {
    const char* name;
    std::function<void(Model&, std::vector<CableSpec>&)> change;
    std::string message;
  };
  const std::vector<Case> cases{
      {"free rotation", [](Model& m, std::vector<CableSpec>&) { m.supports[2].blocked[4] = false; },
       "phasage cable event rejected: node 3 component 4 is free but carries no stiffness source (no "
       "bar, no spring; cables carry no moment and no rotational stiffness) — block it with a support"},
      {"kernel", [](Model&, std::vector<CableSpec>& s) { s[1].ea = -1.0; },
       "phasage coupled increment: cable element 2: "},
      {"model", [](Model& m, std::vector<CableSpec>&) { m.supports[0].node = 99; }, "model error: "},
  };
  const Builder b = weightless_v(10.0);
  const std::vector<double> u = cold(b.model);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model working = without_cables(b.model);
    std::vector<CableSpec> specs = specs_of(b.model, 4.9, 4.9);
    c.change(working, specs);
    try {
      solve_cable_increment(working, {}, u, specs, kKernel);
      ADD_FAILURE();
    } catch (const AnalysisError& e) {
      const std::string text = e.what();
      if (c.message.ends_with(": ")) {
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
      } else {
        EXPECT_EQ(text, c.message);
      }
    }
  }
}

TEST(CableIncrement, AccumulatedStateMustCoverEveryNode) {
  const Builder b = weightless_v(10.0);
  std::vector<double> u = cold(b.model);
  u.pop_back();
  EXPECT_THROW(solve_cable_increment(without_cables(b.model), {}, u, specs_of(b.model, 4.9, 4.9), kKernel),
               std::invalid_argument);

  // The baseline alone, as the staging run calls it, refuses the same layouts instead of reading
  // past the vectors.
  const std::vector<brq_model::Vec3> coords{{-5.0, 0.0, 0.0}, {5.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  const brq_assembly::NodeRotations rotations(3);
  EXPECT_THROW(baseline_resisting(coords, specs_of(b.model, 4.9, 4.9), u, kKernel, rotations),
               std::invalid_argument);
  std::vector<CableSpec> stray = specs_of(b.model, 4.9, 4.9);
  stray[1].n2 = 3;
  u.push_back(0.0);
  EXPECT_THROW(baseline_resisting(coords, stray, u, kKernel, rotations), std::invalid_argument);
  EXPECT_EQ(baseline_resisting(coords, specs_of(b.model, 4.9, 4.9), u, kKernel, rotations).size(), 18u);
}

TEST(CableIncrement, NoConvergenceText) {
  // A pull far beyond what the weightless V can take in sixty steps from its start.
  const Builder b = weightless_v(10.0);
  const std::vector<double> u = cold(b.model);
  try {
    solve_cable_increment(without_cables(b.model), {nodal(3, 2, -1e12)}, u, specs_of(b.model, 4.9, 4.9), kKernel);
    ADD_FAILURE();
  } catch (const AnalysisError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("phasage coupled cable+frame increment: no convergence after ", 0), 0u) << text;
  }
}

}  // namespace
