#include "brq_analysis/reglage/optim.hpp"

namespace brq_analysis::reglage::optim {

// Columns: x+ (n), x- (n), t (linf), one slack per inequality row, two slacks per factor (linf).
StandardLp encode_lp(std::size_t n, const NormalisedProblem& problem, const NormRows& norm_rows) {
  const bool linf = norm_rows.kind == NormRows::Kind::Linf;
  const std::size_t me = problem.equalities.size();
  const std::size_t mi = problem.inequalities.size();
  const std::size_t t_col = 2 * n;
  const std::size_t slack0 = 2 * n + (linf ? 1 : 0);
  const std::size_t factor_slack0 = slack0 + mi;

  StandardLp lp;
  lp.n_vars = factor_slack0 + (linf ? 2 * n : 0);
  const std::size_t m = me + mi + (linf ? 2 * n : 0);
  lp.rows.assign(m * lp.n_vars, 0.0);
  lp.rhs.assign(m, 0.0);
  lp.labels.reserve(m);
  auto row = [&](std::size_t r) { return lp.rows.data() + r * lp.n_vars; };

  auto put_split = [&](std::size_t r, const NormalisedRow& source) {
    double* out = row(r);
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = source.a[i];
      out[n + i] = -source.a[i];
    }
    lp.rhs[r] = source.b;
    lp.labels.push_back(source.ref);
  };
  for (std::size_t k = 0; k < me; ++k) put_split(k, problem.equalities[k]);
  for (std::size_t k = 0; k < mi; ++k) {
    put_split(me + k, problem.inequalities[k]);
    row(me + k)[slack0 + k] = 1.0;
  }
  if (linf) {
    for (std::size_t i = 0; i < n; ++i) {
      const double w = norm_rows.weights[i];
      for (int side = 0; side < 2; ++side) {
        const std::size_t r = me + mi + 2 * i + static_cast<std::size_t>(side);
        const double sign = side == 0 ? 1.0 : -1.0;
        double* out = row(r);
        out[i] = sign * w;
        out[n + i] = -sign * w;
        out[t_col] = -1.0;
        out[factor_slack0 + 2 * i + static_cast<std::size_t>(side)] = 1.0;
        lp.labels.push_back({side == 0 ? ConstraintRef::Kind::UnknownUpper : ConstraintRef::Kind::UnknownLower, i});
      }
    }
  }
  for (std::size_t r = 0; r < m; ++r) {
    if (lp.rhs[r] < 0.0) {
      double* out = row(r);
      for (std::size_t j = 0; j < lp.n_vars; ++j) out[j] = -out[j];
      lp.rhs[r] = -lp.rhs[r];
    }
  }

  lp.objective.assign(lp.n_vars, 0.0);
  if (norm_rows.kind == NormRows::Kind::L1) {
    for (std::size_t i = 0; i < n; ++i) {
      lp.objective[i] = norm_rows.weights[i];
      lp.objective[n + i] = norm_rows.weights[i];
    }
  } else if (linf) {
    lp.objective[t_col] = 1.0;
  }
  return lp;
}

}  // namespace brq_analysis::reglage::optim
