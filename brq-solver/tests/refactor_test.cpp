// Refactorisation across analyses, and the lifetime of a shared analysis.
#include <gtest/gtest.h>

#include "brq_solver/sparse_ldlt.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// Tridiagonal chain, optionally with couplings i -- i + 5 that add fill.
CscMatrix chain(std::size_t n, bool long_links, double diagonal = 4.0) {
  Builder b(n);
  for (std::size_t i = 0; i < n; ++i) {
    b.add(i, i, diagonal);
    if (i + 1 < n) b.add(i + 1, i, -1.0);
    // The i -- i + 5 couplings add fill, so an analysis of the linked chain stores more values
    // than one of the plain chain, which the first test depends on.
    if (long_links && i + 5 < n) b.add(i + 5, i, -0.5);
  }
  return b.build();
}

void expect_solves(const LdltFactor& f, const CscMatrix& a) {
  // Two right-hand-side columns are solved at once; x starts as a copy of b and is overwritten by
  // the solution.
  std::vector<double> b = rhs_columns(a.n, 2), x = b;
  SparseLdlt::solve_in_place(f, view(x, a.n));
  EXPECT_LT(relative_residual(a, x, b, 0), 1e-13);
  EXPECT_LT(relative_residual(a, x, b, 1), 1e-13);
}

TEST(Refactor, ValuesFollowTheStoredCountOfTheNewAnalysis) {
  const CscMatrix sparse = chain(40, false), filled = chain(40, true);
  SharedSymbolic small = SparseLdlt::symbolic(sparse).value();
  SharedSymbolic large = SparseLdlt::symbolic(filled).value();
  ASSERT_LT(small->stored_value_count(), large->stored_value_count());

  LdltFactor f = SparseLdlt::factor_with_symbolic(small, sparse).value();
  // An empty status means success; refactoring onto the larger analysis must grow the values to
  // that analysis's stored count.
  ASSERT_FALSE(SparseLdlt::refactor(f, large, filled).has_value());
  EXPECT_EQ(f.values.size(), large->stored_value_count());
  EXPECT_EQ(f.symbolic, large);
  expect_solves(f, filled);

  // Going back to the smaller analysis must shrink the values again, not keep the larger size.
  ASSERT_FALSE(SparseLdlt::refactor(f, small, sparse).has_value());
  EXPECT_EQ(f.values.size(), small->stored_value_count());
  expect_solves(f, sparse);
}

TEST(Refactor, RecoversAfterAFailedRefactorisation) {
  const CscMatrix good = chain(30, true);
  CscMatrix singular = good;
  for (std::size_t p = 0; p < singular.values.size(); ++p) singular.values[p] = 0.0;
  SharedSymbolic analysis = SparseLdlt::symbolic(good).value();
  LdltFactor f = SparseLdlt::factor_with_symbolic(analysis, good).value();

  // An all-zero matrix fails as Singular; the factor is then refactored with good values and must
  // solve again.
  SolveStatus failed = SparseLdlt::refactor(f, analysis, singular);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->kind(), SolveErrorKind::Singular);
  ASSERT_FALSE(SparseLdlt::refactor(f, analysis, good).has_value());
  expect_solves(f, good);
}

TEST(Refactor, FactorsKeepTheAnalysisAliveAndReleaseTheOldOne) {
  const CscMatrix a = chain(20, false), b = chain(20, true);
  SharedSymbolic first = SparseLdlt::symbolic(a).value();
  std::weak_ptr<const SymbolicFactor> watch = first;
  LdltFactor f = SparseLdlt::factor_with_symbolic(first, a).value();
  // After this reset the factor holds the only reference, so watch stays alive only through it.
  first.reset();
  ASSERT_FALSE(watch.expired());  // the factor holds it
  expect_solves(f, a);

  // The refactor replaces the factor's analysis with a temporary one, dropping the last owner of
  // the first analysis.
  ASSERT_FALSE(SparseLdlt::refactor(f, SparseLdlt::symbolic(b).value(), b).has_value());
  EXPECT_TRUE(watch.expired());
  expect_solves(f, b);
}

TEST(Refactor, FactorDropsItsTemporaryAnalysisReference) {
  const CscMatrix a = chain(12, false);
  LdltFactor f = SparseLdlt::factor(a).value();
  // A count of 1 means factor() keeps no other reference to the analysis it built.
  EXPECT_EQ(f.symbolic.use_count(), 1);
}

}  // namespace
}  // namespace brq_solver::testing
