// The supernodal numeric step runs independent subtrees side by side: its factors, and the pivot
// it reports when it fails, must not depend on the number of worker threads.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "brq_testing/thread_count.hpp"
#include "lib/numeric_kernels.hpp"
#include "lib/permuted_triangle.hpp"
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

// The analysis of `a` with its tree split into tasks at `serial_flops` of work (0: every leaf a
// task, every other supernode climbed to; a huge value: one task for the whole matrix).
detail::SymbolicStructure split_at(const CscMatrix& a, double serial_flops) {
  detail::SymbolicStructure s = SparseCholesky::factor(a).value().symbolic->structure();
  s.plan = detail::plan_supernodal_updates(s, serial_flops);
  return s;
}

// The numeric step on structure s, or the failed pivot as text.
std::vector<double> numeric_values(const CscMatrix& a, const detail::SymbolicStructure& s, detail::FactorKind kind) {
  std::vector<double> values(s.stored);
  const auto failed =
      detail::supernodal_numeric(values, s, detail::permuted_triangle(a, s.inv_perm, detail::Triangle::Lower), kind);
  if (failed) throw std::runtime_error("pivot " + std::to_string(failed->index));
  return values;
}

// Each supernode in one task at most, a task's members ascending and each below the next member
// that is its ancestor: all but the last have their parent inside the task.
void expect_tasks_partition_subtrees(const detail::SymbolicStructure& s) {
  const detail::SupernodalPlan& plan = s.plan;
  std::vector<int> task_of(s.supernode_count(), -1);
  for (std::size_t t = 0; t + 1 < plan.task_start.size(); ++t) {
    for (auto m = plan.task_start[t]; m < plan.task_start[t + 1]; ++m) {
      const auto sn = std::size_t(plan.task_members[std::size_t(m)]);
      ASSERT_EQ(task_of[sn], -1) << "supernode " << sn << " in two tasks";
      task_of[sn] = int(t);
      if (m > plan.task_start[t]) {
        EXPECT_LT(plan.task_members[std::size_t(m - 1)], plan.task_members[std::size_t(m)]);
      }
    }
  }
  for (std::size_t t = 0; t + 1 < plan.task_start.size(); ++t) {
    for (auto m = plan.task_start[t]; m + 1 < plan.task_start[t + 1]; ++m) {
      const auto parent = plan.parent[std::size_t(plan.task_members[std::size_t(m)])];
      if (parent >= 0) {
        EXPECT_EQ(task_of[std::size_t(parent)], int(t)) << "a member's parent outside its task";
      }
    }
  }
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

TEST(SupernodalThreads, AnySplitOfTheTreeGivesTheSameBits) {
  const struct {
    const char* name;
    CscMatrix matrix;
  } cases[] = {
      {"3-D grid", grid_laplacian(14, 14, 10).build()},
      {"frame of six-DOF nodes", node_blocks(30, 12)},
      {"uncoupled grids", uncoupled_grids(std::vector<double>(12, 0.0))},
  };
  for (const auto& c : cases) {
    const std::vector<double> reference = cholesky_values(c.matrix);
    for (const double serial_flops : {0.0, 2e4, 2e5, 2e6, 1e300}) {
      const detail::SymbolicStructure s = split_at(c.matrix, serial_flops);
      SCOPED_TRACE(std::string(c.name) + " split at " + std::to_string(serial_flops));
      expect_tasks_partition_subtrees(s);
      for (const auto kind : {detail::FactorKind::Cholesky, detail::FactorKind::Ldlt}) {
        const auto values = [&] { return numeric_values(c.matrix, s, kind); };
        EXPECT_TRUE(same_on_any_thread_count(values, SameBits{}));
        if (kind == detail::FactorKind::Cholesky) {
          EXPECT_TRUE(SameBits{}(values(), reference));
        }
      }
    }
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
  // Whether a failing block lies inside a task or above the tasks, the same pivot is reported.
  // The analysis of the unshifted grids (the same pattern) is split.
  const CscMatrix positive = uncoupled_grids(std::vector<double>(12, 0.0));
  std::string first;
  for (const double serial_flops : {0.0, 2e4, 2e5, 1e300}) {
    const detail::SymbolicStructure s = split_at(positive, serial_flops);
    const auto failure = [&] {
      try {
        (void)numeric_values(a, s, detail::FactorKind::Cholesky);
      } catch (const std::runtime_error& e) {
        return std::string(e.what());
      }
      return std::string("no failure");
    };
    const std::string text = failure();
    EXPECT_NE(text, "no failure") << serial_flops;
    if (first.empty()) first = text;
    EXPECT_EQ(text, first) << serial_flops;
    EXPECT_TRUE(same_on_any_thread_count(failure)) << serial_flops;
  }
}

}  // namespace
}  // namespace brq_solver::testing
