#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reglage/optim/slack_basis_lu.hpp"

namespace {

using namespace brq_analysis::reglage::optim;

// Three rows over six variables: columns 2 and 4 are +1 slacks, column 3 a -1 slack (a negated
// row), column 5 a structural column with a single -1; columns 6 to 8 are the artificials.
StandardLp programme() {
  StandardLp lp;
  lp.n_vars = 6;
  lp.rows = {2, 1, 1, 0, 0, 0,   //
             1, 3, 0, -1, 0, 0,  //
             0, 1, 0, 0, 1, -1};
  lp.rhs = {4, 5, 6};
  lp.objective.assign(6, 0.0);
  lp.labels.assign(3, {ConstraintRef::Kind::TargetEquality, 0});
  return lp;
}

double entry(const StandardLp& lp, std::size_t i, std::size_t column) {
  if (column < lp.n_vars) return lp.rows[i * lp.n_vars + column];
  if (column < lp.n_vars + lp.row_count()) return column - lp.n_vars == i ? 1.0 : 0.0;
  return lp.rhs[i];
}

// Each basis mixes unit columns of either sign with general columns, at positions unrelated to
// the rows they hold: B z = v, B^T y = c and B times every tableau column gives back [A | I | b].
TEST(ReglageSlackBasisLu, SolvesMatchTheBasisColumns) {
  const StandardLp lp = programme();
  const std::size_t m = 3;
  const std::size_t width = lp.n_vars + m + 1;
  const std::vector<std::vector<std::size_t>> bases{
      {6, 7, 8}, {2, 3, 4}, {0, 3, 1}, {1, 7, 2}, {8, 0, 3}, {0, 1, 5}, {5, 6, 1},
  };
  const std::vector<double> v{0.3, -1.7, 2.9};
  for (const auto& basis : bases) {
    SCOPED_TRACE(std::to_string(basis[0]) + "," + std::to_string(basis[1]) + "," + std::to_string(basis[2]));
    SlackBasisLu lu(lp);
    lu.factorise(basis);
    const std::vector<double> z = lu.solve(v);
    const std::vector<double> y = lu.solve_transposed(v);
    std::vector<double> t(m * width, std::nan(""));
    lu.tableau(t.data(), width - 1);
    for (std::size_t i = 0; i < m; ++i) {
      double bz = 0.0;
      double bty = 0.0;
      for (std::size_t p = 0; p < m; ++p) {
        bz += entry(lp, i, basis[p]) * z[p];
        bty += entry(lp, p, basis[i]) * y[p];
      }
      EXPECT_NEAR(bz, v[i], 1e-13) << "row " << i;
      EXPECT_NEAR(bty, v[i], 1e-13) << "position " << i;
      for (std::size_t c = 0; c < width; ++c) {
        double bt = 0.0;
        for (std::size_t p = 0; p < m; ++p) bt += entry(lp, i, basis[p]) * t[c * m + p];
        EXPECT_NEAR(bt, entry(lp, i, c), 1e-13) << "row " << i << " column " << c;
      }
    }
  }
}

}  // namespace
