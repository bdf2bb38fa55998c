// The norm of a matrix scaled to a unit diagonal, and a bound of it from the pattern.
#include "condition_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "brq_model/ordered_parallel.hpp"

namespace brq_solver::detail {
namespace {

// √a_jj in equation order, duplicates summed (0 where a column has no diagonal entry).
std::vector<double> equation_roots(const CscMatrix& m) {
  std::vector<double> roots(m.n, 0.0);
  for (std::size_t j = 0; j < m.n; ++j)
    for (std::size_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p)
      if (m.rowind[p] == j) roots[j] += m.values[p];
  for (double& r : roots) r = std::sqrt(r);
  return roots;
}

// Σ_i |a_ij| / (√a_ii·√a_jj) over column j, duplicates summed before their size is taken.
double scaled_column_sum(const CscMatrix& m, std::size_t j, const std::vector<double>& roots) {
  const std::size_t begin = m.colptr[j], end = m.colptr[j + 1];
  bool ascending = true;
  for (std::size_t p = begin + 1; p < end && ascending; ++p) ascending = m.rowind[p] > m.rowind[p - 1];
  double sum = 0.0;
  if (ascending) {
    for (std::size_t p = begin; p < end; ++p) sum += std::abs(m.values[p]) / roots[m.rowind[p]];
    return sum / roots[j];
  }
  std::vector<std::pair<std::size_t, double>> entries;
  for (std::size_t p = begin; p < end; ++p) entries.emplace_back(m.rowind[p], m.values[p]);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t q = 0; q < entries.size();) {
    double entry = 0.0;
    const std::size_t row = entries[q].first;
    for (; q < entries.size() && entries[q].first == row; ++q) entry += entries[q].second;
    sum += std::abs(entry) / roots[row];
  }
  return sum / roots[j];
}

// Columns of the norm per task.
constexpr std::size_t kNormColumns = 32768;

}  // namespace

double scaled_norm(const CscMatrix& m) {
  const std::vector<double> roots = equation_roots(m);
  const std::size_t blocks = (m.n + kNormColumns - 1) / kNormColumns;
  const std::vector<double> largest = brq_model::parallel_map_ordered<double>(blocks, 1, [&](std::size_t b) {
    double norm = 0.0;
    for (std::size_t j = b * kNormColumns; j < std::min(m.n, (b + 1) * kNormColumns); ++j) {
      const double sum = scaled_column_sum(m, j, roots);
      if (std::isnan(sum)) return sum;
      norm = std::max(norm, sum);
    }
    return norm;
  });
  double norm = 0.0;
  for (const double x : largest) {
    if (std::isnan(x)) return x;
    norm = std::max(norm, x);
  }
  return norm;
}

double scaled_norm_bound(const CscMatrix& m) {
  std::size_t widest = 0;
  for (std::size_t j = 0; j < m.n; ++j) widest = std::max(widest, m.colptr[j + 1] - m.colptr[j]);
  return 2.0 * double(widest);
}

}  // namespace brq_solver::detail
