#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "reglage/optim/optim_paths.hpp"

namespace brq_analysis::reglage::optim {
namespace {

double dot(const std::vector<double>& a, const std::vector<double>& x) {
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += a[i] * x[i];
  return s;
}

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double e : v) m = std::max(m, std::abs(e));
  return m;
}

// Solves the dense system k (order n, row-major) in place by Gaussian elimination with partial
// pivoting; the first largest entry wins ties. A pivot at or below 1e-14 times the largest entry
// of k makes the system singular.
std::vector<double> gauss_solve(std::vector<double> k, std::vector<double> rhs) {
  const std::size_t n = rhs.size();
  double k_max = 0.0;
  for (double e : k) k_max = std::max(k_max, std::abs(e));
  auto singular = [] { return OptimError(OptimError::SingularKkt{"QP working-set KKT system"}); };
  if (k_max == 0.0) throw singular();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::abs(k[r * n + c]) > std::abs(k[p * n + c])) p = r;
    }
    if (std::abs(k[p * n + c]) <= 1e-14 * k_max) throw singular();
    if (p != c) {
      std::swap_ranges(k.begin() + static_cast<std::ptrdiff_t>(p * n), k.begin() + static_cast<std::ptrdiff_t>(p * n + n),
                       k.begin() + static_cast<std::ptrdiff_t>(c * n));
      std::swap(rhs[p], rhs[c]);
    }
    const double piv = k[c * n + c];
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = k[r * n + c] / piv;
      if (f == 0.0) continue;
      for (std::size_t j = c; j < n; ++j) k[r * n + j] -= f * k[c * n + j];
      rhs[r] -= f * rhs[c];
    }
  }
  std::vector<double> sol(n);
  for (std::size_t c = n; c-- > 0;) {
    double s = rhs[c];
    for (std::size_t j = c + 1; j < n; ++j) s -= k[c * n + j] * sol[j];
    sol[c] = s / k[c * n + c];
  }
  return sol;
}

// The working-set KKT system K [p; m] = [-Hx; b - Ax], K = [H A^T; A 0], H diagonal, A the
// equality rows then the working-set rows. Usually solved through its Schur complement
// S = A H^-1 A^T: S m = -b and p = -x - H^-1 A^T m. S is kept from one iteration to the next, a
// row joining or leaving the working set adding or removing one row and column of it, and is
// factorised by LU with partial pivoting. S's pivots scale with 1/H and do not tell when K itself
// has no usable pivot (pivot <= 1e-14 times K's largest entry), so whenever S is far from well
// conditioned K is assembled and eliminated in full: that elimination alone decides whether the
// working set is singular.
class WorkingSetKkt {
 public:
  WorkingSetKkt(const std::vector<double>& h, const std::vector<NormalisedRow>& eq) : h_(h) {
    for (const NormalisedRow& row : eq) insert(rows_.size(), row);
  }

  void insert(std::size_t at, const NormalisedRow& row) {
    const auto q = static_cast<Eigen::Index>(rows_.size());
    const auto pos = static_cast<Eigen::Index>(at);
    Eigen::MatrixXd s(q + 1, q + 1);
    auto to = [pos](Eigen::Index k) { return k < pos ? k : k + 1; };
    for (Eigen::Index c = 0; c < q; ++c) {
      for (Eigen::Index r = 0; r < q; ++r) s(to(r), to(c)) = s_(r, c);
    }
    for (Eigen::Index k = 0; k < q; ++k) s(to(k), pos) = s(pos, to(k)) = scaled_dot(*rows_[static_cast<std::size_t>(k)], row);
    s(pos, pos) = scaled_dot(row, row);
    s_ = std::move(s);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), &row);
    factorised_ = false;
  }

  void erase(std::size_t at) {
    const auto q = static_cast<Eigen::Index>(rows_.size());
    const auto pos = static_cast<Eigen::Index>(at);
    Eigen::MatrixXd s(q - 1, q - 1);
    auto from = [pos](Eigen::Index k) { return k < pos ? k : k + 1; };
    for (Eigen::Index c = 0; c + 1 < q; ++c) {
      for (Eigen::Index r = 0; r + 1 < q; ++r) s(r, c) = s_(from(r), from(c));
    }
    s_ = std::move(s);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
    factorised_ = false;
  }

  // The step p (n values) followed by the multipliers of the rows in order; S is factorised once
  // per working set.
  std::vector<double> solve(const std::vector<double>& x) {
    const std::size_t n = h_.size();
    const auto q = static_cast<Eigen::Index>(rows_.size());
    Eigen::VectorXd m = Eigen::VectorXd::Zero(q);
    if (q > 0) {
      if (!factorised_) factorise();
      if (full_) return solve_full(x);
      Eigen::VectorXd b(q);
      for (Eigen::Index k = 0; k < q; ++k) b(k) = -rows_[static_cast<std::size_t>(k)]->b;
      m = lu_.solve(b);
    }
    std::vector<double> out(n + static_cast<std::size_t>(q));
    for (std::size_t i = 0; i < n; ++i) {
      double atm = 0.0;
      for (Eigen::Index k = 0; k < q; ++k) atm += rows_[static_cast<std::size_t>(k)]->a[i] * m(k);
      out[i] = -x[i] - atm / h_[i];
    }
    std::copy(m.data(), m.data() + q, out.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
  }

 private:
  // The Schur complement serves when every pivot of its LU is at least 1e-6 times the largest
  // diagonal entry of S.
  void factorise() {
    double s_max = 0.0;
    for (Eigen::Index c = 0; c < s_.rows(); ++c) s_max = std::max(s_max, std::abs(s_(c, c)));
    lu_.compute(s_);
    full_ = false;
    for (Eigen::Index c = 0; c < s_.rows(); ++c) {
      if (!(std::abs(lu_.matrixLU()(c, c)) >= 1e-6 * s_max)) full_ = true;  // NaN included
    }
    factorised_ = true;
  }

  std::vector<double> solve_full(const std::vector<double>& x) const {
    const std::size_t n = h_.size();
    const std::size_t order = n + rows_.size();
    std::vector<double> k(order * order, 0.0);
    std::vector<double> rhs(order, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      k[i * order + i] = h_[i];
      rhs[i] = -h_[i] * x[i];
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      const NormalisedRow& row = *rows_[r];
      for (std::size_t i = 0; i < n; ++i) k[(n + r) * order + i] = k[i * order + n + r] = row.a[i];
      rhs[n + r] = row.b - dot(row.a, x);
    }
    return gauss_solve(std::move(k), std::move(rhs));
  }

  double scaled_dot(const NormalisedRow& u, const NormalisedRow& v) const {
    double s = 0.0;
    for (std::size_t i = 0; i < h_.size(); ++i) s += u.a[i] * v.a[i] / h_[i];
    return s;
  }

  std::vector<double> h_;
  std::vector<const NormalisedRow*> rows_;
  Eigen::MatrixXd s_;
  Eigen::PartialPivLU<Eigen::MatrixXd> lu_;
  bool factorised_ = false;
  bool full_ = false;  // the working set is solved by eliminating K in full
};

}  // namespace

ScaledAnswer solve_l2_active_set(std::size_t n, const std::vector<double>& weights, const NormalisedProblem& problem) {
  const std::vector<NormalisedRow>& eq = problem.equalities;
  const std::vector<NormalisedRow>& ineq = problem.inequalities;
  std::vector<double> h(n);
  for (std::size_t i = 0; i < n; ++i) h[i] = 2.0 * weights[i] * weights[i];

  const SimplexResult start = simplex(encode_lp(n, problem, NormRows{}));
  std::vector<double> x = split_difference(n, start.x);

  std::vector<std::size_t> working;
  WorkingSetKkt kkt(h, eq);
  const std::uint64_t cap = 50 * (n + eq.size() + ineq.size()) + 50;
  std::uint64_t solves = 0;
  // After a full step that met no row, x minimises f on the working set: the next solve only
  // supplies the multipliers, its step being rounding noise that could otherwise be chased until
  // the cap on a poorly conditioned system.
  bool at_working_minimum = false;
  for (;;) {
    ++solves;
    const std::vector<double> sol = kkt.solve(x);
    const std::vector<double> p(sol.begin(), sol.begin() + static_cast<std::ptrdiff_t>(n));

    if (at_working_minimum || max_abs(p) <= (max_abs(x) + 1.0) * 1e-12) {
      at_working_minimum = false;
      std::size_t leave = working.size();
      double most = -1e-11;
      for (std::size_t w = 0; w < working.size(); ++w) {
        const double mu = sol[n + eq.size() + w];
        if (mu < most) {
          most = mu;
          leave = w;
        }
      }
      if (leave == working.size()) {
        ScaledAnswer out;
        out.pivots = start.pivots;
        out.kkt_solves = solves;
        out.equality_multipliers.assign(sol.begin() + static_cast<std::ptrdiff_t>(n),
                                        sol.begin() + static_cast<std::ptrdiff_t>(n + eq.size()));
        out.inequality_multipliers.assign(ineq.size(), 0.0);
        for (std::size_t w = 0; w < working.size(); ++w) out.inequality_multipliers[working[w]] = sol[n + eq.size() + w];
        std::vector<double> g(n);
        for (std::size_t i = 0; i < n; ++i) g[i] = h[i] * x[i];
        out.kkt = check_kkt(max_abs(g), x, g, problem, out.equality_multipliers, out.inequality_multipliers);
        for (std::size_t i = 0; i < n; ++i) out.objective += weights[i] * x[i] * weights[i] * x[i];
        out.x = std::move(x);
        return out;
      }
      working.erase(working.begin() + static_cast<std::ptrdiff_t>(leave));
      kkt.erase(eq.size() + leave);
    } else {
      double alpha = 1.0;
      std::size_t blocking = ineq.size();
      for (std::size_t r = 0; r < ineq.size(); ++r) {
        if (std::binary_search(working.begin(), working.end(), r)) continue;
        const double ap = dot(ineq[r].a, p);
        if (ap <= 1e-11) continue;
        const double t = std::max((ineq[r].b - dot(ineq[r].a, x)) / ap, 0.0);
        if (t < alpha - (alpha + 1.0) * 1e-15) {
          alpha = t;
          blocking = r;
        }
      }
      for (std::size_t i = 0; i < n; ++i) x[i] += alpha * p[i];
      at_working_minimum = blocking == ineq.size();
      if (blocking < ineq.size()) {
        const auto at = std::upper_bound(working.begin(), working.end(), blocking);
        kkt.insert(eq.size() + static_cast<std::size_t>(at - working.begin()), ineq[blocking]);
        working.insert(at, blocking);
      }
    }
    if (solves >= cap) throw OptimError(OptimError::PivotCap{cap, "QP active set"});
  }
}

}  // namespace brq_analysis::reglage::optim
