#include <gtest/gtest.h>

#include <cmath>

#include "brq_elements/rigid_links.hpp"
#include "element_test_support.hpp"

namespace {

using namespace brq_elements;
using brq_elements::test_support::from_eigen;
using brq_elements::test_support::max_abs;
using brq_elements::test_support::max_abs_diff;
using brq_elements::test_support::to_eigen;
using brq_model::Vec3;

Mat12 some_matrix(double seed) {
  Mat12 m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = std::sin(seed * double(i + 1)) + 0.25 * std::cos(double(i));
  return m;
}

brq_model::Props props() {
  brq_model::Props p;
  p.sx = 0.05;
  p.sy = 0.03;
  p.ix = 2e-4;
  p.iy = 8e-4;
  p.iz = 3e-4;
  return p;
}

TEST(Products, CongruenceAndMatvecAgreeWithDenseAlgebra) {
  const Mat12 k = some_matrix(0.7), a = some_matrix(1.3);
  const Eigen::Matrix<double, 12, 12> want = to_eigen(a).transpose() * to_eigen(k) * to_eigen(a);
  EXPECT_LE(max_abs_diff(congruence12(k, a), from_eigen(want)), 1e-12 * want.cwiseAbs().maxCoeff());

  Vec12 x{};
  for (std::size_t i = 0; i < 12; ++i) x[i] = double(i) - 5.5;
  const Eigen::Matrix<double, 12, 1> y = to_eigen(k) * Eigen::Map<const Eigen::Matrix<double, 12, 1>>(x.data());
  const Vec12 got = matvec12(k, x);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(got[i], y(i), 1e-12 * y.cwiseAbs().maxCoeff());
}

TEST(Products, ToGlobalIsTheBlockDiagonalRotationCongruence) {
  const BarFrame f = local_frame({0, 0, 0}, {1.5, -2.0, 0.7}, 0.4);
  const Mat3 r = f.rotation();
  Mat12 t{};
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[12 * (3 * b + i) + 3 * b + j] = r[3 * i + j];
  const Mat12 k = some_matrix(0.3);
  EXPECT_LE(max_abs_diff(transform_to_global(k, r), congruence12(k, t)), 1e-13 * max_abs(k));
}

// u_end = u_node + θ × e at each end; an absent offset leaves that end's block the identity.
TEST(Eccentricity, TransformMovesEndsByTheRigidLink) {
  struct Case {
    std::optional<Vec3> e_or, e_ex;
  };
  const Case cases[] = {{Vec3{0.3, -0.2, 0.5}, std::nullopt},
                        {std::nullopt, Vec3{-1.0, 0.0, 2.0}},
                        {Vec3{0.0, 0.4, 0.0}, Vec3{0.1, 0.2, 0.3}},
                        {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    const Mat12 t = exc_transform(c.e_or, c.e_ex);
    Vec12 u{};
    for (std::size_t i = 0; i < 12; ++i) u[i] = 0.1 * double(i + 1) * (i % 2 ? -1.0 : 1.0);
    const Vec12 end = matvec12(t, u);
    const std::optional<Vec3>* offsets[2] = {&c.e_or, &c.e_ex};
    for (int side = 0; side < 2; ++side) {
      const int b = 6 * side;
      const Eigen::Vector3d th(u[b + 3], u[b + 4], u[b + 5]);
      const Vec3 e = offsets[side]->value_or(Vec3{});
      const Eigen::Vector3d want = Eigen::Vector3d(u[b], u[b + 1], u[b + 2]) + th.cross(Eigen::Vector3d(e.x, e.y, e.z));
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(end[b + i], want(i), 1e-15);
        EXPECT_EQ(end[b + 3 + i], u[b + 3 + i]);
      }
      if (!offsets[side]->has_value()) {
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 12; ++j) EXPECT_EQ(t[12 * (b + i) + j], b + i == j ? 1.0 : 0.0);
      }
    }
  }
}

// The links applied by blocks give the bits of the dense transform: T·d for displacements, Tᵀ·f
// for forces, at both ends, one end or none.
TEST(Eccentricity, BlockLinksReproduceTheDenseTransform) {
  struct Case {
    std::optional<Vec3> e_or, e_ex;
  };
  const Case cases[] = {{Vec3{0.3, -0.2, 0.5}, std::nullopt},
                        {std::nullopt, Vec3{-1.0, 0.0, 2.0}},
                        {Vec3{0.0, 0.4, -0.6}, Vec3{0.1, 0.2, 0.3}},
                        {std::nullopt, std::nullopt}};
  Vec12 v{};
  for (std::size_t i = 0; i < 12; ++i) v[i] = std::sin(1.7 * double(i + 1)) * (i % 3 ? 1e3 : 1e-3);
  for (const Case& c : cases) {
    const Mat12 t = exc_transform(c.e_or, c.e_ex);
    const RigidLinks links = rigid_links(c.e_or, c.e_ex);
    Mat12 tt{};
    for (std::size_t i = 0; i < 12; ++i)
      for (std::size_t j = 0; j < 12; ++j) tt[12 * j + i] = t[12 * i + j];
    EXPECT_EQ(node_to_end(links, v), matvec12(t, v));
    EXPECT_EQ(end_to_node(links, v), matvec12(tt, v));
    EXPECT_EQ(link_transform(links), t);
  }
}

// A bar offset by the same vector at both ends (a deck centroid above its node line): a rigid
// motion of the structure — translation t and rotation ω about any point — must give no forces
// through Tᵀ·K·T. A wrong sign in the link block makes the rotation strain the bar.
TEST(Eccentricity, BarOffsetAtBothEndsStaysFreeOfRigidBodyForces) {
  const Vec3 a{0.0, 0.0, 0.0}, b{5.0, 1.0, -0.5};
  const Vec3 e{0.1, 0.2, 0.6};
  const BarFrame f = local_frame(a, b, 0.2);
  const Mat12 kg = transform_to_global(local_stiffness_constant(props(), 200e9, 80e9, f.length), f.rotation());
  const Mat12 k = congruence12(kg, exc_transform(e, e));
  const Eigen::Vector3d omega(0.3, -0.7, 0.5), t(1.0, 2.0, -1.0), c(2.0, -3.0, 1.0);
  auto at = [&](const Vec3& p) { return Eigen::Vector3d(t + omega.cross(Eigen::Vector3d(p.x, p.y, p.z) - c)); };
  Vec12 u{};
  const Eigen::Vector3d ua = at(a), ub = at(b);
  for (int i = 0; i < 3; ++i) {
    u[i] = ua(i);
    u[3 + i] = omega(i);
    u[6 + i] = ub(i);
    u[9 + i] = omega(i);
  }
  const Vec12 force = matvec12(k, u);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(force[i], 0.0, 1e-12 * max_abs(k)) << i;
}

// Horizontal cantilever along X whose tip node sits h below the bar end: a force P along X at the
// node reaches the bar end as P plus an end moment −h·P about y, so the node moves by the axial
// stretch plus the lever arm's swing θy·h.
TEST(Eccentricity, TipLinkTurnsAnAxialForceIntoBending) {
  const double l = 4.0, h = 0.5, e_mod = 200e9, force = 1e5;
  const brq_model::Props p = props();
  const BarFrame f = local_frame({0, 0, 0}, {l, 0, 0}, 0.0);
  const Mat12 kg = transform_to_global(local_stiffness_constant(p, e_mod, 80e9, l), f.rotation());
  test_support::Frame frame({{0, 0, 0}, {l, 0, 0}});
  frame.add_bar(0, 1, congruence12(kg, exc_transform(std::nullopt, Vec3{0.0, 0.0, h})));
  Eigen::VectorXd load = Eigen::VectorXd::Zero(12);
  load(6) = force;
  const Eigen::VectorXd u = frame.solve({0}, load);
  // Moment at the bar end: (node − end) × F = (0, 0, −h) × (P, 0, 0) = (0, −h·P, 0).
  const double my = -h * force;
  const double theta_y = my * l / (e_mod * p.iy);
  const double end_u = force * l / (e_mod * p.sx);
  EXPECT_NEAR(u(10), theta_y, 1e-9 * std::abs(theta_y));
  // u_node = u_end − θ × e, x component: −(θy·h).
  EXPECT_NEAR(u(6), end_u - theta_y * h, 1e-9 * std::abs(end_u - theta_y * h));
}

}  // namespace
