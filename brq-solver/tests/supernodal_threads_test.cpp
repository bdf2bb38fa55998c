// The supernodal numeric step runs independent subtrees side by side: its factors, and the pivot
// it reports when it fails, must not depend on the number of worker threads.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "brq_testing/thread_count.hpp"
#include "lib/symbolic_structure.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

using brq_testing::same_on_any_thread_count;
using brq_testing::SameBits;

// Blocks of uncoupled grids (many independent subtrees); block b's diagonal is shifted by
// shifts[b], so a shift of 6 leaves a grid whose pivots go through zero or negative.
CscMatrix uncoupled_grids(const std::vector<double>& shifts) {
  constexpr std::size_t kSide = 9;
  const std::size_t per_block = kSide * kSide * 2;
  Builder out(per_block * shifts.size());
  for (std::size_t b = 0; b < shifts.size(); ++b) {
    const CscMatrix grid = grid_laplacian(kSide, kSide, 2, shifts[b]).build();
    for (std::size_t j = 0; j < grid.n; ++j)
      for (std::size_t p = grid.colptr[j]; p < grid.colptr[j + 1]; ++p)
        if (grid.rowind[p] <= j) out.add(b * per_block + grid.rowind[p], b * per_block + j, grid.values[p]);
  }
  return out.build();
}

// The factor values, or the failure text.
std::vector<double> cholesky_values(const CscMatrix& a) {
  SolveResult<CholeskyFactor> f = SparseCholesky::factor(a);
  if (!f.ok()) throw std::runtime_error(f.error().what());
  return f.value().values;
}

std::vector<double> ldlt_values(const CscMatrix& a) {
  SolveResult<LdltFactor> f = SparseLdlt::factor(a);
  if (!f.ok()) throw std::runtime_error(f.error().what());
  return f.value().values;
}

TEST(SupernodalThreads, FactorsAreTheOneThreadBits) {
  const struct {
    const char* name;
    CscMatrix matrix;
  } cases[] = {
      {"3-D grid", grid_laplacian(14, 14, 10).build()},
      {"frame of six-DOF nodes", node_blocks(30, 12)},
      {"uncoupled grids", uncoupled_grids(std::vector<double>(12, 0.0))},
  };
  for (const auto& c : cases) {
    ASSERT_GT(SparseCholesky::factor(c.matrix).value().symbolic->structure().supernode_count(), 50u) << c.name;
    EXPECT_TRUE(same_on_any_thread_count([&] { return cholesky_values(c.matrix); }, SameBits{})) << c.name;
    EXPECT_TRUE(same_on_any_thread_count([&] { return ldlt_values(c.matrix); }, SameBits{})) << c.name;
  }
}

TEST(SupernodalThreads, FirstFailedPivotInEliminationOrderOnAnyThreadCount) {
  // Blocks 3 and 9 fail; the factorisation reports the one eliminated first, always.
  std::vector<double> shifts(12, 0.0);
  shifts[3] = 6.5;
  shifts[9] = 6.5;
  const CscMatrix a = uncoupled_grids(shifts);
  EXPECT_THROW(cholesky_values(a), std::runtime_error);
  EXPECT_TRUE(same_on_any_thread_count([&] { return cholesky_values(a); }, SameBits{}));
  // A zero pivot: one isolated equation with a zero diagonal in each failing block.
  Builder b(a.n + 2);
  for (std::size_t j = 0; j < a.n; ++j)
    for (std::size_t p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
      if (a.rowind[p] <= j) b.add(a.rowind[p], j, a.rowind[p] == j ? 6.0 : a.values[p]);
  b.add(a.n, a.n, 0.0).add(a.n + 1, a.n + 1, 0.0).add(a.n, 0, 1e-3);
  const CscMatrix singular = b.build();
  EXPECT_THROW(ldlt_values(singular), std::runtime_error);
  EXPECT_TRUE(same_on_any_thread_count([&] { return ldlt_values(singular); }, SameBits{}));
}

}  // namespace
}  // namespace brq_solver::testing
