#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "element_test_support.hpp"

namespace {

using namespace brq_elements;
using brq_elements::test_support::max_abs;
using brq_elements::test_support::max_abs_diff;
using brq_elements::test_support::to_eigen;
using brq_model::SoilProps;
using brq_model::SoilZone;

constexpr double kL = 6.0;

TEST(Foundation, UniformBedEntriesPerPlane) {
  const double k = 3.5e6;
  const Mat12 ky = foundation_stiffness(0, k, 0, 0, kL);
  EXPECT_DOUBLE_EQ(ky[12 * 1 + 1], 156 * k * kL / 420);
  EXPECT_DOUBLE_EQ(ky[12 * 1 + 5], 22 * k * kL * kL / 420);
  EXPECT_DOUBLE_EQ(ky[12 * 1 + 7], 54 * k * kL / 420);
  EXPECT_DOUBLE_EQ(ky[12 * 5 + 11], -3 * k * kL * kL * kL / 420);
  EXPECT_EQ(ky[12 * 2 + 4], 0.0);
  EXPECT_EQ(ky[0], 0.0);

  const Mat12 kz = foundation_stiffness(0, 0, k, 0, kL);
  EXPECT_DOUBLE_EQ(kz[12 * 2 + 4], -22 * k * kL * kL / 420);
  EXPECT_DOUBLE_EQ(kz[12 * 8 + 10], 22 * k * kL * kL / 420);
  EXPECT_EQ(kz[12 * 1 + 5], 0.0);

  const Mat12 kx = foundation_stiffness(k, 0, 0, 2 * k, kL);
  EXPECT_DOUBLE_EQ(kx[0], k * kL / 3);
  EXPECT_DOUBLE_EQ(kx[6], k * kL / 6);
  EXPECT_DOUBLE_EQ(kx[12 * 9 + 9], 2 * k * kL / 3);
  EXPECT_EQ(foundation_stiffness(0, 0, 0, 0, kL), Mat12{});
}

// A rigid translation (or twist) of the whole bar on a bed of modulus k meets the total
// reaction k·L, and a rigid rotation about the bar's middle none.
TEST(Foundation, RigidMotionsMeetTheWholeBed) {
  const double k = 2e6;
  const Mat12 m = foundation_stiffness(k, 2 * k, 3 * k, 4 * k, kL);
  struct Case {
    int a, b;
    double modulus;
  };
  for (const Case& c : {Case{0, 6, k}, Case{1, 7, 2 * k}, Case{2, 8, 3 * k}, Case{3, 9, 4 * k}}) {
    Vec12 u{};
    u[c.a] = u[c.b] = 1.0;
    const Vec12 f = matvec12(m, u);
    EXPECT_NEAR(f[c.a] + f[c.b], c.modulus * kL, 1e-9 * c.modulus * kL) << c.a;
  }
  // Rotation about z through the middle: v = θ·(x − L/2), θz = θ.
  Vec12 rz{};
  rz[1] = -kL / 2, rz[7] = kL / 2, rz[5] = rz[11] = 1.0;
  const Vec12 f = matvec12(m, rz);
  EXPECT_NEAR(f[1] + f[7], 0.0, 1e-9 * k * kL);
}

TEST(FoundationZones, ZonesCoveringTheBarSumToTheUniformBed) {
  const SoilProps s{1e6, 2e6, 3e6, 4e6};
  const Mat12 uniform = foundation_stiffness(s.kfx, s.kfy, s.kfz, s.kmx, kL);
  const double tol = 1e-12 * max_abs(uniform);
  EXPECT_LE(max_abs_diff(foundation_stiffness_zone(s.kfx, s.kfy, s.kfz, s.kmx, kL, 0, kL), uniform), tol);
  for (double cut : {0.5, 2.0, 3.7, 5.99}) {
    const SoilZone zones[] = {{s, cut}, {s, kL}};
    EXPECT_LE(max_abs_diff(foundation_stiffness_zones(zones, kL), uniform), tol) << cut;
  }
  const SoilZone three[] = {{s, 1.0}, {s, 4.0}, {s, kL}};
  EXPECT_LE(max_abs_diff(foundation_stiffness_zones(three, kL), uniform), tol);
}

// Only the part of the bar inside a zone bears on its soil: a rigid translation meets k·(x1 − x0).
TEST(FoundationZones, PartialZoneCarriesItsOwnLength) {
  const double k = 5e5;
  struct Case {
    double x0, x1, covered;
  };
  const Case cases[] = {{0.0, 2.0, 2.0}, {1.5, 4.5, 3.0}, {-1.0, 1.0, 1.0}, {5.0, 9.0, 1.0}, {3.0, 3.0, 0.0},
                        {4.0, 2.0, 0.0}};
  for (const Case& c : cases) {
    const Mat12 m = foundation_stiffness_zone(k, k, k, k, kL, c.x0, c.x1);
    for (auto [a, b] : {std::pair{0, 6}, {1, 7}, {2, 8}, {3, 9}}) {
      Vec12 u{};
      u[a] = u[b] = 1.0;
      const Vec12 f = matvec12(m, u);
      EXPECT_NEAR(f[a] + f[b], k * c.covered, 1e-9 * k * kL) << c.x0 << ".." << c.x1 << " dof " << a;
    }
  }
}

TEST(FoundationZones, EndsPastTheBarOrOutOfOrderAddNothingTwice) {
  const SoilProps s{0, 1e6, 0, 0};
  const SoilProps other{0, 7e6, 0, 0};
  const Mat12 uniform = foundation_stiffness(0, s.kfy, 0, 0, kL);
  const double tol = 1e-12 * max_abs(uniform);
  // A zone running past L is cut there; zones after it cover nothing.
  const SoilZone past[] = {{s, 2.0}, {s, 10.0}, {other, 12.0}};
  EXPECT_LE(max_abs_diff(foundation_stiffness_zones(past, kL), uniform), tol);
  // An end behind the furthest one reached covers nothing, and the next zone does not cover that
  // stretch a second time.
  const SoilZone backwards[] = {{s, 4.0}, {other, 1.0}, {s, kL}};
  EXPECT_LE(max_abs_diff(foundation_stiffness_zones(backwards, kL), uniform), tol);
  // A NaN end adds nothing (rather than NaN entries).
  const SoilZone with_nan[] = {{s, 3.0}, {other, std::numeric_limits<double>::quiet_NaN()}, {s, kL}};
  EXPECT_LE(max_abs_diff(foundation_stiffness_zones(with_nan, kL), uniform), tol);
  // The part of the bar beyond the last end has no soil.
  const SoilZone short_cover[] = {{s, 3.0}};
  EXPECT_LE(max_abs_diff(foundation_stiffness_zones(short_cover, kL),
                         foundation_stiffness_zone(0, s.kfy, 0, 0, kL, 0.0, 3.0)),
            tol);
  EXPECT_EQ(foundation_stiffness_zones({}, kL), Mat12{});
}

TEST(FoundationZones, ImpossibleLengthOrIndexIsAFault) {
  EXPECT_THROW(foundation_stiffness_zone(1, 1, 1, 1, -1.0, 0, 1), std::logic_error);
  EXPECT_THROW(foundation_stiffness_zone(1, 1, 1, 1, std::nan(""), 0, 1), std::logic_error);
  Mat12 k{};
  EXPECT_THROW(add_foundation_block(k, {1, 5, 7, 12}, 1, 1, 1), std::out_of_range);
  EXPECT_THROW(add_foundation_block_zone(k, {1, 5, 7, 12}, 1, 1, 1, 0, 1), std::out_of_range);
}

}  // namespace
