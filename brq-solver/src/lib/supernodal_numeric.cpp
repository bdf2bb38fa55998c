// Supernodal LDLᵀ and LLᵀ: left-looking over supernodes, BLAS-3 updates from descendants.
#include <algorithm>
#include <cmath>
#include <vector>

#include "blas_kernels.hpp"
#include "brq_solver/pivot_rule.hpp"
#include "numeric_kernels.hpp"

namespace brq_solver::detail {
namespace {

constexpr int kBlockColumns = 128;

// Unblocked left-looking LDLᵀ of the nb x nb block at a (leading dimension ld, lower part).
// Returns the first column whose pivot is exactly zero or not finite, or -1.
int factor_block_ldlt(double* a, int ld, int nb) {
  for (int j = 0; j < nb; ++j) {
    double* colj = a + std::size_t(j) * ld;
    for (int k = 0; k < j; ++k) {
      const double* colk = a + std::size_t(k) * ld;
      const double ljk_dk = colk[j] * colk[k];
      for (int i = j; i < nb; ++i) colj[i] -= colk[i] * ljk_dk;
    }
    const double d = colj[j];
    if (d == 0.0 || !std::isfinite(d)) return j;
    for (int i = j + 1; i < nb; ++i) colj[i] /= d;
  }
  return -1;
}

// LLᵀ of the ncols x ncols diagonal block of a supernode panel (nrows x ncols, column-major, lower
// part) and L21 = A21 L11^-T below it, one LAPACK and one BLAS call as the library makes them.
// Returns the first column (the supernode's columns start at k1) whose pivot is not positive by
// the rule of `pivot_is_positive` (NaN included), or -1.
int factor_panel_llt(double* a, int nrows, int ncols, const PermutedTriangle& lower, Index k1) {
  const int info = potrf_lower(ncols, a, nrows);
  const int factored = info > 0 ? info - 1 : ncols;
  for (int c = 0; c < factored; ++c) {
    if (!pivot_is_positive(a[c + std::size_t(c) * nrows], diagonal_entry(lower, k1 + c))) return c;
  }
  if (info > 0) return info - 1;
  trsm('R', 'T', 'N', nrows - ncols, ncols, a, nrows, a + ncols, nrows);
  return -1;
}

// LDLᵀ without pivoting of the ncols x ncols diagonal block of a supernode panel (nrows x ncols,
// column-major, lower part) in blocks of kBlockColumns, and L21 = A21 L11^-T D^-1 below it.
// Returns the first column whose pivot is exactly zero or not finite, or -1.
int factor_panel_ldlt(double* a, int nrows, int ncols, std::vector<double>& w) {
  for (int c0 = 0; c0 < ncols; c0 += kBlockColumns) {
    const int c1 = std::min(c0 + kBlockColumns, ncols);
    const int nb = c1 - c0;
    double* a11 = a + c0 + std::size_t(c0) * nrows;
    if (const int failed = factor_block_ldlt(a11, nrows, nb); failed >= 0) return c0 + failed;
    const int below = nrows - c1;
    if (below == 0) continue;
    double* a21 = a + c1 + std::size_t(c0) * nrows;
    // W = A21 L11^-T = L21 D, kept for the trailing update; then L21 = W D^-1.
    trsm('R', 'T', 'U', below, nb, a11, nrows, a21, nrows);
    w.resize(std::size_t(below) * nb);
    for (int j = 0; j < nb; ++j) {
      double* col = a21 + std::size_t(j) * nrows;
      std::copy(col, col + below, w.begin() + std::size_t(j) * below);
      const double d = a11[j + std::size_t(j) * nrows];
      for (int i = 0; i < below; ++i) col[i] /= d;
    }
    // Trailing columns c1..ncols: A22 -= L21 (W rows of those columns)^T.
    gemm('N', 'T', below, ncols - c1, nb, -1.0, a21, nrows, w.data(), below, 1.0,
         a + c1 + std::size_t(c1) * nrows, nrows);
  }
  // The trailing update also wrote the unused upper triangle of the diagonal block.
  for (int j = 1; j < ncols; ++j) {
    double* col = a + std::size_t(j) * nrows;
    std::fill(col, col + j, 0.0);
  }
  return -1;
}

}  // namespace

std::optional<FailedPivot> supernodal_numeric(std::span<double> x, const SymbolicStructure& s,
                                              const PermutedTriangle& lower, FactorKind kind) {
  const std::size_t n = s.n;
  const std::size_t nsuper = s.supernode_count();
  std::vector<Index> map(n, -1);          // row -> position in the current supernode
  std::vector<Index> head(nsuper, -1);    // descendants whose next rows lie in a supernode
  std::vector<Index> link(nsuper, -1);
  std::vector<Index> next_row(nsuper, 0);  // position of a descendant's next unused row
  std::vector<double> scaled, update, panel_work;

  auto enqueue = [&](std::size_t d) {
    const Index pos = next_row[d];
    if (pos >= s.row_start[d + 1] - s.row_start[d]) return;
    const Index target = s.super_of[s.rows[s.row_start[d] + pos]];
    link[d] = head[target];
    head[target] = Index(d);
  };

  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    const Index k1 = s.super_first[sn];
    const Index k2 = s.super_first[sn + 1];
    const int ncols = int(k2 - k1);
    const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
    const Index* rows = s.rows.data() + s.row_start[sn];
    double* a = x.data() + s.value_start[sn];
    std::fill(a, a + std::size_t(nrows) * ncols, 0.0);  // cleared here, while it is in cache
    for (int r = 0; r < nrows; ++r) map[rows[r]] = r;

    // Gather the lower triangle of the permuted matrix.
    for (Index j = k1; j < k2; ++j) {
      double* col = a + std::size_t(j - k1) * nrows;
      for (Index p = lower.colptr[j]; p < lower.colptr[j + 1]; ++p) {
        const Index r = map[lower.rowind[p]];
        if (r < 0) pattern_mismatch();
        col[r] += lower.values[p];
      }
    }

    // Subtract the updates of every descendant with rows in [k1, k2).
    Index d = head[sn];
    head[sn] = -1;
    while (d >= 0) {
      const Index following = link[d];
      const Index dk1 = s.super_first[d];
      const int dcols = int(s.super_first[d + 1] - dk1);
      const int drows = int(s.row_start[d + 1] - s.row_start[d]);
      const Index* drow = s.rows.data() + s.row_start[d];
      const double* ld = x.data() + s.value_start[d];
      const int p1 = int(next_row[d]);
      int p2 = p1;
      while (p2 < drows && drow[p2] < k2) ++p2;
      const int m = drows - p1;   // rows touched
      const int nc = p2 - p1;     // columns of this supernode touched
      update.resize(std::size_t(m) * nc);
      if (kind == FactorKind::Cholesky) {
        // update = L_d[p1:, :] L_d[p1:p2, :]^T: its top by syrk, the rows below by gemm.
        syrk_lower(nc, dcols, ld + p1, drows, update.data(), m);
        gemm('N', 'T', m - nc, nc, dcols, 1.0, ld + p1 + nc, drows, ld + p1, drows, 0.0,
             update.data() + nc, m);
      } else {
        // update = (L_d[p1:, :] D_d) L_d[p1:p2, :]^T
        scaled.resize(std::size_t(m) * dcols);
        for (int c = 0; c < dcols; ++c) {
          const double dc = ld[c + std::size_t(c) * drows];
          const double* src = ld + p1 + std::size_t(c) * drows;
          double* dst = scaled.data() + std::size_t(c) * m;
          for (int r = 0; r < m; ++r) dst[r] = src[r] * dc;
        }
        gemm('N', 'T', m, nc, dcols, 1.0, scaled.data(), m, ld + p1, drows, 0.0, update.data(), m);
      }
      for (int c = 0; c < nc; ++c) {
        double* col = a + std::size_t(drow[p1 + c] - k1) * nrows;
        const double* u = update.data() + std::size_t(c) * m;
        for (int r = c; r < m; ++r) col[map[drow[p1 + r]]] -= u[r];
      }
      next_row[d] = p2;
      enqueue(std::size_t(d));
      d = following;
    }

    const int failed = kind == FactorKind::Cholesky ? factor_panel_llt(a, nrows, ncols, lower, k1)
                                                    : factor_panel_ldlt(a, nrows, ncols, panel_work);
    for (int r = 0; r < nrows; ++r) map[rows[r]] = -1;
    if (failed >= 0) {
      return FailedPivot{std::size_t(k1 + failed), a[failed + std::size_t(failed) * nrows]};
    }
    next_row[sn] = ncols;
    enqueue(sn);
  }
  return std::nullopt;
}

}  // namespace brq_solver::detail
