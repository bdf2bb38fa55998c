// Both factorisations on matrices whose layout and eigenvalue signs are known.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <functional>
#include <string>

#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "brq_testing/thread_count.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// One family of test matrices: a builder for a positive-definite matrix, a builder for an
// indefinite one whose eigenvalue signs are known, and the layout the LDLT analysis must choose
// for the positive-definite one. The builders are std::function so that each test builds its own
// fresh matrix.
struct MatrixCase {
  std::string name;
  std::function<CscMatrix()> spd;
  std::function<CscMatrix()> indefinite;
  Inertia indefinite_inertia;  // of `indefinite`
  FactorLayout layout;         // chosen for the LDLT analysis
};

// Lets gtest print a failing case by its name rather than as a dump of its bytes.
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

// Grid Laplacian shifted between its two smallest eigenvalues: exactly one negative eigenvalue.
MatrixCase grid_case(std::size_t nx, std::size_t ny, std::size_t nz, FactorLayout layout) {
  const std::size_t n = nx * ny * nz;
  const double shift =
      0.5 * (grid_eigenvalue(1, 1, 1, nx, ny, nz) + grid_eigenvalue(2, 1, 1, nx, ny, nz));
  // Inertia counts negative, zero and positive pivots in that order. For grid 4x3x3, n = 36, so
  // this is Inertia{1, 0, 35}: only the lowest eigenvalue falls below the shift.
  return {"grid" + std::to_string(nx) + "x" + std::to_string(ny) + "x" + std::to_string(nz),
          [=] { return grid_laplacian(nx, ny, nz).build(); },
          [=] { return grid_laplacian(nx, ny, nz, shift).build(); },
          Inertia{1, 0, n - 1},
          layout};
}

MatrixCase dense_case(std::size_t n) {
  return {"dense" + std::to_string(n), [=] { return identity_plus_ones(n, 0.5); },
          [=] { return identity_plus_ones(n, -0.5); }, Inertia{n - 1, 0, 1},
          FactorLayout::Supernodal};
}

// Six DOFs per node on an nx x ny grid (nx > ny): the block is positive definite, so shifting the
// grid between its two smallest eigenvalues makes exactly six eigenvalues negative.
MatrixCase frame_case(std::size_t nx, std::size_t ny, FactorLayout layout) {
  // frame_case(5, 2) gives 60 unknowns, with six negative and 54 positive eigenvalues once
  // shifted.
  const std::size_t n = 6 * nx * ny;
  const double shift =
      0.5 * (grid_eigenvalue(1, 1, 1, nx, ny, 1) + grid_eigenvalue(2, 1, 1, nx, ny, 1));
  return {"frame" + std::to_string(nx) + "x" + std::to_string(ny),
          [=] { return node_blocks(nx, ny); },
          [=] { return node_blocks(nx, ny, shift); },
          Inertia{6, 0, n - 6},
          layout};
}

class Factorisation : public ::testing::TestWithParam<MatrixCase> {};

// Returns 0 for an empty vector. It serves as the scale of the absolute tolerance below.
double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

TEST_P(Factorisation, BothSolveAPositiveDefiniteSystemAlike) {
  const CscMatrix a = GetParam().spd();
  const std::size_t m = 3;
  const std::vector<double> b = rhs_columns(a.n, m);

  SolveResult<CholeskyFactor> llt = SparseCholesky::factor(a);
  ASSERT_TRUE(llt.ok()) << llt.error().what();
  SolveResult<LdltFactor> ldlt = SparseLdlt::factor(a);
  ASSERT_TRUE(ldlt.ok()) << ldlt.error().what();
  // The layout is checked on the positive-definite matrix, and the analysis must store exactly one
  // value per factor slot.
  EXPECT_EQ(ldlt.value().symbolic->layout(), GetParam().layout);
  EXPECT_EQ(ldlt.value().values.size(), ldlt.value().symbolic->stored_value_count());
  EXPECT_EQ(ldlt.value().inertia(), (Inertia{0, 0, a.n}));

  std::vector<double> x1 = b, x2 = b;
  SparseCholesky::solve_in_place(llt.value(), view(x1, a.n));
  SparseLdlt::solve_in_place(ldlt.value(), view(x2, a.n));
  // One scale taken over all three columns of the LLᵀ solution turns 1e-11 into an absolute
  // tolerance for every entry.
  const double scale = max_abs(x1);
  for (std::size_t c = 0; c < m; ++c) {
    EXPECT_LT(relative_residual(a, x1, b, c), 1e-12);
    EXPECT_LT(relative_residual(a, x2, b, c), 1e-12);
  }
  for (std::size_t i = 0; i < x1.size(); ++i) ASSERT_NEAR(x1[i], x2[i], 1e-11 * scale) << i;
}

TEST_P(Factorisation, IndefiniteMatrixFailsLltAndGivesLdltInertia) {
  const CscMatrix a = GetParam().indefinite();

  SolveResult<CholeskyFactor> llt = SparseCholesky::factor(a);
  ASSERT_FALSE(llt.ok());
  EXPECT_EQ(llt.error().kind(), SolveErrorKind::NotPositiveDefinite);
  // rfind(prefix, 0) == 0 is a starts-with test. The pivot index that follows depends on the
  // elimination order, so only the prefix is fixed.
  EXPECT_EQ(llt.error().detail().rfind("Numeric(NonPositivePivot { index: ", 0), 0u)
      << llt.error().detail();

  SolveResult<LdltFactor> ldlt = SparseLdlt::factor(a);
  ASSERT_TRUE(ldlt.ok()) << ldlt.error().what();
  EXPECT_EQ(ldlt.value().inertia(), GetParam().indefinite_inertia);
  EXPECT_EQ(ldlt.value().d_values().size(), a.n);

  std::vector<double> b = rhs_columns(a.n, 1), x = b;
  SparseLdlt::solve_in_place(ldlt.value(), view(x, a.n));
  // The tolerance is looser than the 1e-9 used for positive-definite systems. The shift sits
  // midway between two eigenvalues, which leaves eigenvalues of magnitude half their gap and so a
  // larger condition number.
  EXPECT_LT(relative_residual(a, x, b), 1e-9);
}

template <typename Solver>
void check_columns(const CscMatrix& a, const typename Solver::Factor& factor, std::size_t m) {
  std::vector<double> block = rhs_columns(a.n, m);
  // An untouched copy is kept because solve_in_place overwrites block. Each column is then solved
  // alone from its original right-hand side.
  const std::vector<double> b = block;
  Solver::solve_in_place(factor, view(block, a.n));
  for (std::size_t c = 0; c < m; ++c) {
    // Columns are stored one after another: column c occupies [c·n, (c+1)·n).
    std::vector<double> single(b.begin() + c * a.n, b.begin() + (c + 1) * a.n);
    Solver::solve_in_place(factor, view(single, a.n));
    for (std::size_t i = 0; i < a.n; ++i) {
      // ASSERT_EQ, not NEAR: the batched and the single solve must agree bit for bit.
      ASSERT_EQ(block[c * a.n + i], single[i]) << m << " columns, column " << c << " row " << i;
    }
  }
}

// Many right-hand sides in one call agree bit for bit with one call per column, whatever kernel
// width each column lands in: on one thread a call is a single block, and 31 columns pass through
// every width (16 + 8 + 4 + 2 + 1). Zero columns touch nothing.
template <typename Solver>
void check_multi_column(const CscMatrix& a) {
  auto factor = Solver::factor(a);
  ASSERT_TRUE(factor.ok());
  // This holds TBB to one thread until the function returns, so each multi-column call stays a
  // single block.
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  for (const std::size_t m : {7u, 19u, 31u}) check_columns<Solver>(a, factor.value(), m);
  const std::vector<double> b = rhs_columns(a.n, 1);
  std::vector<double> untouched = b;
  // A zero-column view over a one-column buffer must leave that buffer exactly as it was.
  Solver::solve_in_place(factor.value(), DenseColumns{untouched.data(), a.n, 0});
  EXPECT_EQ(untouched, b);
}

TEST_P(Factorisation, MultiColumnSolveEqualsSingleSolves) {
  const CscMatrix a = GetParam().spd();
  check_multi_column<SparseCholesky>(a);
  check_multi_column<SparseLdlt>(a);
}

// Column blocks are solved side by side on the pool: the bits of every column (the partial last
// block included) must not depend on how many threads take part.
TEST_P(Factorisation, MultiColumnSolveIsBitwiseTheSameOnAnyThreadCount) {
  const CscMatrix a = GetParam().spd();
  auto factor = SparseLdlt::factor(a);
  ASSERT_TRUE(factor.ok());
  const std::vector<double> b = rhs_columns(a.n, 19);
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(
      [&] {
        // Each run copies b afresh, so every thread count starts from the same input. SameBits
        // asks for a bitwise comparison.
        std::vector<double> x = b;
        SparseLdlt::solve_in_place(factor.value(), view(x, a.n));
        return x;
      },
      brq_testing::SameBits{}));
}

TEST_P(Factorisation, RefactorOnTheSameAnalysisMatchesAFreshFactor) {
  const CscMatrix a = GetParam().indefinite();
  // Doubling is exact in floating point and keeps both the pattern and the inertia, so the bitwise
  // and inertia checks below hold.
  CscMatrix scaled = a;
  for (double& v : scaled.values) v *= 2.0;

  SolveResult<SharedSymbolic> analysis = SparseLdlt::symbolic(a);
  ASSERT_TRUE(analysis.ok());
  SolveResult<LdltFactor> factor = SparseLdlt::factor_with_symbolic(analysis.value(), a);
  ASSERT_TRUE(factor.ok());
  // An empty result means refactor succeeded and overwrote factor in place with the values of
  // scaled.
  ASSERT_FALSE(SparseLdlt::refactor(factor.value(), analysis.value(), scaled).has_value());
  SolveResult<LdltFactor> fresh = SparseLdlt::factor_with_symbolic(analysis.value(), scaled);
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(factor.value().values, fresh.value().values);
  EXPECT_EQ(factor.value().inertia(), GetParam().indefinite_inertia);
}

// Each name becomes the suffix of its test, so names must be distinct and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Layouts, Factorisation,
                         ::testing::Values(grid_case(4, 3, 3, FactorLayout::Simplicial),
                                           grid_case(10, 10, 10, FactorLayout::Supernodal),
                                           grid_case(16, 16, 16, FactorLayout::Supernodal),
                                           frame_case(5, 2, FactorLayout::Simplicial),
                                           frame_case(30, 12, FactorLayout::Supernodal),
                                           dense_case(300)),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brq_solver::testing
