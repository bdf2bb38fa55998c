#include <algorithm>
#include <cmath>

#include "brq_analysis/reglage/optim.hpp"

namespace brq_analysis::reglage::optim {
namespace {

constexpr double kKktTol = 1e-9;

double dot(const std::vector<double>& a, const std::vector<double>& x) {
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += a[i] * x[i];
  return s;
}

// max that keeps a NaN, so that a NaN residual fails its test.
double keep_max(double a, double b) { return std::isnan(a) || std::isnan(b) ? std::nan("") : std::max(a, b); }

double max_abs(const std::vector<double>& v, double start = 0.0) {
  for (double e : v) start = keep_max(start, std::abs(e));
  return start;
}

void require(const char* name, double residual) {
  if (std::isnan(residual) || residual > kKktTol) {
    throw OptimError(OptimError::KktViolated{residual, kKktTol, name});
  }
}

}  // namespace

KktResiduals check_kkt(double gradient_scale, const std::vector<double>& x, const std::vector<double>& g,
                       const NormalisedProblem& problem, const std::vector<double>& equality_multipliers,
                       const std::vector<double>& inequality_multipliers) {
  const double big_x = std::max(max_abs(x) + 1.0, 1.0);
  const double big_m = max_abs(inequality_multipliers, max_abs(equality_multipliers));

  std::vector<double> station = g;
  auto add_rows = [&](const std::vector<NormalisedRow>& rows, const std::vector<double>& mult) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      for (std::size_t i = 0; i < station.size(); ++i) station[i] += mult[k] * rows[k].a[i];
    }
  };
  add_rows(problem.equalities, equality_multipliers);
  add_rows(problem.inequalities, inequality_multipliers);

  KktResiduals r;
  r.stationarity = max_abs(station) / std::max(gradient_scale + big_m, 1.0);
  double primal = 0.0;
  for (const NormalisedRow& row : problem.equalities) primal = keep_max(primal, std::abs(dot(row.a, x) - row.b));
  double dual = 0.0;
  double slack = 0.0;
  for (std::size_t k = 0; k < problem.inequalities.size(); ++k) {
    const NormalisedRow& row = problem.inequalities[k];
    const double ax = dot(row.a, x);
    primal = keep_max(primal, ax - row.b);
    dual = keep_max(dual, -inequality_multipliers[k]);
    slack = keep_max(slack, std::abs(inequality_multipliers[k] * (row.b - ax)));
  }
  r.primal_feasibility = primal / big_x;
  r.dual_feasibility = dual / std::max(big_m, 1.0);
  r.complementarity = slack / (big_x * std::max(big_m, 1.0));

  require("stationarity", r.stationarity);
  require("primal feasibility", r.primal_feasibility);
  require("dual feasibility", r.dual_feasibility);
  require("complementary slackness", r.complementarity);
  return r;
}

}  // namespace brq_analysis::reglage::optim
