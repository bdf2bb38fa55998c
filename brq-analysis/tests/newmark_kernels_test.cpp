// The stepping core: its sparse-aware kernels give the dense kernels' bits on finite data, and a
// streamed record gives time_integrate's instants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "dynamics/dense_model.hpp"
#include "dynamics/newmark_stepper.hpp"
#include "modal_fixtures.hpp"

namespace {

using namespace brq_analysis::dynamics;

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Symmetric positive definite with a ragged envelope: row i couples to i − 1 and, for every third
// row, to a row `reach` back; entries of mixed magnitude so that rounding shows.
DenseMatrix ragged(std::size_t n, std::size_t reach) {
  DenseMatrix a{n, std::vector<double>(n * n, 0.0)};
  for (std::size_t i = 0; i < n; ++i) {
    a(i, i) = 10.0 + std::sin(1.0 + static_cast<double>(i));
    const auto couple = [&](std::size_t j, double v) { a(i, j) = a(j, i) = v; };
    if (i >= 1) couple(i - 1, -1.0 / 3.0 + 0.01 * static_cast<double>(i % 7));
    if (i >= reach && i % 3 == 0) couple(i - reach, 0.7 / (1.0 + static_cast<double>(i)));
  }
  return a;
}

TEST(NewmarkKernels, EnvelopeAndNonzeroProductsKeepTheDenseBits) {
  for (std::size_t reach : {2u, 9u, 40u}) {
    SCOPED_TRACE(reach);
    const DenseMatrix a = ragged(120, reach);
    std::vector<double> b(120);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::cos(0.37 * static_cast<double>(i)) * (i % 5 == 0 ? 0.0 : 1e3);
    const DenseMatrix l = *cholesky_lower(a);
    const detail::EnvelopeFactor envelope = detail::EnvelopeFactor::of(l);
    EXPECT_LT(envelope.packed_rows.size(), 120u * 121u / 2u);
    EXPECT_TRUE(same_bits(envelope.solve(b), chol_solve(l, b)));
    EXPECT_TRUE(same_bits(detail::ColumnNonzeros::of(a).times(b), matvec(a, b)));
  }
}

// Rows generated on demand, each asked for once and in order, and instants seen by a visitor.
TEST(NewmarkStepping, StreamedRecordGivesTheStoredRun) {
  const brq_model::Model model = modal_fixtures::cantilever(4);
  const NewmarkParams params{0.6, 0.3025, -0.1};
  const detail::DenseModel dm = detail::prepare_dense_model(model, {"", "", "{} {}", ""});
  const std::size_t n = dm.dofs.n_free;
  const auto row_at = [n](std::size_t k) {
    std::vector<double> row(n, 0.0);
    row[n - 2] = std::sin(0.2 * static_cast<double>(k));
    return row;
  };
  std::vector<std::vector<double>> stored;
  for (std::size_t k = 0; k < 50; ++k) stored.push_back(row_at(k));
  const TimeHistory reference = time_integrate(model, stored, {}, {}, params, 0.01, 0.2, 1e-3);

  const detail::NewmarkOperators ops = detail::newmark_operators(dm.stiffness, dm.mass, 0.2, 1e-3, params, 0.01);
  std::vector<std::size_t> asked;
  std::vector<double> current;
  std::size_t instant = 0;
  detail::newmark_steps(
      ops, params, 0.01, {}, {}, stored.size(),
      [&](std::size_t k) {
        asked.push_back(k);
        current = row_at(k);
        return std::span<const double>(current);
      },
      [&](std::span<const double> u, std::span<const double> v, std::span<const double> a) {
        ASSERT_LT(instant, reference.displacements.size());
        EXPECT_TRUE(same_bits({u.begin(), u.end()}, reference.displacements[instant]));
        EXPECT_TRUE(same_bits({v.begin(), v.end()}, reference.velocities[instant]));
        EXPECT_TRUE(same_bits({a.begin(), a.end()}, reference.accelerations[instant]));
        ++instant;
      });
  EXPECT_EQ(instant, stored.size());
  ASSERT_EQ(asked.size(), stored.size());
  for (std::size_t k = 0; k < asked.size(); ++k) EXPECT_EQ(asked[k], k);
}

}  // namespace
