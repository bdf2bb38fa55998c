// The public triplet build: summing order, kept zeros, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/triplets.hpp"

namespace brq_assembly {
namespace {

TEST(CscFromTriplets, SumsDuplicatesInListOrderAndKeepsZeroSums) {
  // 1e16 + 1 − 1e16 is 0 in list order; any other order gives 1 or 0 differently.
  const std::vector<Triplet> list = {
      {1, 0, 1e16}, {0, 0, 2.0}, {1, 0, 1.0}, {1, 0, -1e16}, {0, 1, 3.0}, {0, 1, -3.0}, {1, 1, 4.0}};
  const brq_solver::CscMatrix m = csc_from_triplets(2, list);
  EXPECT_EQ(m.colptr, (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(m.rowind, (std::vector<std::size_t>{0, 1, 0, 1}));
  EXPECT_EQ(m.values, (std::vector<double>{2.0, 0.0, 0.0, 4.0}));
}

TEST(CscFromTriplets, SamePositionsGiveTheSameStructure) {
  std::vector<Triplet> list = {{2, 0, 1.0}, {0, 2, 1.0}, {1, 1, 5.0}, {0, 0, 1.0}};
  const brq_solver::CscMatrix a = csc_from_triplets(3, list);
  for (Triplet& t : list) t.value = 0.0;
  const brq_solver::CscMatrix b = csc_from_triplets(3, list);
  EXPECT_EQ(a.colptr, b.colptr);
  EXPECT_EQ(a.rowind, b.rowind);
  EXPECT_EQ(b.values, std::vector<double>(4, 0.0));
}

TEST(CscFromTriplets, EntryOutsideTheMatrixIsASparseBuildFailure) {
  const std::vector<Triplet> list = {{0, 0, 1.0}, {0, 3, 1.0}};
  try {
    csc_from_triplets(3, list);
    FAIL() << "expected an AssemblyError";
  } catch (const AssemblyError& e) {
    EXPECT_EQ(e.kind(), AssemblyError::Kind::SparseBuild);
    EXPECT_EQ(std::string(e.what()), "sparse build failed: entry (0, 3) outside a matrix of order 3");
  }
}

TEST(CscFromTriplets, EmptyListGivesAnEmptyPattern) {
  const brq_solver::CscMatrix m = csc_from_triplets(2, {});
  EXPECT_EQ(m.colptr, (std::vector<std::size_t>{0, 0, 0}));
  EXPECT_TRUE(m.values.empty());
}

}  // namespace
}  // namespace brq_assembly
