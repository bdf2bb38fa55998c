// Residual check of solved columns with one refinement step on the same factor.
//
// ρ = ‖F − K·u‖₂ / ‖F‖₂. A Cholesky solve of a well-posed stiffness lands near 1e-14; 1e-4 is
// only missed by a near-mechanism, where one refinement step does not recover accuracy either.
#include <cmath>

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_solver/solve_error.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "static/residual_gate.hpp"

namespace brq_analysis::detail {
namespace {

constexpr double kResidualLimit = 1e-4;

struct Refinement {
  bool refined = false;
  std::vector<double> column;  // the refined solution when `refined`
};

// ‖F − K·u‖ over the first min(n, |F|) entries; r receives K·u.
double residual_norm(const brq_solver::CscMatrix& k, std::span<const double> f,
                     std::span<const double> u, std::vector<double>& r) {
  sparse_matvec(k, u, r);
  const std::size_t m = std::min(r.size(), f.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double d = f[i] - r[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

Refinement check_case(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                      const brq_model::LoadCase& load_case, std::span<const double> f,
                      std::span<const double> u) {
  double s = 0.0;
  for (double v : f) s += v * v;
  if (f.empty() || s == 0.0) return {};
  const double norm_f = std::sqrt(s);
  std::vector<double> r(k.n, 0.0);
  const double rho = residual_norm(k, f, u, r) / norm_f;
  if (rho <= kResidualLimit) return {};

  // One refinement step: u' = u + K⁻¹(F − K·u).
  std::vector<double> d(k.n, 0.0);
  for (std::size_t i = 0; i < k.n; ++i) d[i] = (i < f.size() ? f[i] : 0.0) - r[i];
  brq_solver::SparseCholesky::solve_in_place(factor, {d.data(), d.size(), 1});
  for (std::size_t i = 0; i < k.n; ++i) d[i] += u[i];
  const double rho_refined = residual_norm(k, f, d, r) / norm_f;
  if (!(rho_refined <= kResidualLimit)) {
    throw AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
        brq_solver::SolveErrorKind::NearSingular,
        brq_model::fmt("load case {}: relative residual \u2016K\u00b7u \u2212 F\u2016/\u2016F\u2016 = {} "
                       "(after one refinement step); the model is near-singular \u2014 check for a "
                       "near-mechanism or under-restrained DOF",
                       load_case.id, brq_model::num_exp(rho_refined, 2)))));
  }
  return {true, std::move(d)};
}

}  // namespace

void gate_residuals(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                    std::span<const brq_model::LoadCase> cases, std::size_t count,
                    const std::vector<std::vector<double>>& loads, SolutionMatrix& u) {
  if (count == 0) return;
  if (count > cases.size() || count > loads.size() || count > u.cols || u.rows != k.n)
    throw std::invalid_argument("residual gate: batch sizes do not match");
  // Workers only read U; refined columns are written back here, after every check.
  const SolutionMatrix& solved = u;
  std::vector<Refinement> outcomes = brq_model::parallel_map_ordered<Refinement>(count, 1, [&](std::size_t i) {
    return check_case(k, factor, cases[i], loads[i], solved.column(i));
  });
  for (std::size_t i = 0; i < count; ++i)
    if (outcomes[i].refined) std::copy(outcomes[i].column.begin(), outcomes[i].column.end(), u.column(i).begin());
}

}  // namespace brq_analysis::detail
