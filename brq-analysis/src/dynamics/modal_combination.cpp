// Correlation coefficients and the quadratic combinations of modal values.
#include <cmath>
#include <stdexcept>
#include <vector>

#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/out_of_memory.hpp"
#include "modal_sums.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr const char* kCombined = "the combined value";

// ρ for a pair with ω_j = 0: a rigid-body mode correlates only with another one.
double rho_at_zero(double omega_i) { return omega_i == 0.0 ? 1.0 : 0.0; }

// ρ_ij of one pair: coefficient(i, j, ω_i/ω_j), or the rigid-body rule when ω_j = 0.
template <typename Coefficient>
double pair_rho(std::span<const double> omegas, std::size_t i, std::size_t j, const Coefficient& coefficient) {
  return omegas[j] != 0.0 ? coefficient(i, j, omegas[i] / omegas[j]) : rho_at_zero(omegas[i]);
}

template <typename Coefficient>
CqcRho build_rho(std::span<const double> omegas, Coefficient&& coefficient) {
  CqcRho out;
  out.n = omegas.size();
  out.rho = brq_model::building(brq_model::fmt("the {} x {} CQC correlation matrix", out.n, out.n),
                                [&] { return std::vector<double>(out.n * out.n); });
  brq_model::InterruptPoll poll(detail::kPairsBetweenChecks);
  for (std::size_t i = 0; i < out.n; ++i)
    for (std::size_t j = 0; j < out.n; ++j) {
      poll.tick();
      out.rho[i * out.n + j] = pair_rho(omegas, i, j, coefficient);
    }
  return out;
}

// The equal-damping correlation: a coefficient of build_rho and pair_rho.
auto equal_damping(double xi) {
  return [xi](std::size_t, std::size_t, double r) {
    const double a = 1.0 - r * r;
    const double den = a * a + 4.0 * xi * xi * r * (1.0 + r) * (1.0 + r);
    return den == 0.0 ? 1.0 : std::pow(r, 1.5) * 8.0 * xi * xi * (1.0 + r) / den;
  };
}

// √(Σ_i Σ_k (v_i·c(i, k))·v_k), i outer, k inner, over the values scaled down: one look for
// Ctrl-C every few hundred pairs.
template <typename Coefficient>
double double_sum_root(std::span<const double> vals, const Coefficient& c) {
  const detail::MagnitudeScale scale(detail::largest_finite_magnitude(vals));
  std::vector<double> v(vals.size());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = scale.down(vals[i]);
  brq_model::InterruptPoll poll(detail::kPairsBetweenChecks);
  double s = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t k = 0; k < v.size(); ++k) {
      poll.tick();
      s += (v[i] * c(i, k)) * v[k];
    }
  return detail::scaled_root(s, scale, kCombined);
}

}  // namespace

void detail::require(bool holds, const char* what) {
  if (!holds) throw std::invalid_argument(what);
}

double detail::sqrt_of_sum(double s) { return s < 0.0 ? 0.0 : std::sqrt(s); }

double detail::quadratic_form(std::span<const double> v, const CqcRho& rho) {
  brq_model::InterruptPoll poll(kPairsBetweenChecks);
  double s = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t k = 0; k < v.size(); ++k) {
      poll.tick();
      s += (v[i] * rho.rho[i * rho.n + k]) * v[k];
    }
  return s;
}

CqcRho CqcRho::new_equal(std::span<const double> omegas, double xi) {
  return build_rho(omegas, equal_damping(xi));
}

CqcRho CqcRho::new_unequal(std::span<const double> omegas, std::span<const double> xis) {
  detail::require(xis.size() >= omegas.size(), "CqcRho::new_unequal: one damping ratio per mode");
  // Der Kiureghian's correlation, published with ω_j/ω_i and the factor (ξ_i + (ω_j/ω_i)·ξ_j): with
  // r = ω_i/ω_j the denominator keeps its form and the factor reads (r·ξ_i + ξ_j). Symmetric in
  // (i, j); the equal-damping form when ξ_i = ξ_j.
  return build_rho(omegas, [xis](std::size_t i, std::size_t j, double r) {
    const double xi = xis[i], xj = xis[j];
    const double a = 1.0 - r * r;
    const double den = a * a + 4.0 * xi * xj * r * (1.0 + r * r) + 4.0 * (xi * xi + xj * xj) * r * r;
    return den == 0.0 ? 1.0 : std::pow(r, 1.5) * (r * xi + xj) * 8.0 * std::sqrt(xi * xj) / den;
  });
}

// The double sum of quadratic_form with each ρ_ik formed as CqcRho::new_equal forms it, without
// the n × n matrix: O(n) memory, the same terms in the same order, so the same bits.
double cqc(std::span<const double> vals, std::span<const double> omegas, double xi) {
  detail::require(omegas.size() >= vals.size(), "cqc: fewer omegas than values");
  const auto coefficient = equal_damping(xi);
  return double_sum_root(vals, [&](std::size_t i, std::size_t k) { return pair_rho(omegas, i, k, coefficient); });
}

double combine_double_sum(std::span<const double> vals, std::span<const double> omegas,
                          std::span<const double> xis, double t_d) {
  detail::require(omegas.size() >= vals.size() && xis.size() >= vals.size(),
                  "combine_double_sum: fewer omegas or xis than values");
  return double_sum_root(vals, [&](std::size_t i, std::size_t j) {
    const double wi = omegas[i], wj = omegas[j];
    if (t_d <= 0.0 || wi <= 0.0 || wj <= 0.0) return wi == wj ? 1.0 : 0.0;
    const double damped_i = wi * std::sqrt(std::fmax(1.0 - xis[i] * xis[i], 0.0));
    const double damped_j = wj * std::sqrt(std::fmax(1.0 - xis[j] * xis[j], 0.0));
    // Damping raised by the duration of strong motion.
    const double xi_i = xis[i] + 2.0 / (wi * t_d);
    const double xi_j = xis[j] + 2.0 / (wj * t_d);
    const double den = xi_j * wj + xi_i * wi;
    if (den == 0.0) return damped_i == damped_j ? 1.0 : 0.0;
    const double q = (damped_i - damped_j) / den;
    return 1.0 / (1.0 + q * q);
  });
}

double srss(std::span<const double> vals) { return detail::srss_root(vals, kCombined); }

double combine_ten_percent(std::span<const double> vals, std::span<const double> omegas) {
  const std::size_t n = vals.size();
  detail::require(omegas.size() >= n, "combine_ten_percent: fewer omegas than values");
  const detail::MagnitudeScale scale(detail::largest_finite_magnitude(vals));
  double s = detail::scaled_sum_of_squares(vals, scale);
  brq_model::InterruptPoll poll(detail::kPairsBetweenChecks);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      poll.tick();
      // A NaN frequency fails one of the two tests, so it is never close.
      const bool ordered = omegas[i] < omegas[j];
      const double lo = ordered ? omegas[i] : omegas[j], hi = ordered ? omegas[j] : omegas[i];
      if (lo > 0.0 && (hi - lo) / lo <= 0.1) s += 2.0 * std::fabs(scale.down(vals[i]) * scale.down(vals[j]));
    }
  return detail::scaled_root(s, scale, kCombined);
}

// |E_k| + 0.3·Σ_{j≠k} |E_j| = 0.3·Σ_j |E_j| + 0.7·|E_k| is largest at the largest |E_k|: that one
// sum, taken in list order with the weights the rule gives it.
double combine_directional_30pct(std::span<const double> per_direction) {
  std::size_t largest = 0;
  for (std::size_t k = 0; k < per_direction.size(); ++k) {
    if (std::isnan(per_direction[k])) return per_direction[k];  // a NaN peak stays visible
    if (std::fabs(per_direction[k]) > std::fabs(per_direction[largest])) largest = k;
  }
  const detail::MagnitudeScale scale(detail::largest_finite_magnitude(per_direction));
  double s = 0.0;
  for (std::size_t j = 0; j < per_direction.size(); ++j)
    s += (j == largest ? 1.0 : 0.3) * std::fabs(scale.down(per_direction[j]));
  return detail::scaled_back(s, scale, kCombined);
}

}  // namespace brq_analysis::dynamics
