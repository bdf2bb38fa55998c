#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brq_analysis/reglage/optim.hpp"

namespace brq_analysis::reglage::optim {
namespace {

constexpr double kPivotTol = 1e-11;

// Dense tableau: m rows of N variables, m artificials and the right-hand side.
class Tableau {
 public:
  explicit Tableau(const StandardLp& lp)
      : m_(lp.row_count()), n_(lp.n_vars), width_(n_ + m_ + 1), t_(m_ * width_, 0.0), basis_(m_),
        is_basic_(n_ + m_, false) {
    for (std::size_t i = 0; i < m_; ++i) {
      std::copy_n(lp.rows.data() + i * n_, n_, at(i));
      at(i)[n_ + i] = 1.0;
      at(i)[width_ - 1] = lp.rhs[i];
      basis_[i] = n_ + i;
      is_basic_[n_ + i] = true;
    }
  }

  double* at(std::size_t i) { return t_.data() + i * width_; }
  const double* at(std::size_t i) const { return t_.data() + i * width_; }
  double rhs(std::size_t i) const { return at(i)[width_ - 1]; }
  std::size_t rows() const { return m_; }
  std::size_t vars() const { return n_; }
  std::size_t basis(std::size_t i) const { return basis_[i]; }

  // c_j - sum_i c_basis(i) T[i][j] over the first `columns` columns.
  std::vector<double> reduced_costs(const std::vector<double>& cost, std::size_t columns) const {
    std::vector<double> r(cost.begin(), cost.begin() + static_cast<std::ptrdiff_t>(columns));
    for (std::size_t i = 0; i < m_; ++i) {
      const double cb = cost[basis_[i]];
      if (cb == 0.0) continue;
      const double* row = at(i);
      for (std::size_t j = 0; j < columns; ++j) r[j] -= cb * row[j];
    }
    return r;
  }

  void pivot(std::size_t r, std::size_t j) {
    double* prow = at(r);
    const double p = prow[j];
    for (std::size_t c = 0; c < width_; ++c) prow[c] /= p;
    for (std::size_t i = 0; i < m_; ++i) {
      if (i == r) continue;
      double* row = at(i);
      const double f = row[j];
      if (f == 0.0) continue;
      for (std::size_t c = 0; c < width_; ++c) row[c] -= f * prow[c];
    }
    is_basic_[basis_[r]] = false;
    basis_[r] = j;
    is_basic_[j] = true;
  }

  // Bland's rule until no reduced cost is below -1e-11; returns the pivots done.
  std::uint64_t run(const std::vector<double>& cost, std::size_t enter_columns, const std::string& text) {
    const std::uint64_t cap = 100 * (n_ + 2 * m_) + 200;
    std::uint64_t pivots = 0;
    for (;;) {
      const std::vector<double> r = reduced_costs(cost, enter_columns);
      std::size_t j = enter_columns;
      for (std::size_t c = 0; c < enter_columns; ++c) {
        if (!is_basic_[c] && r[c] < -kPivotTol) {
          j = c;
          break;
        }
      }
      if (j == enter_columns) return pivots;
      std::size_t leave = m_;
      double best = 0.0;
      for (std::size_t i = 0; i < m_; ++i) {
        const double a = at(i)[j];
        if (a <= kPivotTol) continue;
        const double ratio = rhs(i) / a;
        if (leave == m_ || ratio < best - (std::abs(best) + 1.0) * kPivotTol) {
          leave = i;
          best = ratio;
        } else if (std::abs(ratio - best) <= (std::abs(best) + 1.0) * kPivotTol && basis_[i] < basis_[leave]) {
          leave = i;
          best = std::min(best, ratio);
        }
      }
      if (leave == m_) {
        throw OptimError(OptimError::PivotCap{pivots, "simplex: unbounded direction (encoding invariant broken)"});
      }
      pivot(leave, j);
      if (++pivots >= cap) throw OptimError(OptimError::PivotCap{cap, text});
    }
  }

 private:
  std::size_t m_;
  std::size_t n_;
  std::size_t width_;
  std::vector<double> t_;
  std::vector<std::size_t> basis_;
  std::vector<bool> is_basic_;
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
  std::vector<double> cost(n + m, 0.0);
  std::fill(cost.begin() + static_cast<std::ptrdiff_t>(n), cost.end(), 1.0);
  out.pivots += t.run(cost, n + m, "simplex phase 1");
  double artificial_sum = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    if (t.basis(i) >= n) artificial_sum += t.rhs(i);
  }
  if (artificial_sum > phase1_tol) throw OptimError(OptimError::Infeasible{infeasible_rows(t, lp, phase1_tol)});

  for (std::size_t i = 0; i < m; ++i) {
    if (t.basis(i) < n) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (std::abs(t.at(i)[j]) > kPivotTol) {
        t.pivot(i, j);
        break;
      }
    }
  }

  std::fill(cost.begin(), cost.end(), 0.0);
  std::copy(lp.objective.begin(), lp.objective.end(), cost.begin());
  out.pivots += t.run(cost, n, "simplex phase 2");

  out.x.assign(n, 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    if (t.basis(i) < n) out.x[t.basis(i)] = t.rhs(i);
  }
  out.duals.assign(m, 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    const double cb = cost[t.basis(i)];
    if (cb == 0.0) continue;
    for (std::size_t k = 0; k < m; ++k) out.duals[k] += cb * t.at(i)[n + k];
  }
  for (std::size_t j = 0; j < n; ++j) out.objective += lp.objective[j] * out.x[j];
  return out;
}

}  // namespace brq_analysis::reglage::optim
