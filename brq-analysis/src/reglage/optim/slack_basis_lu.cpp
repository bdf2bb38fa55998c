#include "reglage/optim/slack_basis_lu.hpp"

#include <Eigen/Dense>
#include <algorithm>

namespace brq_analysis::reglage::optim {
namespace {
constexpr std::size_t kNone = kNoUnitRow;
}

std::vector<std::size_t> unit_column_rows(const StandardLp& lp) {
  const std::size_t m = lp.row_count();
  const std::size_t n = lp.n_vars;
  std::vector<std::size_t> rows(n, kNoUnitRow);
  std::vector<std::size_t> count(n, 0);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const double a = lp.rows[i * n + j];
      if (a == 0.0) continue;
      rows[j] = ++count[j] == 1 && (a == 1.0 || a == -1.0) ? i : kNoUnitRow;
    }
  }
  return rows;
}

struct SlackBasisLu::Impl {
  const StandardLp& lp;
  std::size_t m;
  std::size_t n;
  // Per column of [A | I]: the row of its only non-zero when that entry is ±1, and the entry.
  std::vector<std::size_t> unit_row;
  std::vector<double> unit_value;
  // The current basis: the position of the unit column holding each row (kNone for the free
  // rows), the sign of that entry per position, the other positions and the free rows.
  std::vector<std::size_t> holder;
  std::vector<double> sign;
  std::vector<std::size_t> general;
  std::vector<std::size_t> free_rows;
  std::vector<std::size_t> held_rows;
  Eigen::MatrixXd coupling;  // held rows x general columns
  Eigen::PartialPivLU<Eigen::MatrixXd> lu;

  explicit Impl(const StandardLp& p)
      : lp(p), m(p.row_count()), n(p.n_vars), unit_row(unit_column_rows(p)), unit_value(n + m, 0.0) {
    unit_row.resize(n + m);
    for (std::size_t j = 0; j < n; ++j) {
      if (unit_row[j] != kNone) unit_value[j] = lp.rows[unit_row[j] * n + j];
    }
    for (std::size_t i = 0; i < m; ++i) {
      unit_row[n + i] = i;
      unit_value[n + i] = 1.0;
    }
  }

  double entry(std::size_t i, std::size_t column) const {
    return column < n ? lp.rows[i * n + column] : (column - n == i ? 1.0 : 0.0);
  }

  // Columns of v (m x c) through B^-1 into z (m x c): the general positions from the small
  // system on the free rows, then each held row's position from its own row.
  Eigen::MatrixXd solve(const Eigen::MatrixXd& v) const {
    const auto k = static_cast<Eigen::Index>(general.size());
    const Eigen::Index c = v.cols();
    Eigen::MatrixXd z(static_cast<Eigen::Index>(m), c);
    Eigen::MatrixXd zg(k, c);
    if (k > 0) {
      Eigen::MatrixXd vf(k, c);
      for (Eigen::Index t = 0; t < k; ++t) vf.row(t) = v.row(static_cast<Eigen::Index>(free_rows[t]));
      zg = lu.solve(vf);
      for (Eigen::Index g = 0; g < k; ++g) z.row(static_cast<Eigen::Index>(general[g])) = zg.row(g);
    }
    const auto h = static_cast<Eigen::Index>(held_rows.size());
    Eigen::MatrixXd vh(h, c);
    for (Eigen::Index s = 0; s < h; ++s) vh.row(s) = v.row(static_cast<Eigen::Index>(held_rows[s]));
    if (k > 0) vh.noalias() -= coupling * zg;
    for (Eigen::Index s = 0; s < h; ++s) {
      const std::size_t p = holder[held_rows[s]];
      z.row(static_cast<Eigen::Index>(p)) = sign[p] * vh.row(s);
    }
    return z;
  }
};

SlackBasisLu::SlackBasisLu(const StandardLp& lp) : impl_(std::make_unique<Impl>(lp)) {}
SlackBasisLu::~SlackBasisLu() = default;

void SlackBasisLu::factorise(const std::vector<std::size_t>& basis) {
  Impl& f = *impl_;
  f.holder.assign(f.m, kNone);
  f.sign.assign(f.m, 0.0);
  f.general.clear();
  for (std::size_t p = 0; p < f.m; ++p) {
    const std::size_t row = f.unit_row[basis[p]];
    if (row != kNone && f.holder[row] == kNone) {
      f.holder[row] = p;
      f.sign[p] = f.unit_value[basis[p]];
    } else {
      f.general.push_back(p);
    }
  }
  f.free_rows.clear();
  f.held_rows.clear();
  for (std::size_t i = 0; i < f.m; ++i) (f.holder[i] == kNone ? f.free_rows : f.held_rows).push_back(i);
  const auto k = static_cast<Eigen::Index>(f.general.size());
  Eigen::MatrixXd small(k, k);
  f.coupling.resize(static_cast<Eigen::Index>(f.held_rows.size()), k);
  for (Eigen::Index g = 0; g < k; ++g) {
    const std::size_t column = basis[f.general[static_cast<std::size_t>(g)]];
    for (Eigen::Index t = 0; t < k; ++t) small(t, g) = f.entry(f.free_rows[static_cast<std::size_t>(t)], column);
    for (std::size_t s = 0; s < f.held_rows.size(); ++s) {
      f.coupling(static_cast<Eigen::Index>(s), g) = f.entry(f.held_rows[s], column);
    }
  }
  if (k > 0) f.lu.compute(small);
}

void SlackBasisLu::tableau(double* t, std::size_t columns) const {
  const Impl& f = *impl_;
  const std::size_t width = f.n + f.m + 1;
  std::fill_n(t, f.m * columns, 0.0);
  // A unit column on a held row maps onto that row's position; every other column is solved.
  std::vector<std::size_t> solved;
  for (std::size_t j = 0; j < columns; ++j) {
    const std::size_t row = f.unit_row[j];
    if (row != kNone && f.holder[row] != kNone) {
      const std::size_t p = f.holder[row];
      t[j * f.m + p] = f.unit_value[j] * f.sign[p];
    } else {
      solved.push_back(j);
    }
  }
  solved.push_back(width - 1);
  const auto c = static_cast<Eigen::Index>(solved.size());
  Eigen::MatrixXd v(static_cast<Eigen::Index>(f.m), c);
  for (std::size_t i = 0; i < f.m; ++i) {
    for (Eigen::Index s = 0; s + 1 < c; ++s) v(static_cast<Eigen::Index>(i), s) = f.entry(i, solved[static_cast<std::size_t>(s)]);
    v(static_cast<Eigen::Index>(i), c - 1) = f.lp.rhs[i];
  }
  const Eigen::MatrixXd z = f.solve(v);
  for (Eigen::Index s = 0; s < c; ++s) {
    std::copy_n(z.col(s).data(), f.m, t + solved[static_cast<std::size_t>(s)] * f.m);
  }
}

std::vector<double> SlackBasisLu::solve(const std::vector<double>& v) const {
  const Eigen::MatrixXd z = impl_->solve(Eigen::Map<const Eigen::VectorXd>(v.data(), static_cast<Eigen::Index>(v.size())));
  return {z.data(), z.data() + z.size()};
}

// B^T y = c: a held row's y from its unit column alone, the free rows' from the general columns
// less what the held rows already carry.
std::vector<double> SlackBasisLu::solve_transposed(const std::vector<double>& c) const {
  const Impl& f = *impl_;
  std::vector<double> y(f.m, 0.0);
  Eigen::VectorXd yh(static_cast<Eigen::Index>(f.held_rows.size()));
  for (std::size_t s = 0; s < f.held_rows.size(); ++s) {
    const std::size_t p = f.holder[f.held_rows[s]];
    y[f.held_rows[s]] = yh(static_cast<Eigen::Index>(s)) = c[p] * f.sign[p];
  }
  const auto k = static_cast<Eigen::Index>(f.general.size());
  if (k == 0) return y;
  Eigen::VectorXd rhs(k);
  for (Eigen::Index g = 0; g < k; ++g) rhs(g) = c[f.general[static_cast<std::size_t>(g)]];
  rhs.noalias() -= f.coupling.transpose() * yh;
  const Eigen::VectorXd yf = f.lu.transpose().solve(rhs);
  for (Eigen::Index t = 0; t < k; ++t) y[f.free_rows[static_cast<std::size_t>(t)]] = yf(t);
  return y;
}

}  // namespace brq_analysis::reglage::optim
