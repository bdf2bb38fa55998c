// Pivots of a supernodal LLᵀ factor that are only rounding, looked for once a solve with the factor
// has failed its acceptance test: pivots within rounding of their own diagonal entry, then pivots
// within the rounding the factorisation may have left on the equations their elimination combined
// (a lower estimate of those equations' diagonal entries for every column in one pass over the
// factor, and the exact bound where that estimate leaves the pivot in doubt).
#include "rounding_pivots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_solver/pivot_rule.hpp"

namespace brq_solver::detail {
namespace {

// Columns of a pass between two looks for Ctrl-C.
constexpr std::uint32_t kColumnsPerLook = 4096;

// An estimated share (pivot² against the squared combination) up to this many times the floor
// may hide an exact one below it. On random hinged frames, chains and stars whose last pivot passes
// the per-entry floor the estimate came within a factor of 100 of the exact share, on held frames
// within 6.5.
constexpr double kDoubtFactor = 100.0;

// For each column k, |y_k| with y = L⁻¹·diag(roots)·z, the signs z_j = ±1 chosen as the forward
// substitution reaches them so that |y_j| grows (the choice of the classic condition estimators).
// |y_k| <= Σ_j |(L⁻¹)_kj|·√a_jj = Σ_j |v_j|·√a_jj / L_kk for the combination v of column k, a sum
// that bounds ‖|Lᵀ|·|v|‖ / L_kk from above (|L|·|Lᵀ| <= √a_ii·√a_jj entry by entry): a column whose
// estimate clears the floor by kDoubtFactor clears its exact bound too, unless the estimate falls
// short of the sum by more than √kDoubtFactor.
std::vector<double> combination_estimates(const SymbolicStructure& s, std::span<const double> values,
                                          const std::vector<double>& roots) {
  // Entry j holds Σ_{i<j} L_ji·y_i until column j is reached, then |y_j|.
  std::vector<double> out(s.n, 0.0);
  brq_model::InterruptPoll poll(kColumnsPerLook);
  for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
    const Index k1 = s.super_first[sn];
    const int ncols = int(s.super_first[sn + 1] - k1);
    const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
    const Index* rows = s.rows.data() + s.row_start[sn];
    const double* l = values.data() + s.value_start[sn];
    for (int c = 0; c < ncols; ++c) {
      poll.tick();
      const double* col = l + std::size_t(c) * nrows;
      const std::size_t j = std::size_t(k1 + c);
      const double yj = std::copysign(roots[j] + std::abs(out[j]), -out[j]) / col[c];
      out[j] = std::abs(yj);
      for (int r = c + 1; r < nrows; ++r) out[std::size_t(rows[r])] += col[r] * yj;
    }
  }
  return out;
}

// ‖|Lᵀ|·|v|‖ / L_kk for the combination v of column k, the square root of the rounding bound of
// its pivot relative to the pivot: Lᵀ·v = L_kk·e_k by back substitution over the columns
// [first, k], which hold k's subtree, the only columns v reaches (v is 0 on the others of the
// range); entry m of |Lᵀ|·|v| sums the same products as v_m. `v` holds zeros on entry and on
// return.
double relative_rounding_bound(const SymbolicStructure& s, std::span<const double> values, Index first,
                               std::size_t k, std::vector<double>& v, RoundingPivotWork& work) {
  double l_kk = 0.0;
  double sum = 0.0;  // Σ_m ((|Lᵀ|·|v|)_m / L_kk)², dimensionless
  for (Index sn = s.super_of[k]; sn >= 0 && s.super_first[std::size_t(sn) + 1] > first; --sn) {
    const Index k1 = s.super_first[std::size_t(sn)];
    const int nrows = int(s.row_start[std::size_t(sn) + 1] - s.row_start[std::size_t(sn)]);
    const Index* rows = s.rows.data() + s.row_start[std::size_t(sn)];
    const double* l = values.data() + s.value_start[std::size_t(sn)];
    for (Index j = std::min<Index>(Index(k), s.super_first[std::size_t(sn) + 1] - 1); j >= k1; --j) {
      const int c = int(j - k1);
      const double* col = l + std::size_t(c) * nrows;
      if (j == Index(k)) l_kk = col[c];
      double t = j == Index(k) ? l_kk : 0.0;
      double spread = 0.0;
      for (int r = c + 1; r < nrows; ++r) {
        const double term = col[r] * v[std::size_t(rows[r])];
        t -= term;
        spread += std::abs(term);
      }
      v[std::size_t(j)] = t / col[c];
      const double entry = (spread + std::abs(t)) / l_kk;
      sum += entry * entry;
      work.values_read += std::size_t(nrows - c);
    }
  }
  std::fill(v.begin() + first, v.begin() + Index(k) + 1, 0.0);
  return std::sqrt(sum);
}

}  // namespace

std::vector<Index> subtree_first_columns(const SymbolicStructure& s) {
  std::vector<Index> first(s.super_first.begin(), s.super_first.end() - 1);
  for (std::size_t sn = 0; sn < first.size(); ++sn)
    if (const Index parent = s.plan.parent[sn]; parent >= 0)
      first[std::size_t(parent)] = std::min(first[std::size_t(parent)], first[sn]);
  return first;
}

std::size_t first_small_pivot(const SymbolicStructure& s, std::span<const double> values,
                              const std::vector<double>& roots, std::size_t first, std::size_t end) {
  for (std::size_t k = first; k < end; ++k) {
    const std::size_t sn = std::size_t(s.super_of[k]);
    const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
    const int c = int(Index(k) - s.super_first[sn]);
    if (!pivot_is_positive(values[std::size_t(s.value_start[sn]) + std::size_t(c) * (nrows + 1)], roots[k] * roots[k]))
      return k;
  }
  return end;
}

SmallestPivot smallest_pivot(const SymbolicStructure& s, std::span<const double> values, const std::vector<double>& roots) {
  SmallestPivot smallest{s.n, std::numeric_limits<double>::infinity()};
  for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
    const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
    const double* l = values.data() + s.value_start[sn];
    for (Index k = s.super_first[sn]; k < s.super_first[sn + 1]; ++k) {
      const int c = int(k - s.super_first[sn]);
      const double share = l[c + std::size_t(c) * nrows] / roots[std::size_t(k)];
      if (share * share < smallest.ratio) smallest = {std::size_t(k), share * share};
    }
  }
  return smallest;
}

std::size_t first_rounding_pivot(const SymbolicStructure& s, std::span<const double> values,
                                 const PermutedTriangle& lower, RoundingPivotWork* work) {
  RoundingPivotWork own;
  RoundingPivotWork& done = work ? *work : own;
  const std::vector<double> roots = diagonal_roots(lower, s.n);
  if (const std::size_t k = first_small_pivot(s, values, roots, 0, s.n); k < s.n) return k;
  const std::vector<double> estimates = combination_estimates(s, values, roots);
  const std::size_t budget = kExactBudgetPasses * s.stored;
  std::vector<Index> first;  // made for the first column in doubt
  std::vector<double> v;
  for (std::size_t k = 0; k < s.n && done.values_read < budget; ++k) {
    if (pivot_clears_rounding(1.0, std::sqrt(kDoubtFactor) * estimates[k])) continue;
    brq_model::check_interrupt();
    if (first.empty()) {
      first = subtree_first_columns(s);
      v.assign(s.n, 0.0);
    }
    ++done.columns_checked;
    const std::size_t sn = std::size_t(s.super_of[k]);
    if (!pivot_clears_rounding(1.0, relative_rounding_bound(s, values, first[sn], k, v, done))) return k;
  }
  return s.n;
}

}  // namespace brq_solver::detail
