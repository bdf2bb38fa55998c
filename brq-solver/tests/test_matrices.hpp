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
