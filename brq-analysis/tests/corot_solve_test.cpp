// Co-rotational Newton driver: closed forms of large-rotation cantilevers, trace bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <regex>
#include <string>

#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "corot_fixtures.hpp"

namespace {

using namespace corot_fixtures;
using brq_analysis::corot::CorotOptions;
using brq_analysis::corot::CorotResults;
using brq_analysis::corot::NonlinearError;
using brq_analysis::corot::solve_nonlinear;

double tip(const CorotResults& r, Id node, std::size_t c) { return r.displacements.at(6 * (node - 1) + c); }

// n elements of a unit cantilever along `axis` under a tip moment M about `normal`; the exact
// co-rotational answer turns every element by asin(M/n), the local rotation being its sine.
struct MomentCase {
  const char* name;
  AnalysisOption option;
  Vec3 axis;
  Vec3 normal;
};

TEST(CorotSolve, TipMomentBendsTheCantileverIntoPolygonOfTheCircle) {
  const double s3 = 1.0 / std::sqrt(3.0), s2 = 1.0 / std::sqrt(2.0);
  const MomentCase cases[] = {
      {"plane", AnalysisOption::Plane, {1, 0, 0}, {0, 0, 1}},
      {"turned in space", AnalysisOption::Spatiale, {s3, s3, s3}, {s2, -s2, 0}},
  };
  const int n = 10;
  const double m = 3.0;
  const double phi = 0.5 * std::asin(m / n);
  for (const MomentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = unit_builder(c.option, 100.0);  // N = 0: the axial rigidity only shapes the path
    const Id t = cantilever(b, n, c.axis);
    b.load_case({load::NodalForce{t, {0, 0, 0, m * c.normal.x, m * c.normal.y, m * c.normal.z}}});
    CorotOptions opt;
    opt.substeps = 6;
    const CorotResults r = solve_nonlinear(b.model, opt);
    // Exact in the local (axis, normal × axis) plane.
    const Vec3 side{c.normal.y * c.axis.z - c.normal.z * c.axis.y, c.normal.z * c.axis.x - c.normal.x * c.axis.z,
                    c.normal.x * c.axis.y - c.normal.y * c.axis.x};
    double along = 0.0, across = 0.0;
    for (int e = 0; e < n; ++e) {
      along += std::cos((2 * e + 1) * phi) / n;
      across += std::sin((2 * e + 1) * phi) / n;
    }
    const double theta = n * std::asin(m / n);
    EXPECT_NEAR(theta, 3.046927, 1e-6);
    const double rot = tip(r, t, 3) * c.normal.x + tip(r, t, 4) * c.normal.y + tip(r, t, 5) * c.normal.z;
    EXPECT_NEAR(rot, theta, 1e-8);
    const double ux = tip(r, t, 0), uy = tip(r, t, 1), uz = tip(r, t, 2);
    // Pure bending keeps N = 0, so the polygon is exact.
    EXPECT_NEAR(c.axis.x + ux, c.axis.x * along + side.x * across, 1e-8);
    EXPECT_NEAR(c.axis.y + uy, c.axis.y * along + side.y * across, 1e-8);
    EXPECT_NEAR(c.axis.z + uz, c.axis.z * along + side.z * across, 1e-8);
  }
}

// In the plane, an end moment n·sin(θ/n) turns each of n elements by 2φ, φ = θ/2n, at no axial
// force whatever the axial rigidity: node k sits at Σ_{e<k} (1/n)(cos, sin)((2e+1)φ). Stiff chords
// make the full Newton step of a rotation overstretch them; the line search must take it all the
// same, within a few iterations per substep (the cap enforces it).
TEST(CorotSolve, EndMomentRollsThePlaneCantileverAtAnyAxialRigidity) {
  struct Row {
    int n;
    double ea;
    double theta;
    std::uint64_t substeps;
    std::uint64_t max_iterations;
  };
  std::vector<Row> rows;
  for (int n : {4, 10, 20})
    for (double ea : {1e2, 1e4, 1e6, 1e8, 1e10}) rows.push_back({n, ea, 3.0, 10, 7});
  rows.push_back({1, 1e6, std::numbers::pi / 6.0, 1, 10});
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "n = " << row.n << ", ea = " << row.ea);
    Builder b = unit_builder(AnalysisOption::Plane, row.ea);
    const Id t = cantilever(b, row.n);
    const double phi = row.theta / (2.0 * row.n);
    b.load_case({frame_fixtures::nodal(t, 5, row.n * std::sin(2.0 * phi))});
    CorotOptions opt;
    opt.substeps = row.substeps;
    opt.max_iterations = row.max_iterations;
    const CorotResults r = solve_nonlinear(b.model, opt);
    EXPECT_NEAR(tip(r, t, 5), row.theta, 1e-8);
    double x = 0.0, y = 0.0;
    for (int k = 1; k <= row.n; ++k) {
      x += std::cos((2 * k - 1) * phi) / row.n;
      y += std::sin((2 * k - 1) * phi) / row.n;
      const Id node = static_cast<Id>(k + 1);
      EXPECT_NEAR(static_cast<double>(k) / row.n + tip(r, node, 0), x, 1e-8) << k;
      EXPECT_NEAR(tip(r, node, 1), y, 1e-8) << k;
    }
  }
}

TEST(CorotSolve, TipMomentBeyondTheChartLimitFails) {
  Builder b = unit_builder(AnalysisOption::Plane);
  const Id t = cantilever(b, 5);
  b.load_case({load::NodalForce{t, {0, 0, 0, 0, 0, 3.0}}});
  CorotOptions opt;
  opt.substeps = 6;
  // 5·asin(0.6) = 3.217 lies past the chart: every trial beyond it is rejected.
  try {
    solve_nonlinear(b.model, opt);
    FAIL();
  } catch (const NonlinearError& e) {
    EXPECT_TRUE(std::holds_alternative<NonlinearError::NoConvergence>(e.payload())) << e.what();
  }
}

// Elastica of a cantilever (EI = L = 1, axial rigidity ea) under a dead tip load k normal to its
// axis: stretch λ = 1 + k·sin θ/ea, θ'' = −k·λ·cos θ, θ(0) = 0, θ'(1) = 0; tip at ∫λ(cos θ, sin θ).
std::pair<double, double> elastica_tip(double k, double ea) {
  auto shoot = [&](double kappa0, double* x, double* y) {
    const int steps = 4000;
    const double h = 1.0 / steps;
    double th = 0.0, w = kappa0;
    double sx = 0.0, sy = 0.0;
    auto stretch = [&](double t) { return 1.0 + k * std::sin(t) / ea; };
    auto f = [&](double t, double) { return -k * stretch(t) * std::cos(t); };
    for (int i = 0; i < steps; ++i) {
      // RK4 on (θ, θ'), Simpson on the position.
      const double k1t = w, k1w = f(th, w);
      const double k2t = w + 0.5 * h * k1w, k2w = f(th + 0.5 * h * k1t, 0);
      const double k3t = w + 0.5 * h * k2w, k3w = f(th + 0.5 * h * k2t, 0);
      const double k4t = w + h * k3w, k4w = f(th + h * k3t, 0);
      const double th_mid = th + 0.5 * h * k1t + 0.125 * h * h * k1w;
      const double th1 = th + h / 6 * (k1t + 2 * k2t + 2 * k3t + k4t);
      auto cx = [&](double t) { return stretch(t) * std::cos(t); };
      auto cy = [&](double t) { return stretch(t) * std::sin(t); };
      sx += h / 6 * (cx(th) + 4 * cx(th_mid) + cx(th1));
      sy += h / 6 * (cy(th) + 4 * cy(th_mid) + cy(th1));
      w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
      th = th1;
    }
    if (x) *x = sx;
    if (y) *y = sy;
    return w;  // θ'(1)
  };
  double lo = 0.0, hi = k;  // θ'(1) > 0 at κ0 = k, < 0 at 0
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (shoot(mid, nullptr, nullptr) > 0 ? hi : lo) = mid;
  }
  double x = 0.0, y = 0.0;
  shoot(0.5 * (lo + hi), &x, &y);
  return {x, y};
}

// Real members are stiff axially (EA·L²/EI of 1e4 to 1e10): the full Newton step of a large
// rotation overstretches the chords and must not stall the line search, and the rounding of the
// axial forces, above 1e-10 of the load from ea = 1e6, must not stall Newton under the default
// tolerances. At ea = 300 and k = 10 taking every full step would diverge.
TEST(CorotSolve, TipLoadedCantileverFollowsTheElastica) {
  const auto [x1, y1] = elastica_tip(1.0, 1e10);  // the inextensible reference
  EXPECT_NEAR(1.0 - x1, 0.056433, 1e-6);
  EXPECT_NEAR(y1, 0.301721, 1e-6);
  for (double ea : {300.0, 1e4, 1e6, 1e10}) {
    for (double k : {1.0, 2.0, 5.0, 10.0}) {
      SCOPED_TRACE(testing::Message() << "ea = " << ea << ", k = " << k);
      const LoadedCantilever c = tip_loaded_cantilever(ea, 20, k);
      CorotOptions opt;
      opt.substeps = 10;
      const CorotResults r = solve_nonlinear(c.b.model, opt);
      const auto [x, y] = elastica_tip(k, ea);
      EXPECT_NEAR(1.0 + tip(r, c.tip, 0), x, 2e-3);  // 0.2 % of the length
      EXPECT_NEAR(tip(r, c.tip, 1), y, 2e-3);
      if (k == 1.0 && ea == 1e10) {
        EXPECT_NEAR(tip(r, c.tip, 5), 0.461352, 2e-3);
      }
      EXPECT_LE(r.iterations, 100u);
    }
  }
}

// A steel-like frame (EA·L²/EI near 3e5) bends by a few millimetres: its end moments, far above
// the load, set the rounding the residual can reach, and the defaults must converge.
TEST(CorotSolve, StiffSpatialFrameConvergesUnderDefaults) {
  const Builder b = kinked_cantilever();
  CorotOptions opt;
  opt.tol_rel = 1e-8;  // the local rotations carry rounding of order 1e-16 against deformations of 1e-5
  const CorotResults r = solve_nonlinear(b.model, opt);
  const auto lin = brq_analysis::solve_static(b.model);
  EXPECT_NEAR(r.displacements[6 * 2 + 2] / lin.cases.at(0).u_full[6 * 2 + 2], 1.0, 1e-3);
  EXPECT_NEAR(r.reactions[2], 18.0, 1e-6);
  EXPECT_LE(r.iterations, 10u);
}

TEST(CorotSolve, TraceHoldsOneEntryPerSubstepAndPerIteration) {
  Builder b = unit_builder(AnalysisOption::Plane, 100.0);
  const Id t = cantilever(b, 4);
  b.load_case({frame_fixtures::nodal(t, 1, 2.0)});
  CorotOptions opt;
  opt.substeps = 3;
  const CorotResults r = solve_nonlinear(b.model, opt);
  EXPECT_EQ(r.residual_trace.size(), 3 + r.iterations);
  EXPECT_GE(r.iterations, 6u);  // energy test: no substep converges at its first iteration
  EXPECT_EQ(r.node_ids.size(), b.model.nodes.size());
  ASSERT_EQ(r.bar_forces.size(), 4u);
  // Reactions balance the tip load; the base bar's tension-positive axial force sits at index 6.
  EXPECT_NEAR(r.reactions[1], -2.0, 1e-8);
  EXPECT_NEAR(r.reactions[0], 0.0, 1e-8);
}

TEST(CorotSolve, UnloadedModelConvergesWithoutIterating) {
  Builder b = unit_builder(AnalysisOption::Plane);
  cantilever(b, 2);
  b.load_case({});
  CorotOptions opt;
  opt.tol_rel = 1e-8;  // the local rotations carry rounding of order 1e-16 against deformations of 1e-5
  const CorotResults r = solve_nonlinear(b.model, opt);
  EXPECT_EQ(r.iterations, 0u);
  EXPECT_EQ(r.residual_trace, std::vector<double>{0.0});
}

// Parses "(residual R <= tol T, but step energy E > tol S)" or "(residual R > tol T)".
struct ReportedNumbers {
  double residual = 0.0, tolerance = 0.0, energy = 0.0, energy_tolerance = 0.0;
  bool residual_passed = false;
};
ReportedNumbers reported(const std::string& text) {
  const std::string number = "([-0-9.e]+|NaN|inf)";
  const std::regex passed("\\(residual " + number + " <= tol " + number + ", but step energy " + number + " > tol " +
                          number + "\\)");
  const std::regex failed("\\(residual " + number + " > tol " + number + "\\)");
  std::smatch m;
  if (std::regex_search(text, m, passed))
    return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), true};
  if (std::regex_search(text, m, failed)) return {std::stod(m[1]), std::stod(m[2]), 0.0, 0.0, false};
  ADD_FAILURE() << text;
  return {};
}

// The message names the test that failed, and its numbers bear out what it says: a residual within
// its tolerance is reported with the energy that held the iteration back.
TEST(CorotSolve, IterationCapReportsWhatFailed) {
  struct Case {
    const char* name;
    double load;
    double tol_rel;
    bool residual_passes;
  };
  // The full step under the large load overstretches the chords; under the small one it lands
  // within 1e-2 of the load, but a first iteration never passes the energy test.
  const Case cases[] = {{"residual test", 5.0, 1e-10, false}, {"energy test", 1e-4, 1e-2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = unit_builder(AnalysisOption::Plane, 100.0);
    const Id t = cantilever(b, 4);
    b.load_case({frame_fixtures::nodal(t, 1, c.load)});
    CorotOptions opt;
    opt.max_iterations = 1;
    opt.tol_rel = c.tol_rel;
    try {
      solve_nonlinear(b.model, opt);
      FAIL();
    } catch (const NonlinearError& e) {
      const auto& p = std::get<NonlinearError::NoConvergence>(e.payload());
      EXPECT_EQ(p.substep, 1u);
      EXPECT_EQ(p.iterations, 1u);
      EXPECT_EQ(p.residual_trace.size(), 2u);
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("corot Newton: no convergence in substep 1/1 after 1 iterations (residual ", 0), 0u) << text;
      EXPECT_NE(text.find("); try more substeps"), std::string::npos);
      const ReportedNumbers n = reported(text);
      EXPECT_EQ(n.residual_passed, c.residual_passes) << text;
      // The printed numbers are rounded to four digits: compare the payload.
      if (c.residual_passes) {
        EXPECT_LE(p.residual, p.tolerance);
        EXPECT_GT(p.energy, p.energy_tolerance);
        EXPECT_GT(n.energy, 0.0);
      } else {
        EXPECT_GT(p.residual, p.tolerance);
        EXPECT_GT(n.residual, n.tolerance);
      }
    }
  }
}

}  // namespace

namespace {

// Under a tiny load the co-rotational solution is the linear one, offsets, releases and the soil
// bed included.
TEST(CorotSolve, SmallLoadsReproduceTheLinearSolution) {
  Builder b = unit_builder(AnalysisOption::Spatiale, 50.0);
  const Id a = b.node(0, 0, 0), c = b.node(1.0, 0.2, 0.0), d = b.node(2.0, 0.3, 0.4), e = b.node(2.5, -0.5, 0.4);
  b.support(a, frame_fixtures::kFixed);
  b.support(e, {true, true, true, false, true, true});  // the released end rotations held
  Bar& first = b.bar(a, c);
  first.ecc_or = Vec3{0, 0, -0.3};
  first.ecc_ex = Vec3{0, 0, -0.3};
  first.beta = 0.2;
  Bar& second = b.bar(c, d);
  second.soil = SoilProps{2.0, 3.0, 4.0, 1.0};
  Bar& third = b.bar(d, e);
  third.releases.ry_ex = true;
  third.releases.rz_ex = true;
  b.load_case({load::NodalForce{c, {1e-5, -2e-5, 3e-5, 1e-5, 0, 2e-5}}, load::NodalForce{d, {0, 1e-5, -2e-5, 0, 1e-5, 0}}});
  CorotOptions opt;
  opt.tol_rel = 1e-8;  // the local rotations carry rounding of order 1e-16 against deformations of 1e-5
  const CorotResults r = solve_nonlinear(b.model, opt);
  const auto lin = brq_analysis::solve_static(b.model);
  const auto& u = lin.cases.at(0).u_full;
  double scale = 0.0;
  for (double v : u) scale = std::max(scale, std::fabs(v));
  for (std::size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(r.displacements[k], u[k], 1e-4 * scale) << k;
  // The linear reactions also report the bed's force at the soil bar's nodes: compare the supports.
  for (std::size_t k : {0, 1, 2, 3, 4, 5, 18, 19, 20, 21, 22, 23})
    EXPECT_NEAR(r.reactions[k], lin.cases.at(0).reactions[k], 1e-9) << k;
}

// A steel cantilever of one bar (E = 2.1e11, A = 1e-2, I = 1e-4, in units of force·`force` and
// length·`length`) along `axis`, clamped at node 1, under the tip force `p`·`load` at node 2.
Builder steel_cantilever(AnalysisOption option, Vec3 axis, Vec3 load, double p, double force, double length) {
  Builder b;
  b.model.option = option;
  b.model.materials[0].e = 2.1e11 * force / (length * length);
  b.model.materials[0].nu = 0.3;
  const double i = 1e-4 * std::pow(length, 4);
  b.model.sections[0].kind = SectionConstant{Props{.sx = 1e-2 * length * length, .ix = i, .iy = i, .iz = i}};
  const Id a = b.node(0.0, 0.0, 0.0), t = b.node(length * axis.x, length * axis.y, length * axis.z);
  b.support(a, frame_fixtures::kFixed);
  b.bar(a, t);
  b.load_case({load::NodalForce{t, {p * force * load.x, p * force * load.y, p * force * load.z, 0, 0, 0}}});
  return b;
}

// Its end moments give the cantilever a rounding floor (eps times a rotational stiffness of 1e8)
// far above the smaller loads: those must still be applied, in every substep, not left at the
// unloaded start or at the state of the last substep. Whatever its axis, the element resolves any
// deformation (a skew one is evaluated in its own axes), so the answer is the linear one however
// small the load, in any consistent units.
TEST(CorotSolve, VanishingTipLoadGivesTheLinearAnswer) {
  struct Units {
    double force, length;
  };
  struct Axis {
    const char* name;
    Vec3 along, across;  // unit vectors
    bool in_plane;       // in the XY plane: solved as a plane frame too
  };
  const double s3 = 1.0 / std::sqrt(3.0), s2 = std::sqrt(0.5);
  const Axis axes[] = {{"X", {1, 0, 0}, {0, 1, 0}, true},
                       {"inclined in plane", {0.6, 0.8, 0}, {-0.8, 0.6, 0}, true},
                       {"along (1, 1, 1)", {s3, s3, s3}, {0, -s2, s2}, false},
                       {"skew", {0.36, 0.48, 0.8}, {-0.8, 0.6, 0}, false}};
  for (const Axis& axis : axes) {
    for (const Units u : {Units{1.0, 1.0}, Units{1e-3, 1e3}, Units{1e4, 1e-2}}) {
      for (AnalysisOption option : {AnalysisOption::Plane, AnalysisOption::Spatiale}) {
        if (option == AnalysisOption::Plane && !axis.in_plane) continue;
        for (double p : {1.0, 1e-3, 1e-6, 1e-9, 1e-12}) {
          for (std::uint64_t substeps : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << axis.name << "; units " << u.force << ", " << u.length << "; option "
                                            << static_cast<int>(option) << "; load " << p << "; substeps " << substeps);
            const Builder b = steel_cantilever(option, axis.along, axis.across, p, u.force, u.length);
            CorotOptions opt;
            opt.substeps = substeps;
            const CorotResults r = solve_nonlinear(b.model, opt);
            const std::vector<double> lin = brq_analysis::solve_static(b.model).cases.at(0).u_full;
            // The tip's deflection along the load and its rotation about the third axis.
            const Vec3 third{axis.along.y * axis.across.z - axis.along.z * axis.across.y,
                             axis.along.z * axis.across.x - axis.along.x * axis.across.z,
                             axis.along.x * axis.across.y - axis.along.y * axis.across.x};
            const auto along = [](const std::vector<double>& v, std::size_t at, Vec3 e) {
              return v[at] * e.x + v[at + 1] * e.y + v[at + 2] * e.z;
            };
            EXPECT_NEAR(along(r.displacements, 6, axis.across) / along(lin, 6, axis.across), 1.0, 1e-9);
            EXPECT_NEAR(along(r.displacements, 9, third) / along(lin, 9, third), 1.0, 1e-9);
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// An applied moment acts as the spatial moment given, however far the node turns: the clamp's
// moment balances it and the tip force's moment about the clamp at every substep, under the
// default tolerances, and Newton keeps its pace (five iterations a substep) with the skew load
// stiffness in the step.
TEST(CorotSolve, SpatialTipMomentBalancesTheClampAtEverySubstep) {
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    const double s = k / 8.0;
    const LoadedCantilever c = twisted_cantilever(s);
    CorotOptions opt;
    opt.substeps = static_cast<std::uint64_t>(k);  // the first k substeps of the ramp to s = 1
    const CorotResults r = solve_nonlinear(c.b.model, opt);
    const double x = 1.0 + tip(r, c.tip, 0), y = tip(r, c.tip, 1), z = tip(r, c.tip, 2);
    const double force[3] = {0.0, 0.0, -s};
    const double moment[3] = {s + y * force[2] - z * force[1], z * force[0] - x * force[2], x * force[1] - y * force[0]};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.reactions[3 + i] + moment[i], 0.0, 1e-9 * s) << i;
    EXPECT_LE(r.iterations, 6u * opt.substeps);
  }
}

}  // namespace
