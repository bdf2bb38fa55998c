// Fibre section engine: closed-form resultants and tangents, the equilibrium solvers, and the
// error of every bad input with its exact text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"
#include "engine/engine_checks.hpp"
#include "expect_failures.hpp"
#include "section_fixtures.hpp"

namespace brq_fiber::engine {
namespace {

using ambient::AmbientLaw;
using testing::rectangle;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::vector<AmbientLaw> kSteel{ambient::Bilinear{200e9, 400e6, std::nullopt}};
const std::vector<AmbientLaw> kConcrete{ambient::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0}};

TEST(SectionEngine, OneFibreResultantsAndTangent) {
  const std::vector<Fiber> one{{0.0, 0.0, 1.0, 0}};
  const std::vector<AmbientLaw> laws{ambient::Bilinear{2e11, 5e8, std::nullopt}};
  const Resultants s = resultants(one, laws, {0.001, 0.0, 0.0});
  EXPECT_EQ(s.n, 2e8);
  EXPECT_EQ(s.mz, 0.0);
  EXPECT_EQ(s.my, 0.0);
  const TangentResultants tr = tangent_resultants_raw(one, laws, {0.001, 0.0, 0.0});
  const SectionTangent expected{{{2e11, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}};
  EXPECT_EQ(tr.k, expected);
  EXPECT_EQ(tr.s.n, 2e8);
}

// Midpoint fibres integrate y^2 with the error b^3/12/ny^2: the exact second moments of the mesh.
TEST(SectionEngine, ElasticRectangleTangentIsTheMeshRigidity) {
  const double e = 200e9, b = 0.3, h = 0.5;
  const int ny = 6, nz = 10;
  const std::vector<Fiber> fibers = rectangle(b, h, ny, nz);
  const SectionTangent k = tangent_resultants_raw(fibers, kSteel, {}).k;
  EXPECT_NEAR(k[0][0], e * b * h, 1e-12 * e * b * h);
  EXPECT_NEAR(k[1][1], e * h * b * b * b / 12 * (1 - 1.0 / (ny * ny)), 1e-12 * e * b * h);
  EXPECT_NEAR(k[2][2], e * b * h * h * h / 12 * (1 - 1.0 / (nz * nz)), 1e-12 * e * b * h);
  for (auto [i, j] : {std::pair{0, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 1}}) {
    EXPECT_NEAR(k[i][j], 0.0, 1e-12 * e * b * h) << i << j;
  }
  EXPECT_EQ(k0_matrix(fibers, kSteel), k);  // the elastic tangent is the sup-tangent here
}

// The whole depth compressed, 0 at the bottom to -3.5 per mille at the top: the block carries
// 17/21 of b*h*fcd at 99/238 of the depth from the top.
TEST(SectionEngine, ParabolaRectangleBlockMatchesHandIntegration) {
  const double b = 0.4, h = 0.6, fcd = 20e6;
  std::vector<Fiber> fibers;
  for (const Fiber& f : rectangle(h, b, 3000, 1)) fibers.push_back(f);  // depth along y
  const StrainPlane plane{-0.0035 / 2, 0.0, -0.0035 / h};
  const Resultants s = resultants(fibers, kConcrete, plane);
  const double n = -17.0 / 21.0 * b * h * fcd;
  EXPECT_NEAR(s.n, n, 1e-6 * std::abs(n));
  EXPECT_NEAR(s.mz, n * (h / 2 - 99.0 / 238.0 * h), 1e-6 * std::abs(n) * h);
  EXPECT_NEAR(s.my, 0.0, 1e-9 * std::abs(n) * h);
}

TEST(SectionEngine, SolveAxial) {
  const std::vector<Fiber> fibers = rectangle(0.3, 0.5, 6, 10);
  const AxialOptions options;
  const AxialSolution zero = solve_axial(fibers, kSteel, options, 0.0, 0.0, 0.0);
  EXPECT_EQ(zero.iterations, 0u);
  EXPECT_EQ(zero.eps0, 0.0);

  const double ea = 200e9 * 0.15;
  const AxialSolution sol = solve_axial(fibers, kSteel, options, 0.0, 0.0, -1e6);
  EXPECT_NEAR(sol.eps0, -1e6 / ea, 1e-14 / ea * 1e6);
  EXPECT_NEAR(sol.n, -1e6, 1e-6);
  EXPECT_GT(sol.iterations, 0u);

  // A single fibre at the origin is enough for axial equilibrium.
  const std::vector<Fiber> one{{0.0, 0.0, 1e-4, 0}};
  EXPECT_NEAR(solve_axial(one, kSteel, options, 0.0, 0.0, 1e4).eps0, 1e4 / (200e9 * 1e-4), 1e-15);
}

// Resultants of a given plane are solved back to that plane, from cold and from a warm start.
TEST(SectionEngine, SolveResultantsRecoversThePlane) {
  const std::vector<Fiber> fibers = rectangle(0.3, 0.5, 12, 20);
  const struct {
    const char* what;
    StrainPlane plane;
  } cases[] = {
      {"elastic", {2e-4, 0.001, -0.002}},
      {"partly yielded", {2e-4, 0.004, 0.006}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Resultants target = integrate(fibers, kSteel, c.plane);
    const SectionSolution sol = solve_resultants(fibers, kSteel, target, std::nullopt, SectionSolveOptions{});
    EXPECT_NEAR(sol.plane.eps0, c.plane.eps0, 1e-12);
    EXPECT_NEAR(sol.plane.theta_y, c.plane.theta_y, 1e-10);
    EXPECT_NEAR(sol.plane.theta_z, c.plane.theta_z, 1e-10);
    EXPECT_NEAR(sol.s.n, target.n, 1e-9 * 200e9 * 0.15 * 1e-3);
    EXPECT_EQ(sol.k, tangent_resultants_raw(fibers, kSteel, sol.plane).k);
    EXPECT_GT(sol.iterations, 0u);

    const SectionSolution warm = solve_resultants(fibers, kSteel, target, c.plane, SectionSolveOptions{});
    EXPECT_EQ(warm.iterations, 0u);
    EXPECT_EQ(warm.plane, c.plane);
  }
}

// At the zero plane the parabola-rectangle tangent is exactly 0: the first direction comes from the
// sup-tangent matrix. Uniform compression of half the plateau: (1 + eps/eps_c2)^2 = 1/2.
TEST(SectionEngine, SingularStartingTangentFallsBackOnK0) {
  const std::vector<Fiber> fibers = rectangle(0.3, 0.5, 6, 10);
  ASSERT_FALSE(linalg::lu_pp(tangent_resultants_raw(fibers, kConcrete, {}).k));
  const SectionSolution sol =
      solve_resultants(fibers, kConcrete, {-0.5 * 20e6 * 0.15, 0.0, 0.0}, std::nullopt, SectionSolveOptions{});
  EXPECT_NEAR(sol.plane.eps0, 0.002 * (std::sqrt(0.5) - 1.0), 1e-15);
  EXPECT_NEAR(sol.plane.theta_y, 0.0, 1e-12);
  EXPECT_NEAR(sol.plane.theta_z, 0.0, 1e-12);
}

// Concrete with crushed, plateau and cracked fibres plus a yielded bar, warm-started 10 % off the
// plane, as a frame station is: the resultants reach the target.
TEST(SectionEngine, ReinforcedSectionReachesItsTarget) {
  std::vector<Fiber> fibers = rectangle(0.4, 0.8, 8, 16);
  for (double y : {-0.15, 0.15}) {
    for (double z : {-0.35, 0.35}) fibers.push_back({y, z, 3.14e-4, 1});
  }
  const std::vector<AmbientLaw> laws{kConcrete[0], ambient::Bilinear{200e9, 435e6, std::nullopt}};
  const StrainPlane plane{-1e-3, 4e-3, 6e-3};
  const Resultants target = integrate(fibers, laws, plane);
  const StrainPlane start{plane.eps0 * 1.1, plane.theta_y * 0.9, plane.theta_z * 1.1};
  const SectionSolution sol = solve_resultants(fibers, laws, target, start, SectionSolveOptions{});
  const ResidualScales scales = residual_scales(fibers, laws, target, 1e-3);
  EXPECT_LE(scaled_residual(sol.s, target, scales), 1e-12);
  const Resultants at = integrate(fibers, laws, sol.plane);
  EXPECT_EQ(at.n, sol.s.n);
  EXPECT_EQ(at.mz, sol.s.mz);
}

// Beyond the plastic capacity no plane exists: a typed error after the cap, never a false success.
TEST(SectionEngine, SolveResultantsBeyondCapacityIsUnreachable) {
  const std::vector<Fiber> fibers = rectangle(0.3, 0.5, 4, 4);
  SectionSolveOptions options;
  options.max_iterations = 5;
  try {
    solve_resultants(fibers, kSteel, {1.01 * 400e6 * 0.15, 0.0, 0.0}, std::nullopt, options);
    FAIL() << "converged";
  } catch (const FiberEngineError& e) {
    EXPECT_TRUE(e.is_unreachable());
    EXPECT_STREQ(e.what(), "strain plane unreachable: section state determination failed after 5 iterations");
  }
  // Under the default cap of 400 the residual settles on the load beyond the capacity (every
  // fibre on its plateau) and the solve stops once it has stalled, long before the cap.
  try {
    solve_resultants(fibers, kSteel, {1.01 * 400e6 * 0.15, 0.0, 0.0}, std::nullopt, SectionSolveOptions{});
    FAIL() << "converged";
  } catch (const FiberEngineError& e) {
    const auto* unreachable = std::get_if<FiberEngineError::Unreachable>(&e.detail());
    ASSERT_NE(unreachable, nullptr) << e.what();
    EXPECT_LT(unreachable->iterations, 40u);
    EXPECT_EQ(e.what(), "strain plane unreachable: section state determination failed after " +
                            std::to_string(unreachable->iterations) + " iterations");
  }
}

// A NaN component of the resultants makes the residual NaN: it can neither be accepted by the
// line search nor pass the tolerance.
TEST(SectionEngine, ResidualWithANaNComponentIsNaN) {
  const ResidualScales scales{1.0, 1.0, 1.0};
  EXPECT_TRUE(std::isnan(scaled_residual({0.0, kNaN, 0.0}, {}, scales)));
  EXPECT_TRUE(std::isnan(scaled_residual({kNaN, kNaN, kNaN}, {}, scales)));
  EXPECT_EQ(scaled_residual({0.5, -2.0, 1.0}, {}, scales), 2.0);
  EXPECT_EQ(scaled_residual({}, {}, scales), 0.0);
}

TEST(SectionEngine, BadInputsAndTheirTexts) {
  const std::vector<Fiber> fibers = rectangle(0.3, 0.5, 2, 2);
  const std::vector<Fiber> none;
  const std::vector<Fiber> bad_second{{0.1, 0.1, 1.0, 0}, {kNaN, 0.0, 1.0, 0}, {0.0, 0.0, -1.0, 0}};
  const std::vector<Fiber> negative_second{{0.1, 0.1, 1.0, 0}, {0.0, 0.0, -1.0, 0}, {kNaN, 0.0, 1.0, 0}};
  const std::vector<Fiber> bad_law{{0.1, 0.1, 1.0, 0}, {0.1, 0.1, 1.0, 3}};
  const std::vector<Fiber> one{{0.0, 0.0, 1.0, 0}};
  const std::vector<Fiber> concrete = rectangle(0.3, 0.5, 4, 4);
  const SectionSolveOptions so;
  const AxialOptions ao;
  const auto axial = [](AxialOptions o) { return o; };
  const auto section = [](SectionSolveOptions o) { return o; };
  testing::expect_failures<FiberEngineError>({
      {"fiber engine needs at least one fiber", [&] { resultants(none, kSteel, {kNaN, 0.0, 0.0}); }},
      {"fiber 1 has a non-finite coordinate or area", [&] { resultants(bad_second, kSteel, {}); }},
      {"fiber 1 has a negative area", [&] { resultants(negative_second, kSteel, {}); }},
      {"fiber 1 references law 3, but only 1 laws were supplied", [&] { resultants(bad_law, kSteel, {}); }},
      {"strain plane must be finite", [&] { resultants(fibers, kSteel, {0.0, kNaN, 0.0}); }},
      {"sup-tangent section matrix is singular: the fiber layout cannot resist one of (N, Mz, My) — spread the "
       "fibers in both y and z",
       [&] { solve_resultants(one, kSteel, {}, std::nullopt, so); }},
      {"strain plane unreachable: axial bracket failed after 20 iterations",
       [&] { solve_axial(concrete, kConcrete, ao, 0.0, 0.0, 1.0); }},
      {"curvature must be finite", [&] { solve_axial(fibers, kSteel, ao, kNaN, 0.0, 0.0); }},
      {"n_target must be finite", [&] { solve_axial(fibers, kSteel, ao, 0.0, 0.0, kNaN); }},
      {"bad engine options: max_iterations must be >= 1",
       [&] { solve_axial(fibers, kSteel, axial({0, 1e-6, 1.0}), 0.0, 0.0, 0.0); }},
      {"bad engine options: bracket_half_width0 must be finite and > 0",
       [&] { solve_axial(fibers, kSteel, axial({200, -0.0, 1.0}), 0.0, 0.0, 0.0); }},
      {"bad engine options: bracket_half_width_max must be finite and >= bracket_half_width0",
       [&] { solve_axial(fibers, kSteel, axial({200, 1e-6, 1e-7}), 0.0, 0.0, 0.0); }},
      {"bad engine options: max_iterations must be >= 1",
       [&] { solve_resultants(fibers, kSteel, {}, std::nullopt, section({0, 1e-12, 30, 1e-3})); }},
      {"bad engine options: max_backtracks must be >= 1",
       [&] { solve_resultants(fibers, kSteel, {}, std::nullopt, section({400, 1e-12, 0, 1e-3})); }},
      {"bad engine options: tol_rel must be finite and > 0",
       [&] { solve_resultants(fibers, kSteel, {}, std::nullopt, section({400, kNaN, 30, 1e-3})); }},
      {"bad engine options: eps_ref must be finite and > 0",
       [&] { solve_resultants(fibers, kSteel, {}, std::nullopt, section({400, 1e-12, 30, 0.0})); }},
      {"targets must be finite", [&] { solve_resultants(fibers, kSteel, {0.0, 0.0, kNaN}, std::nullopt, so); }},
      {"warm-start plane must be finite",
       [&] { solve_resultants(fibers, kSteel, {}, StrainPlane{0.0, kNaN, 0.0}, so); }},
  });
}

TEST(SectionEngine, ErrorsCarryTheirDetail) {
  try {
    solve_axial(rectangle(0.3, 0.5, 4, 4), kConcrete, AxialOptions{}, 0.0, 0.0, 1.0);
  } catch (const FiberEngineError& e) {
    const auto* u = std::get_if<FiberEngineError::Unreachable>(&e.detail());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->what, "axial bracket");
    EXPECT_EQ(u->iterations, 20u);
  }
  const FiberEngineError relayed("free text");
  EXPECT_STREQ(relayed.what(), "free text");
  EXPECT_FALSE(relayed.is_unreachable());
}

TEST(SectionEngine, ZeroAreaFibreContributesNothing) {
  std::vector<Fiber> fibers = rectangle(0.3, 0.5, 2, 2);
  const Resultants before = resultants(fibers, kSteel, {1e-4, 1e-3, 2e-3});
  fibers.push_back({5.0, 5.0, 0.0, 0});
  const Resultants after = resultants(fibers, kSteel, {1e-4, 1e-3, 2e-3});
  EXPECT_EQ(after.n, before.n);
  EXPECT_EQ(after.mz, before.mz);
  EXPECT_EQ(after.my, before.my);
}

}  // namespace
}  // namespace brq_fiber::engine
