/*
 * Decides whether a Newton trial step is taken. accept_trial accepts a lower or small enough
 * residual, and otherwise compares the work of the trial's correction with the work of the step.
 * newton_correction_contracts factorises the trial tangent on the shared symbolic analysis and
 * checks that the next correction is at most half the step.
 */
#include "brq_analysis/nonlinear/line_search.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "corot_drive.hpp"

namespace brq_analysis::nonlinear {

namespace {
// Absolute dot product read over a's length; b must be at least as long.
double work(std::span<const double> a, std::span<const double> b) {
  double w = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) w += a[i] * b[i];
  return std::fabs(w);
}

// Factorises `matrix` into `slot` on `symbolic`, refactoring the factor already held there.
bool factor_on(std::optional<brq_solver::LdltFactor>& slot, const brq_solver::SharedSymbolic& symbolic,
               const brq_solver::CscMatrix& matrix) {
  using brq_solver::SparseLdlt;
  // refactor returns a status that is empty on success, hence the negation; an existing factor is
  // reused in place.
  if (slot) return !SparseLdlt::refactor(*slot, symbolic, matrix);
  brq_solver::SolveResult<brq_solver::LdltFactor> factor = SparseLdlt::factor_with_symbolic(symbolic, matrix);
  if (!factor) return false;
  slot = std::move(factor).value();
  return true;
}
}  // namespace

bool accept_trial(const FactorSlots& slots, std::span<const double> du, std::span<const double> r, double r_norm,
                  std::span<const double> r_t, double r_t_norm, double tol_t) {
  // A non-finite trial residual is refused outright.
  if (!std::isfinite(r_t_norm)) return false;
  if (r_t_norm < r_norm || r_t_norm <= tol_t) return true;
  const std::vector<double> correction = detail::solve_held(slots, {r_t.begin(), r_t.end()});
  // Example: du·r = 4 and the correction·r_t = 3 accept the trial even though its residual norm
  // grew.
  return work(correction, r_t) < work(du, r);
}

bool newton_correction_contracts(std::optional<brq_solver::LdltFactor>& trial_factor, LowRankRest& trial_rest,
                                 const brq_solver::SharedSymbolic& symbolic, const brq_solver::CscMatrix& k_trial,
                                 std::span<const double> r_t, double step_norm) {
  if (!factor_on(trial_factor, symbolic, k_trial)) return false;
  // The low-rank rest must be prepared on the new factor before solve_with_rest can use it.
  prepare(*trial_factor, r_t.size(), trial_rest);
  std::vector<double> correction(r_t.begin(), r_t.end());
  solve_with_rest(*trial_factor, trial_rest, correction);
  return norm2(correction) <= 0.5 * step_norm;
}

}  // namespace brq_analysis::nonlinear
