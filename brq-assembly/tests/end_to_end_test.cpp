// Small structures solved densely from the assembled stiffness and load vectors, against
// closed-form answers.
#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace brq_assembly::test {
namespace {

namespace ld = brq_model::load;
using brq_model::LoadFrame;

constexpr double kE = 2.1e11;
const brq_model::Props kProps = rect_props(0.02, 3e-5, 2e-4, 1e-4);

// n equal bars along X from the origin to x = length.
ModelBuilder straight_beam(int n, double length, std::optional<double> alpha = std::nullopt) {
  ModelBuilder b;
  for (int i = 0; i <= n; ++i) b.node(length * i / n, 0, 0);
  b.material(kE, 0.3, std::nullopt, alpha);
  b.section(kProps);
  for (Id i = 1; i <= n; ++i) b.bar(i, i + 1);
  return b;
}

double disp(const std::vector<double>& u, Id node, std::size_t comp) {
  return u[6 * static_cast<std::size_t>(node - 1) + comp];
}

TEST(EndToEndTest, CantileverTipUnderEndLoadsAndSpanLoads) {
  ModelBuilder b = straight_beam(4, 8.0);
  b.fixed(1);
  const Assembled a(b.model);
  const double l = 8.0, p = 1000.0, q = 250.0;
  struct Case {
    const char* name;
    std::vector<brq_model::Load> loads;
    std::size_t comp;
    double expected;
  };
  std::vector<brq_model::Load> udl;
  for (Id i = 1; i <= 4; ++i) udl.push_back(ld::BarUniform{i, LoadFrame::Global, {0, 0, -q}});
  const Case cases[] = {
      {"axial", {ld::NodalForce{5, {p, 0, 0, 0, 0, 0}}}, 0, p * l / (kE * kProps.sx)},
      {"vertical", {ld::NodalForce{5, {0, 0, -p, 0, 0, 0}}}, 2, -p * l * l * l / (3 * kE * kProps.iy)},
      {"vertical, end rotation", {ld::NodalForce{5, {0, 0, -p, 0, 0, 0}}}, 4, p * l * l / (2 * kE * kProps.iy)},
      {"horizontal", {ld::NodalForce{5, {0, p, 0, 0, 0, 0}}}, 1, p * l * l * l / (3 * kE * kProps.iz)},
      {"torque", {ld::NodalForce{5, {0, 0, 0, p, 0, 0}}}, 3, p * l / (kE / 2.6 * kProps.ix)},
      {"uniform load", udl, 2, -q * l * l * l * l / (8 * kE * kProps.iy)},
      {"point load on the last bar", {ld::BarConcentrated{4, LoadFrame::Global, 1.0, {0, 0, -p}}}, 2,
       -p * l * l * l / (3 * kE * kProps.iy)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = solve_full(a, a.loads({1, std::nullopt, c.loads}));
    EXPECT_NEAR(disp(u, 5, c.comp), c.expected, 1e-9 * std::abs(c.expected));
  }
}

// Pinned at x = 0, on a roller at x = L, heated: the free thermal deformation with no stress.
TEST(EndToEndTest, SimplySupportedBeamUnderThermalLoads) {
  const double l = 10.0, alpha = 1.2e-5;
  ModelBuilder b = straight_beam(4, l, alpha);
  b.support(1, {true, true, true, true, false, false});
  b.support(5, {false, true, true, false, false, false});
  const Assembled a(b.model);
  struct Case {
    const char* name;
    double dt, gy, gz;
    Id node;
    std::size_t comp;
    double expected;
  };
  const Case cases[] = {
      // Hotter on top (gz = dT/dz > 0): the top fibres lengthen and the span hogs.
      {"heated on top rises", 0.0, 0.0, 15.0, 3, 2, alpha * 15.0 * l * l / 8.0},
      {"heated on the +y side bows towards +y", 0.0, 15.0, 0.0, 3, 1, alpha * 15.0 * l * l / 8.0},
      {"uniform heating lengthens", 30.0, 0.0, 0.0, 5, 0, alpha * 30.0 * l},
      // w = α·gz·x·(L − x)/2: the end slope w′(0) = α·gz·L/2, and θy = −w′.
      {"end rotation", 0.0, 0.0, 15.0, 1, 4, -alpha * 15.0 * l / 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<brq_model::Load> loads;
    for (Id i = 1; i <= 4; ++i) loads.push_back(ld::Thermal{i, c.dt, c.gy, c.gz});
    const auto u = solve_full(a, a.loads({1, std::nullopt, loads}));
    EXPECT_NEAR(disp(u, c.node, c.comp), c.expected, 1e-9 * std::abs(c.expected));
  }
}

// Cantilever of two bars of 3 (fixed at node 1): a statically determinate structure takes the
// dislocation as a free kinematic jump.
TEST(EndToEndTest, DislocationsAreFreeJumpsOfACantilever) {
  ModelBuilder b = straight_beam(2, 6.0);
  b.fixed(1);
  const Assembled a(b.model);
  const double arm = 6.0 - 0.25 * 3.0;  // from the dislocation at ξ = 0.25 of bar 1 to the tip
  struct Case {
    const char* name;
    brq_model::Load load;
    std::vector<std::pair<std::size_t, double>> tip;  // (component, value) at node 3
  };
  const Case cases[] = {
      {"axial gap", ld::Dislocation{1, 0.25, {1e-3, 0, 0, 0}}, {{0, 1e-3}, {2, 0.0}}},
      {"twist", ld::Dislocation{1, 0.25, {0, 2e-3, 0, 0}}, {{3, 2e-3}}},
      {"rotation about z", ld::Dislocation{1, 0.25, {0, 0, 0, 3e-3}}, {{5, 3e-3}, {1, 3e-3 * arm}}},
      // The y component is a jump of w′, the conjugate of κy (θy = −w′).
      {"rotation about y", ld::Dislocation{1, 0.25, {0, 0, 4e-3, 0}}, {{4, -4e-3}, {2, 4e-3 * arm}}},
      // A slip moves the far side by the slip itself, rotations continuous.
      {"slip along y", ld::ShearDislocation{1, 0.25, 5e-3, 0}, {{1, 5e-3}, {5, 0.0}}},
      {"slip along z", ld::ShearDislocation{2, 0.7, 0, -6e-3}, {{2, -6e-3}, {4, 0.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = solve_full(a, a.loads({1, std::nullopt, {c.load}}));
    for (const auto& [comp, value] : c.tip) EXPECT_NEAR(disp(u, 3, comp), value, 1e-9) << "component " << comp;
  }
}

TEST(EndToEndTest, SettlementOfAFixedEnd) {
  ModelBuilder b = straight_beam(2, 6.0);
  b.fixed(1);
  b.fixed(3);
  const Assembled a(b.model);
  const double delta = -0.012;
  ld::SupportDisp settle{3, {}};
  settle.disp[2] = delta;
  const auto u = solve_full(a, a.loads({1, std::nullopt, {settle}}));
  // w = δ·(3ξ² − 2ξ³) between the clamped ends.
  EXPECT_NEAR(disp(u, 2, 2), delta / 2.0, 1e-12);
  EXPECT_NEAR(disp(u, 2, 4), -1.5 * delta / 6.0, 1e-12);
  EXPECT_EQ(disp(u, 3, 2), delta);
}

// Rigid links at both ends: the bar runs a height h above its nodes, and an axial force at the tip
// node bends it through the offset.
TEST(EndToEndTest, OffsetTipAddsTheLinkMoment) {
  const double l = 5.0, h = 0.4, f = 1e5;
  ModelBuilder b = straight_beam(1, l);
  b.model.bars[0].ecc_or = b.model.bars[0].ecc_ex = brq_model::Vec3{0, 0, h};
  b.fixed(1);
  const Assembled a(b.model);
  const auto u = solve_full(a, a.loads({1, std::nullopt, {ld::NodalForce{2, {f, 0, 0, 0, 0, 0}}}}));
  EXPECT_NEAR(disp(u, 2, 0), f * l / (kE * kProps.sx) + h * h * f * l / (kE * kProps.iy), 1e-12);
}

// A tip restrained along an inclined direction only: the support frame enters the stiffness and
// the right-hand side, the solution comes back in that frame.
TEST(EndToEndTest, InclinedRollerAtTheTip) {
  const double l = 4.0, alpha = std::numbers::pi / 3, p = 2e4;
  ModelBuilder b = straight_beam(1, l);
  b.fixed(1);
  b.support(2, {true, false, true, true, true, false}, brq_model::SupportRigid{}, alpha);
  const Assembled a(b.model);
  const auto u = solve_full(a, a.loads({1, std::nullopt, {ld::NodalForce{2, {0, p, 0, 0, 0, 0}}}}));
  // In-plane tip flexibility with the end rotation free, then the constraint n·u = 0.
  const Eigen::Matrix2d c = Eigen::Vector2d(l / (kE * kProps.sx), l * l * l / (3 * kE * kProps.iz)).asDiagonal();
  const Eigen::Vector2d n(std::cos(alpha), std::sin(alpha)), force(0, p);
  const double lambda = n.dot(c * force) / n.dot(c * n);
  const Eigen::Vector2d expected = c * (force - lambda * n);
  EXPECT_EQ(disp(u, 2, 0), 0.0);  // along n
  const Eigen::Vector2d tangent(-std::sin(alpha), std::cos(alpha));
  EXPECT_NEAR(disp(u, 2, 1), expected.dot(tangent), 1e-12);
}

}  // namespace
}  // namespace brq_assembly::test
