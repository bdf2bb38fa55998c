// A first factorisation in memory taken over from a finished factor must not see its old values.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_solver/blas.hpp"

namespace {

using brq_analysis::nonlinear::FactorSlots;
using brq_analysis::nonlinear::refactor_kt;

// A chain of 40 equations with couplings five apart: fill for the factor to hold.
brq_solver::CscMatrix chain(double diagonal) {
  std::vector<brq_assembly::Triplet> t;
  for (std::size_t i = 0; i < 40; ++i) {
    t.push_back({i, i, diagonal});
    for (std::size_t j : {i + 1, i + 5})
      if (j < 40) {
        t.push_back({i, j, -1.0});
        t.push_back({j, i, -1.0});
      }
  }
  return brq_assembly::csc_from_triplets(40, t);
}

std::vector<std::uint64_t> bits(const std::vector<double>& v) {
  std::vector<std::uint64_t> out;
  for (double x : v) out.push_back(std::bit_cast<std::uint64_t>(x));
  return out;
}

TEST(RefactorSpare, FirstFactorInTakenOverMemoryHasTheFreshBits) {
  const brq_solver::CscMatrix k = chain(6.0);
  FactorSlots fresh;
  ASSERT_FALSE(refactor_kt(fresh, k).has_value());
  const std::size_t stored = fresh.factor->values.size();
  // The factor's values need the kernels' read slack after them as well.
  const std::size_t needed = stored + brq_solver::kKernelReadSlack;
  for (const std::size_t spare_size : {needed + 7, needed, needed - 1, stored}) {
    FactorSlots slots;
    slots.spare.assign(spare_size, std::numeric_limits<double>::quiet_NaN());  // a finished factor's leftovers
    const double* spare_memory = slots.spare.data();
    ASSERT_FALSE(refactor_kt(slots, k).has_value());
    EXPECT_EQ(bits(slots.factor->values), bits(fresh.factor->values)) << "spare of " << spare_size;
    EXPECT_EQ(slots.factor->values.data() == spare_memory, spare_size >= needed) << "spare of " << spare_size;
  }
}

}  // namespace
