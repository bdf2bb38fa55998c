// The factor's values are the output of the dense kernels' last trailing update, which ends at the
// end of the array: the allocation keeps the kernels' read slack after them, however the factor is
// made.
#include <gtest/gtest.h>

#include <vector>

#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// One uncoupled equation, then a dense block of 141: the root supernode starts at an odd offset
// and its last 128-column block leaves a 13 x 13 trailing update that ends the array. Under
// OpenBLAS's Excavator kernels that update read one double past an array of exactly this size.
CscMatrix odd_offset_root() {
  Builder b(142);
  b.add(0, 0, 2.0);
  for (std::size_t j = 1; j < 142; ++j) {
    b.add(j, j, 1.5);
    for (std::size_t i = j + 1; i < 142; ++i) b.add(i, j, 1.0);
  }
  return b.build();
}

void expect_slack(const std::vector<double>& values, const char* how) {
  EXPECT_GE(values.capacity(), values.size() + kKernelReadSlack) << how;
}

TEST(ReadSlack, EveryFactorKeepsTheKernelsSlackAfterItsValues) {
  const CscMatrix a = odd_offset_root();
  const SolveResult<CholeskyFactor> llt = SparseCholesky::factor(a);
  ASSERT_TRUE(llt.ok());
  expect_slack(llt.value().values, "LLT");

  SolveResult<LdltFactor> ldlt = SparseLdlt::factor(a);
  ASSERT_TRUE(ldlt.ok());
  expect_slack(ldlt.value().values, "LDLT");

  // A copy is allocated to its size alone; refactored, it takes the slack again.
  LdltFactor copy = ldlt.value();
  ASSERT_FALSE(SparseLdlt::refactor(copy, copy.symbolic, a));
  expect_slack(copy.values, "LDLT refactored");
  EXPECT_EQ(copy.values, ldlt.value().values);

  RefactorCache cache;
  LdltFactor cached = ldlt.value();
  ASSERT_FALSE(SparseLdlt::refactor(cached, cached.symbolic, a, cache));
  expect_slack(cached.values, "LDLT refactored with a cache");
  EXPECT_EQ(cached.values, ldlt.value().values);
}

}  // namespace
}  // namespace brq_solver::testing
