#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brq_analysis/reglage/optim.hpp"
#include "reglage/optim/slack_basis_lu.hpp"

namespace brq_analysis::reglage::optim {
namespace {

constexpr double kPivotTol = 1e-11;
// A pivot must also stand out against its column's largest entry.
constexpr double kRelPivotTol = 1e-9;
// Consecutive pivots without objective progress before Bland's rule takes over.
constexpr std::uint64_t kDegenerateRun = 50;

// Dense tableau: m rows of N variables, m artificials and the right-hand side, stored by column
// so that a pivot streams through the columns its row touches. The entering column is the most
// negative reduced cost, Bland's lowest index after a run of degenerate pivots; the tableau is
// recomputed from the original rows at intervals and before reading.
class Tableau {
 public:
  explicit Tableau(const StandardLp& lp)
      : lp_(lp), m_(lp.row_count()), n_(lp.n_vars), width_(n_ + m_ + 1), t_(m_ * width_, 0.0), basis_(m_),
        is_basic_(n_ + m_, false), refresh_interval_(std::max<std::uint64_t>(150, m_ / 2)), live_(n_ + m_), lu_(lp) {
    for (std::size_t i = 0; i < m_; ++i) {
      for (std::size_t j = 0; j < n_; ++j) at(i, j) = lp.rows[i * n_ + j];
      at(i, n_ + i) = 1.0;
      at(i, width_ - 1) = lp.rhs[i];
      basis_[i] = n_ + i;
      is_basic_[n_ + i] = true;
    }
    find_unit_columns();
  }

  double& at(std::size_t i, std::size_t j) { return t_[j * m_ + i]; }
  double at(std::size_t i, std::size_t j) const { return t_[j * m_ + i]; }
  double rhs(std::size_t i) const { return at(i, width_ - 1); }
  std::size_t rows() const { return m_; }
  std::size_t vars() const { return n_; }
  std::size_t basis(std::size_t i) const { return basis_[i]; }

  // Reduced costs c_j - sum_i c_basis(i) T[i][j] of the live columns, recomputed from the
  // tableau; pivot keeps them up to date in between.
  void price(const std::vector<double>& cost) {
    d_ = cost;
    std::vector<std::size_t> costed;
    for (std::size_t i = 0; i < m_; ++i) {
      if (cost[basis_[i]] != 0.0) costed.push_back(i);
    }
    for (std::size_t j = 0; j < live_; ++j) {
      const double* col = column(j);
      for (std::size_t i : costed) d_[j] -= cost[basis_[i]] * col[i];
    }
  }

  // Eliminates column j with row r: row r is divided by the pivot and each other row with a
  // non-zero entry in column j loses that multiple of it, column by column over the columns where
  // row r is non-zero. A non-finite factor spreads to every column of its row, zeros included.
  // A column known to be a unit vector outside row r (every basic column but row r's, most
  // slacks and artificials) has a zero there and stays as it is; columns from `live_` on (the
  // artificials while phase 2 runs) are left stale until the next refresh.
  void pivot(std::size_t r, std::size_t j) {
    double* pcol = column(j);
    const double p = pcol[r];
    factor_.assign(pcol, pcol + m_);
    factor_[r] = 0.0;
    rows_.clear();
    bool finite = true;
    for (std::size_t i = 0; i < m_; ++i) {
      if (factor_[i] == 0.0) continue;
      rows_.push_back(i);
      finite = finite && std::isfinite(factor_[i]);
    }
    const bool dense = 2 * rows_.size() > m_;
    const double dj = d_.empty() ? 0.0 : d_[j];
    for (std::size_t c = 0; c < width_; ++c) {
      if (c == live_) c = width_ - 1;
      if (c == j || (finite && unit_row_[c] != kNoUnitRow && unit_row_[c] != r)) continue;
      unit_row_[c] = kNoUnitRow;
      double* col = column(c);
      const double pc = col[r] / p;
      col[r] = pc;
      if (pc == 0.0) {
        if (finite) continue;
        for (std::size_t i : rows_) {
          if (!std::isfinite(factor_[i])) col[i] -= factor_[i] * pc;
        }
        continue;
      }
      if (dense && finite && std::isfinite(pc)) {
        for (std::size_t i = 0; i < m_; ++i) col[i] -= factor_[i] * pc;
      } else {
        for (std::size_t i : rows_) col[i] -= factor_[i] * pc;
      }
      if (!d_.empty() && c < n_ + m_) d_[c] -= dj * pc;
    }
    std::fill_n(pcol, m_, 0.0);
    pcol[r] = 1.0;
    unit_row_[j] = r;
    if (!d_.empty()) d_[j] = 0.0;
    is_basic_[basis_[r]] = false;
    basis_[r] = j;
    is_basic_[j] = true;
  }

  // Pivots until no reduced cost is below -1e-11, recomputing the tableau from the original rows
  // every refresh interval and at the end of every pass; the phase ends only when a pass priced
  // on freshly recomputed values finds nothing to enter (the pivot cap bounds the passes).
  // Returns the pivots done.
  std::uint64_t run(const std::vector<double>& cost, std::size_t enter_columns, const std::string& text) {
    const std::uint64_t cap = 100 * (n_ + 2 * m_) + 200;
    std::uint64_t pivots = 0;
    std::uint64_t degenerate = 0;
    std::uint64_t since_refresh = 0;
    live_ = enter_columns;
    for (bool first = true;; first = false) {
      price(cost);
      for (;;) {
        const std::vector<double>& r = d_;
        const bool bland = degenerate >= kDegenerateRun;
        const std::size_t j = entering(r, enter_columns, bland);
        if (j == enter_columns) break;
        const std::size_t leave = leaving(j, bland);
        if (leave == m_) {
          throw OptimError(OptimError::PivotCap{pivots, "simplex: unbounded direction (encoding invariant broken)"});
        }
        const double step = std::max(rhs(leave), 0.0) / at(leave, j);
        const bool progress = -r[j] * step > 1e-14 * (1.0 + objective_scale(cost));
        degenerate = progress ? 0 : degenerate + 1;
        pivot(leave, j);
        if (++pivots >= cap) throw OptimError(OptimError::PivotCap{cap, text});
        if (++since_refresh >= refresh_interval_) {
          refresh();
          price(cost);
          since_refresh = 0;
        }
      }
      if (!first && since_refresh == 0) break;
      refresh();
      since_refresh = 0;
    }
    d_.clear();
    live_ = n_ + m_;
    return pivots;
  }

  // Recomputes the live columns and the right-hand side as B^-1 times the original rows, B being
  // the current basis' columns of [A | I].
  void refresh() {
    lu_.factorise(basis_);
    lu_.tableau(t_.data(), live_);
    for (std::size_t i = 0; i < m_; ++i) {
      double* col = column(basis_[i]);
      std::fill_n(col, m_, 0.0);
      col[i] = 1.0;
    }
    find_unit_columns();
  }

  // Basic values B^-1 b and duals B^-T c_B from the last factorisation (refresh runs last in run).
  void read(const std::vector<double>& cost, std::vector<double>& x, std::vector<double>& duals) const {
    std::vector<double> cb(m_);
    for (std::size_t i = 0; i < m_; ++i) cb[i] = cost[basis_[i]];
    const std::vector<double> xb = lu_.solve(lp_.rhs);
    duals = lu_.solve_transposed(cb);
    x.assign(n_, 0.0);
    for (std::size_t i = 0; i < m_; ++i) {
      if (basis_[i] < n_) x[basis_[i]] = xb[i];
    }
  }

 private:
  // The row of each column's only non-zero, kNoUnitRow for the others (the right-hand side never
  // counts as one).
  void find_unit_columns() {
    unit_row_.assign(width_, kNoUnitRow);
    for (std::size_t c = 0; c + 1 < width_; ++c) {
      const double* col = column(c);
      std::size_t row = kNoUnitRow;
      for (std::size_t i = 0; i < m_; ++i) {
        if (col[i] == 0.0) continue;
        if (row != kNoUnitRow) {
          row = kNoUnitRow;
          break;
        }
        row = i;
      }
      unit_row_[c] = row;
    }
  }

  double* column(std::size_t j) { return t_.data() + j * m_; }
  const double* column(std::size_t j) const { return t_.data() + j * m_; }

  double objective_scale(const std::vector<double>& cost) const {
    double s = 0.0;
    for (std::size_t i = 0; i < m_; ++i) s += std::abs(cost[basis_[i]] * rhs(i));
    return s;
  }

  // Most negative reduced cost (lowest index on ties), or under Bland the lowest negative index.
  std::size_t entering(const std::vector<double>& r, std::size_t columns, bool bland) const {
    std::size_t j = columns;
    double most = -kPivotTol;
    for (std::size_t c = 0; c < columns; ++c) {
      if (is_basic_[c] || !(r[c] < most)) continue;  // NaN never enters
      j = c;
      if (bland) break;
      most = r[c];
    }
    return j;
  }

  // Ratio test over the pivots that stand out in their column; among ratios tied within
  // tolerance the largest pivot wins (lowest basic index on equal pivots), under Bland the lowest
  // basic index.
  std::size_t leaving(std::size_t j, bool bland) const {
    const double* col = column(j);
    const double* b = column(width_ - 1);
    double col_max = 0.0;
    for (std::size_t i = 0; i < m_; ++i) col_max = std::max(col_max, std::abs(col[i]));
    const double tol = std::max(kPivotTol, kRelPivotTol * col_max);
    double best = 0.0;
    bool found = false;
    for (std::size_t i = 0; i < m_; ++i) {
      if (!(col[i] > tol)) continue;
      const double ratio = std::max(b[i], 0.0) / col[i];
      if (!found || ratio < best) best = ratio;
      found = true;
    }
    if (!found) return m_;
    const double band = best + (best + 1.0) * kPivotTol;
    std::size_t leave = m_;
    for (std::size_t i = 0; i < m_; ++i) {
      const double a = col[i];
      if (!(a > tol) || std::max(b[i], 0.0) / a > band) continue;
      if (leave == m_) {
        leave = i;
      } else if (bland ? basis_[i] < basis_[leave] : a > col[leave] || (a == col[leave] && basis_[i] < basis_[leave])) {
        leave = i;
      }
    }
    return leave;
  }

  const StandardLp& lp_;
  std::size_t m_;
  std::size_t n_;
  std::size_t width_;
  std::vector<double> t_;
  std::vector<std::size_t> basis_;
  std::vector<bool> is_basic_;
  std::uint64_t refresh_interval_;
  std::size_t live_;               // columns kept up to date by pivot (the rest: right-hand side)
  std::vector<std::size_t> unit_row_;
  std::vector<double> d_;          // reduced costs while a phase runs
  std::vector<double> factor_;     // the pivot column, zero in the pivot row
  std::vector<std::size_t> rows_;  // the rows it changes
  SlackBasisLu lu_;
};

std::vector<ConstraintRef> infeasible_rows(const Tableau& t, const StandardLp& lp, double tol) {
  std::vector<ConstraintRef> rows;
  for (std::size_t i = 0; i < t.rows(); ++i) {
    if (t.basis(i) < t.vars() || t.rhs(i) <= tol) continue;
    const ConstraintRef& label = lp.labels[t.basis(i) - t.vars()];
    if (std::find(rows.begin(), rows.end(), label) == rows.end()) rows.push_back(label);
  }
  return rows.empty() ? lp.labels : rows;
}

}  // namespace

SimplexResult simplex(const StandardLp& lp) {
  const std::size_t m = lp.row_count();
  const std::size_t n = lp.n_vars;
  Tableau t(lp);
  double max_rhs = 1.0;
  for (double b : lp.rhs) max_rhs = std::max(max_rhs, b);
  const double phase1_tol = 1e-9 * max_rhs;

  SimplexResult out;
  // A row whose slack (a column with a single non-zero, +1, in that row) can hold it starts with
  // that column basic: the artificials that remain are those phase 1 has to drive to zero.
  std::vector<std::size_t> own(m, n);
  const std::vector<std::size_t> unit = unit_column_rows(lp);
  for (std::size_t j = 0; j < n; ++j) {
    if (unit[j] != kNoUnitRow && lp.rows[unit[j] * n + j] == 1.0 && own[unit[j]] == n) own[unit[j]] = j;
  }
  for (std::size_t i = 0; i < m; ++i) {
    if (own[i] < n) t.pivot(i, own[i]);
  }
  std::vector<double> cost(n + m, 0.0);
  std::fill(cost.begin() + static_cast<std::ptrdiff_t>(n), cost.end(), 1.0);
  out.pivots += t.run(cost, n + m, "simplex phase 1");
  double artificial_sum = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    if (t.basis(i) >= n) artificial_sum += t.rhs(i);
  }
  if (artificial_sum > phase1_tol) throw OptimError(OptimError::Infeasible{infeasible_rows(t, lp, phase1_tol)});

  // Artificials left basic at level zero: swap each for the row's largest real entry.
  for (std::size_t i = 0; i < m; ++i) {
    if (t.basis(i) < n) continue;
    std::size_t best = n;
    for (std::size_t j = 0; j < n; ++j) {
      if (std::abs(t.at(i, j)) > kPivotTol && (best == n || std::abs(t.at(i, j)) > std::abs(t.at(i, best)))) best = j;
    }
    if (best < n) t.pivot(i, best);
  }

  std::fill(cost.begin(), cost.end(), 0.0);
  std::copy(lp.objective.begin(), lp.objective.end(), cost.begin());
  out.pivots += t.run(cost, n, "simplex phase 2");

  t.read(cost, out.x, out.duals);
  for (std::size_t j = 0; j < n; ++j) out.objective += lp.objective[j] * out.x[j];
  return out;
}

}  // namespace brq_analysis::reglage::optim
