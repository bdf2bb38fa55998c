// One-sided Jacobi SVD against Eigen's SVD, its sign rule, and the rank test of the step solve.
#include "brq_analysis/form_finding/jacobi_svd.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>

#include "brq_analysis/form_finding/form_finding_error.hpp"

namespace {

using namespace brq_analysis::form_finding;

// A fixed seed gives the same matrices on every run, and each shape has at least as many rows as
// columns, so there is one singular value per column.
TEST(JacobiSvd, AgreesWithAReferenceSvdOnRandomMatrices) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> entry(-3.0, 3.0);
  const std::pair<int, int> shapes[] = {{1, 1}, {3, 3}, {7, 4}, {12, 12}, {30, 9}};
  for (const auto& [rows, cols] : shapes) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    Eigen::MatrixXd a(rows, cols);
    Columns columns(cols, std::vector<double>(rows));
    // Columns is indexed column first, so columns[j][i] holds a(i, j), and one draw fills both the
    // Eigen matrix and the input.
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) columns[j][i] = a(i, j) = entry(rng);
    // jacobi_svd rotates its argument in place, so the untouched copy is needed to rebuild A·V.
    const Columns original = columns;
    Columns v;
    std::vector<double> sigma = jacobi_svd(columns, v);
    // The rotated columns are A·V, mutually orthogonal, with norms σ.
    for (int k = 0; k < cols; ++k) {
      for (int i = 0; i < rows; ++i) {
        double av = 0.0;
        // v[k] is read as column k of V, so entry i of column k of A·V sums original[j][i]·v[k][j]
        // over j.
        for (int j = 0; j < cols; ++j) av += original[j][i] * v[k][j];
        EXPECT_NEAR(columns[k][i], av, 1e-12);
      }
      for (int l = k + 1; l < cols; ++l) {
        double g = 0.0;
        for (int i = 0; i < rows; ++i) g += columns[k][i] * columns[l][i];
        EXPECT_NEAR(g, 0.0, 1e-11);
      }
    }
    Eigen::JacobiSVD<Eigen::MatrixXd> reference(a);
    // Eigen returns singular values in decreasing order, so σ is sorted the same way, and the
    // tolerance scales with the largest.
    std::sort(sigma.begin(), sigma.end(), std::greater<>());
    for (int k = 0; k < cols; ++k) EXPECT_NEAR(sigma[k], reference.singularValues()(k), 1e-12 * sigma[0]);
  }
}

TEST(JacobiSvd, EqualNormsWithANegativeProductRotateByTheNegativeSign) {
  // p = q = 5, g = −4: ζ = −0 counts as negative, t = −1, c = 1/√2, s = −1/√2.
  Columns columns{{2.0, 1.0}, {-1.0, -2.0}};
  Columns v;
  const std::vector<double> sigma = jacobi_svd(columns, v);
  const double r = 1.0 / std::sqrt(2.0);
  EXPECT_NEAR(columns[0][0], r, 1e-15);
  EXPECT_NEAR(columns[0][1], -r, 1e-15);
  EXPECT_NEAR(columns[1][0], -3.0 * r, 1e-15);
  EXPECT_NEAR(columns[1][1], -3.0 * r, 1e-15);
  // Column 0 becomes r·((2, 1) + (−1, −2)) = r·(1, −1), of norm 1, and column 1 becomes r·(−(2, 1)
  // + (−1, −2)) = r·(−3, −3), of norm 3; σ keeps column order, not size.
  EXPECT_NEAR(sigma[0], 1.0, 1e-15);
  EXPECT_NEAR(sigma[1], 3.0, 1e-15);
  EXPECT_NEAR(v[0][0], r, 1e-15);
  EXPECT_NEAR(v[0][1], r, 1e-15);
}

TEST(JacobiSvd, StepSolveIsExactForSquareAndLeastSquaresForTallSystems) {
  const Columns square{{4.0, 1.0}, {2.0, 3.0}};  // [[4, 2], [1, 3]]
  const std::vector<double> b{8.0, 7.0};
  // At full rank the step is the exact solution: 4·1 + 2·2 = 8 and 1·1 + 3·2 = 7.
  const SvdStep s = svd_solve(square, b, 1e-10);
  EXPECT_NEAR(s.x[0], 1.0, 1e-14);
  EXPECT_NEAR(s.x[1], 2.0, 1e-14);
  // y = c·x through (0, 1), (1, 2), (2, 2): c = Σxy/Σx² = 6/5.
  const Columns tall{{0.0, 1.0, 2.0}};
  const std::vector<double> y{1.0, 2.0, 2.0};
  EXPECT_NEAR(svd_solve(tall, y, 1e-10).x[0], 1.2, 1e-15);
}

TEST(JacobiSvd, RankTestRefusesZeroColumnsAndNonFiniteRatios) {
  const struct {
    const char* name;
    Columns a;
    std::string text;
    std::size_t kind;
  } cases[] = {
      {"zero column", {{1.0, 2.0}, {0.0, 0.0}},
       "deviation Jacobian is rank-deficient (sigma_min/sigma_max = 0.000e0 < 1.0e-10): redundant targets or an "
       "indeterminate unknown set (e.g. a target on a blocked DOF)", 13},
      // One column: no rotation, σ = ∞ and the ratio ∞/∞ is NaN, which must not pass the test.
      {"infinite column", {{1.0, INFINITY}}, "deviation Jacobian is rank-deficient (sigma_min/sigma_max = ", 13},
      {"NaN entry", {{1.0, std::nan("")}, {0.0, 1.0}}, "Jacobi SVD did not converge in 60 sweeps", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> b{1.0, 1.0};
    // svd_solve must throw here; reaching ADD_FAILURE means the matrix got through the rank test.
    try {
      svd_solve(c.a, b, 1e-10);
      ADD_FAILURE() << "accepted";
    } catch (const FormFindingError& e) {
      // Only the prefix of the message is compared, so the infinite case need not fix how its
      // ratio prints.
      EXPECT_EQ(std::string(e.what()).substr(0, c.text.size()), c.text);
      EXPECT_EQ(e.kind(), c.kind);
    }
  }
  Columns zero{{1.0, 2.0}, {0.0, 0.0}};
  Columns v;
  // Called directly, the zero column's σ comes out exactly 0, which the ratio 0.000e0 in the first
  // case rests on.
  EXPECT_EQ(jacobi_svd(zero, v)[1], 0.0);
}

}  // namespace
