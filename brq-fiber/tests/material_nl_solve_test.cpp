// Material-nonlinear frame solve: closed forms of the elastic cantilever, the linear solve it
// reduces to without fibre bars, the zero load, and collapse of a bilinear-steel cantilever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "brq_analysis/static/static_pipeline.hpp"
#include "matnl/nl_system.hpp"
#include "matnl_fixtures.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

using namespace brq_fiber;
using namespace brq_fiber::testing;
using matnl::MaterialNlError;
using matnl::MaterialNlOptions;
using matnl::solve_material_nl;

const ambient::AmbientLaw kElastic = ambient::Bilinear{kSteelE, 1e30, std::nullopt};

TEST(MaterialNlSolve, ElasticCantileverTipDeflection) {
  const RectSection rect;
  const double length = 3.0, p = -2.0e4;
  const double g = kSteelE / (2.0 * (1.0 + kSteelNu));
  for (bool shear : {false, true}) {
    SCOPED_TRACE(shear ? "shear areas" : "no shear areas");
    const brq_model::ModelBuilder b = cantilever(rect, length, p, shear);
    const brq_model::Props props = rect.props(shear);
    const std::vector<matnl::FiberBarSpec> specs{fiber_spec(1, rect.fibers(), kElastic)};
    const matnl::MaterialNlSolution s = solve_material_nl(b.model, specs, MaterialNlOptions{});
    double expected = p * length * length * length / (3.0 * kSteelE * props.iy);
    if (shear) expected += p * length / (g * *props.sz);
    EXPECT_NEAR(s.displacements[6 + 2], expected, 1e-10 * std::abs(expected));
    // The clamp carries the load and the moment P·L.
    EXPECT_NEAR(s.reactions[2], -p, 1e-9 * std::abs(p));
    EXPECT_NEAR(std::abs(s.reactions[4]), std::abs(p) * length, 1e-9 * std::abs(p) * length);
    ASSERT_EQ(s.basic_forces.size(), 1u);
    EXPECT_EQ(s.basic_forces[0].first, 1);
    ASSERT_EQ(s.section_states.size(), 1u);
    ASSERT_EQ(s.section_states[0].second.size(), 5u);
    EXPECT_EQ(s.section_states[0].second.front().xi, 0.0);
    EXPECT_EQ(s.section_states[0].second.back().xi, 1.0);
    EXPECT_EQ(s.node_ids, (std::vector<std::int64_t>{1, 2}));
  }
}

// A portal with a leaning load: every bar linear, several substeps.
brq_model::ModelBuilder portal(const RectSection& rect) {
  brq_model::ModelBuilder b = frame_builder(rect, true);
  b.add_node(0.0, 0.0, 0.0);
  b.add_node(0.0, 0.0, 4.0);
  b.add_node(6.0, 0.0, 4.0);
  b.add_node(6.0, 0.0, 0.0);
  add_bar(b, 1, 2);
  add_bar(b, 2, 3);
  add_bar(b, 3, 4);
  b.add_support({1, kClamped, brq_model::SupportRigid{}, std::nullopt});
  b.add_support({4, kClamped, brq_model::SupportRigid{}, std::nullopt});
  b.add_load_case().loads = {nodal(2, 0, 3.0e4), nodal(3, 2, -5.0e4), nodal(3, 1, 2.0e3), nodal(2, 5, 1.0e3)};
  return b;
}

TEST(MaterialNlSolve, WithoutFibreBarsItIsTheLinearSolve) {
  const RectSection rect;
  const brq_model::ModelBuilder b = portal(rect);
  const brq_analysis::CaseResult linear = brq_analysis::solve_static(b.model).cases.at(0);
  for (std::uint64_t substeps : {1u, 3u}) {
    MaterialNlOptions o;
    o.substeps = substeps;
    const matnl::MaterialNlSolution s = solve_material_nl(b.model, {}, o);
    EXPECT_EQ(s.iterations, substeps);
    EXPECT_EQ(s.residual_trace.size(), 2 * substeps);
    EXPECT_TRUE(s.basic_forces.empty());
    EXPECT_TRUE(s.section_states.empty());
    double scale = 0.0;
    for (double v : linear.u_full) scale = std::fmax(scale, std::abs(v));
    ASSERT_EQ(s.displacements.size(), linear.u_full.size());
    for (std::size_t i = 0; i < linear.u_full.size(); ++i)
      EXPECT_NEAR(s.displacements[i], linear.u_full[i], 1e-10 * scale) << i;
  }
}

TEST(MaterialNlSolve, ZeroLoadLeavesATraceOfZeros) {
  const RectSection rect;
  brq_model::ModelBuilder b = cantilever(rect, 2.0, 0.0, false);
  const std::vector<matnl::FiberBarSpec> specs{fiber_spec(1, rect.fibers(), kElastic)};
  MaterialNlOptions o;
  o.substeps = 3;
  const matnl::MaterialNlSolution s = solve_material_nl(b.model, specs, o);
  EXPECT_EQ(s.residual_trace, (std::vector<double>{0.0, 0.0, 0.0}));
  EXPECT_EQ(s.iterations, 0u);
  for (double v : s.displacements) EXPECT_EQ(v, 0.0);
}

// An element force that is infinite or NaN makes the residual and the floor of the internal
// forces NaN: no test passes it, not even against a tolerance made infinite by the same force.
TEST(MaterialNlSolve, NonFiniteForcesNeverPassTheTests) {
  const RectSection rect;
  const brq_model::ModelBuilder b = cantilever(rect, 2.0, -1.0e3, false);
  const std::vector<matnl::FiberBarSpec> specs{fiber_spec(1, rect.fibers(), kElastic)};
  const matnl::NlSystem sys = matnl::NlSystem::build(b.model, specs, MaterialNlOptions{});
  const std::vector<double> u(sys.dofs.n_free, 0.0);
  for (double bad : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    SCOPED_TRACE(bad);
    matnl::Evals evals = sys.evaluate(u, {});
    evals[0]->q[4] = bad;
    const matnl::Balance at = sys.balance(u, evals, 1.0, 1e-10, 0.0);
    EXPECT_TRUE(std::isnan(at.norm));
    EXPECT_FALSE(at.norm <= at.tolerance);
    const std::vector<double> floor = sys.force_precision(u, evals);
    EXPECT_TRUE(std::any_of(floor.begin(), floor.end(), [](double f) { return std::isnan(f); }));
    EXPECT_FALSE(sys.floor_verdict(u, evals, at).within);
  }
  // An infinite entry with forces that make the tolerance infinite too (balance gives it a NaN
  // norm): inf <= inf must not pass it.
  matnl::Balance infinite = sys.balance(u, sys.evaluate(u, {}), 1.0, 1e-10, 0.0);
  std::fill(infinite.residual.begin(), infinite.residual.end(), HUGE_VAL);
  infinite.norm = std::nan("");
  infinite.tolerance = HUGE_VAL;
  EXPECT_FALSE(sys.floor_verdict(u, sys.evaluate(u, {}), infinite).within);
}

// Bilinear steel without an ultimate strain: Mp = fy·Σ|z|·A bounds the base moment.
TEST(MaterialNlSolve, CantileverCollapse) {
  const RectSection rect;
  const double fy = 3.55e8, length = 2.0;
  double mp = 0.0;
  for (const Fiber& f : rect.fibers()) mp += fy * std::abs(f.z) * f.area;
  EXPECT_NEAR(mp, fy * rect.b * rect.h * rect.h / 4.0, 1e-9 * mp);
  const std::vector<matnl::FiberBarSpec> specs{
      fiber_spec(1, rect.fibers(), ambient::Bilinear{kSteelE, fy, std::nullopt})};

  MaterialNlOptions o;
  o.substeps = 4;
  const matnl::MaterialNlSolution below = solve_material_nl(cantilever(rect, length, -0.95 * mp / length, false).model, specs, o);
  // Every tangent after the first refactorises on the one symbolic analysis.
  matnl::NewtonProfile profile;
  EXPECT_EQ(matnl::solve_material_nl_profiled(cantilever(rect, length, -0.95 * mp / length, false).model, specs, o,
                                              &profile).iterations,
            below.iterations);
  EXPECT_GT(below.iterations, 4u);
  EXPECT_EQ(profile.symbolic_analyses, 1u);
  const std::array<double, 6>& q = below.basic_forces.at(0).second;
  EXPECT_LE(std::abs(q[4]), mp);
  EXPECT_NEAR(std::abs(q[4]), 0.95 * mp, 1e-8 * mp);
  EXPECT_GE(below.residual_trace.size(), 4u);
  // Yield has spread: the tip rotation exceeds the elastic one.
  const double elastic_rotation = 0.95 * mp * length / (2.0 * kSteelE * rect.props(false).iy);
  EXPECT_GT(std::abs(below.displacements[6 + 4]), 1.05 * elastic_rotation);

  // Beyond collapse, under the default caps: the substep ends once no step lowers its residual, or
  // once it has settled on the load the mechanism cannot carry, well before the 60 iterations of
  // the cap (it took minutes to exhaust the nested caps).
  const brq_testing::CpuStopwatch cpu;
  try {
    solve_material_nl(cantilever(rect, length, -1.05 * mp / length, false).model, specs, o);
    ADD_FAILURE() << "no error beyond the collapse load";
  } catch (const MaterialNlError& e) {
    const std::regex text(
        R"(material-NL Newton: no convergence in substep 4/4 after \d+ iterations \(residual \d\.\d{3}e-?\d+ > tol \d\.\d{3}e-?\d+\); the load may exceed the collapse mechanism — try more substeps)");
    EXPECT_TRUE(std::regex_match(e.what(), text)) << e.what();
    const auto& detail = std::get<MaterialNlError::NotConverged>(e.detail());
    EXPECT_GE(detail.trace.size(), 4u);
    EXPECT_GT(detail.residual, detail.tolerance);
    // What is left is about the load beyond the plastic moment, 0.05·Mp/L.
    EXPECT_GT(detail.residual, 0.02 * mp / length);
    EXPECT_LT(detail.iterations, 20u);
    EXPECT_EQ(detail.trace.back(), detail.residual);
  }
  EXPECT_LT(cpu.seconds(), 10.0);
}

}  // namespace
