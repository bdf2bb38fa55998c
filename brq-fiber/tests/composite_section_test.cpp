// Composite hot section: the rigidities and thermal resultants, their plane-section meaning, the
// input checks and the section of a heated mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "brq_fiber/section/composite_section.hpp"
#include "expect_failures.hpp"
#include "mesh_fixtures.hpp"

namespace brq_fiber::section {
namespace {

using Fibers = std::vector<CompositeFiber>;

// Fibre fields in order: y, z, area, modulus, free thermal strain. One fibre gives ES = 3·4 = 12
// and n_th = 12·0.5 = 6, puts the centroid on the fibre, and makes every rigidity and the angle
// zero.
TEST(CompositeSection, SmallSections) {
  const CompositeSection one = CompositeSection::integrate(Fibers{{1, 2, 3, 4, 0.5}});
  EXPECT_EQ(one.es, 12.0);
  EXPECT_EQ(one.n_th, 6.0);
  EXPECT_EQ(one.yc, 1.0);
  EXPECT_EQ(one.zc, 2.0);
  for (const double v : {one.ei_zz, one.ei_yz, one.ei_yy, one.m_th_z, one.m_th_y, one.beta}) EXPECT_EQ(v, 0.0);

  // Two fibres at y = ±1 give ei_zz = 2 from their y offsets. With z = 0 for both, ei_yy and ei_yz
  // stay 0.
  const CompositeSection pair = CompositeSection::integrate(Fibers{{-1, 0, 1, 1, 0}, {1, 0, 1, 1, 0}});
  EXPECT_EQ(pair.es, 2.0);
  EXPECT_EQ(pair.ei_zz, 2.0);
  EXPECT_EQ(pair.ei_yy, 0.0);
  EXPECT_EQ(pair.ei_yz, 0.0);
  EXPECT_EQ(pair.beta, 0.0);

  // Equal ei_zz and ei_yy with ei_yz = 2 put the principal axis at π/4.
  const CompositeSection diagonal = CompositeSection::integrate(Fibers{{1, 1, 1, 1, 0}, {-1, -1, 1, 1, 0}});
  EXPECT_EQ(diagonal.ei_zz, 2.0);
  EXPECT_EQ(diagonal.ei_yy, 2.0);
  EXPECT_EQ(diagonal.ei_yz, 2.0);
  EXPECT_EQ(diagonal.beta, std::numbers::pi / 4.0);

  // A dead fibre carries no weight: the centroid stays on the live one.
  const CompositeSection dead = CompositeSection::integrate(Fibers{{5, 5, 1, 0, 1}, {1, 2, 3, 4, 0.5}});
  EXPECT_EQ(dead.yc, 1.0);
  EXPECT_EQ(dead.n_th, 6.0);
}

// For (1, 1, 3) the angle is ½·atan(2·1/(3 − 1)) = ½·atan 1. Equal outer arguments give ±π/4, with
// the sign of the middle one.
TEST(CompositeSection, PrincipalAxisAngle) {
  EXPECT_EQ(principal_axis_angle(1.0, 0.0, 2.0), 0.0);
  EXPECT_EQ(principal_axis_angle(1.0, -0.0, 1.0), 0.0);
  EXPECT_EQ(principal_axis_angle(2.0, 1.0, 2.0), std::numbers::pi / 4.0);
  EXPECT_EQ(principal_axis_angle(2.0, -1.0, 2.0), -std::numbers::pi / 4.0);
  EXPECT_NEAR(principal_axis_angle(1.0, 1.0, 3.0), 0.5 * std::atan(1.0), 1e-16);
}

// With offsets measured from the computed centroid, fibre-by-fibre sums of E·(ε − ε_th)·A must
// equal the closed forms ES·ε − N_th and EI·θ − M_th. The tolerance is scaled to ES·1e-3.
TEST(CompositeSection, ResultantsOfAPlaneEqualTheDirectSums) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    Fibers fibers(3 + trial);
    // Area is drawn from [0, 1), modulus from [0, 2e9) and thermal strain from ±1e-3, at random
    // positions in the square.
    for (CompositeFiber& f : fibers) f = {u(rng), u(rng), 0.5 + 0.5 * u(rng), 1e9 * (1.0 + u(rng)), 1e-3 * u(rng)};
    const CompositeSection s = CompositeSection::integrate(fibers);
    const double eps_xx = 1e-3 * u(rng), theta_y = 1e-3 * u(rng), theta_z = 1e-3 * u(rng);
    double n = 0.0, mz = 0.0, my = 0.0;
    for (const CompositeFiber& f : fibers) {
      const double dy = f.y - s.yc, dz = f.z - s.zc;
      const double sigma = f.e * (eps_xx + theta_y * dz + theta_z * dy - f.eps_thermal);
      n += sigma * f.area;
      mz += sigma * f.area * dy;
      my += sigma * f.area * dz;
    }
    const double scale = s.es * 1e-3;
    EXPECT_NEAR(s.es * eps_xx - s.n_th, n, 1e-12 * scale);
    EXPECT_NEAR(s.ei_zz * theta_z + s.ei_yz * theta_y - s.m_th_z, mz, 1e-12 * scale);
    EXPECT_NEAR(s.ei_yy * theta_y + s.ei_yz * theta_z - s.m_th_y, my, 1e-12 * scale);
  }
}

// The first bad fibre is reported by its index. A non-finite value is reported ahead of the
// negative area and modulus in the same fibre, and a negative area ahead of a negative modulus.
TEST(CompositeSection, RefusesBadFibersInOrder) {
  const double nan = std::nan("");
  const auto run = [](Fibers f) { return [f] { CompositeSection::integrate(f); }; };
  testing::expect_failures<SectionError>({
      {"composite section needs at least one fiber", run({})},
      {"fiber 0 has a non-finite input or a temperature at or below absolute zero", run({{nan, 0, -1, -1, 0}})},
      {"fiber 1 has a non-finite input or a temperature at or below absolute zero",
       run({{0, 0, 1, 1, 0}, {0, INFINITY, 1, 1, 0}})},
      {"fiber 0 has a non-finite input or a temperature at or below absolute zero", run({{0, 0, 1, 1, nan}})},
      {"fiber 0 has a negative area", run({{0, 0, -1e-300, -1, 0}})},
      {"fiber 1 has a negative modulus", run({{0, 0, 1, 1, 0}, {0, 0, 1, -1, 0}})},
      {"ES <= 0: every fiber is dead, the neutral fiber is undefined", run({{0, 0, 1, 0, 0}, {1, 1, 0, 5, 0}})},
  });
  // A negative-zero area or modulus counts as non-negative, so those fibres are accepted as dead
  // and the centroid lands on the third fibre at y = 2.
  EXPECT_EQ(CompositeSection::integrate(Fibers{{0, 0, -0.0, 1, 0}, {1, 0, 1, -0.0, 0}, {2, 0, 1, 1, 0}}).yc, 2.0);
  // A single dead fibre must carry the DeadSection detail.
  try {
    CompositeSection::integrate(Fibers{{0, 0, 1, 0, 0}});
  } catch (const SectionError& e) {
    EXPECT_TRUE(std::holds_alternative<SectionError::DeadSection>(e.detail()));
  }
}

// Four cells around the given germs; each cell's temperature sets its modulus and thermal strain,
// and the result must match integrate() over the same fibres built by hand.
TEST(CompositeSection, FromMesh) {
  const std::vector<mesh::Point> germs{{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
  const mesh::FiberMesh m = mesh::FiberMesh::build(testing::kUnitSquare, germs, 1e-9);
  const material::FireMaterial concrete{false, 1.5, 2400.0, 30e9, 30e6, false};
  const std::vector<double> temps{20.0, 500.0, 20.0, 1300.0};
  const CompositeSection s = CompositeSection::from_mesh(m, concrete, temps);
  Fibers fibers;
  for (std::size_t j = 0; j < 4; ++j)
    fibers.push_back({m.germs[j][0], m.germs[j][1], m.areas[j], concrete.e_modulus(temps[j]),
                      concrete.thermal_strain(temps[j])});
  const CompositeSection direct = CompositeSection::integrate(fibers);
  EXPECT_EQ(s.es, direct.es);
  EXPECT_EQ(s.n_th, direct.n_th);
  EXPECT_EQ(s.ei_yz, direct.ei_yz);
  // The cells at y = 0.75 are at 500 °C and 1300 °C, so their lower moduli pull the centroid
  // toward the cooler cells at y = 0.25.
  EXPECT_LT(s.yc, 0.5);  // the hot right-hand cells weigh less

  const std::vector<double> nan_at_2{20.0, 20.0, std::nan(""), 20.0};
  const mesh::FiberMesh empty;
  // The length check reports the given count before the mesh's fibre count, whether there are too
  // many entries or too few. At 1200 °C everywhere, every cell is dead and ES <= 0.
  testing::expect_failures<SectionError>({
      {"temperature field has 5 entries for a mesh of 4 fibers",
       [&] { CompositeSection::from_mesh(m, concrete, std::vector<double>(5, 20.0)); }},
      {"temperature field has 3 entries for a mesh of 4 fibers",
       [&] { CompositeSection::from_mesh(m, concrete, std::vector<double>(3, 20.0)); }},
      {"fiber 1 has a non-finite input or a temperature at or below absolute zero",
       [&] { CompositeSection::from_mesh(m, concrete, std::vector<double>{20.0, -273.0, 20.0, 20.0}); }},
      {"fiber 2 has a non-finite input or a temperature at or below absolute zero",
       [&] { CompositeSection::from_mesh(m, concrete, nan_at_2); }},
      {"composite section needs at least one fiber", [&] { CompositeSection::from_mesh(empty, concrete, {}); }},
      {"ES <= 0: every fiber is dead, the neutral fiber is undefined",
       [&] { CompositeSection::from_mesh(m, concrete, std::vector<double>(4, 1200.0)); }},
  });
}

}  // namespace
}  // namespace brq_fiber::section
