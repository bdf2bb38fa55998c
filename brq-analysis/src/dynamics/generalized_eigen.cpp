// Generalized symmetric eigenproblem by Cholesky reduction to standard form.
#include <algorithm>
#include <cmath>

#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_model/interrupt.hpp"
#include "lapack.hpp"
#include "symmetric_eigen.hpp"

namespace brq_analysis::dynamics {
namespace detail {

bool all_finite(const std::vector<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool lower_finite(const DenseMatrix& a) {
  for (std::size_t j = 0; j < a.n; ++j)
    for (std::size_t i = j; i < a.n; ++i)
      if (!std::isfinite(a(i, j))) return false;
  return true;
}

namespace {

// A dense triangular solve with a few thousand right-hand sides is seconds of one library call:
// it is made on blocks of the columns (left side) or rows (right side) of B, with a look for Ctrl-C
// before each. Each column (row) of B is solved on its own, so the blocks give the whole call's bits.
void solve_lower_in_blocks(const char* side, const char* transa, const DenseMatrix& l, DenseMatrix& b) {
  constexpr int kBlock = 256;
  pin_blas_threads();
  const int n = lapack_int(l.n);
  const bool left = side[0] == 'L';
  const double one = 1.0;
  for (int first = 0; first < n; first += kBlock) {
    brq_model::check_interrupt();
    const int count = std::min(kBlock, n - first);
    double* block = b.values.data() + (left ? static_cast<std::size_t>(first) * l.n : static_cast<std::size_t>(first));
    dtrsm_(side, "L", transa, "N", left ? &n : &count, left ? &count : &n, &one, l.values.data(), &n, block, &n, 1, 1,
           1, 1);
  }
  brq_model::check_interrupt();
}

}  // namespace

// The reduced matrix goes on through the decomposition and the back transform: its own read slack.
DenseMatrix reduce_to_standard(const DenseMatrix& a, const DenseMatrix& l) {
  DenseMatrix c;
  c.n = a.n;
  brq_solver::resize_with_read_slack(c.values, a.values.size());
  std::copy(a.values.begin(), a.values.end(), c.values.begin());
  solve_lower_in_blocks("L", "N", l, c);
  solve_lower_in_blocks("R", "T", l, c);
  return c;
}

void back_transform(const DenseMatrix& l, DenseMatrix& y) { solve_lower_in_blocks("L", "T", l, y); }

}  // namespace detail

namespace {

// Factor of B and the reduced matrix, or absent. A is read whole (the reduction uses every column).
std::optional<std::pair<DenseMatrix, DenseMatrix>> reduce(const DenseMatrix& a, const DenseMatrix& b) {
  if (!detail::all_finite(a.values) || !detail::lower_finite(b)) return std::nullopt;
  std::optional<DenseMatrix> l = cholesky_lower(b);
  if (!l) return std::nullopt;
  DenseMatrix c = detail::reduce_to_standard(a, *l);
  return std::pair{std::move(*l), std::move(c)};
}

}  // namespace

std::optional<GeneralizedEigen> generalized_eigen_sym(const DenseMatrix& a, const DenseMatrix& b) {
  const std::size_t n = a.n;
  if (n == 0) return GeneralizedEigen{};
  auto reduced = reduce(a, b);
  if (!reduced) return std::nullopt;
  auto& [l, c] = *reduced;
  GeneralizedEigen out;
  if (!detail::symmetric_eigen(c, out.values, detail::EigenOutput::ValuesAndVectors)) return std::nullopt;
  detail::back_transform(l, c);
  if (!detail::all_finite(c.values)) return std::nullopt;
  out.vectors.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const auto first = c.values.begin() + static_cast<std::ptrdiff_t>(j * n);
    out.vectors.emplace_back(first, first + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

std::optional<std::vector<double>> generalized_eigenvalues_sym(const DenseMatrix& a, const DenseMatrix& b) {
  if (a.n == 0) return std::vector<double>{};
  auto reduced = reduce(a, b);
  if (!reduced) return std::nullopt;
  std::vector<double> values;
  if (!detail::symmetric_eigen(reduced->second, values, detail::EigenOutput::ValuesOnly)) return std::nullopt;
  return values;
}

}  // namespace brq_analysis::dynamics
