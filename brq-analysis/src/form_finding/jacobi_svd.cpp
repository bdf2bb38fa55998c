#include "brq_analysis/form_finding/jacobi_svd.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "brq_analysis/form_finding/form_finding_error.hpp"

namespace brq_analysis::form_finding {
namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

// a ← c·a − s·b, b ← s·a + c·b over the common length.
void rotate(std::vector<double>& a, std::vector<double>& b, double c, double s) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    const double x = a[k], y = b[k];
    a[k] = c * x - s * y;
    b[k] = s * x + c * y;
  }
}

// rotate, returning the new a·a and b·b in the same pass. Each sum runs in index order, as dot
// would add it, so a kept norm equals the norm recomputed from the column.
std::pair<double, double> rotate_with_norms(std::vector<double>& a, std::vector<double>& b, double c, double s) {
  const std::size_t n = std::min(a.size(), b.size());
  double aa = 0.0, bb = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = a[k], y = b[k];
    a[k] = c * x - s * y;
    b[k] = s * x + c * y;
    aa += a[k] * a[k];
    bb += b[k] * b[k];
  }
  for (std::size_t k = n; k < a.size(); ++k) aa += a[k] * a[k];
  for (std::size_t k = n; k < b.size(); ++k) bb += b[k] * b[k];
  return {aa, bb};
}

}  // namespace

std::vector<double> jacobi_svd(Columns& columns, Columns& v) {
  const std::size_t n = columns.size();
  v.assign(n, std::vector<double>(n, 0.0));
  for (std::size_t k = 0; k < n; ++k) v[k][k] = 1.0;
  // a_k·a_k of the current columns, refreshed whenever a column turns.
  std::vector<double> norms(n);
  for (std::size_t k = 0; k < n; ++k) norms[k] = dot(columns[k], columns[k]);
  for (std::uint64_t sweeps = 0;; ++sweeps) {
    if (sweeps == kJacobiSweepLimit)
      throw FormFindingError(FormFindingError::SvdNoConvergence{kJacobiSweepLimit});
    bool rotated = false;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const double p = norms[i];
        const double q = norms[j];
        const double g = dot(columns[i], columns[j]);
        if (p == 0.0 || q == 0.0 || std::abs(g) <= 1e-13 * std::sqrt(p * q)) continue;
        const double zeta = (q - p) / (2.0 * g);
        const double sign = std::signbit(zeta) ? -1.0 : 1.0;
        const double t = sign / (std::abs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t);
        const double s = c * t;
        std::tie(norms[i], norms[j]) = rotate_with_norms(columns[i], columns[j], c, s);
        rotate(v[i], v[j], c, s);
        rotated = true;
      }
    }
    if (!rotated) break;
  }
  std::vector<double> sigma(n);
  for (std::size_t k = 0; k < n; ++k) sigma[k] = std::sqrt(dot(columns[k], columns[k]));
  return sigma;
}

SvdStep svd_solve(const Columns& a, std::span<const double> rhs, double rank_tol) {
  Columns u = a;
  Columns v;
  const std::vector<double> sigma = jacobi_svd(u, v);
  SvdStep step;
  step.x.assign(a.size(), 0.0);
  if (sigma.empty()) return step;
  const double s_max = *std::max_element(sigma.begin(), sigma.end());
  const double s_min = *std::min_element(sigma.begin(), sigma.end());
  step.sigma_ratio = s_max > 0.0 ? s_min / s_max : 0.0;
  if (!(step.sigma_ratio >= rank_tol))
    throw FormFindingError(FormFindingError::RankDeficient{step.sigma_ratio, rank_tol});
  for (std::size_t k = 0; k < sigma.size(); ++k) {
    double proj = 0.0;
    for (std::size_t r = 0; r < std::min(u[k].size(), rhs.size()); ++r) proj += u[k][r] * rhs[r];
    const double coef = proj / (sigma[k] * sigma[k]);
    for (std::size_t j = 0; j < a.size(); ++j) step.x[j] += coef * v[k][j];
  }
  return step;
}

}  // namespace brq_analysis::form_finding
