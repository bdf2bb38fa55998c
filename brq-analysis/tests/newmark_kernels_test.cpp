// The stepping core's sparse-aware kernels give the dense kernels' bits on finite data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "dynamics/newmark_stepper.hpp"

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

}  // namespace
