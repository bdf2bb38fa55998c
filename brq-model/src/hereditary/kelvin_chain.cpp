// Fit and evaluation of Kelvin chains.
#include "brq_model/hereditary/kelvin_chain.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brq_model::hereditary {
namespace {

// A grid must be non-empty, strictly ascending and start above zero; ascending order makes the
// first value the smallest, so one positivity test covers every value.
void check_grid(const std::vector<double>& grid, const char* name) {
  bool ascending = !grid.empty();
  for (std::size_t i = 1; ascending && i < grid.size(); ++i) ascending = grid[i] > grid[i - 1];
  if (!ascending) throw HereditaryError::bad_grid(name);
  if (!(grid.front() > 0.0)) throw HereditaryError::non_positive(name, grid.front());
}

}  // namespace

KelvinFitOptions KelvinFitOptions::defaults() {
  KelvinFitOptions options;
  options.ages = {1, 3, 7, 14, 28, 56, 112, 224, 448, 896, 1792, 3650};
  // Retardation times in half-decade steps, 10^(k/2 - 2) days for k = 0 to 14.
  options.taus = {0.01,
                  0.03162277660168379,
                  0.1,
                  0.31622776601683794,
                  1,
                  3.1622776601683795,
                  10,
                  31.622776601683793,
                  100,
                  316.22776601683796,
                  1000,
                  3162.2776601683795,
                  10000,
                  31622.776601683792,
                  100000};
  // ln(0.01) and ln(30000 / 0.01): 64 log-even durations from 0.01 to 30000 days.
  options.durations.reserve(64);
  for (int i = 0; i < 64; ++i) {
    options.durations.push_back(std::exp(-4.605170185988091 + i * 14.914122846632385 / 63));
  }
  return options;
}

KelvinChain KelvinChain::fit(const creep::TimeDependentConcrete& concrete, const KelvinFitOptions& options) {
  check_grid(options.ages, "ages");
  check_grid(options.taus, "taus");
  check_grid(options.durations, "durations");

  // Row i, column k of the design matrix holds the unit Kelvin response 1 - exp(-d_i / tau_k)
  // after duration d_i; it is the same for every loading age.
  const std::size_t m = options.durations.size();
  const std::size_t n = options.taus.size();
  std::vector<std::vector<double>> a(m, std::vector<double>(n));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t k = 0; k < n; ++k) a[i][k] = 1.0 - std::exp(-options.durations[i] / options.taus[k]);
  }

  KelvinChain chain;
  chain.taus = options.taus;
  chain.ages = options.ages;
  chain.weights.reserve(options.ages.size());
  std::vector<double> b(m);
  // One independent fit per loading age: the target is the creep coefficient at t0 + d for each
  // duration d, and the non-negative weights become the row of chain.weights at the same index as
  // the age.
  for (double t0 : options.ages) {
    for (std::size_t i = 0; i < m; ++i) {
      b[i] = concrete.creep_coefficient(t0 + options.durations[i], t0);
      // A creep curve without a finite value cannot be fitted by finite weights.
      if (!std::isfinite(b[i])) throw HereditaryError::fit_degenerate();
    }
    chain.weights.push_back(nnls_active_set(a, b, m, n));
  }
  return chain;
}

KelvinChain KelvinChain::fit_default(const creep::TimeDependentConcrete& concrete) {
  return fit(concrete, KelvinFitOptions::defaults());
}

// Between fitted ages the weights are interpolated linearly in ln t0; outside the fitted range the
// nearest end row is returned unchanged.
std::vector<double> KelvinChain::coeffs_at(double t0) const {
  const std::size_t count = std::min(ages.size(), weights.size());
  if (count == 0) return {};
  // A NaN would fail every comparison below, so it is mapped to a NaN vector explicitly.
  if (std::isnan(t0)) return std::vector<double>(weights.front().size(), std::numeric_limits<double>::quiet_NaN());
  if (t0 <= ages.front()) return weights.front();
  if (t0 >= ages[count - 1]) return weights[count - 1];
  // ages[i - 1] <= t0 < ages[i], 1 <= i < count.
  const std::size_t i = static_cast<std::size_t>(
      std::upper_bound(ages.begin(), ages.begin() + static_cast<std::ptrdiff_t>(count), t0) - ages.begin());
  const std::vector<double>& lo = weights[i - 1];
  const std::vector<double>& hi = weights[i];
  // For ages 28 and 56 with t0 = 40: x = ln(40 / 28) / ln 2 ≈ 0.515.
  const double x = (std::log(t0) - std::log(ages[i - 1])) / (std::log(ages[i]) - std::log(ages[i - 1]));
  std::vector<double> w(std::min(lo.size(), hi.size()));
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = lo[k] + x * (hi[k] - lo[k]);
  return w;
}

// Sums the fitted exponentials over the elapsed time t - t0, using weights interpolated at the
// loading age t0; it is zero until t passes t0.
double KelvinChain::phi(double t, double t0) const {
  if (t <= t0) return 0.0;
  const std::vector<double> w = coeffs_at(t0);
  const std::size_t n = std::min(taus.size(), w.size());
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) sum += w[k] * (1.0 - std::exp(-(t - t0) / taus[k]));
  return sum;
}

KelvinState KelvinChain::state() const {
  return {taus, std::vector<double>(taus.size(), 0.0), std::vector<double>(taus.size(), 0.0)};
}

// Only raises each unit's equilibrium target by dsigma times its weight; the creep strain moves
// toward it only in advance.
void KelvinState::add_stress(const std::vector<double>& coeffs, double dsigma) {
  const std::size_t n = std::min(coeffs.size(), target.size());
  for (std::size_t k = 0; k < n; ++k) target[k] += dsigma * coeffs[k];
}

void KelvinState::advance(double dt) {
  if (dt <= 0.0) return;
  const std::size_t n = std::min({taus.size(), creep.size(), target.size()});
  for (std::size_t k = 0; k < n; ++k) {
    // Exact solution for a constant target, so the step size does not affect accuracy; dt = tau
    // closes 1 - e^-1 ≈ 63 % of the gap.
    creep[k] = target[k] + (creep[k] - target[k]) * std::exp(-dt / taus[k]);
  }
}

double KelvinState::total_creep() const {
  double sum = 0.0;
  for (const double q : creep) sum += q;
  return sum;
}

}  // namespace brq_model::hereditary
