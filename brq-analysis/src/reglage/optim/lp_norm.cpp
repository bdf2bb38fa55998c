/*
 * Solves the L1 or Linf weighted-norm problem as a linear programme and certifies the answer
 * before returning it. The rows are encoded, simplex runs, x is recovered as positive minus
 * negative parts and the duals become row multipliers. The LP objective must match the norm
 * recomputed from x. g = -sum of multiplier times row must lie in the norm's subdifferential at x,
 * and any failed check throws KktViolated.
 */
#include <algorithm>
#include <cmath>

#include "reglage/optim/optim_paths.hpp"

namespace brq_analysis::reglage::optim {
namespace {

constexpr double kCertTol = 1e-9;

// Every certificate failure ends here: the residual is reported against kCertTol unless the caller
// passes another tolerance.
[[noreturn]] void violated(const char* check, double residual, double tolerance = kCertTol) {
  throw OptimError(OptimError::KktViolated{residual, tolerance, check});
}

// Multipliers from the duals: encode_lp negated rows with a negative right-hand side.
std::vector<double> multipliers(const std::vector<NormalisedRow>& rows, const std::vector<double>& duals,
                                std::size_t first) {
  std::vector<double> out(rows.size());
  // Example: a row with b = 2 and dual 0.3 gets multiplier -0.3, while a row with b = -1 and dual
  // 0.3 gets 0.3.
  for (std::size_t k = 0; k < rows.size(); ++k) out[k] = rows[k].b >= 0.0 ? -duals[first + k] : duals[first + k];
  return out;
}

void certify_l1(const std::vector<double>& x, const std::vector<double>& g, const std::vector<double>& w,
                double big_w, double big_x) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    // For L1, |g_i| <= w_i everywhere, and where x_i is clearly non-zero g_i must equal sign(x_i)
    // w_i. For example, w_i = 0.5 and x_i = -2 require g_i = -0.5 within 1e-9 times big_w.
    if (std::abs(g[i]) > w[i] + kCertTol * big_w) {
      violated("L1 subgradient bound |g| <= w", (std::abs(g[i]) - w[i]) / big_w);
    }
    if (std::abs(x[i]) > kCertTol * big_x) {
      const double sign = std::signbit(x[i]) ? -1.0 : 1.0;
      const double diff = std::abs(g[i] - sign * w[i]);
      if (diff > kCertTol * big_w) violated("L1 subgradient tightness at x != 0", diff / big_w);
    }
  }
}

void certify_linf(const std::vector<double>& x, const std::vector<double>& g, const std::vector<double>& w,
                  double norm, double big_w, double big_x) {
  // For Linf at a non-zero norm, g_i may be non-zero only where w_i|x_i| reaches the norm, and the
  // ratios |g_i|/w_i must sum to 1 within 1e-7. For example, w = [1, 0.5] and x = [3, 1] put all
  // the mass on index 0, so |g_0| = 1.
  const bool at_zero = norm <= kCertTol * big_w;
  double mass = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] * g[i] < -kCertTol * big_w * big_x) violated("Linf subgradient sign vs x", -x[i] * g[i]);
    if (at_zero) continue;
    const double s = std::abs(g[i] / w[i]);
    const double r = std::abs(w[i] * std::abs(x[i]) - norm);
    if (s > kCertTol && r > kCertTol * big_w * big_x) violated("Linf subgradient support on the argmax set", r);
    mass += s;
  }
  if (!at_zero && std::abs(mass - 1.0) > 100 * kCertTol) {
    violated("Linf subgradient mass sum |s| = 1", std::abs(mass - 1.0));
  }
}

}  // namespace

ScaledAnswer solve_lp_norm(std::size_t n, const std::vector<double>& weights, const NormalisedProblem& problem,
                           RegNorm norm) {
  const bool linf = norm == RegNorm::Linf;
  const NormRows rows{linf ? NormRows::Kind::Linf : NormRows::Kind::L1, weights};
  const SimplexResult lp = simplex(encode_lp(n, problem, rows));

  ScaledAnswer out;
  out.pivots = lp.pivots;
  out.x = split_difference(n, lp.x);
  out.equality_multipliers = multipliers(problem.equalities, lp.duals, 0);
  out.inequality_multipliers = multipliers(problem.inequalities, lp.duals, problem.equalities.size());

  double decoded = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double term = weights[i] * std::abs(out.x[i]);
    decoded = linf ? std::max(decoded, term) : decoded + term;
  }
  // The encoding must make the LP objective equal the decoded norm, and the gap is allowed 1e-7
  // relative to |decoded| + 1.
  const double gap = std::abs(lp.objective - decoded);
  if (gap > (std::abs(decoded) + 1.0) * 1e-7) violated("LP objective vs decoded norm (encoding invariant)", gap, 1e-7);

  std::vector<double> g(n, 0.0);
  auto subtract_rows = [&](const std::vector<NormalisedRow>& rs, const std::vector<double>& mult) {
    for (std::size_t k = 0; k < rs.size(); ++k) {
      for (std::size_t i = 0; i < n; ++i) g[i] -= mult[k] * rs[k].a[i];
    }
  };
  subtract_rows(problem.equalities, out.equality_multipliers);
  subtract_rows(problem.inequalities, out.inequality_multipliers);

  double w_top = 0.0;
  for (double w : weights) w_top = std::max(w_top, w);
  double x_top = 0.0;
  for (double v : out.x) x_top = std::max(x_top, std::abs(v));
  // Tolerances grow with the largest weight (at least 1) and with the largest |x| plus 1, so large
  // values do not fail the checks on rounding alone.
  const double big_w = std::max(1.0, w_top);
  const double big_x = x_top + 1.0;
  if (linf) {
    certify_linf(out.x, g, weights, decoded, big_w, big_x);
  } else {
    certify_l1(out.x, g, weights, big_w, big_x);
  }

  out.kkt = check_kkt(w_top, out.x, g, problem, out.equality_multipliers, out.inequality_multipliers);
  out.objective = decoded;
  return out;
}

}  // namespace brq_analysis::reglage::optim
