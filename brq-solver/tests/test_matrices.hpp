// Small matrices and checks shared by the solver tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "brq_solver/blas.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_solver::testing {

// Entries (row, column) -> value of a symmetric matrix; add() fills both triangles.
class Builder {
 public:
  explicit Builder(std::size_t n) : n_(n) {}
  Builder& add(std::size_t i, std::size_t j, double v) {
    entries_[{j, i}] += v;
    if (i != j) entries_[{i, j}] += v;
    return *this;
  }
  CscMatrix build() const {
    CscMatrix m;
    m.n = n_;
    m.colptr.assign(n_ + 1, 0);
    for (const auto& [key, value] : entries_) {
      ++m.colptr[key.first + 1];
      m.rowind.push_back(key.second);
      m.values.push_back(value);
    }
    for (std::size_t j = 0; j < n_; ++j) m.colptr[j + 1] += m.colptr[j];
    return m;
  }

 private:
  std::size_t n_;
  std::map<std::pair<std::size_t, std::size_t>, double> entries_;  // (column, row)
};

// 7-point Laplacian of an nx x ny x nz grid (Dirichlet), minus shift on the diagonal.
inline Builder grid_laplacian(std::size_t nx, std::size_t ny, std::size_t nz, double shift = 0.0) {
  Builder b(nx * ny * nz);
  auto id = [&](std::size_t i, std::size_t j, std::size_t k) { return i + nx * (j + ny * k); };
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t j = 0; j < ny; ++j)
      for (std::size_t i = 0; i < nx; ++i) {
        const std::size_t p = id(i, j, k);
        b.add(p, p, 6.0 - shift);
        if (i + 1 < nx) b.add(p, id(i + 1, j, k), -1.0);
        if (j + 1 < ny) b.add(p, id(i, j + 1, k), -1.0);
        if (k + 1 < nz) b.add(p, id(i, j, k + 1), -1.0);
      }
  return b;
}

// c I + J (J all ones): eigenvalues c (n - 1 times) and c + n. One supernode wider than the
// 128-column blocks of the dense kernel.
inline CscMatrix identity_plus_ones(std::size_t n, double c) {
  Builder b(n);
  for (std::size_t j = 0; j < n; ++j) {
    b.add(j, j, 1.0 + c);
    for (std::size_t i = j + 1; i < n; ++i) b.add(i, j, 1.0);
  }
  return b.build();
}

// Frame-like matrix of an nx x ny grid of nodes with six DOFs each: the grid Laplacian (minus
// shift) times a dense, diagonally dominant 6 x 6 block (a Kronecker product), so the six columns
// of a node share one pattern. Its eigenvalues are the products of the two factors' eigenvalues.
inline CscMatrix node_blocks(std::size_t nx, std::size_t ny, double shift = 0.0) {
  const CscMatrix grid = grid_laplacian(nx, ny, 1, shift).build();
  auto block = [](std::size_t r, std::size_t c) { return r == c ? 2.0 : 1.0 / (1.0 + double(r > c ? r - c : c - r)); };
  Builder b(6 * grid.n);
  for (std::size_t j = 0; j < grid.n; ++j) {
    for (std::size_t p = grid.colptr[j]; p < grid.colptr[j + 1]; ++p) {
      const std::size_t i = grid.rowind[p];
      if (i > j) continue;
      for (std::size_t c = 0; c < 6; ++c)
        for (std::size_t r = 0; r < (i == j ? c + 1 : 6); ++r) b.add(6 * i + r, 6 * j + c, grid.values[p] * block(r, c));
    }
  }
  return b.build();
}

// The rows and columns of `a` whose flag in `keep` is set (supported DOFs taken out).
inline CscMatrix principal_submatrix(const CscMatrix& a, const std::vector<bool>& keep) {
  std::vector<std::size_t> position(a.n, 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < a.n; ++i) position[i] = keep[i] ? kept++ : a.n;
  CscMatrix m;
  m.n = kept;
  m.colptr.push_back(0);
  for (std::size_t j = 0; j < a.n; ++j) {
    if (!keep[j]) continue;
    for (std::size_t p = a.colptr[j]; p < a.colptr[j + 1]; ++p) {
      if (!keep[a.rowind[p]]) continue;
      m.rowind.push_back(position[a.rowind[p]]);
      m.values.push_back(a.values[p]);
    }
    m.colptr.push_back(m.rowind.size());
  }
  return m;
}

// Eigenvalues of the grid Laplacian are sums of 2 - 2 cos(k pi / (m + 1)) per axis.
inline double grid_eigenvalue(std::size_t kx, std::size_t ky, std::size_t kz, std::size_t nx,
                              std::size_t ny, std::size_t nz) {
  const double pi = 3.14159265358979323846;
  auto axis = [&](std::size_t k, std::size_t m) {
    return 2.0 - 2.0 * std::cos(double(k) * pi / (double(m) + 1.0));
  };
  return axis(kx, nx) + axis(ky, ny) + axis(kz, nz);
}

inline std::vector<double> multiply(const CscMatrix& a, const std::vector<double>& x,
                                    std::size_t column = 0) {
  std::vector<double> y(a.n, 0.0);
  for (std::size_t j = 0; j < a.n; ++j)
    for (std::size_t p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
      y[a.rowind[p]] += a.values[p] * x[column * a.n + j];
  return y;
}

// max |A x - b| / max |b| for column `column` of the n x m blocks x and b.
inline double relative_residual(const CscMatrix& a, const std::vector<double>& x,
                                const std::vector<double>& b, std::size_t column = 0) {
  const std::vector<double> ax = multiply(a, x, column);
  double r = 0.0, scale = 0.0;
  for (std::size_t i = 0; i < a.n; ++i) {
    r = std::max(r, std::abs(ax[i] - b[column * a.n + i]));
    scale = std::max(scale, std::abs(b[column * a.n + i]));
  }
  return r / scale;
}

// Deterministic right-hand sides, n rows and m columns.
inline std::vector<double> rhs_columns(std::size_t n, std::size_t m) {
  std::vector<double> b(n * m);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::sin(0.37 * double(i) + 1.0) + 0.1;
  return b;
}

inline DenseColumns view(std::vector<double>& data, std::size_t n) {
  return DenseColumns{data.data(), n, n == 0 ? 0 : data.size() / n};
}

// Every test binary pins BLAS to one thread, as the module does when it loads.
inline const bool blas_pinned = init_blas();

}  // namespace brq_solver::testing
