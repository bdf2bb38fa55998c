// Kelvin chains: an ageing creep law fitted as a Dirichlet series
//   phi(t, t0) = sum_k w_k(t0) (1 - exp(-(t - t0) / tau_k)),  w_k >= 0,
// with fixed retardation times and one coefficient set per loading age.
#pragma once

#include "brq_model/concrete.hpp"
#include "brq_model/hereditary/hereditary_error.hpp"

#include <cstddef>
#include <vector>

namespace brq_model::hereditary {

// A creep kernel phi(t, t0) that the staging run integrates.
class ComplianceKernel {
 public:
  virtual ~ComplianceKernel() = default;
  virtual double phi(double t, double t0) const = 0;
};

struct KelvinFitOptions {
  std::vector<double> ages;       // loading ages t0 fitted, days
  std::vector<double> taus;       // retardation times, days
  std::vector<double> durations;  // load durations t - t0 sampled by the fit, days

  // 12 ages from 1 to 3650 days, 15 half-decade taus from 0.01 to 1e5 days, 64 log-even
  // durations from 0.01 to 30000 days.
  static KelvinFitOptions defaults();
};

// Per-unit internal variables of the rate-type integration, all zero when fresh.
struct KelvinState {
  std::vector<double> taus;
  std::vector<double> creep;
  std::vector<double> target;

  // Raises the targets by dsigma * coeffs over the shorter of the two lists.
  void add_stress(const std::vector<double>& coeffs, double dsigma);
  // Moves dt days forward (nothing for dt <= 0): each variable relaxes towards its target,
  // exactly for a stress held constant over the step.
  void advance(double dt);
  // Accumulated creep, the sum of the variables in index order.
  double total_creep() const;
};

class KelvinChain : public ComplianceKernel {
 public:
  std::vector<double> taus;
  std::vector<double> ages;                  // ascending
  std::vector<std::vector<double>> weights;  // one list per age, one weight per tau

  // Fits one non-negative coefficient set per loading age; throws HereditaryError, or the
  // ConcreteError of a degenerate concrete law.
  static KelvinChain fit(const creep::TimeDependentConcrete& concrete, const KelvinFitOptions& options);
  static KelvinChain fit_default(const creep::TimeDependentConcrete& concrete);

  // Weights for a load applied at t0: the end lists outside the fitted ages, linear in ln(age)
  // between them. A NaN age gives NaN weights.
  std::vector<double> coeffs_at(double t0) const;
  double phi(double t, double t0) const override;  // 0 when t <= t0
  KelvinState state() const;
};

// Non-negative least squares min |A w - b|, w >= 0, by an active set that only ever drops
// columns: solve the normal equations on the free columns, drop the most negative, repeat.
// a_rows holds m rows of n entries.
std::vector<double> nnls_active_set(const std::vector<std::vector<double>>& a_rows,
                                    const std::vector<double>& b, std::size_t m, std::size_t n);

}  // namespace brq_model::hereditary
