// Residual check of solved columns with one refinement step on the same factor.
//
// ρ = ‖F − K·u‖₂ / ‖F‖₂. A Cholesky solve of a well-posed stiffness lands near 1e-14; 1e-4 is
// only missed by a near-mechanism, where one refinement step does not recover accuracy either.
//
// Loads, displacements or products of K·u near the largest double overflow in these sums. Such a
// case of finite loads is checked on the system scaled by a power of two, K·(σu) = σF, whose
// arithmetic is the same but for the exponents; a solution that passes there but does not fit in
// a double is an overflow, not a near-singular system.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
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

bool all_finite_entries(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

std::optional<std::size_t> first_non_finite(std::span<const double> v) {
  const auto it = std::find_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); });
  if (it == v.end()) return std::nullopt;
  return static_cast<std::size_t>(it - v.begin());
}

[[noreturn]] void fail_overflow(const brq_model::LoadCase& load_case, std::size_t equation,
                               const EquationName& equation_name) {
  throw AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
      brq_solver::SolveErrorKind::Overflow,
      brq_model::fmt("load case {}: displacement {}", load_case.id,
                     equation_name ? equation_name(equation) : brq_model::fmt("of equation {}", equation)))));
}

[[noreturn]] void fail_near_singular(const brq_model::LoadCase& load_case, double rho_refined) {
  // A residual that is not finite has no value worth quoting.
  const std::string rho = std::isfinite(rho_refined) ? "= " + brq_model::num_exp(rho_refined, 2) : "is not finite";
  throw AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
      brq_solver::SolveErrorKind::NearSingular,
      brq_model::fmt("load case {}: relative residual \u2016K\u00b7u \u2212 F\u2016/\u2016F\u2016 {} "
                     "(after one refinement step); the model is near-singular \u2014 check for a "
                     "near-mechanism or under-restrained DOF",
                     load_case.id, rho))));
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

// One refinement step from u with r = K·u: u' = u + K⁻¹(F − K·u) and its relative residual
// ‖F − K·u'‖ / ‖F‖. `r` is overwritten with K·u'.
struct RefinedColumn {
  std::vector<double> u;
  double rho = 0.0;
};

RefinedColumn refine_once(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                          std::span<const double> f, std::span<const double> u, std::vector<double>& r,
                          double norm_f) {
  std::vector<double> d(k.n, 0.0);
  for (std::size_t i = 0; i < k.n; ++i) d[i] = (i < f.size() ? f[i] : 0.0) - r[i];
  brq_solver::SparseCholesky::solve_in_place(factor, {d.data(), d.size(), 1});
  for (std::size_t i = 0; i < k.n; ++i) d[i] += u[i];
  sparse_matvec(k, d, r);
  const double rho = residual_norm(f, r) / norm_f;
  return {std::move(d), rho};
}

// The exponent e of 2 with |x| < 2^e for the largest |x| given.
int scale_exponent(double largest) {
  int exponent = 0;
  std::frexp(largest, &exponent);
  return exponent;
}

// x·2^-exponent, exact but for entries that fall below the normal range, padded with zeros to
// `size` entries.
std::vector<double> scaled_by(std::span<const double> x, int exponent, std::size_t size) {
  std::vector<double> out(std::max(size, x.size()), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::ldexp(x[i], -exponent);
  out.resize(size);
  return out;
}

// The check of a case of finite loads on which the plain one overflowed, on K·v = σF with σ the
// power of two that brings the largest of F and u below 1 (of F alone when u is not finite; v
// is then solved afresh). A u that passes is kept as it is; a refined solution that does not fit
// in a double once scaled back is an overflow.
Refinement check_scaled(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                        const brq_model::LoadCase& load_case, std::span<const double> f,
                        std::span<const double> u, const EquationName& equation_name) {
  const bool u_finite = all_finite_entries(u);
  const int exponent =
      scale_exponent(u_finite ? std::max(nonlinear::inf_norm(f), nonlinear::inf_norm(u)) : nonlinear::inf_norm(f));
  const std::vector<double> fs = scaled_by(f, exponent, f.size());
  std::vector<double> v;
  if (u_finite) {
    v = scaled_by(u, exponent, k.n);
  } else {
    v = scaled_by(fs, 0, k.n);
    brq_solver::SparseCholesky::solve_in_place(factor, {v.data(), v.size(), 1});
    // Loads of order 1 whose solution passes the largest double (a stiffness near the bottom of
    // the double range): the solution of the loads themselves, which are no smaller, does too.
    if (const auto at = first_non_finite(v)) fail_overflow(load_case, *at, equation_name);
  }
  std::vector<double> r(k.n);
  sparse_matvec(k, v, r);
  const double norm_fs = nonlinear::norm2(fs);
  if (residual_norm(fs, r) / norm_fs <= kResidualLimit) {
    if (u_finite) return {};
  } else {
    RefinedColumn refined = refine_once(k, factor, fs, v, r, norm_fs);
    if (!(refined.rho <= kResidualLimit)) {
      if (const auto at = first_non_finite(refined.u); at && !std::isfinite(refined.rho))
        fail_overflow(load_case, *at, equation_name);
      fail_near_singular(load_case, refined.rho);
    }
    v = std::move(refined.u);
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = std::ldexp(v[i], exponent);
    if (!std::isfinite(v[i])) fail_overflow(load_case, i, equation_name);
  }
  return {true, std::move(v)};
}

// r = K·u already computed for the column of `load_case`.
Refinement check_case(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                      const brq_model::LoadCase& load_case, std::span<const double> f,
                      std::span<const double> u, std::vector<double>& r, const EquationName& equation_name) {
  double s = 0.0;
  for (double v : f) s += v * v;
  if (f.empty() || s == 0.0) return {};
  // ‖F‖ of finite loads past the largest double: ρ would divide by infinity and pass anything.
  if (std::isinf(s) && all_finite_entries(f)) return check_scaled(k, factor, load_case, f, u, equation_name);
  const double norm_f = std::sqrt(s);
  if (residual_norm(f, r) / norm_f <= kResidualLimit) return {};
  RefinedColumn refined = refine_once(k, factor, f, u, r, norm_f);
  if (refined.rho <= kResidualLimit) return {true, std::move(refined.u)};
  // A finite residual above the limit is a near-mechanism, as is any residual of loads that are
  // not finite; one that is not finite, of finite loads, overflowed in K·u: checked again scaled.
  if (std::isfinite(refined.rho) || !all_finite_entries(f)) fail_near_singular(load_case, refined.rho);
  return check_scaled(k, factor, load_case, f, u, equation_name);
}

}  // namespace

void gate_residuals(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                    std::span<const brq_model::LoadCase> cases, std::size_t count,
                    const std::vector<std::vector<double>>& loads, SolutionMatrix& u,
                    const EquationName& equation_name) {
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
      block.push_back(check_case(k, factor, cases[first + c], loads[first + c], solved.column(first + c), r,
                                 equation_name));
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
