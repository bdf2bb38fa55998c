// The public triplet build: summing order, kept zeros, failures.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/out_of_memory.hpp"
#include "lib/csc_build.hpp"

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

// A failed allocation while a matrix is built is out of memory (MemoryError at the host), not an
// assembly error, which reads as a fault of the model and which the soil solves take for a
// mechanism; a stop asked by the host passes as itself. Either may come from any part of the stream.
TEST(CscFromTriplets, AFailedAllocationOrAStopWhileBuildingIsNoAssemblyError) {
  const auto build_failing_in_part = [](std::size_t failing, const auto& failure) {
    (void)detail::build_csc_chunked(4, 3, [&](std::size_t part, auto&& sink) {
      sink(part, part, 1.0);
      if (part == failing) throw failure;
    });
  };
  for (std::size_t part = 0; part < 3; ++part) {
    SCOPED_TRACE(part);
    try {
      build_failing_in_part(part, std::bad_alloc());
      FAIL() << "expected out of memory";
    } catch (const brq_model::OutOfMemory& e) {
      EXPECT_EQ(std::string(e.what()), "out of memory building a sparse matrix of order 4");
    }
    EXPECT_THROW(build_failing_in_part(part, brq_model::Interrupted()), brq_model::Interrupted);
  }
}

TEST(CscFromTriplets, EmptyListGivesAnEmptyPattern) {
  const brq_solver::CscMatrix m = csc_from_triplets(2, {});
  EXPECT_EQ(m.colptr, (std::vector<std::size_t>{0, 0, 0}));
  EXPECT_TRUE(m.values.empty());
}

}  // namespace
}  // namespace brq_assembly
