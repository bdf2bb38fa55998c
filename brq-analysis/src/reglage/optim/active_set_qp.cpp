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

// Solves the dense system k (order n, row-major) by LU with partial pivoting (the largest entry of
// the column at or below the diagonal); a zero matrix or a pivot at or below 1e-14 times its
// largest entry makes the working set singular.
std::vector<double> gauss_solve(const std::vector<double>& k, const std::vector<double>& rhs) {
  const auto n = static_cast<Eigen::Index>(rhs.size());
  double k_max = 0.0;
  for (double e : k) k_max = std::max(k_max, std::abs(e));
  auto singular = [] { return OptimError(OptimError::SingularKkt{"QP working-set KKT system"}); };
  if (k_max == 0.0) throw singular();
  using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  const Eigen::PartialPivLU<RowMajor> lu(Eigen::Map<const RowMajor>(k.data(), n, n));
  for (Eigen::Index c = 0; c < n; ++c) {
    if (std::abs(lu.matrixLU()(c, c)) <= 1e-14 * k_max) throw singular();
  }
  const Eigen::VectorXd sol = lu.solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), n));
  return {sol.data(), sol.data() + n};
}

}  // namespace

ScaledAnswer solve_l2_active_set(std::size_t n, const std::vector<double>& weights, const NormalisedProblem& problem) {
  const std::vector<NormalisedRow>& eq = problem.equalities;
  const std::vector<NormalisedRow>& ineq = problem.inequalities;
  std::vector<double> h(n);
  for (std::size_t i = 0; i < n; ++i) h[i] = 2.0 * weights[i] * weights[i];

  const SimplexResult start = simplex(encode_lp(n, problem, NormRows{}));
  std::vector<double> x = split_difference(n, start.x);

  std::vector<std::size_t> working;
  const std::uint64_t cap = 50 * (n + eq.size() + ineq.size()) + 50;
  std::uint64_t solves = 0;
  // After a full step that met no row, x minimises f on the working set: the next solve only
  // supplies the multipliers, its step being rounding noise that could otherwise be chased until
  // the cap on a poorly conditioned system.
  bool at_working_minimum = false;
  for (;;) {
    ++solves;
    const std::size_t order = n + eq.size() + working.size();
    std::vector<double> k(order * order, 0.0);
    std::vector<double> rhs(order, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      k[i * order + i] = h[i];
      rhs[i] = -h[i] * x[i];
    }
    auto put = [&](std::size_t r, const NormalisedRow& row) {
      for (std::size_t i = 0; i < n; ++i) {
        k[r * order + i] = row.a[i];
        k[i * order + r] = row.a[i];
      }
      rhs[r] = row.b - dot(row.a, x);
    };
    for (std::size_t e = 0; e < eq.size(); ++e) put(n + e, eq[e]);
    for (std::size_t w = 0; w < working.size(); ++w) put(n + eq.size() + w, ineq[working[w]]);
    const std::vector<double> sol = gauss_solve(k, rhs);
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
      if (blocking < ineq.size()) working.insert(std::upper_bound(working.begin(), working.end(), blocking), blocking);
    }
    if (solves >= cap) throw OptimError(OptimError::PivotCap{cap, "QP active set"});
  }
}

}  // namespace brq_analysis::reglage::optim
