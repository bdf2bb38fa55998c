// Dense helpers of the spectral wind operations.
#include "brq_analysis/wind/dense.hpp"

#include <cmath>

#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::wind {

DenseMatrix DenseMatrix::zeros(std::size_t rows, std::size_t cols) {
  if (cols != 0 && rows > max_entries / cols)
    throw WindError::detail(WindErrorKind::MatrixDimensions,
                            brq_model::fmt("a {}x{} matrix exceeds the limit of {} entries", rows, cols, max_entries));
  return DenseMatrix{rows, cols, std::vector<double>(rows * cols, 0.0)};
}

DenseMatrix dense_transpose(const DenseMatrix& a) {
  DenseMatrix t = DenseMatrix::zeros(a.cols, a.rows);
  for (std::size_t i = 0; i < a.rows; ++i)
    for (std::size_t j = 0; j < a.cols; ++j) t(j, i) = a(i, j);
  return t;
}

DenseMatrix dense_mul(const DenseMatrix& a, const DenseMatrix& b) {
  DenseMatrix c = DenseMatrix::zeros(a.rows, b.cols);
  // The force cross-spectrum of a few hundred stations is two products of seconds each: one look
  // for Ctrl-C every few million multiply-adds, a row at a time.
  brq_model::InterruptPoll poll = brq_model::InterruptPoll::per_units(a.cols * b.cols, std::uint32_t{1} << 22);
  for (std::size_t i = 0; i < a.rows; ++i) {
    poll.tick();
    for (std::size_t j = 0; j < b.cols; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < a.cols; ++k) s += a(i, k) * b(k, j);
      c(i, j) = s;
    }
  }
  return c;
}

DenseMatrix cholesky_lower_psd(const DenseMatrix& a) {
  const std::size_t n = a.rows;
  DenseMatrix l = DenseMatrix::zeros(n, n);
  // A column costs up to n²/4 multiply-adds: seconds for a few thousand stations. One look for
  // Ctrl-C every few million.
  brq_model::InterruptPoll poll = brq_model::InterruptPoll::per_units(n * n, std::uint32_t{1} << 22);
  for (std::size_t m = 0; m < n; ++m) {
    poll.tick();
    double t = a(m, m);
    for (std::size_t k = 0; k < m; ++k) t -= l(m, k) * l(m, k);
    if (t <= 1e-12 * std::fabs(a(m, m))) continue;  // column m stays zero
    const double d = std::sqrt(t);
    l(m, m) = d;
    for (std::size_t i = m + 1; i < n; ++i) {
      double s = a(i, m);
      for (std::size_t k = 0; k < m; ++k) s -= l(i, k) * l(m, k);
      l(i, m) = s / d;
    }
  }
  return l;
}

DenseMatrix extract_component_block(const DenseMatrix& s, std::size_t c, std::size_t n) {
  DenseMatrix b = DenseMatrix::zeros(n, n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) b(i, j) = s(3 * i + c, 3 * j + c);
  return b;
}

}  // namespace brq_analysis::wind
