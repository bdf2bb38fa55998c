// Several worker threads solving with one factor at once give the bits of a serial run.
#include <gtest/gtest.h>

#include "brq_model/ordered_parallel.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "brq_testing/thread_count.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// Each task solves its own block of `width` columns; the blocks are fixed, the threads are not.
template <typename Solver>
std::vector<double> solve_blocks(const typename Solver::Factor& factor, std::size_t n, std::size_t blocks,
                                 std::size_t width) {
  std::vector<double> x = rhs_columns(n, blocks * width);
  brq_model::parallel_for_ordered(blocks, 1, [&](std::size_t blk) {
    Solver::solve_in_place(factor, DenseColumns{x.data() + blk * width * n, n, width});
  });
  return x;
}

template <typename Solver>
void check_thread_independence(const CscMatrix& a) {
  auto factor = Solver::factor(a);
  ASSERT_TRUE(factor.ok());
  for (std::size_t width : {1u, 4u}) {
    const auto solve = [&] { return solve_blocks<Solver>(factor.value(), a.n, 24, width); };
    EXPECT_LT(relative_residual(a, solve(), rhs_columns(a.n, 24 * width), 5), 1e-12);
    EXPECT_TRUE(brq_testing::same_on_any_thread_count(solve)) << "width " << width;
  }
  // One call with many columns spreads its column blocks over the pool itself.
  const auto one_call = [&] {
    std::vector<double> x = rhs_columns(a.n, 21);
    Solver::solve_in_place(factor.value(), DenseColumns{x.data(), a.n, 21});
    return x;
  };
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(one_call));
}

TEST(ConcurrentSolve, EightThreadsReproduceOneThreadBitForBit) {
  const CscMatrix simplicial = grid_laplacian(5, 4, 3).build();
  const CscMatrix supernodal = grid_laplacian(14, 14, 14).build();
  ASSERT_EQ(SparseLdlt::symbolic(simplicial).value()->layout(), FactorLayout::Simplicial);
  ASSERT_EQ(SparseLdlt::symbolic(supernodal).value()->layout(), FactorLayout::Supernodal);
  for (const CscMatrix* a : {&simplicial, &supernodal}) {
    check_thread_independence<SparseCholesky>(*a);
    check_thread_independence<SparseLdlt>(*a);
  }
}

// Worker threads factorising different matrices at once (per-call workspaces, nothing shared).
TEST(ConcurrentFactor, ParallelFactorisationsMatchSerialOnes) {
  std::vector<CscMatrix> matrices;
  for (std::size_t i = 0; i < 12; ++i) {
    matrices.push_back(grid_laplacian(6 + i % 4, 7, 8, 0.03 * double(i)).build());
  }
  const auto factor_all = [&] {
    std::vector<std::vector<double>> llt(matrices.size()), ldlt(matrices.size());
    brq_model::parallel_for_ordered(matrices.size(), 1, [&](std::size_t i) {
      llt[i] = SparseCholesky::factor(matrices[i]).value().values;
      ldlt[i] = SparseLdlt::factor(matrices[i]).value().values;
    });
    return std::make_pair(llt, ldlt);
  };
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(factor_all));
}

TEST(Blas, PinnedToOneThreadInAThreadSafeBuild) {
  // false means a sequential BLAS build, which returns wrong results under concurrent calls.
  EXPECT_TRUE(init_blas());
  EXPECT_TRUE(init_blas());
}

}  // namespace
}  // namespace brq_solver::testing
