// Dense LU with partial pivoting: solves, inverses, the relative singularity test, the tie rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brq_fiber/linalg/small_lu.hpp"

namespace brq_fiber::linalg {
namespace {

// Multiplies a by a chosen x, so each solve test can feed lu_solve the right side b = a x and
// check that x comes back.
template <std::size_t N>
Vector<N> times(const Matrix<N>& a, const Vector<N>& x) {
  Vector<N> y{};
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < N; ++j) y[i] += a[i][j] * x[j];
  }
  return y;
}

TEST(SmallLu, SolveNeedsPivoting) {
  const Matrix<3> a{{{0.0, 2.0, 1.0}, {1.0, 1.0, 0.0}, {3.0, 0.0, 1.0}}};
  const auto f = lu_pp(a);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->perm[0], 2u);  // largest |a_i0| is in row 2
  const Vector<3> x{1.0, -2.0, 3.0};
  // With entries and x that are small integers, a x is exact in doubles, so any error in got comes
  // only from the factorisation and solve, hence the 1e-14 tolerance.
  const Vector<3> got = lu_solve(*f, times(a, x));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], x[i], 1e-14);
}

TEST(SmallLu, TieKeepsTheFirstRow) {
  const Matrix<3> a{{{1.0, 0.0, 0.0}, {-1.0, 1.0, 0.0}, {1.0, 0.0, 1.0}}};
  const auto f = lu_pp(a);
  ASSERT_TRUE(f);
  // Column 0 holds 1, -1 and 1, all of magnitude 1. Expecting perm[0] == 0 means a row replaces
  // the current pivot only when its magnitude is strictly larger, so the first of equal rows
  // stays.
  EXPECT_EQ(f->perm[0], 0u);
}

TEST(SmallLu, InverseOfA6x6) {
  Matrix<6> a{};
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t j = 0; j < 6; ++j) a[i][j] = 1.0 / (1.0 + static_cast<double>(i + j)) + (i == j ? 2.0 : 0.0);
  }
  const auto inv = inv_via_lu(a);
  ASSERT_TRUE(inv);
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t j = 0; j < 6; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < 6; ++k) s += a[i][k] * (*inv)[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
    }
  }
}

// A pivot at 1e-15 of the largest entry is singular, whatever the scale of the matrix.
TEST(SmallLu, SingularityIsRelative) {
  for (double scale : {1e-200, 1.0, 1e200}) {
    // The same relative pivots are tried at three scales. An absolute threshold would flag every
    // 1e-200 matrix and pass every 1e200 one.
    const Matrix<3> tiny_pivot{{{scale, 0.0, 0.0}, {0.0, scale, 0.0}, {0.0, 0.0, 1e-15 * scale}}};
    EXPECT_FALSE(lu_pp(tiny_pivot)) << scale;
    EXPECT_FALSE(inv_via_lu(tiny_pivot)) << scale;
    const Matrix<3> small_pivot{{{scale, 0.0, 0.0}, {0.0, scale, 0.0}, {0.0, 0.0, 1e-13 * scale}}};
    EXPECT_TRUE(lu_pp(small_pivot)) << scale;
  }
  // The all-zero matrix must be rejected, and a NaN pivot must be rejected too even though every
  // comparison with NaN is false.
  EXPECT_FALSE(lu_pp(Matrix<3>{}));
  const double nan = std::nan("");
  EXPECT_FALSE(lu_pp(Matrix<3>{{{nan, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}));
}

// The run-time size factorises exactly as the fixed size: the same pivots, the same digits, the same
// relative singularity test.
TEST(SmallLu, RunTimeSizeMatchesTheFixedSize) {
  Matrix<6> a{};
  std::vector<double> flat;
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t j = 0; j < 6; ++j) {
      // Adding 3 on the anti-diagonal (i + j == 5) puts the largest entry of each column off the
      // diagonal, so rows are swapped and both overloads must choose the same pivots.
      a[i][j] = 1.0 / (1.0 + static_cast<double>(i + 2 * j)) + (i + j == 5 ? 3.0 : 0.0);
      flat.push_back(a[i][j]);
    }
  }
  const auto fixed = lu_pp(a);
  // The same 36 values are passed row-major, so lu[6 * i + j] lines up with lu[i][j] of the
  // fixed-size factor.
  const auto dense = lu_pp(6, flat);
  ASSERT_TRUE(fixed && dense);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(dense->perm[i], fixed->perm[i]);
    for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(dense->lu[6 * i + j], fixed->lu[i][j]);
  }
  const Vector<6> b{1.0, -2.0, 3.0, 0.5, 0.0, 4.0};
  const Vector<6> x = lu_solve(*fixed, b);
  const std::vector<double> y = lu_solve(*dense, std::vector<double>(b.begin(), b.end()));
  // EXPECT_EQ, not NEAR: both paths must do the same arithmetic in the same order.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(y[i], x[i]);

  for (double scale : {1e-200, 1.0, 1e200}) {
    EXPECT_FALSE(lu_pp(3, {scale, 0.0, 0.0, 0.0, scale, 0.0, 0.0, 0.0, 1e-15 * scale})) << scale;
    EXPECT_TRUE(lu_pp(3, {scale, 0.0, 0.0, 0.0, scale, 0.0, 0.0, 0.0, 1e-13 * scale})) << scale;
  }
}

}  // namespace
}  // namespace brq_fiber::linalg
