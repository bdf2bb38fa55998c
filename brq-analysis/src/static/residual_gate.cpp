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

// Cases per pass over K: each block of cases reads the matrix once.
constexpr std::size_t kCaseBlock = 8;

// ‖F − r‖ over the first min(|r|, |F|) entries.
double residual_norm(std::span<const double> f, std::span<const double> r) {
  const std::size_t m = std::min(r.size(), f.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const double d = f[i] - r[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// K·u for `width` columns of U from `first`, interleaved: entry i of column c at ku[i·width + c].
// Each column gets the additions of sparse_matvec in its order, a zero entry of u skipped.
void block_matvec(const brq_solver::CscMatrix& k, const SolutionMatrix& u, std::size_t first, std::size_t width,
                  std::vector<double>& ku) {
  ku.assign(k.n * width, 0.0);
  double x[kCaseBlock];
  for (std::size_t j = 0; j < k.n; ++j) {
    std::size_t nonzero = 0;
    for (std::size_t c = 0; c < width; ++c) {
      x[c] = u.values[j + (first + c) * u.rows];
      nonzero += x[c] != 0.0 ? 1 : 0;
    }
    if (nonzero == 0) continue;
    if (nonzero == kCaseBlock) {  // the common case: a full block, nothing to skip
      for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
        double* row = ku.data() + k.rowind[p] * kCaseBlock;
        const double v = k.values[p];
        for (std::size_t c = 0; c < kCaseBlock; ++c) row[c] += x[c] * v;
      }
      continue;
    }
    for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      double* row = ku.data() + k.rowind[p] * width;
      const double v = k.values[p];
      for (std::size_t c = 0; c < width; ++c)
        if (x[c] != 0.0) row[c] += x[c] * v;
    }
  }
}

// r = K·u already computed for the column of `load_case`.
Refinement check_case(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                      const brq_model::LoadCase& load_case, std::span<const double> f,
                      std::span<const double> u, std::vector<double>& r) {
  double s = 0.0;
  for (double v : f) s += v * v;
  if (f.empty() || s == 0.0) return {};
  const double norm_f = std::sqrt(s);
  const double rho = residual_norm(f, r) / norm_f;
  if (rho <= kResidualLimit) return {};

  // One refinement step: u' = u + K⁻¹(F − K·u).
  std::vector<double> d(k.n, 0.0);
  for (std::size_t i = 0; i < k.n; ++i) d[i] = (i < f.size() ? f[i] : 0.0) - r[i];
  brq_solver::SparseCholesky::solve_in_place(factor, {d.data(), d.size(), 1});
  for (std::size_t i = 0; i < k.n; ++i) d[i] += u[i];
  sparse_matvec(k, d, r);
  const double rho_refined = residual_norm(f, r) / norm_f;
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
  const std::size_t blocks = (count + kCaseBlock - 1) / kCaseBlock;
  const auto outcomes = brq_model::parallel_map_ordered<std::vector<Refinement>>(blocks, 1, [&](std::size_t b) {
    const std::size_t first = b * kCaseBlock;
    const std::size_t width = std::min(kCaseBlock, count - first);
    std::vector<double> ku;
    block_matvec(k, solved, first, width, ku);
    std::vector<Refinement> block;
    std::vector<double> r(k.n);
    for (std::size_t c = 0; c < width; ++c) {
      for (std::size_t i = 0; i < k.n; ++i) r[i] = ku[i * width + c];
      block.push_back(check_case(k, factor, cases[first + c], loads[first + c], solved.column(first + c), r));
    }
    return block;
  });
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t c = 0; c < outcomes[b].size(); ++c) {
      const Refinement& outcome = outcomes[b][c];
      if (outcome.refined) std::copy(outcome.column.begin(), outcome.column.end(), u.column(b * kCaseBlock + c).begin());
    }
  }
}

}  // namespace brq_analysis::detail
