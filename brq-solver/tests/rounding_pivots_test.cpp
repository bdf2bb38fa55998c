// The search for an LLᵀ pivot that is only the rounding the factorisation may have left on it: exact
// cases on hand-made factors, and the bound on its work.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brq_solver/sparse_cholesky.hpp"
#include "lib/permuted_triangle.hpp"
#include "lib/rounding_pivots.hpp"
#include "lib/symbolic_structure.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// One dense supernode in the natural order: the factor L (column-major, lower part) of A = L·Lᵀ.
struct DenseFactor {
  detail::SymbolicStructure s;
  std::vector<double> values;
  detail::PermutedTriangle lower;
};

DenseFactor dense_factor(const std::vector<std::vector<double>>& rows_of_l) {
  const std::size_t n = rows_of_l.size();
  DenseFactor f;
  f.s.n = n;
  f.s.layout = FactorLayout::Supernodal;
  for (std::size_t k = 0; k < n; ++k) {
    f.s.perm.push_back(detail::Index(k));
    f.s.inv_perm.push_back(detail::Index(k));
    f.s.rows.push_back(detail::Index(k));
    f.s.super_of.push_back(0);
  }
  f.s.stored = n * n;
  f.s.super_first = {0, detail::Index(n)};
  f.s.row_start = {0, detail::Index(n)};
  f.s.value_start = {0, detail::Index(n * n)};
  f.s.plan.parent = {-1};
  f.values.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j <= i; ++j) f.values[i + j * n] = rows_of_l[i][j];
  f.lower.colptr.push_back(0);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = j; i < n; ++i) {
      double a = 0.0;
      for (std::size_t m = 0; m <= j; ++m) a += rows_of_l[i][m] * rows_of_l[j][m];
      f.lower.rowind.push_back(detail::Index(i));
      f.lower.values.push_back(a);
    }
    f.lower.colptr.push_back(detail::Index(f.lower.rowind.size()));
  }
  return f;
}

// L = [[1, 0, 0], [1, d, 0], [1, 1, p]], d = 2^-10: the last pivot p² against the combination
// v = (1/d − 1, −1/d, 1) of the three equations, whose rounding is of order (2/d)². p = 2^-20 is
// rounding (2^-62 of it) whatever its own diagonal entry says (2^-41); p = 2^-10 (2^-42) is kept,
// after the exact combination settles what the estimate left in doubt.
TEST(RoundingPivots, LastPivotOfAChainMeasuredAgainstTheCombinedEquations) {
  const double d = std::ldexp(1.0, -10);
  struct Case {
    double p;
    std::size_t refused_at;
  };
  for (const Case& c : {Case{std::ldexp(1.0, -20), 2}, Case{std::ldexp(1.0, -10), 3}}) {
    SCOPED_TRACE(c.p);
    const DenseFactor f = dense_factor({{1.0}, {1.0, d}, {1.0, 1.0, c.p}});
    detail::RoundingPivotWork work;
    EXPECT_EQ(detail::first_rounding_pivot(f.s, f.values, f.lower, &work), c.refused_at);
    if (c.refused_at == 3) {
      EXPECT_EQ(work.columns_checked, 1u);
    }
  }
  // Held steps alone: nothing to check exactly.
  const DenseFactor held = dense_factor({{2.0}, {1.0, 2.0}, {0.5, 1.0, 2.0}});
  detail::RoundingPivotWork work;
  EXPECT_EQ(detail::first_rounding_pivot(held.s, held.values, held.lower, &work), 3u);
  EXPECT_EQ(work.columns_checked, 0u);
}

// A wide held combination: m equations of pivot d, each coupled to the last by 1, whose pivot p
// closes it. v = (−1/d, …, −1/d, 1) reaches every equation at the size of its diagonal entry, so
// (Σ_j |v_j|·√a_jj)² ≈ m² while the rounding the factorisation can leave on p is only about u·4m
// (each column of |Lᵀ|·|v| sums two terms of 1). With m = 256, p² = 2^-32 stands below the floor
// against the first (about 2^-48) but well clear of the second (2^-42): kept, after the exact check the
// estimate asks for. p² = 2^-60 is rounding either way, and within rounding of its own diagonal
// entry (m) too: found without an exact check.
TEST(RoundingPivots, WideCombinationsAreMeasuredAgainstTheirOwnRounding) {
  const std::size_t m = 256;
  const double d = std::ldexp(1.0, -10);
  struct Case {
    double p;
    std::size_t refused_at;
    std::size_t checked;
  };
  for (const auto& [p, refused_at, checked] : {Case{std::ldexp(1.0, -16), m + 1, 1}, Case{std::ldexp(1.0, -30), m, 0}}) {
    SCOPED_TRACE(p);
    std::vector<std::vector<double>> rows(m + 1);
    for (std::size_t i = 0; i < m; ++i) {
      rows[i].assign(i + 1, 0.0);
      rows[i][i] = d;
    }
    rows[m].assign(m + 1, 1.0);
    rows[m][m] = p;
    const DenseFactor f = dense_factor(rows);
    detail::RoundingPivotWork work;
    EXPECT_EQ(detail::first_rounding_pivot(f.s, f.values, f.lower, &work), refused_at);
    EXPECT_EQ(work.columns_checked, checked);
  }
}

// e·I + J with e = 2^-40: every pivot after the first is about e, a quarter of its combination's
// rounding away from zero (kept), so every column is in doubt and each exact check reaches back
// over all the columns before it: n³/6 values in all. The pass reads a bounded multiple of the
// factor instead.
TEST(RoundingPivots, ExactChecksReadABoundedShareOfTheFactor) {
  const CscMatrix a = identity_plus_ones(300, std::ldexp(1.0, -40));
  SolveResult<CholeskyFactor> f = SparseCholesky::factor(a);
  ASSERT_TRUE(f.ok()) << f.error().what();
  const detail::SymbolicStructure& s = f.value().symbolic->structure();
  const detail::PermutedTriangle lower = detail::permuted_triangle(a, s.inv_perm, detail::Triangle::Lower);
  detail::RoundingPivotWork work;
  EXPECT_EQ(detail::first_rounding_pivot(s, f.value().values, lower, &work), s.n);
  EXPECT_GT(work.columns_checked, 0u);
  EXPECT_LT(work.columns_checked, s.n - 1);
  EXPECT_LE(work.values_read, (detail::kExactBudgetPasses + 1) * s.stored);
}

}  // namespace
}  // namespace brq_solver::testing
