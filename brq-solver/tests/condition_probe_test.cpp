// The condition probe's own solve: the vector it keeps solves K·x = b for b = ±√k_ii, in equation
// order, whatever the elimination order, and its energy is bᵀ·x.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brq_solver/sparse_cholesky.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// A grid Laplacian seen in mixed units: unknown i scaled by s_i, s_i spanning six decades.
CscMatrix mixed_units_grid() {
  CscMatrix a = grid_laplacian(8, 8, 8).build();
  std::vector<double> s(a.n);
  for (std::size_t i = 0; i < a.n; ++i) s[i] = std::pow(10.0, double(i * 7 % 13) / 2.0 - 3.0);
  for (std::size_t j = 0; j < a.n; ++j)
    for (std::size_t p = a.colptr[j]; p < a.colptr[j + 1]; ++p) a.values[p] *= s[a.rowind[p]] * s[j];
  return a;
}

TEST(ConditionProbe, KeepsTheSolutionOfItsSteeredLoadsInEquationOrder) {
  const CscMatrix a = mixed_units_grid();
  const auto factored = SparseCholesky::factor(a);
  ASSERT_TRUE(factored);
  for (const std::size_t columns : {0u, 3u}) {
    std::vector<double> b = rhs_columns(a.n, columns);
    const ConditionProbe probe = SparseCholesky::solve_and_probe(factored.value(), {b.data(), a.n, columns});
    ASSERT_EQ(probe.solution.size(), a.n);
    const std::vector<double> loads = multiply(a, probe.solution);
    double energy = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < a.n; ++i) {
      double diagonal = 0.0;
      for (std::size_t p = a.colptr[i]; p < a.colptr[i + 1]; ++p)
        if (a.rowind[p] == i) diagonal = a.values[p];
      EXPECT_NEAR(std::abs(loads[i]) / std::sqrt(diagonal), 1.0, 1e-9) << i;
      energy += loads[i] * probe.solution[i];
      largest = std::max(largest, std::abs(probe.solution[i]) * std::sqrt(diagonal));
    }
    EXPECT_NEAR(probe.energy, energy, 1e-9 * energy);
    EXPECT_NEAR(probe.inverse_norm, largest, 1e-12 * largest);
  }
}

}  // namespace
}  // namespace brq_solver::testing
