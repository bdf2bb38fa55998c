#include <gtest/gtest.h>

#include <cmath>

#include "element_test_support.hpp"

namespace {

using namespace brq_elements;
using brq_elements::test_support::max_abs;
using brq_elements::test_support::to_eigen;

TEST(GeometricStiffness, EntriesAndSigns) {
  const double l = 3.0;
  EXPECT_EQ(geometric_stiffness(0.0, l), Mat12{});
  for (double n : {250.0, -40.0}) {
    const Mat12 k = geometric_stiffness(n, l);
    EXPECT_DOUBLE_EQ(k[12 * 1 + 5], n / 10);
    EXPECT_DOUBLE_EQ(k[12 * 2 + 4], -n / 10);
    EXPECT_DOUBLE_EQ(k[12 * 1 + 1], 6 * n / (5 * l));
    EXPECT_DOUBLE_EQ(k[12 * 1 + 7], -6 * n / (5 * l));
    EXPECT_DOUBLE_EQ(k[12 * 5 + 5], 2 * n * l / 15);
    EXPECT_DOUBLE_EQ(k[12 * 5 + 11], -n * l / 30);
    EXPECT_DOUBLE_EQ(k[12 * 7 + 11], -n / 10);
    EXPECT_DOUBLE_EQ(k[12 * 8 + 10], n / 10);
    for (int d : {0, 3, 6, 9})
      for (int j = 0; j < 12; ++j) EXPECT_EQ(k[12 * d + j], 0.0);  // no axial, no torsion term
    EXPECT_EQ(to_eigen(k), to_eigen(k).transpose());
    // A rigid rotation about z (θz = 1, v_ex = L) turns the axial force with the bar: equal and
    // opposite transverse end forces, no net force.
    Vec12 rz{};
    rz[5] = rz[11] = 1.0;
    rz[7] = l;
    const Vec12 f = matvec12(k, rz);
    EXPECT_NEAR(f[1] + f[7], 0.0, 1e-12 * std::abs(n));
  }
  Mat12 k{};
  EXPECT_THROW(add_geometric_block(k, {2, 4, 8, 13}, 1.0, 1.0, 1.0), std::out_of_range);
}

// One-element cantilever under unit compression: K − λ·K_G(1) stays positive definite up to the
// element's critical load 2.486·EI/L² (exact Euler value π²/4 = 2.467) and is indefinite beyond.
TEST(GeometricStiffness, CantileverBucklesAtTheOneElementCriticalLoad) {
  struct Case {
    const char* plane;
    int t, r;  // free-end translation and rotation
    double inertia;
  };
  brq_model::Props p;
  p.sx = 0.01;
  p.ix = 1e-5;
  p.iy = 5e-5;
  p.iz = 2e-5;
  const Case cases[] = {{"x-y", 7, 11, p.iz}, {"x-z", 8, 10, p.iy}};
  const double e = 200e9, l = 2.5;
  const Mat12 k = local_stiffness_constant(p, e, 80e9, l);
  const Mat12 kg = geometric_stiffness(1.0, l);
  for (const Case& c : cases) {
    const double lambda_c = 2.485961699119944 * e * c.inertia / (l * l);
    Eigen::Matrix2d k2, g2;
    k2 << k[12 * c.t + c.t], k[12 * c.t + c.r], k[12 * c.r + c.t], k[12 * c.r + c.r];
    g2 << kg[12 * c.t + c.t], kg[12 * c.t + c.r], kg[12 * c.r + c.t], kg[12 * c.r + c.r];
    auto negative_pivots = [&](double lambda) {
      const Eigen::LDLT<Eigen::Matrix2d> ldlt(k2 - lambda * g2);
      return int((ldlt.vectorD().array() < 0.0).count());
    };
    EXPECT_EQ(negative_pivots(0.99 * lambda_c), 0) << c.plane;
    EXPECT_EQ(negative_pivots(1.01 * lambda_c), 1) << c.plane;

    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::Matrix2d> eig(k2, g2);
    EXPECT_NEAR(eig.eigenvalues()(0), lambda_c, 1e-9 * lambda_c) << c.plane;
  }
  // The whole free end (six freedoms, both planes, axial and torsion) first turns indefinite at
  // the weaker plane's load.
  const double lambda_min = 2.485961699119944 * e * p.iz / (l * l);
  auto negative_pivots_6 = [&](double lambda) {
    const Eigen::Matrix<double, 6, 6> m = (to_eigen(k) - lambda * to_eigen(kg)).block<6, 6>(6, 6);
    const Eigen::LDLT<Eigen::Matrix<double, 6, 6>> ldlt(m);
    return int((ldlt.vectorD().array() < 0.0).count());
  };
  EXPECT_EQ(negative_pivots_6(0.99 * lambda_min), 0);
  EXPECT_EQ(negative_pivots_6(1.01 * lambda_min), 1);
}

}  // namespace
