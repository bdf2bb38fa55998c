// Permuted forward, diagonal and backward substitution in both layouts.
#include "triangular_solve.hpp"

#include <algorithm>
#include <vector>

#include "brq_model/ordered_parallel.hpp"

#include "blas_kernels.hpp"

namespace brq_solver::detail {
namespace {

// Columns per task of a multi-column solve: enough for the BLAS-3 sweep, few enough to spread a
// batch of load cases over the cores.
constexpr std::size_t kColumnBlock = 8;

// Column by column; the same arithmetic for every column, whatever the column count.
void solve_simplicial(const SymbolicStructure& s, std::span<const double> x, FactorKind kind,
                      double* y) {
  const std::size_t n = s.n;
  const auto& lp = s.col_start;
  const auto& li = s.row_index;
  for (std::size_t j = 0; j < n; ++j) {
    if (kind == FactorKind::Cholesky) y[j] /= x[lp[j]];
    const double yj = y[j];
    for (Index p = lp[j] + 1; p < lp[j + 1]; ++p) y[li[p]] -= x[p] * yj;
  }
  if (kind == FactorKind::Ldlt) {
    for (std::size_t j = 0; j < n; ++j) y[j] /= x[lp[j]];
  }
  for (std::size_t j = n; j-- > 0;) {
    double yj = y[j];
    for (Index p = lp[j] + 1; p < lp[j + 1]; ++p) yj -= x[p] * y[li[p]];
    if (kind == FactorKind::Cholesky) yj /= x[lp[j]];
    y[j] = yj;
  }
}

// All columns in one sweep: each supernode's block acts through BLAS-3 kernels.
void solve_supernodal(const SymbolicStructure& s, std::span<const double> x, FactorKind kind,
                      double* y, std::size_t m) {
  const int n = static_cast<int>(s.n);
  const int nrhs = static_cast<int>(m);
  const char diag = kind == FactorKind::Ldlt ? 'U' : 'N';
  const std::size_t nsuper = s.supernode_count();
  std::vector<double> t(s.max_rows * m);
  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    const Index k1 = s.super_first[sn];
    const int ncols = int(s.super_first[sn + 1] - k1);
    const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
    const int nbelow = nrows - ncols;
    const double* l = x.data() + s.value_start[sn];
    const Index* rows = s.rows.data() + s.row_start[sn];
    trsm('L', 'N', diag, ncols, nrhs, l, nrows, y + k1, n);
    if (nbelow == 0) continue;
    gemm('N', 'N', nbelow, nrhs, ncols, 1.0, l + ncols, nrows, y + k1, n, 0.0, t.data(), nbelow);
    for (std::size_t c = 0; c < m; ++c) {
      for (int r = 0; r < nbelow; ++r) y[rows[ncols + r] + Index(c) * n] -= t[r + c * nbelow];
    }
  }
  if (kind == FactorKind::Ldlt) {
    for (std::size_t sn = 0; sn < nsuper; ++sn) {
      const Index k1 = s.super_first[sn];
      const Index ncols = s.super_first[sn + 1] - k1;
      const Index nrows = s.row_start[sn + 1] - s.row_start[sn];
      const double* l = x.data() + s.value_start[sn];
      for (Index c = 0; c < ncols; ++c) {
        const double d = l[c + c * nrows];
        for (std::size_t r = 0; r < m; ++r) y[k1 + c + Index(r) * n] /= d;
      }
    }
  }
  for (std::size_t sn = nsuper; sn-- > 0;) {
    const Index k1 = s.super_first[sn];
    const int ncols = int(s.super_first[sn + 1] - k1);
    const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
    const int nbelow = nrows - ncols;
    const double* l = x.data() + s.value_start[sn];
    const Index* rows = s.rows.data() + s.row_start[sn];
    if (nbelow > 0) {
      for (std::size_t c = 0; c < m; ++c) {
        for (int r = 0; r < nbelow; ++r) t[r + c * nbelow] = y[rows[ncols + r] + Index(c) * n];
      }
      gemm('T', 'N', ncols, nrhs, nbelow, -1.0, l + ncols, nrows, t.data(), nbelow, 1.0, y + k1, n);
    }
    trsm('L', 'T', diag, ncols, nrhs, l, nrows, y + k1, n);
  }
}

// Columns [0, m) of the n-row block at b, permuted into local scratch and back.
void solve_block(const SymbolicStructure& s, std::span<const double> values, FactorKind kind, double* b,
                 std::size_t m) {
  const std::size_t n = s.n;
  std::vector<double> y(n * m);
  for (std::size_t c = 0; c < m; ++c) {
    const double* bc = b + c * n;
    double* yc = y.data() + c * n;
    for (std::size_t k = 0; k < n; ++k) yc[k] = bc[s.perm[k]];
  }
  if (s.layout == FactorLayout::Supernodal) {
    solve_supernodal(s, values, kind, y.data(), m);
  } else {
    for (std::size_t c = 0; c < m; ++c) solve_simplicial(s, values, kind, y.data() + c * n);
  }
  for (std::size_t c = 0; c < m; ++c) {
    double* bc = b + c * n;
    const double* yc = y.data() + c * n;
    for (std::size_t k = 0; k < n; ++k) bc[s.perm[k]] = yc[k];
  }
}

}  // namespace

void solve_with_factor(const SymbolicStructure& s, std::span<const double> values,
                       FactorKind kind, DenseColumns rhs) {
  const std::size_t n = s.n;
  const std::size_t m = rhs.cols;
  if (n == 0 || m == 0) return;
  // Fixed column blocks, solved side by side on the pool: the boundaries depend on the column
  // count alone, so every column gets the same arithmetic on any number of threads.
  const std::size_t blocks = (m + kColumnBlock - 1) / kColumnBlock;
  brq_model::parallel_for_ordered(blocks, 1, [&](std::size_t blk) {
    const std::size_t first = blk * kColumnBlock;
    const std::size_t width = std::min(kColumnBlock, m - first);
    solve_block(s, values, kind, rhs.data + first * n, width);
  });
}

}  // namespace brq_solver::detail
