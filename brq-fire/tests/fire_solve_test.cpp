// The fire solve on 3 m cantilevers: closed forms of heated concrete and steel sections, the
// Newton iteration, the hot-centroid axis, and the checks of the inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_fire/newton/fire_solve.hpp"
#include "fire_solve_fixtures.hpp"

namespace brq_fire::newton {
namespace {

using namespace brq_fire::testing;
using brq_fiber::steel_fire::steel_stress_params;

std::vector<double> uniform(double t) { return std::vector<double>(square_mesh().germs.size(), t); }

double mesh_area() {
  double a = 0.0;
  for (const double x : square_mesh().areas) a += x;
  return a;
}

FireSolution solve_one(const brq_model::Model& m, const std::vector<double>& temps,
                       std::span<const RebarFiber> rebar = {}, NewtonOptions options = {}) {
  const FireBar bar{1, square_mesh(), kFireConcrete, temps, rebar};
  return solve_fire(m, std::span(&bar, 1), options);
}

// r of the ascending branch at which the stress is `fraction` of the strength: 3r/(2 + r³).
double strain_ratio(double fraction) {
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 200; ++i) {
    const double r = 0.5 * (lo + hi);
    (3.0 * r / (2.0 + r * r * r) < fraction ? lo : hi) = r;
  }
  return 0.5 * (lo + hi);
}

TEST(FireSolve, UnloadedUniformHeatIsFreeExpansion) {
  const brq_model::Model m = cantilever().model;
  const FireSolution s = solve_one(m, uniform(500.0));
  EXPECT_EQ(s.iterations, 1u);
  EXPECT_TRUE(s.case_result.non_superposable);
  ASSERT_EQ(s.bars.size(), 1u);
  const FireBarState& st = s.bars[0];
  const double eps_th = kFireConcrete.thermal_strain(500.0);
  // The strain comes from a solve: 1e-12 of it on any kernel; the stress left is what cancels
  // between the modulus times the total and the thermal strain.
  const double modulus = 1.5 * kFireConcrete.fc(500.0) / kFireConcrete.eps_c1(500.0);
  EXPECT_NEAR(st.eps_xx, eps_th, 1e-12 * eps_th);
  EXPECT_NEAR(st.section.yc, 0.0, 1e-15);
  for (std::size_t i = 0; i < st.fiber_stress.size(); ++i) {
    EXPECT_NEAR(st.fiber_stress[i], 0.0, 1e-12 * modulus * eps_th);
    EXPECT_EQ(st.fiber_modulus[i], modulus);
  }
  EXPECT_NEAR(s.case_result.u_full[6], eps_th * kLength, 1e-12 * eps_th * kLength);
  EXPECT_EQ(m, cantilever().model);  // the input is only read
}

// Tangent iterations are Newton steps: a determinate column converges under any load below its
// strength with the default alternation, on the hot law's ascending branch.
TEST(FireSolve, CompressedHotColumnReachesTheLaw) {
  for (const double fraction : {0.3, 0.8}) {
    SCOPED_TRACE(fraction);
    brq_model::Model m = cantilever().model;
    const double f = kFireConcrete.fc(500.0);
    tip_force(m, -fraction * f * mesh_area());
    const FireSolution s = solve_one(m, uniform(500.0));
    EXPECT_LE(s.iterations, 10u);
    const double r = strain_ratio(fraction);
    const double eps_th = kFireConcrete.thermal_strain(500.0);
    const FireBarState& st = s.bars[0];
    for (std::size_t i = 0; i < st.fiber_stress.size(); ++i) {
      EXPECT_NEAR(st.fiber_stress[i], -fraction * f, 1e-6 * f);
      EXPECT_NEAR(st.fiber_strain[i] - eps_th, -r * kFireConcrete.eps_c1(500.0), 1e-9);
    }
    EXPECT_NEAR(s.case_result.bar_forces[0].forces_at(0.5)[0], st.n, 1e-6 * f * mesh_area());
  }
}

TEST(FireSolve, PureSecantIterationConvergesToo) {
  brq_model::Model m = cantilever().model;
  const double f = kFireConcrete.fc(500.0);
  tip_force(m, -0.5 * f * mesh_area());
  NewtonOptions secant;
  secant.periode = 1;
  const FireSolution s = solve_one(m, uniform(500.0), {}, secant);
  EXPECT_NEAR(s.bars[0].fiber_stress[0], -0.5 * f, 1e-6 * f);
  NewtonOptions one;
  one.max_iterations = 1;
  try {
    solve_one(m, uniform(500.0), {}, one);
    ADD_FAILURE() << "converged in one iteration";
  } catch (const FireError& e) {
    // The cap, then the worst of the four tests: the first pass always changes the moduli.
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("fire Newton loop: no convergence in 1 iterations (worst bar 1: modulus misfit ", 0), 0u)
        << text;
    EXPECT_TRUE(text.ends_with(" times its tolerance)")) << text;
  }
}

// Steel bars hot on the +y (or +z) side, concrete dead: the frame's axis follows the hot centroid
// on top of the bar's own rigid offsets, so a load through the nodes acts where the nodes are.
// Without offsets it is concentric about the geometric centre and every bar carries N/4; with the
// bar's axis 0.05 m towards the hot side it is eccentric and the rows share N as 1 : 3.
TEST(FireSolve, LoadThroughTheNodesOfAHotSideSection) {
  struct Case {
    bool hot_on_z;
    double offset, hot_row, cold_row;
  };
  for (const Case& c : {Case{false, 0.0, -50e6, -50e6}, Case{false, 0.05, -25e6, -75e6}, Case{true, 0.0, -50e6, -50e6},
                        Case{true, 0.05, -25e6, -75e6}}) {
    SCOPED_TRACE(c.offset + (c.hot_on_z ? 1.0 : 0.0));
    brq_model::Model m = cantilever().model;
    const brq_model::Vec3 offset = c.hot_on_z ? brq_model::Vec3{0.0, 0.0, c.offset} : brq_model::Vec3{0.0, c.offset, 0.0};
    if (c.offset != 0.0) m.bars[0].ecc_or = m.bars[0].ecc_ex = offset;
    tip_force(m, -200e3);
    std::vector<RebarFiber> rebar = four_bars(kRebarSteel, 500.0, 20.0);
    if (c.hot_on_z)
      for (RebarFiber& r : rebar) std::swap(r.y, r.z);
    const FireSolution s = solve_one(m, uniform(1200.0), rebar);
    const FireBarState& st = s.bars[0];
    EXPECT_LT(c.hot_on_z ? st.section.zc : st.section.yc, 0.0);
    for (std::size_t i = 0; i < rebar.size(); ++i)
      EXPECT_NEAR(st.steel_stress[i], (c.hot_on_z ? rebar[i].z : rebar[i].y) > 0.0 ? c.hot_row : c.cold_row, 1e-3);
    for (const double sigma : st.fiber_stress) EXPECT_EQ(sigma, 0.0);
    EXPECT_NEAR(st.n, -200e3, 1e-6);
  }
}

// Unloaded, the same section bows freely: curvature b = Δε_th/0.2 about z, tip deflection
// −b L²/2, exactly as a cold thermal gradient α g_y = b (hot face longer).
TEST(FireSolve, FreeBowingMatchesAColdThermalGradient) {
  const brq_model::Model m = cantilever().model;
  const std::vector<RebarFiber> rebar = four_bars(kRebarSteel, 500.0, 20.0);
  const FireSolution s = solve_one(m, uniform(1200.0), rebar);
  const double b = (kRebarSteel.thermal_strain(500.0) - kRebarSteel.thermal_strain(20.0)) / 0.2;
  const double tip_dy = s.case_result.u_full[6 + 1];
  EXPECT_NEAR(tip_dy, -b * kLength * kLength / 2.0, 1e-12);
  for (const double sigma : s.bars[0].steel_stress) EXPECT_NEAR(sigma, 0.0, 1e-3);

  const double alpha = 1e-5;
  brq_model::Model cold = cantilever(alpha).model;
  cold.load_cases.front().loads.emplace_back(brq_model::load::Thermal{1, 0.0, b / alpha, 0.0});
  const brq_analysis::StaticResults r = brq_analysis::solve_static(cold);
  EXPECT_NEAR(r.cases[0].u_full[6 + 1], tip_dy, 1e-12);
}

// Steel bars hot on the +y side, concrete dead, the bar's bowing and expansion held by its far
// end (twist left free). Clamped in all else, every total strain is 0 and each bar carries its
// law at −ε_th; with the end free to slide, the strain is uniform and the bars balance.
TEST(FireSolve, RestrainedBowingAndExpansion) {
  struct Case {
    double hot_c;
    bool slides;
  };
  for (const Case& c : {Case{100.0, false}, Case{300.0, false}, Case{500.0, false}, Case{500.0, true}}) {
    SCOPED_TRACE(c.hot_c + (c.slides ? 0.5 : 0.0));
    brq_model::ModelBuilder b = cantilever();
    brq_model::Support far;
    far.node = 2;
    far.blocked = {!c.slides, true, true, false, true, true};
    b.add_support(far);
    const std::vector<RebarFiber> rebar = four_bars(kRebarSteel, c.hot_c, 20.0);
    const FireSolution s = solve_one(b.model, uniform(1200.0), rebar);
    const FireBarState& st = s.bars[0];
    EXPECT_LE(s.iterations, 5u);
    double n = 0.0;
    for (std::size_t i = 0; i < rebar.size(); ++i) {
      const double eps_th = rebar[i].material.thermal_strain(rebar[i].temp_c);
      const double eps = c.slides ? st.steel_strain[0] : 0.0;
      EXPECT_NEAR(st.steel_strain[i], eps, 1e-12);
      EXPECT_NEAR(st.steel_stress[i], steel_stress_params(rebar[i].material.hot_params(rebar[i].temp_c), eps - eps_th),
                  1e-3);
      n += st.steel_stress[i] * rebar[i].area;
    }
    EXPECT_NEAR(n, c.slides ? 0.0 : s.case_result.bar_forces[0].forces_at(0.5)[0], 1e-3);
  }
}

// A tie pulled to 5 % strain sits on the yield plateau, where every tangent is 0: the bar runs
// on its secants instead of failing as a dead section.
TEST(FireSolve, TieOnTheYieldPlateau) {
  brq_model::ModelBuilder b = cantilever();
  brq_model::Support roller;
  roller.node = 2;
  roller.blocked = {true, false, false, false, false, false};
  b.add_support(roller);
  b.model.load_cases.front().loads.emplace_back(
      brq_model::load::SupportDisp{2, {0.05 * kLength, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt}});
  const std::vector<RebarFiber> rebar = four_bars(kS355, 20.0, 20.0);
  const FireSolution s = solve_one(b.model, uniform(1200.0), rebar);
  for (std::size_t i = 0; i < rebar.size(); ++i) {
    EXPECT_NEAR(s.bars[0].steel_stress[i], 355e6, 1e-3);
    EXPECT_NEAR(s.bars[0].steel_strain[i] - kS355.thermal_strain(20.0), 0.05, 1e-12);
    EXPECT_NEAR(s.bars[0].steel_modulus[i], 355e6 / 0.05, 1e-3);
  }
}

TEST(FireSolve, SectionFailuresOfTheIteration) {
  brq_model::Model m = cantilever().model;
  try {
    solve_one(m, uniform(1200.0));
    ADD_FAILURE() << "a dead section solved";
  } catch (const FireError& e) {
    EXPECT_STREQ(e.what(),
                 "fire bar 1: section integration failed: ES <= 0: every fiber is dead, the neutral fiber is undefined");
  }
  // One row of fibres: no bending rigidity about y.
  const std::vector<Point> row{{-0.1, 0.0}, {0.1, 0.0}};
  const std::vector<Point> square{{-0.15, -0.15}, {0.15, -0.15}, {0.15, 0.15}, {-0.15, 0.15}};
  const FiberMesh flat = FiberMesh::build(square, row, 1e-9);
  const std::vector<double> temps{20.0, 20.0};
  const FireBar bar{1, flat, kFireConcrete, temps, {}};
  try {
    solve_fire(m, std::span(&bar, 1), {});
    ADD_FAILURE() << "a flat section solved";
  } catch (const FireError& e) {
    EXPECT_STREQ(e.what(), "fire bar 1: hot bending rigidity is singular");
  }
}

struct InputCase {
  const char* expected;
  std::function<void(brq_model::ModelBuilder&)> edit_model;
  std::function<void(std::vector<FireBar>&)> edit_bars;
  NewtonOptions options;
};

NewtonOptions with(std::function<void(NewtonOptions&)> edit) {
  NewtonOptions o;
  edit(o);
  return o;
}

TEST(FireSolve, RefusesBadInputsInOrder) {
  const FiberMesh& mesh = square_mesh();
  const std::vector<double> cool = uniform(20.0);
  std::vector<double> minus273 = cool, nan_at_3 = cool;
  minus273[5] = -273.0;
  nan_at_3[3] = std::nan("");
  const std::vector<double> five(5, 20.0);
  const std::vector<Point> square{{-0.15, -0.15}, {0.15, -0.15}, {0.15, 0.15}, {-0.15, 0.15}};
  const std::vector<Point> germs{{-0.1, -0.1}, {0.1, -0.1}, {-0.1, 0.1}, {0.1, 0.1}};
  const FiberMesh four = FiberMesh::build(square, germs, 1e-9);
  const std::vector<RebarFiber> cold_rebar = four_bars(kRebarSteel, 20.0, 20.0);
  const std::vector<RebarFiber> bad_rebar = four_bars(kRebarSteel, 20.0, -300.0);

  const auto none = [](auto&) {};
  const auto two_cases = [](brq_model::ModelBuilder& b) { b.add_load_case(); };
  const auto add_cable = [](brq_model::ModelBuilder& b) { b.add_cable_element({0, 1, 2, 3.0, 1e6, 0.0}); };
  const auto bar_id = [](brq_model::Id id) { return [id](std::vector<FireBar>& v) { v[0].bar = id; }; };
  const std::vector<InputCase> cases{
      {"bad Newton options: periode must be >= 1", none, none, with([](auto& o) { o.periode = 0; o.max_iterations = 0; })},
      {"bad Newton options: max_iterations must be >= 1", none, none, with([](auto& o) { o.max_iterations = 0; })},
      {"bad Newton options: recovery_xi must lie in [0, 1]", none, none, with([](auto& o) { o.recovery_xi = 1.5; })},
      {"bad Newton options: recovery_xi must lie in [0, 1]", none, none,
       with([](auto& o) { o.recovery_xi = std::nan(""); })},
      {"bad Newton options: tol_modulus must be finite and > 0", none, none, with([](auto& o) { o.tol_modulus = 0; })},
      {"bad Newton options: tol_force must be finite and > 0", none, none,
       with([](auto& o) { o.tol_force = INFINITY; })},
      {"bad Newton options: eps_dead must be finite and >= 0", none, none, with([](auto& o) { o.eps_dead = -1e-20; })},
      {"model carries 1 cable element(s): fire with active cables is rejected until a steel-cable hot constitutive "
       "law exists (docs/21 s.5.4 rule 6)",
       [&](auto& b) { two_cases(b); add_cable(b); }, none, {}},
      {"fire analysis is nonlinear: exactly one combined load case is required (got 2)", two_cases,
       [](auto& v) { v.clear(); }, {}},
      {"fire analysis is nonlinear: exactly one combined load case is required (got 0)",
       [](auto& b) { b.model.load_cases.clear(); }, none, {}},
      {"fire bar 7: temperature field has 5 entries for a mesh of 4 fibers", none,
       [&](auto& v) { v.clear(); v.push_back(FireBar{7, four, kFireConcrete, five, {}}); }, {}},
      {"fire bar 1: fiber 5 temperature is non-finite or below absolute zero", none,
       [&](auto& v) { v[0].temps_c = minus273; }, {}},
      {"fire bar 1: fiber 3 temperature is non-finite or below absolute zero", none,
       [&](auto& v) { v[0].temps_c = nan_at_3; }, {}},
      {"fire bar 9: temperature field has 36 entries for a mesh of 4 fibers", none,
       [&](auto& v) { v.clear(); v.push_back(FireBar{9, four, kFireConcrete, cool, {}}); }, {}},
      {"fire bar 4 does not exist in the model", none, bar_id(4), {}},
      {"bar 1 appears twice in the fire set", none, [](auto& v) { v.push_back(v[0]); }, {}},
      {"fire bar 1 must have a constant cold section",
       [](auto& b) {
         b.model.sections[0].kind = brq_model::SectionVarLin{square_props(), square_props(), 'y'};
       },
       none, {}},
      {"fire bar 1 does not exist in the model", [](auto& b) { b.model.bars[0].section = 99; }, none, {}},
      {"fire bar 1 does not exist in the model", [](auto& b) { b.model.bars[0].material = 99; }, none, {}},
      {"fire bar 1 rests on a Winkler foundation: its axis follows the hot centroid through rigid end offsets, "
       "which a foundation does not allow",
       [](auto& b) { b.set_bar_soil(1, {0, 1e6, 1e6, 0}); }, none, {}},
      {"fire bar 1: reinforcement fibre 2 temperature is non-finite or below absolute zero", none,
       [&](auto& v) { v[0].rebar = bad_rebar; }, {}},
      {"fire bar 1: a Load::Thermal in the combined case targets this fire bar; the fire loop replaces its material "
       "(alpha_temp: None) so the cold thermal load would be silently zeroed — declare the combined mechanical loads "
       "only and let the fiber temperature field carry the thermal action",
       [](auto& b) { b.model.load_cases[0].loads.emplace_back(brq_model::load::Thermal{1, 10.0, 0.0, 0.0}); }, none,
       {}},
      {"linear kernel failed: model error: bar 1 references missing node 5", [](auto& b) { b.model.bars[0].n2 = 5; },
       none, {}},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.expected);
    brq_model::ModelBuilder b = cantilever();
    c.edit_model(b);
    std::vector<FireBar> bars{FireBar{1, mesh, kFireConcrete, cool, cold_rebar}};
    c.edit_bars(bars);
    try {
      solve_fire(b.model, bars, c.options);
      ADD_FAILURE() << "accepted";
    } catch (const FireError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
}

TEST(FireSolve, AcceptedEdgesOfTheInputs) {
  brq_model::Model m = cantilever().model;
  const FireSolution no_bars = solve_fire(m, {}, {});
  EXPECT_EQ(no_bars.iterations, 1u);
  EXPECT_TRUE(no_bars.bars.empty());
  NewtonOptions negative_zero;
  negative_zero.eps_dead = -0.0;
  negative_zero.recovery_xi = 1.0;
  tip_force(m, -0.3 * kFireConcrete.fc(300.0) * mesh_area());
  EXPECT_NEAR(solve_one(m, uniform(300.0), {}, negative_zero).bars[0].fiber_stress[0],
              -0.3 * kFireConcrete.fc(300.0), 1e-3);
}

}  // namespace
}  // namespace brq_fire::newton
