// The sparse product of the residual checks and the spring share of prescribed displacements.
#include <stdexcept>

#include "brq_analysis/static/static_pipeline.hpp"

namespace brq_analysis {

// Forms y = K·x column by column: each stored entry of column j adds x[j] times its value to y at
// its row, so y holds only what the stored entries give.
void sparse_matvec(const brq_solver::CscMatrix& k, std::span<const double> x, std::span<double> y) {
  if (x.size() < k.n || y.size() < k.n || k.colptr.size() < k.n + 1)
    throw std::invalid_argument("sparse_matvec: vector shorter than the matrix order");
  // The loop only accumulates, so y must start at zero; entries of y past the order n stay zero.
  std::fill(y.begin(), y.end(), 0.0);
  for (std::size_t j = 0; j < k.n; ++j) {
    const double xj = x[j];
    if (xj == 0.0) continue;
    for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) y[k.rowind[p]] += xj * k.values[p];
  }
}

// Moves each spring term from a free row to a prescribed column onto the right-hand side: a spring
// of k = 1000 to a component held at 0.002 takes 2 from f at that row's free equation.
void fold_spring_kfp_into(std::span<const brq_assembly::SpringTriplet> springs,
                          std::span<const std::optional<std::size_t>> dof_map,
                          std::span<const Prescribed> prescribed, std::span<double> f) {
  if (springs.empty() || prescribed.empty()) return;
  for (const brq_assembly::SpringTriplet& s : springs) {
    if (s.k == 0.0) continue;  // NaN is not skipped: it must reach the residual check
    if (s.row >= dof_map.size() || !dof_map[s.row]) continue;
    // A linear search for each spring; when a column is prescribed twice, the first entry wins.
    const auto it = std::find_if(prescribed.begin(), prescribed.end(),
                                 [&](const Prescribed& p) { return p.first == s.col; });
    if (it == prescribed.end()) continue;
    f[*dof_map[s.row]] -= s.k * it->second;
  }
}

}  // namespace brq_analysis
