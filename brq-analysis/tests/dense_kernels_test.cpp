// Dense Cholesky, substitutions and the generalized symmetric eigen solvers.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <limits>
#include <random>

#include "brq_analysis/dynamics/dense_kernels.hpp"

namespace {

using namespace brq_analysis::dynamics;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Row by row in the source, column-major in the matrix.
DenseMatrix dense(std::size_t n, std::initializer_list<double> rows) {
  // Fills n² zeros, then writes the list in order with k / n as the row and k % n as the column.
  // For example, with n = 2 and {1, 2, 3, 4}, the matrix gets m(0, 1) = 2 and m(1, 0) = 3. A
  // shorter list leaves the remaining entries at zero.
  DenseMatrix m;
  m.n = n;
  m.values.assign(n * n, 0.0);
  std::size_t k = 0;
  for (double v : rows) {
    m(k / n, k % n) = v;
    ++k;
  }
  return m;
}

DenseMatrix identity(std::size_t n) {
  DenseMatrix m;
  m.n = n;
  m.values.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) m(i, i) = 1.0;
  return m;
}

// Views the column-major values as an n by n array and copies them into the returned matrix;
// values must hold n² entries.
Eigen::MatrixXd to_eigen(const DenseMatrix& m) {
  return Eigen::Map<const Eigen::MatrixXd>(m.values.data(), static_cast<Eigen::Index>(m.n),
                                           static_cast<Eigen::Index>(m.n));
}

// Copies Eigen's column-major storage as it stands, so e is taken to be square.
DenseMatrix from_eigen(const Eigen::MatrixXd& e) {
  DenseMatrix m;
  m.n = static_cast<std::size_t>(e.rows());
  m.values.assign(e.data(), e.data() + e.size());
  return m;
}

TEST(CholeskyLower, SmallCasesAndPivotTest) {
  // The first pivot of the zero matrix is already zero, so no factor is returned.
  EXPECT_FALSE(cholesky_lower(dense(2, {0, 0, 0, 0})));
  const auto four = cholesky_lower(dense(1, {4}));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->values, std::vector<double>{2.0});
  // An order-0 matrix still factors, into a factor with no values.
  EXPECT_TRUE(cholesky_lower(DenseMatrix{})->values.empty());

  // !(d > 0): zero, negative and NaN pivots are refused; a tiny positive one is accepted.
  struct Case {
    double pivot;
    bool accepted;
  };
  for (const Case c : {Case{0.0, false}, Case{-1e-300, false}, Case{kNaN, false}, Case{1e-300, true},
                       Case{kInf, false}}) {
    // Reports the pivot of the failing case, because the loop runs all five under one test.
    SCOPED_TRACE(c.pivot);
    EXPECT_EQ(cholesky_lower(dense(2, {1, 0, 0, c.pivot})).has_value(), c.accepted);
  }
  // A NaN below the diagonal reaches a later pivot.
  EXPECT_FALSE(cholesky_lower(dense(2, {1, 0, kNaN, 1})));
  // A pivot is measured against its own diagonal entry: [[1, 1], [1, 1 + e]] has L_11² = e, refused
  // within rounding of zero (e = 2^-47 = 7.1e-15 <= 1e-13) whatever its sign, kept above it.
  EXPECT_FALSE(cholesky_lower(dense(2, {1, 1, 1, 1 + std::ldexp(1.0, -47)})));
  // 2^-40 is about 9.1e-13, above the 1e-13 threshold, so this second pivot is kept.
  EXPECT_TRUE(cholesky_lower(dense(2, {1, 1, 1, 1 + std::ldexp(1.0, -40)})));
}

TEST(CholeskyLower, ReadsOnlyTheLowerTriangle) {
  const DenseMatrix sym = dense(3, {4, 2, 0.4, 2, 5, 1, 0.4, 1, 6});
  // Only the upper entries differ from sym: (0, 1) = 99, (0, 2) = NaN and (1, 2) = -7.
  // Bit-identical factors show that cholesky_lower never reads them.
  const DenseMatrix garbage = dense(3, {4, 99, kNaN, 2, 5, -7, 0.4, 1, 6});
  const auto a = cholesky_lower(sym);
  const auto b = cholesky_lower(garbage);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->values, b->values);
  // Exact zeros above the diagonal, L·Lᵀ = A.
  const Eigen::MatrixXd l = to_eigen(*a);
  EXPECT_EQ(l(0, 1), 0.0);
  EXPECT_EQ(l(0, 2), 0.0);
  EXPECT_EQ(l(1, 2), 0.0);
  EXPECT_LT((l * l.transpose() - to_eigen(sym)).norm(), 1e-14);
}

TEST(Substitutions, SolveTheFactorisedSystem) {
  const DenseMatrix a = dense(3, {4, 2, 0.4, 2, 5, 1, 0.4, 1, 6});
  const auto l = cholesky_lower(a);
  ASSERT_TRUE(l);
  const std::vector<double> b{1.0, -2.0, 3.0};
  // The answer is judged by A·x against b, so the test never needs the exact x.
  const std::vector<double> x = chol_solve(*l, b);
  const std::vector<double> ax = matvec(a, x);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(ax[i], b[i], 1e-14);

  // forward_subst and back_subst_t against hand values on a triangular L.
  const DenseMatrix tri = dense(2, {2, 0, 1, 4});
  // L y = (4, 10) with L = [[2, 0], [1, 4]] gives y0 = 4 / 2 = 2 and y1 = (10 - 1·2) / 4 = 2.
  EXPECT_EQ(forward_subst(tri, std::vector<double>{4, 10}), (std::vector<double>{2, 2}));
  // Solves Lᵀ x = b with Lᵀ = [[2, 1], [0, 4]]: x1 = 8 / 4 = 2, then x0 = (5 - 1·2) / 2 = 1.5.
  EXPECT_EQ(back_subst_t(tri, std::vector<double>{5, 8}), (std::vector<double>{1.5, 2}));
  EXPECT_TRUE(back_subst_t(DenseMatrix{}, std::vector<double>{}).empty());
}

TEST(Matvec, EmptyAndShortVectors) {
  const DenseMatrix a = dense(2, {1, 2, 3, 4});
  // Missing entries of x count as zero: {1} picks out column 0, which is (1, 3).
  EXPECT_EQ(matvec(a, std::vector<double>{}), (std::vector<double>{0, 0}));
  EXPECT_EQ(matvec(a, std::vector<double>{1}), (std::vector<double>{1, 3}));
  EXPECT_EQ(matvec(a, std::vector<double>{1, 1}), (std::vector<double>{3, 7}));
}

TEST(GeneralizedEigen, EmptyIdentityAndRefusals) {
  // An empty pencil yields a result with no values, not a refusal.
  ASSERT_TRUE(generalized_eigen_sym(DenseMatrix{}, DenseMatrix{}));
  EXPECT_TRUE(generalized_eigen_sym(DenseMatrix{}, DenseMatrix{})->values.empty());
  ASSERT_TRUE(generalized_eigenvalues_sym(DenseMatrix{}, DenseMatrix{}));
  EXPECT_TRUE(generalized_eigenvalues_sym(DenseMatrix{}, DenseMatrix{})->empty());

  // With B = I, this is the ordinary problem for [[2, 1], [1, 2]]. Its eigenvalues 1 and 3 are
  // expected in ascending order, with vectors orthogonal and of unit length.
  const DenseMatrix a = dense(2, {2, 1, 1, 2});
  const auto e = generalized_eigen_sym(a, identity(2));
  ASSERT_TRUE(e);
  EXPECT_NEAR(e->values[0], 1.0, 1e-15);
  EXPECT_NEAR(e->values[1], 3.0, 1e-15);
  EXPECT_NEAR(std::fabs(e->vectors[0][0] * e->vectors[1][0] + e->vectors[0][1] * e->vectors[1][1]), 0.0, 1e-15);
  EXPECT_NEAR(e->vectors[0][0] * e->vectors[0][0] + e->vectors[0][1] * e->vectors[0][1], 1.0, 1e-15);

  // B not positive definite, or a non-finite value in A or B: no result from either function.
  const std::vector<std::pair<DenseMatrix, DenseMatrix>> bad{
      {a, dense(2, {1, 0, 0, -1})},  {a, dense(2, {1, 0, 0, 0})},     {a, dense(2, {1, 0, 0, kNaN})},
      {dense(2, {kNaN, 0, 0, 1}), identity(2)}, {dense(2, {1, kInf, kInf, 1}), identity(2)},
  };
  // The pairs are, in order: B indefinite, B singular, NaN in B, NaN in A, and an infinite
  // off-diagonal in A.
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(generalized_eigen_sym(bad[i].first, bad[i].second));
    EXPECT_FALSE(generalized_eigenvalues_sym(bad[i].first, bad[i].second));
  }
}

class RandomPencil : public ::testing::TestWithParam<int> {};

TEST_P(RandomPencil, ResidualsOrthonormalityAndOracle) {
  const auto n = static_cast<Eigen::Index>(GetParam());
  // The seed depends on the order, so each instance draws the same pencil on every run.
  std::mt19937_64 rng(42 + n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Eigen::MatrixXd a = Eigen::MatrixXd::NullaryExpr(n, n, [&] { return u(rng); });
  // Adding the transpose makes A symmetric, which the symmetric solvers expect.
  a = (a + a.transpose()).eval();
  Eigen::MatrixXd r = Eigen::MatrixXd::NullaryExpr(n, n, [&] { return u(rng); });
  // R·Rᵀ is positive semidefinite, and the shift of 0.1·n (5 for n = 50) on the diagonal makes B
  // positive definite.
  const Eigen::MatrixXd b = r * r.transpose() + Eigen::MatrixXd::Identity(n, n) * static_cast<double>(n) * 0.1;

  const auto e = generalized_eigen_sym(from_eigen(a), from_eigen(b));
  const auto values_only = generalized_eigenvalues_sym(from_eigen(a), from_eigen(b));
  ASSERT_TRUE(e && values_only);
  Eigen::MatrixXd x(n, n);
  for (Eigen::Index j = 0; j < n; ++j)
    x.col(j) = Eigen::Map<const Eigen::VectorXd>(e->vectors[static_cast<std::size_t>(j)].data(), n);

  const double norm_a = a.norm();
  for (Eigen::Index j = 0; j < n; ++j) {
    const double lambda = e->values[static_cast<std::size_t>(j)];
    // The residual of A x = λ B x is measured relative to ‖A‖·‖x‖, so it does not depend on the
    // scaling.
    const double residual = (a * x.col(j) - lambda * b * x.col(j)).norm();
    EXPECT_LE(residual, 1e-12 * norm_a * x.col(j).norm()) << "pair " << j;
  }
  EXPECT_LE((x.transpose() * b * x - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-12);

  // Eigen's generalized solver as the oracle (B is positive definite here): values, and the
  // B-angle between our vector and the oracle's for every well separated eigenvalue.
  const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> oracle(a, b);
  const Eigen::VectorXd& ov = oracle.eigenvalues();
  const double scale = ov.cwiseAbs().maxCoeff();
  for (Eigen::Index j = 0; j < n; ++j) {
    const auto k = static_cast<std::size_t>(j);
    EXPECT_NEAR(e->values[k], ov(j), 1e-12 * scale);
    EXPECT_NEAR((*values_only)[k], ov(j), 1e-12 * scale);
    // The gap is the distance to the nearest neighbouring eigenvalue, or the scale at either end.
    // Vectors of clustered eigenvalues are poorly determined, so they are skipped.
    const double gap = std::min(j > 0 ? ov(j) - ov(j - 1) : scale, j + 1 < n ? ov(j + 1) - ov(j) : scale);
    if (gap > 1e-3 * scale) {
      const Eigen::VectorXd y = oracle.eigenvectors().col(j);
      // Both vectors are B-normalised, so |xᵀBy| is 1 exactly when they are parallel; the absolute
      // value ignores the free sign.
      EXPECT_NEAR(std::fabs(x.col(j).dot(b * y)), 1.0, 1e-9) << "pair " << j;
    }
  }
}

// Two orders, so the solvers are also checked at a size large enough for accumulated rounding.
INSTANTIATE_TEST_SUITE_P(Orders, RandomPencil, ::testing::Values(50, 300));

}  // namespace
