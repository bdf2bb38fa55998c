// Caller mistakes are refused before any index is trusted.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// A 3 x 3 tridiagonal matrix with diagonal 4 and neighbour couplings of -1. It is strictly
// diagonally dominant and small enough to spoil by hand.
CscMatrix spd3() {
  Builder b(3);
  b.add(0, 0, 4.0).add(1, 1, 4.0).add(2, 2, 4.0).add(1, 0, -1.0).add(2, 1, -1.0);
  return b.build();
}

TEST(InputChecks, MalformedMatricesAreRefusedByEveryEntryPoint) {
  struct Case {
    const char* name;
    std::function<void(CscMatrix&)> spoil;
  };
  // Each spoil alters a fresh copy of spd3 in one field. "row out of range" writes 3, equal to n.
  const Case cases[] = {
      {"short colptr", [](CscMatrix& m) { m.colptr.pop_back(); }},
      {"colptr not from 0", [](CscMatrix& m) { m.colptr[0] = 1; }},
      {"decreasing colptr", [](CscMatrix& m) { std::swap(m.colptr[1], m.colptr[2]); }},
      {"row out of range", [](CscMatrix& m) { m.rowind.back() = 3; }},
      {"short values", [](CscMatrix& m) { m.values.pop_back(); }},
      {"short rowind", [](CscMatrix& m) { m.rowind.pop_back(); }},
  };
  // The analysis comes from the unspoiled matrix, so factor_with_symbolic can only be refusing the
  // spoiled values.
  SharedSymbolic analysis = SparseLdlt::symbolic(spd3()).value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CscMatrix m = spd3();
    c.spoil(m);
    // All four entry points must throw instead of returning an error SolveResult, because the
    // checks come before any analysis or numeric work.
    EXPECT_THROW(SparseCholesky::factor(m), std::invalid_argument);
    EXPECT_THROW(SparseLdlt::symbolic(m), std::invalid_argument);
    EXPECT_THROW(SparseLdlt::factor(m), std::invalid_argument);
    EXPECT_THROW(SparseLdlt::factor_with_symbolic(analysis, m), std::invalid_argument);
  }
}

TEST(InputChecks, RightHandSideMustHaveTheFactorOrder) {
  const CscMatrix a = spd3();
  std::vector<double> b(8, 1.0);
  // DenseColumns is {data, rows, columns}. Both views cover the 8 entries of b, so only the row
  // count differing from the order 3 triggers the throw.
  EXPECT_THROW(SparseCholesky::solve_in_place(SparseCholesky::factor(a).value(), {b.data(), 4, 2}),
               std::invalid_argument);
  EXPECT_THROW(SparseLdlt::solve_in_place(SparseLdlt::factor(a).value(), {b.data(), 2, 4}),
               std::invalid_argument);
}

TEST(InputChecks, NumericStepNeedsTheAnalysedOrderBufferAndPattern) {
  const CscMatrix a = spd3();
  SharedSymbolic analysis = SparseLdlt::symbolic(a).value();
  // The buffer is one longer than the analysis stores, so it must be refused before anything is
  // written.
  std::vector<double> wrong(analysis->stored_value_count() + 1);
  EXPECT_THROW(ldlt_numeric(wrong, analysis, a), std::invalid_argument);

  Builder bigger(4);
  bigger.add(0, 0, 1.0).add(1, 1, 1.0).add(2, 2, 1.0).add(3, 3, 1.0);
  EXPECT_THROW(SparseLdlt::factor_with_symbolic(analysis, bigger.build()), std::invalid_argument);
}

TEST(InputChecks, IncompleteFactorsAreRefused) {
  std::vector<double> b(3, 1.0);
  // Default factors carry no analysis. Solving with them, and asking one for its inertia, must
  // throw.
  EXPECT_THROW(SparseCholesky::solve_in_place(CholeskyFactor{}, {b.data(), 3, 1}),
               std::invalid_argument);
  EXPECT_THROW(SparseLdlt::solve_in_place(LdltFactor{}, {b.data(), 3, 1}), std::invalid_argument);
  EXPECT_THROW(LdltFactor{}.inertia(), std::invalid_argument);

  LdltFactor trimmed = SparseLdlt::factor(spd3()).value();
  // One value short of stored_value_count: both the solve and d_values must refuse it.
  trimmed.values.pop_back();
  EXPECT_THROW(SparseLdlt::solve_in_place(trimmed, {b.data(), 3, 1}), std::invalid_argument);
  EXPECT_THROW(trimmed.d_values(), std::invalid_argument);
  EXPECT_THROW(SparseLdlt::factor_with_symbolic(nullptr, spd3()), std::invalid_argument);
}

// A pattern with an entry the analysis never saw cannot be factorised on it, in either layout.
TEST(InputChecks, EntriesOutsideTheAnalysedPatternAreRefused) {
  // Edge 3 gives 27 unknowns and edge 8 gives 512, one matrix for each layout.
  for (std::size_t edge : {3u, 8u}) {  // simplicial, supernodal
    const std::size_t n = edge * edge * edge;
    Builder base = grid_laplacian(edge, edge, edge);
    Builder with_extra(n + 2);
    Builder wider(n + 2);
    const CscMatrix grid = base.build();
    // Only the upper entries (row ≤ column) of the grid are copied into both builders.
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t p = grid.colptr[j]; p < grid.colptr[j + 1]; ++p)
        if (grid.rowind[p] <= j) {
          with_extra.add(grid.rowind[p], j, grid.values[p]);
          wider.add(grid.rowind[p], j, grid.values[p]);
        }
    // Two uncoupled equations with diagonal 2 are added, so the analysed pattern has no (n+1, n)
    // entry.
    with_extra.add(n, n, 2.0).add(n + 1, n + 1, 2.0);
    wider.add(n, n, 2.0).add(n + 1, n + 1, 2.0).add(n + 1, n, 1.0);  // couples the two
    SharedSymbolic analysis = SparseLdlt::symbolic(with_extra.build()).value();
    SCOPED_TRACE(int(analysis->layout()));
    LdltFactor f = SparseLdlt::factor_with_symbolic(analysis, with_extra.build()).value();
    // refactor throws here rather than returning an error, since the new pattern is not the
    // analysed one.
    EXPECT_THROW(SparseLdlt::refactor(f, analysis, wider.build()), std::invalid_argument);
  }
}

TEST(InputChecks, DuplicatesAreSummedAndExplicitZerosKept) {
  // Column-wise: the (1,0) coupling split in two halves, a zero stored at (2,0)/(0,2).
  CscMatrix split;
  split.n = 3;
  // Column 0 holds rows 0, 1, 1, 2, 0. Its diagonal sums to 3 + 1 = 4, its (1, 0) entry to -0.5 -
  // 0.5 = -1, and (2, 0) keeps an explicit 0. Column 2 keeps the matching (0, 2) zero, so the sums
  // equal merged.
  split.colptr = {0, 5, 8, 11};
  split.rowind = {0, 1, 1, 2, 0, /**/ 0, 1, 2, /**/ 0, 1, 2};
  split.values = {3.0, -0.5, -0.5, 0.0, 1.0, /**/ -1.0, 4.0, -1.0, /**/ 0.0, -1.0, 4.0};
  const CscMatrix merged = [] {
    Builder b(3);
    b.add(0, 0, 4.0).add(1, 1, 4.0).add(2, 2, 4.0).add(1, 0, -1.0).add(2, 1, -1.0);
    return b.build();
  }();
  std::vector<double> expected = rhs_columns(3, 1);
  std::vector<double> b = expected;
  // The reference solution comes from merged. b keeps the untouched right-hand side for both
  // solvers.
  SparseLdlt::solve_in_place(SparseLdlt::factor(merged).value(), view(expected, 3));
  for (int which = 0; which < 2; ++which) {
    std::vector<double> x = b;
    if (which == 0) SparseLdlt::solve_in_place(SparseLdlt::factor(split).value(), view(x, 3));
    if (which == 1) {
      SparseCholesky::solve_in_place(SparseCholesky::factor(split).value(), view(x, 3));
    }
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i], expected[i], 1e-15) << which;
  }
  // Duplicates are summed but explicit zeros are stored, so split analyses to more stored values
  // than merged.
  EXPECT_GT(SparseLdlt::symbolic(split).value()->stored_value_count(),
            SparseLdlt::symbolic(merged).value()->stored_value_count());
}

TEST(InputChecks, EmptySystemFactorsAndSolvesNothing) {
  CscMatrix empty;
  // Only colptr is set, to the single 0 of an order-0 matrix.
  empty.colptr = {0};
  SolveResult<CholeskyFactor> llt = SparseCholesky::factor(empty);
  ASSERT_TRUE(llt.ok());
  SolveResult<LdltFactor> ldlt = SparseLdlt::factor(empty);
  ASSERT_TRUE(ldlt.ok());
  EXPECT_EQ(ldlt.value().inertia(), (Inertia{0, 0, 0}));
  // Zero rows with three columns and a null pointer: the solve must read and write nothing.
  SparseCholesky::solve_in_place(llt.value(), {nullptr, 0, 3});
  SparseLdlt::solve_in_place(ldlt.value(), {nullptr, 0, 3});
}

}  // namespace
}  // namespace brq_solver::testing
