// The Gauss-Newton iteration of the initial-state form finding.
#include "brq_analysis/form_finding/initial_state.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "form_finding/initial_state_problem.hpp"

namespace brq_analysis::form_finding {
namespace {

using E = FormFindingError;

// Euclidean length; 0 for an empty vector.
double norm2(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

// Least squares only: the gradient Jᵀr is negligible against the column scale.
bool stationary(const Columns& j, const std::vector<double>& r, double tol) {
  // Each column, one per unknown, is dotted with the residual, and the largest |g| is compared
  // with tol times the largest column norm. Example: columns (1,0) and (0,2) with r = (0.001,
  // 0.001) and tol 0.01 give gradient 0.002 <= 0.02, so the point counts as stationary.
  double gradient = 0.0, scale = 0.0;
  for (const std::vector<double>& column : j) {
    double g = 0.0;
    for (std::size_t i = 0; i < r.size(); ++i) g += column[i] * r[i];
    gradient = std::max(gradient, std::abs(g));
    scale = std::max(scale, norm2(column));
  }
  return gradient <= tol * scale;
}

// Moves the accepted evaluation's deviations and state into the result.
InitialStateResult result_of(const InitialStateProblem& problem, std::vector<double> values, Evaluation&& at,
                             std::uint64_t steps, std::vector<double> trace, double sigma_ratio) {
  InitialStateResult out;
  out.values = std::move(values);
  out.deviations = std::move(at.deviations);
  out.max_deviation = at.measure;
  out.span_scale = problem.span_scale();
  out.iterations = steps;
  out.deviation_trace = std::move(trace);
  out.sigma_ratio = sigma_ratio;
  out.state = std::move(at.state);
  return out;
}

}  // namespace

// Gauss-Newton on the unknowns. Each iteration evaluates the cables at the current state, factors
// the coupled tangent, builds the Jacobian and takes an SVD step towards zero deviation. The step
// is then damped by caps and halvings until the measure improves or falls within tol.
InitialStateResult solve_initial_state(const brq_model::Model& model, std::span<const FormUnknown> unknowns,
                                       std::span<const FormTarget> targets, std::span<const double> init,
                                       const FormFindingOptions& options) {
  InitialStateProblem problem(model, unknowns, targets, init, options);
  const double tol = problem.tolerance();
  std::vector<double> x(init.begin(), init.end());
  Evaluation current;
  // A solve failure at the initial values is reported as Equilibrium.
  try {
    current = problem.evaluate(x);
  } catch (const cable_static::CableStaticError& e) {
    throw E(E::Equilibrium{e});
  }
  std::vector<double> trace{current.measure};
  // When the initial values already meet tol, the result reports zero iterations and sigma ratio
  // 1.
  if (current.measure <= tol) return result_of(problem, std::move(x), std::move(current), 0, std::move(trace), 1.0);

  // The stationarity exit applies only to over-determined requests. Square systems must reach tol.
  const bool least_squares = options.least_squares && problem.target_count() > unknowns.size();
  double sigma_ratio = 1.0;
  for (std::uint64_t steps = 0;;) {
    // The check sits at the top of the loop, so max_iterations counts accepted updates. For
    // example, 3 allows three updates and then throws NoConvergence.
    if (steps == options.max_iterations)
      throw E(E::NoConvergence{steps, current.measure, tol, trace});
    const std::vector<CableStateRecord> cables = problem.cables_at(current);
    const brq_solver::LdltFactor tangent = problem.factor_tangent(cables);
    const Columns j = problem.jacobian(cables, tangent);
    std::vector<double> rhs(current.deviations.size());
    for (std::size_t i = 0; i < rhs.size(); ++i) rhs[i] = -current.deviations[i];
    // Passing the negated deviations makes step.x the correction that drives the linearised
    // deviations to zero.
    const SvdStep step = svd_solve(j, rhs, options.svd_rank_tol);
    sigma_ratio = step.sigma_ratio;
    // Tested at the current point before the step is applied, so the returned values are the
    // unchanged x.
    if (least_squares && stationary(j, current.deviations, tol))
      return result_of(problem, std::move(x), std::move(current), steps, std::move(trace), sigma_ratio);

    double alpha = 1.0;
    const std::vector<double> caps = problem.step_caps(cables, x);
    // The smallest cap/size ratio sets alpha, and a cap of 0 means no cap. Example: a step of 0.4
    // with a cap of 0.1 gives alpha 0.25.
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double size = std::abs(step.x[k]);
      if (caps[k] > 0.0 && caps[k] < size) alpha = std::min(alpha, caps[k] / size);
    }
    ++steps;

    // One trial x + scale·dx: nullopt when inadmissible, unbalanced or no better; an equilibrium
    // failure is final only on the last halving.
    std::vector<double> trial(x.size());
    auto attempt = [&](double scale, bool last) -> std::optional<Evaluation> {
      // trial is shared between attempts. Copying it into x after the loop is valid only because
      // the loop stops right after the accepted attempt wrote it.
      for (std::size_t k = 0; k < x.size(); ++k) trial[k] = x[k] + scale * step.x[k];
      for (std::size_t k = 0; k < x.size(); ++k)
        if (problem.is_cable(k) && !(std::isfinite(trial[k]) && trial[k] > 0.0)) return std::nullopt;
      try {
        Evaluation ev = problem.evaluate(trial);
        // A NaN measure fails both comparisons, so such a trial is rejected.
        if (ev.measure <= tol || ev.measure < current.measure) return ev;
      } catch (const cable_static::CableStaticError& e) {
        if (last) throw E(E::Equilibrium{e});
      }
      return std::nullopt;
    };
    // The caps guard against a wild step, but one capped unknown would shorten every step: the
    // full step is tried first and the capped one only when it fails.
    std::optional<Evaluation> accepted;
    // The uncapped step is tried first only when a cap reduced alpha. Otherwise the halving loop's
    // first trial is already the full step.
    if (alpha < 1.0) accepted = attempt(1.0, false);
    // Tries alpha, alpha/2, and so on, max_halvings+1 trials in all. Only the final trial rethrows
    // an equilibrium failure; earlier failures just halve again.
    for (std::uint64_t m = 0; !accepted && m <= options.max_halvings; ++m, alpha *= 0.5)
      accepted = attempt(alpha, m == options.max_halvings);
    if (!accepted) throw E(E::NoConvergence{steps, current.measure, tol, trace});
    x = trial;
    current = std::move(*accepted);
    trace.push_back(current.measure);
    if (current.measure <= tol)
      return result_of(problem, std::move(x), std::move(current), steps, std::move(trace), sigma_ratio);
  }
}

}  // namespace brq_analysis::form_finding
