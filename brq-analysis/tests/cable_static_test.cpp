#include "brq_analysis/cable_static/cable_static.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brq_model/validate.hpp"
#include "cable_fixtures.hpp"
#include "cable_static/coupled_newton.hpp"

namespace {

using namespace cable_fixtures;
using brq_analysis::cable_static::CableStaticError;
using brq_analysis::cable_static::CableStaticOptions;
using brq_analysis::cable_static::solve_cable_static_impl;

const brq_analysis::CaseResult& only_case(const brq_analysis::cable_static::CableStaticResults& r) {
  return r.results.cases.at(0);
}

TEST(CableStatic, LevelSpanMatchesTheCatenary) {
  for (double alpha : {0.0, M_PI / 2}) {
    SCOPED_TRACE(alpha);
    Builder b = level_span();
    if (alpha != 0.0) b.model.supports[1].rot_alpha = alpha;
    const auto r = solve_cable_static_impl(b.model, CableStaticOptions{});
    ASSERT_EQ(r.cable_forces.size(), 1u);
    const auto& f = r.cable_forces[0];
    EXPECT_NEAR(f.h, 144.2105, 1e-4);
    EXPECT_NEAR(f.t1, 152.9630, 1e-4);
    EXPECT_NEAR(f.t2, 152.9630, 1e-4);
    EXPECT_NEAR(f.f1[2], -51.0, 1e-9);  // V1: half the weight hangs on each anchor
    EXPECT_NEAR(f.f1[0] + f.f2[0], 0.0, 1e-9);
    EXPECT_NEAR(f.f1[1] + f.f2[1], 0.0, 1e-12);
    EXPECT_NEAR(f.f1[2] + f.f2[2], -102.0, 1e-9);
    EXPECT_EQ(r.iterations, 0u);  // the anchors are blocked: the start is the equilibrium
    const auto& c = only_case(r);
    EXPECT_TRUE(c.non_superposable);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.reactions[i], -f.f1[i], 1e-9) << i;
      EXPECT_NEAR(c.reactions[6 + i], -f.f2[i], 1e-9) << i;
    }
  }
}

TEST(CableStatic, SettledAnchorWidensTheSpan) {
  // Anchor 2 moved 0.5 outward by a prescribed displacement, given in its support frame: the
  // level catenary of span 100.5 (H from the elastic catenary closure, solved independently).
  for (double alpha : {0.0, M_PI / 2})
    for (std::uint32_t substeps : {1u, 3u}) {
      SCOPED_TRACE(alpha);
      SCOPED_TRACE(substeps);
      Builder b = level_span();
      b.model.supports[1].rot_alpha = alpha;
      brq_model::load::SupportDisp settle;
      settle.node = 2;
      settle.disp[alpha == 0.0 ? 0 : 1] = alpha == 0.0 ? 0.5 : -0.5;
      b.model.load_cases[0].loads.push_back(settle);
      CableStaticOptions o;
      o.substeps = substeps;
      const auto r = solve_cable_static_impl(b.model, o);
      const auto& f = r.cable_forces[0];
      EXPECT_NEAR(f.h, 167.3053124787995, 1e-8);
      EXPECT_NEAR(f.t2, 174.90588207269857, 1e-8);
      const auto& c = only_case(r);
      EXPECT_NEAR(c.u_full[6], 0.5, 1e-12);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.reactions[6 + i], -f.f2[i], 1e-9) << i;
    }
}

TEST(CableStatic, WeightlessVSagsByTheClosedForm) {
  const double p = 10.0;
  const double v = weightless_v_sag(p);
  const Builder b = weightless_v(p);
  const auto cold = solve_cable_static_impl(b.model, CableStaticOptions{});
  const auto& c = only_case(cold);
  EXPECT_NEAR(c.u_full[2 * 6 + 2], -v, 1e-9 * v);
  EXPECT_NEAR(c.u_full[2 * 6 + 0], 0.0, 1e-12);
  // Every node in equilibrium: the anchors' reactions carry the applied force.
  EXPECT_NEAR(c.reactions[2] + c.reactions[8], p, 1e-8);
  EXPECT_NEAR(c.reactions[0] + c.reactions[6], 0.0, 1e-8);
  EXPECT_GT(cold.iterations, 0u);

  const auto warm = solve_cable_static_impl(b.model, CableStaticOptions{}, std::span<const double>(c.u_full));
  EXPECT_EQ(warm.iterations, 0u);
  EXPECT_EQ(only_case(warm).u_full, c.u_full);

  CableStaticOptions three;
  three.substeps = 3;
  const auto stepped = solve_cable_static_impl(b.model, three);
  for (std::size_t i = 0; i < c.u_full.size(); ++i)
    EXPECT_NEAR(only_case(stepped).u_full[i], c.u_full[i], 1e-10) << i;
}

TEST(CableStatic, WarmStartIsReadInTheSupportFrame) {
  Builder b = weightless_v(10.0);
  b.model.supports[2].rot_alpha = 0.4;
  b.model.load_cases[0].loads.push_back(nodal(3, 1, 2.0));  // a sideways push moves dx and dy
  const auto cold = solve_cable_static_impl(b.model, CableStaticOptions{});
  const auto& u = only_case(cold).u_full;
  ASSERT_GT(std::fabs(u[13]), 1e-6);
  const auto warm = solve_cable_static_impl(b.model, CableStaticOptions{}, std::span<const double>(u));
  EXPECT_EQ(warm.iterations, 0u);
}

TEST(CableStatic, CableWeightAloneDeflectsAnUnloadedCase) {
  const Builder b = stayed_cantilever(2e5, 0.5, 1e-4);
  const auto r = solve_cable_static_impl(b.model, CableStaticOptions{});
  EXPECT_GT(r.iterations, 0u);
  EXPECT_NE(only_case(r).u_full[6 + 2], 0.0);
  const auto& f = r.cable_forces[0];
  EXPECT_NEAR(f.f1[2] + f.f2[2], -0.5 * b.model.cable_elements[0].l0, 1e-9);
}

TEST(CableStatic, ReactionsBalanceLoadsAndCableWeight) {
  Builder b = stayed_cantilever(2e5, 0.5, 1e-4);
  b.model.load_cases[0].loads.push_back(nodal(2, 2, -30.0));
  const auto r = solve_cable_static_impl(b.model, CableStaticOptions{});
  const auto& reactions = only_case(r).reactions;
  std::array<double, 3> sum{};
  for (std::size_t node = 0; node < 3; ++node)
    for (std::size_t i = 0; i < 3; ++i) sum[i] += reactions[6 * node + i];
  const double weight = 0.5 * b.model.cable_elements[0].l0;
  EXPECT_NEAR(sum[0], 0.0, 1e-8);
  EXPECT_NEAR(sum[1], 0.0, 1e-8);
  EXPECT_NEAR(sum[2], 30.0 + weight, 1e-8);
}

TEST(CableStatic, CableStayedFrameTendsToTheLinearStaySpring) {
  // A cantilever tip held by a taut, nearly weightless stay: for a small load the tip's vertical
  // stiffness is the bar's 3EI/L³ plus the stay's EA/L·sin²θ.
  const double ea = 2e5, length = 10.0, p = 1e-3;
  const double chord = std::sqrt(2.0) * length;
  Builder b = stayed_cantilever(ea, 1e-9, 1e-4);
  const auto base = solve_cable_static_impl(b.model, CableStaticOptions{});
  b.model.load_cases[0].loads.push_back(nodal(2, 2, -p));
  const auto loaded = solve_cable_static_impl(b.model, CableStaticOptions{});
  const double dz = only_case(loaded).u_full[6 + 2] - only_case(base).u_full[6 + 2];
  // Bending stiffness plus the axial one of the bar is in series only horizontally; vertically
  // the stay's spring EA/l·sin²θ adds to 3EI/L³ with the bar inextensible compared to it.
  const double k_bar = 3.0 * kE * kIy / (length * length * length);
  const double k_stay = ea / chord * 0.5;
  const double k_bar_axial = kE * kArea / length;
  // The stay's horizontal pull is resisted by the bar axially: condense the 2×2 tip stiffness.
  const double kxx = k_bar_axial + k_stay, kxz = -k_stay, kzz = k_bar + k_stay;
  const double k_tip = kzz - kxz * kxz / kxx;
  EXPECT_NEAR(-p / dz, k_tip, 2e-3 * k_tip);
}

TEST(CableStatic, Refusals) {
  struct Case {
    const char* name;
    std::function<void(Builder&, CableStaticOptions&)> change;
    std::string message;
  };
  const std::vector<Case> cases{
      {"max_iterations", [](Builder&, CableStaticOptions& o) { o.max_iterations = 0; },
       "bad cable-static options: max_iterations must be >= 1"},
      {"substeps", [](Builder&, CableStaticOptions& o) { o.substeps = 0; },
       "bad cable-static options: substeps must be >= 1"},
      {"backtracks", [](Builder&, CableStaticOptions& o) { o.max_backtracks = 0; },
       "bad cable-static options: max_backtracks must be >= 1"},
      {"tol NaN before counts",
       [](Builder& b, CableStaticOptions& o) {
         o.tol_rel = NAN;
         b.model.cable_elements.clear();
       },
       "bad cable-static options: tol_rel must be finite and > 0"},
      {"tol zero", [](Builder&, CableStaticOptions& o) { o.tol_rel = 0.0; },
       "bad cable-static options: tol_rel must be finite and > 0"},
      {"no cables", [](Builder& b, CableStaticOptions&) { b.model.cable_elements.clear(); },
       "model has no cable elements: use solve_static (the linear path) — the geometric-NL driver "
       "is not a silent linear fallback"},
      {"two cases", [](Builder& b, CableStaticOptions&) { b.load_case(); },
       "cable statics is nonlinear: exactly one combined load case is required (got 2; no "
       "superposition)"},
      {"free rotation", [](Builder& b, CableStaticOptions&) { b.model.supports[2].blocked[3] = false; },
       "node 3 component 3 is free but carries no stiffness source (no bar, no spring; cables carry "
       "no moment and no rotational stiffness) — block it with a support"},
      {"slack weightless cable", [](Builder& b, CableStaticOptions&) { b.model.cable_elements[1].l0 = 20.0; },
       "analysis layer failed: model error: cable element 2: weightless (w = 0) and slack (chord 5 <= "
       "l0 20): zero tension, indeterminate geometry — a cable cannot push"},
      {"all blocked", [](Builder& b, CableStaticOptions&) { b.model.supports[2].blocked = kFixed; },
       "analysis layer failed: assembly error: no free DOFs after supports"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = weightless_v(10.0);
    CableStaticOptions o;
    c.change(b, o);
    try {
      solve_cable_static_impl(b.model, o);
      ADD_FAILURE() << "no error";
    } catch (const CableStaticError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected " << e.what();
    }
  }
}

TEST(CableStatic, WarmStartRefusals) {
  const Builder b = weightless_v(10.0);
  const std::vector<double> short_start(7, 0.0);
  try {
    solve_cable_static_impl(b.model, CableStaticOptions{}, std::span<const double>(short_start));
    ADD_FAILURE();
  } catch (const CableStaticError& e) {
    EXPECT_EQ(std::string(e.what()),
              "warm-start displacement vector has length 7 but the model has 18 full DOFs (6 per "
              "node) — the state does not belong to this model");
  }
  std::vector<double> nan_start(18, 0.0);
  nan_start[17] = NAN;
  try {
    solve_cable_static_impl(b.model, CableStaticOptions{}, std::span<const double>(nan_start));
    ADD_FAILURE();
  } catch (const CableStaticError& e) {
    EXPECT_EQ(std::string(e.what()), "bad cable-static options: warm-start displacement vector must be finite");
  }
}

TEST(CableStatic, NoConvergenceReportsTheStepsAndResidual) {
  const Builder b = weightless_v(10.0);
  CableStaticOptions o;
  o.max_iterations = 1;
  try {
    solve_cable_static_impl(b.model, o);
    ADD_FAILURE();
  } catch (const CableStaticError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("cable-static Newton: no convergence in substep 1/1 after 1 iterations (residual ", 0), 0u)
        << text;
    EXPECT_NE(text.find("; try more substeps"), std::string::npos);
  }
}

}  // namespace

namespace {

TEST(CableStaticNewton, InadmissibleTrialIsHalved) {
  // From the straight start the first full step throws the middle node far below the anchors;
  // the kernel refuses that chord, the step is halved, and the solve still ends on the closed form.
  using namespace brq_analysis::cable_static;
  const double p = 100.0;
  const Builder b = weightless_v(p);
  const brq_analysis::StaticPipeline frame = detail::build_frame(b.model);
  const auto loads = brq_assembly::assemble_loads(b.model.load_cases[0], frame.index, frame.bars, frame.dofs,
                                                  frame.rotations);
  detail::CoupledProblem problem(frame, detail::node_coords(b.model), detail::setups_of(b.model.cable_elements, frame),
                                 brq_cable::CatenaryOptions{});
  detail::NewtonTimes times;
  problem.times = &times;
  detail::Iterate it = detail::evaluate(problem, std::vector<double>(frame.dofs.n_free, 0.0), loads.rhs, {});
  const detail::NewtonEnd end = detail::newton(problem, it, loads.rhs, {});
  ASSERT_TRUE(end.converged);
  EXPECT_GT(times.evaluations, end.steps + 1);  // some trial was rejected
  EXPECT_EQ(times.symbolic_analyses, 1u);
  EXPECT_NEAR(it.u[2], -weightless_v_sag(p), 1e-8);
}

TEST(CableStaticNewton, NonFiniteResidualNeverConverges) {
  using namespace brq_analysis::cable_static;
  const Builder b = weightless_v(10.0);
  const brq_analysis::StaticPipeline frame = detail::build_frame(b.model);
  detail::CoupledProblem problem(frame, detail::node_coords(b.model), detail::setups_of(b.model.cable_elements, frame),
                                 brq_cable::CatenaryOptions{});
  problem.max_iterations = 3;
  std::vector<double> load(frame.dofs.n_free, 0.0);
  load[0] = NAN;
  detail::Iterate it = detail::evaluate(problem, std::vector<double>(frame.dofs.n_free, 0.0), load, {});
  EXPECT_TRUE(std::isnan(it.r));
  EXPECT_FALSE(it.converged());
  EXPECT_FALSE(detail::newton(problem, it, load, {}).converged);
}

}  // namespace
