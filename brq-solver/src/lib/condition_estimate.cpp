// The greedy condition estimate of an LLᵀ factor: its forward half, done supernode by supernode by
// the factorisation, and the back substitution and the norm that finish it.
#include "condition_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "brq_model/interrupt.hpp"

namespace brq_solver::detail {
namespace {

// Columns of the back substitution between two looks for Ctrl-C.
constexpr std::uint32_t kBackColumnsPerLook = 4096;

// ‖Ã‖∞ = max_i Σ_j |a_ij| / (√a_ii·√a_jj), duplicates summed before their size is taken.
double scaled_norm(const PermutedTriangle& lower, const std::vector<double>& roots) {
  const std::size_t n = roots.size();
  std::vector<double> row_sums(n, 0.0);
  std::vector<double> entry(n, 0.0);
  std::vector<std::size_t> seen_in(n, n);  // the column whose entries last reached each row
  std::vector<Index> touched;
  for (std::size_t j = 0; j < n; ++j) {
    for (Index p = lower.colptr[j]; p < lower.colptr[j + 1]; ++p) {
      const Index i = lower.rowind[p];
      if (seen_in[std::size_t(i)] != j) {
        seen_in[std::size_t(i)] = j;
        touched.push_back(i);
      }
      entry[std::size_t(i)] += lower.values[p];
    }
    for (const Index i : touched) {
      const double a = std::abs(entry[std::size_t(i)]) / (roots[std::size_t(i)] * roots[j]);
      entry[std::size_t(i)] = 0.0;
      row_sums[std::size_t(i)] += a;
      if (std::size_t(i) != j) row_sums[j] += a;
    }
    touched.clear();
  }
  double norm = 0.0;
  for (const double s : row_sums) {
    if (std::isnan(s)) return s;
    norm = std::max(norm, s);
  }
  return norm;
}

}  // namespace

void greedy_forward_supernode(const SymbolicStructure& s, std::span<const double> values, std::size_t sn,
                              const double* diagonal, std::span<double> y) {
  const Index k1 = s.super_first[sn];
  const int ncols = int(s.super_first[sn + 1] - k1);
  const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
  // Σ_i L_ji·ỹ_i over the columns already reached, for each of sn's columns j.
  double* own = y.data() + k1;
  std::fill(own, own + ncols, 0.0);
  const SupernodalPlan& plan = s.plan;
  for (Index u = plan.update_start[sn]; u < plan.update_start[sn + 1]; ++u) {
    const SupernodalPlan::Update& up = plan.updates[std::size_t(u)];
    const std::size_t d = std::size_t(up.from);
    const int drows = int(s.row_start[d + 1] - s.row_start[d]);
    const int dcols = int(s.super_first[d + 1] - s.super_first[d]);
    const double* ld = values.data() + s.value_start[d];
    const Index* drow = s.rows.data() + s.row_start[d];
    const double* yd = y.data() + s.super_first[d];
    for (int c = 0; c < dcols; ++c) {
      const double yc = yd[c];
      const double* col = ld + std::size_t(c) * drows;
      for (int r = up.first; r < up.end; ++r) own[drow[r] - k1] += col[r] * yc;
    }
  }
  const double* l = values.data() + s.value_start[sn];
  for (int c = 0; c < ncols; ++c) {
    const double* col = l + std::size_t(c) * nrows;
    const double sum = own[c];
    const double yc = std::copysign(std::sqrt(diagonal[c]) + std::abs(sum), -sum) / col[c];
    own[c] = yc;
    for (int r = c + 1; r < ncols; ++r) own[r] += col[r] * yc;
  }
}

double condition_from_greedy(const SymbolicStructure& s, std::span<const double> values,
                             const PermutedTriangle& lower, std::vector<double> y) {
  const std::size_t n = s.n;
  if (n == 0) return 1.0;
  // L⁻ᵀ·ỹ in place: x̃ = D⁻¹·L⁻ᵀ·ỹ.
  brq_model::InterruptPoll poll(kBackColumnsPerLook);
  for (std::size_t sn = s.supernode_count(); sn-- > 0;) {
    const Index k1 = s.super_first[sn];
    const int ncols = int(s.super_first[sn + 1] - k1);
    const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
    const Index* rows = s.rows.data() + s.row_start[sn];
    const double* l = values.data() + s.value_start[sn];
    for (int c = ncols; c-- > 0;) {
      poll.tick();
      const double* col = l + std::size_t(c) * nrows;
      double t = y[std::size_t(k1 + c)];
      for (int r = c + 1; r < nrows; ++r) t -= col[r] * y[std::size_t(rows[r])];
      y[std::size_t(k1 + c)] = t / col[c];
    }
  }
  const std::vector<double> roots = diagonal_roots(lower, n);
  double largest = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    const double x = std::abs(roots[j] * y[j]);
    if (std::isnan(x)) return x;
    largest = std::max(largest, x);
  }
  return scaled_norm(lower, roots) * largest;
}

}  // namespace brq_solver::detail
