// The greedy condition estimate of an LLᵀ factor: the kernels of its forward half, which the
// factorisation runs supernode by supernode, and the back substitution and the norm that finish it.
#include "condition_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <tbb/task_group.h>

#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_solver::detail {
namespace {

// √a_jj in equation order from the summed upper triangle, whose columns end with their diagonal
// entry (0 where a column has none).
std::vector<double> equation_roots(const PermutedTriangle& upper, std::size_t n) {
  std::vector<double> roots(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const Index last = upper.colptr[j + 1] - 1;
    if (last >= upper.colptr[j] && std::size_t(upper.rowind[std::size_t(last)]) == j)
      roots[j] = std::sqrt(upper.values[std::size_t(last)]);
  }
  return roots;
}

// Σ_i |a_ij| / (√a_ii·√a_jj) over column j of the matrix (both triangles stored; with one alone the
// sum only falls short, and κ̂ stays a lower bound), duplicates summed before their size is taken.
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

// ‖Ã‖∞ = ‖Ã‖₁, the largest scaled column sum (NaN when one is), columns side by side.
double scaled_norm(const CscMatrix& m, const std::vector<double>& roots) {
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

// L⁻ᵀ·y in place for the columns of supernode sn, whose rows below hold their final values: the
// rows below gathered once, a dot product per column, then the diagonal block upwards.
void back_substitute(const SymbolicStructure& s, std::span<const double> values, std::size_t sn, double* y,
                     std::vector<double>& below) {
  const Index k1 = s.super_first[sn];
  const int ncols = int(s.super_first[sn + 1] - k1);
  const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
  const Index* rows = s.rows.data() + s.row_start[sn] + ncols;
  const double* l = values.data() + s.value_start[sn];
  const int nbelow = nrows - ncols;
  below.resize(std::size_t(nbelow));
  for (int r = 0; r < nbelow; ++r) below[std::size_t(r)] = y[rows[r]];
  double* own = y + k1;
  const double* b = below.data();
  // Four columns at a time: four independent sums, each row below read once for them.
  int c = 0;
  for (; c + 4 <= ncols; c += 4) {
    const double* c0 = l + std::size_t(c) * nrows + ncols;
    const double* c1 = c0 + nrows;
    const double* c2 = c1 + nrows;
    const double* c3 = c2 + nrows;
    double t0 = 0.0, t1 = 0.0, t2 = 0.0, t3 = 0.0;
    for (int r = 0; r < nbelow; ++r) {
      t0 += c0[r] * b[r];
      t1 += c1[r] * b[r];
      t2 += c2[r] * b[r];
      t3 += c3[r] * b[r];
    }
    own[c] -= t0;
    own[c + 1] -= t1;
    own[c + 2] -= t2;
    own[c + 3] -= t3;
  }
  for (; c < ncols; ++c) {
    const double* col = l + std::size_t(c) * nrows + ncols;
    double t = 0.0;
    for (int r = 0; r < nbelow; ++r) t += col[r] * b[r];
    own[c] -= t;
  }
  for (int j = ncols; j-- > 0;) {
    const double* col = l + std::size_t(j) * nrows;
    double t = own[j];
    for (int r = j + 1; r < ncols; ++r) t -= col[r] * own[r];
    own[j] = t / col[j];
  }
}

// Stored values below which a subtree's back substitution stays on the thread that reaches it: some
// tens of microseconds of work, against the cost of handing it to another.
constexpr double kBackSubtreeValues = 32768.0;

// L⁻ᵀ·y in place. A supernode needs the final values of its ancestors alone, so the subtrees below
// a finished supernode proceed side by side, each small one whole on the thread that reaches it,
// unless one path down holds most of the work. Every column's arithmetic is the same whatever the
// schedule.
void back_substitution(const SymbolicStructure& s, std::span<const double> values, std::vector<double>& y) {
  const std::size_t nsuper = s.supernode_count();
  const std::vector<Index>& parent = s.plan.parent;
  std::vector<double> work(nsuper, 0.0);   // stored values of each subtree
  std::vector<double> chain(nsuper, 0.0);  // of its longest path down
  std::vector<Index> child_start(nsuper + 1, 0), children(nsuper);
  double total = 0.0, longest = 0.0;
  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    const double own = double(s.value_start[sn + 1] - s.value_start[sn]);
    work[sn] += own;
    chain[sn] += own;
    if (parent[sn] >= 0) {
      work[std::size_t(parent[sn])] += work[sn];
      chain[std::size_t(parent[sn])] = std::max(chain[std::size_t(parent[sn])], chain[sn]);
      ++child_start[std::size_t(parent[sn]) + 1];
    } else {
      total += work[sn];
      longest = std::max(longest, chain[sn]);
    }
  }
  for (std::size_t sn = 0; sn < nsuper; ++sn) child_start[sn + 1] += child_start[sn];
  std::vector<Index> next(child_start.begin(), child_start.end() - 1);
  for (std::size_t sn = 0; sn < nsuper; ++sn)
    if (parent[sn] >= 0) children[std::size_t(next[std::size_t(parent[sn])]++)] = Index(sn);

  // The whole subtree of sn, parents before children, on this thread.
  const auto subtree = [&](std::size_t top) {
    std::vector<double> below;
    std::vector<std::size_t> pending = {top};
    while (!pending.empty()) {
      const std::size_t sn = pending.back();
      pending.pop_back();
      back_substitute(s, values, sn, y.data(), below);
      for (Index c = child_start[sn]; c < child_start[sn + 1]; ++c) pending.push_back(std::size_t(children[std::size_t(c)]));
    }
  };
  // A tree that is mostly one path (a long deck, banded) leaves the other threads nothing to do
  // but wait.
  if (total < 2.0 * kBackSubtreeValues || longest > 0.5 * total) {
    for (std::size_t sn = nsuper; sn-- > 0;) {
      if (parent[sn] < 0) subtree(sn);
    }
    return;
  }
  tbb::task_group group;
  std::function<void(std::size_t)> descend = [&](std::size_t sn) {
    if (work[sn] < kBackSubtreeValues) {
      subtree(sn);
      return;
    }
    std::vector<double> below;
    back_substitute(s, values, sn, y.data(), below);
    for (Index c = child_start[sn]; c < child_start[sn + 1]; ++c) {
      const std::size_t child = std::size_t(children[std::size_t(c)]);
      group.run([&descend, child] { descend(child); });
    }
  };
  for (std::size_t sn = 0; sn < nsuper; ++sn)
    if (parent[sn] < 0) group.run([&descend, sn] { descend(sn); });
  group.wait();
}

}  // namespace

void greedy_forward_supernode(const SymbolicStructure& s, std::span<const double> values, std::size_t sn,
                              const double* diagonal, GreedyForward& g) {
  const Index k1 = s.super_first[sn];
  const int ncols = int(s.super_first[sn + 1] - k1);
  const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
  const double* l = values.data() + s.value_start[sn];
  double* own = g.y.data() + k1;
  std::fill(own, own + ncols, 0.0);
  const SupernodalPlan& plan = s.plan;
  for (Index u = plan.update_start[sn]; u < plan.update_start[sn + 1]; ++u) {
    const SupernodalPlan::Update& up = plan.updates[std::size_t(u)];
    const std::size_t at = std::size_t(s.row_start[std::size_t(up.from)]);
    const Index* rows = s.rows.data() + at;
    const double* share = g.shares.data() + at;
    for (int r = up.first; r < up.end; ++r) own[rows[r] - k1] += share[r];
  }
  for (int c = 0; c < ncols; ++c) {
    const double* col = l + std::size_t(c) * nrows;
    const double sum = own[c];
    const double yc = std::copysign(std::sqrt(diagonal[c]) + std::abs(sum), -sum) / col[c];
    own[c] = yc;
    for (int r = c + 1; r < ncols; ++r) own[r] += col[r] * yc;
  }
  double* out = g.shares.data() + s.row_start[sn];
  std::fill(out + ncols, out + nrows, 0.0);
  for (int c = 0; c < ncols; ++c) {
    const double yc = own[c];
    const double* col = l + std::size_t(c) * nrows;
    for (int r = ncols; r < nrows; ++r) out[r] += col[r] * yc;
  }
}

double condition_from_greedy(const SymbolicStructure& s, std::span<const double> values,
                             const PermutedTriangle& upper, const CscMatrix& matrix, std::vector<double> y) {
  const std::size_t n = s.n;
  if (n == 0) return 1.0;
  brq_model::check_interrupt();
  back_substitution(s, values, y);  // x̃ = D⁻¹·L⁻ᵀ·ỹ
  const std::vector<double> roots = equation_roots(upper, n);
  double largest = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = std::abs(roots[std::size_t(s.perm[k])] * y[k]);
    if (std::isnan(x)) return x;
    largest = std::max(largest, x);
  }
  return scaled_norm(matrix, roots) * largest;
}

}  // namespace brq_solver::detail
