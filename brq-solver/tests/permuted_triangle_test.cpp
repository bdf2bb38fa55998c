// The upper triangle handed to the analysis, from sorted and from unsorted columns.
#include <gtest/gtest.h>

#include <vector>

#include "lib/permuted_triangle.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// Lower entries, a missing diagonal (column 1) and an empty column (2) of a 4 x 4 matrix.
CscMatrix sorted_columns() {
  CscMatrix m;
  m.n = 4;
  m.colptr = {0, 3, 5, 5, 9};
  m.rowind = {0, 1, 3, 0, 3, 0, 1, 2, 3};
  m.values = {4.0, 1.0, 2.0, 1.0, 5.0, 2.0, 5.0, 7.0, 9.0};
  return m;
}

TEST(SummedUpper, SortedAndUnsortedColumnsGiveTheSameTriangle) {
  const CscMatrix sorted = sorted_columns();
  // Column 3 out of order with its (1, 3) entry split into two summands.
  CscMatrix unsorted = sorted;
  unsorted.colptr = {0, 3, 5, 5, 10};
  unsorted.rowind = {0, 1, 3, 0, 3, 3, 1, 2, 1, 0};
  unsorted.values = {4.0, 1.0, 2.0, 1.0, 5.0, 9.0, 3.0, 7.0, 2.0, 2.0};

  const std::vector<detail::Index> colptr = {0, 1, 2, 2, 6};
  const std::vector<detail::Index> rowind = {0, 0, 0, 1, 2, 3};
  const std::vector<double> values = {4.0, 1.0, 2.0, 5.0, 7.0, 9.0};
  for (const CscMatrix* m : std::vector<const CscMatrix*>{&sorted, &unsorted}) {
    const detail::PermutedTriangle t = detail::summed_upper(*m);
    EXPECT_EQ(t.colptr, colptr);
    EXPECT_EQ(t.rowind, rowind);
    EXPECT_EQ(t.values, values);
  }
}

}  // namespace
}  // namespace brq_solver::testing
