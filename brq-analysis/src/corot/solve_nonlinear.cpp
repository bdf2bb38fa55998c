// The co-rotational Newton driver: load substeps, Newton iterations with a halving line search,
// residual and energy tests.
#include <algorithm>
#include <cmath>

#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/nonlinear/line_search.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::corot {
namespace {

using E = NonlinearError;

// The smallest positive normal double; it floors e_ref so that the relative energy tolerance does
// not rest on a zero first-iteration energy.
constexpr double kSmallestNormal = 2.2250738585072014e-308;

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }
bool non_negative_finite(double v) { return std::isfinite(v) && v >= 0.0; }

[[noreturn]] void fail_solve(const brq_solver::SolveError& e) {
  throw E(E::Analysis{AnalysisError(AnalysisError::Solve(e))});
}

struct State {
  std::vector<double> u;
  Evaluations evals;
};

}  // namespace

// Checks the rules in a fixed order and reports only the first one broken; relative tolerances
// must be strictly positive, while absolute ones may be zero.
void validate_options(const CorotOptions& o) {
  const char* rule = nullptr;
  if (o.max_iterations < 1) rule = "max_iterations must be >= 1";
  else if (o.substeps < 1) rule = "substeps must be >= 1";
  else if (o.max_backtracks < 1) rule = "max_backtracks must be >= 1";
  else if (!positive_finite(o.tol_rel)) rule = "tol_rel must be finite and > 0";
  else if (!non_negative_finite(o.tol_abs)) rule = "tol_abs must be finite and >= 0";
  else if (!positive_finite(o.tol_energy_rel)) rule = "tol_energy_rel must be finite and > 0";
  else if (!non_negative_finite(o.tol_energy_abs)) rule = "tol_energy_abs must be finite and >= 0";
  if (rule) throw E(E::BadOptions{rule});
}

CorotResults solve_nonlinear(const brq_model::Model& model, const CorotOptions& opt) {
  validate_options(opt);
  const CorotSystem sys = CorotSystem::build(model);
  const std::size_t n = sys.n_free;
  nonlinear::NewtonScratch scratch(n, sys.n_full);
  std::vector<double> u_full(sys.n_full, 0.0);
  State cur{std::vector<double>(n, 0.0), {}};
  // The undeformed state must evaluate for every element before any load is applied; a failing
  // element is reported with its bar.
  if (auto bad = sys.eval_all(cur.u, u_full, cur.evals)) throw E(E::ElementFailure{bad->bar, bad->invalid});
  std::vector<double> trace;
  std::uint64_t total = 0;
  nonlinear::FactorSlots slots;
  std::optional<brq_solver::LdltFactor> trial_factor;  // the tangent at a line-search trial
  bool factor_is_current = false;                      // slots.factor holds the tangent at cur
  std::vector<double> du(n), r_old(n), r_trial(n), u_trial(n);
  Evaluations trial_evals;  // swapped with cur.evals on acceptance: both buffers are reused

  const std::uint64_t steps = opt.substeps;
  const double load_size = nonlinear::inf_norm(sys.loads.rhs);
  for (std::uint64_t k = 1; k <= steps; ++k) {
    brq_model::check_interrupt();
    // Load factor of substep k; with substeps = 4 the factors are 0.25, 0.5, 0.75 and 1.
    const double factor = static_cast<double>(k) / static_cast<double>(steps);
    // The external load depends on the current displacements, so u_full is refreshed first.
    sys.expand(cur.u, u_full);
    sys.external_load(factor, u_full, scratch.load);
    const ResidualNorms start = sys.residual(cur.evals, scratch.load, scratch.f_int, scratch.residual);
    double r_norm = start.norm;
    trace.push_back(r_norm);
    // Size of this substep's load increment: with load_size 100 and 4 substeps, (0.5 − 0.25)·100 =
    // 25.
    const double increment = (factor - static_cast<double>(k - 1) / static_cast<double>(steps)) * load_size;
    double tol_r = entry_tolerance(start, opt.tol_rel, opt.tol_abs, increment);
    // A substep that already starts within tolerance takes no Newton iteration.
    if (r_norm <= tol_r) continue;

    double e_ref = 0.0, energy = 0.0, tol_e = 0.0;
    std::size_t negative_pivots = 0;  // most of any tangent of this substep: a limit point when any
    // Captures by reference, so the error reports the values as they stand when it is thrown.
    const auto no_convergence = [&](std::uint64_t j) {
      return E(E::NoConvergence{k, steps, j, r_norm, tol_r, trace, energy, tol_e, negative_pivots});
    };
    for (std::uint64_t j = 0;;) {
      brq_model::check_interrupt();
      // j counts completed Newton solves, and the limit is checked before another one starts.
      if (j == opt.max_iterations) throw no_convergence(j);
      // The tangent is refactored at cur unless the previous line search already left the factor
      // of the accepted trial in slots.factor.
      if (!factor_is_current) {
        sys.expand(cur.u, u_full);
        if (auto failed = nonlinear::refactor_kt(slots, sys.tangent(cur.evals, factor, u_full, slots.matrix)))
          fail_solve(*failed);
        slots.rest = sys.skew_load_rest(factor, u_full);
        nonlinear::prepare(*slots.factor, n, slots.rest);
      }
      // Cleared every iteration, so only the contraction branch of the line search can skip the
      // next refactorization.
      factor_is_current = false;
      negative_pivots = std::max(negative_pivots, slots.factor->inertia().negative);
      du = scratch.residual;
      nonlinear::solve_with_rest(*slots.factor, slots.rest, du);
      // Keeps the residual at cur for the acceptance test and the energy, because scratch.residual
      // is swapped later.
      r_old = scratch.residual;
      ++j;
      ++total;
      const double du_norm = nonlinear::norm2(du);

      double alpha = 1.0;
      bool accepted = false;
      double r_t_norm = 0.0, tol_t = 0.0;
      // Halving backtracking: with max_backtracks = 3 the trial steps are du, du/2 and du/4.
      for (std::uint64_t trial = 0; trial < opt.max_backtracks; ++trial, alpha *= 0.5) {
        for (std::size_t i = 0; i < n; ++i) u_trial[i] = cur.u[i] + alpha * du[i];
        // A trial at which an element fails to evaluate is skipped, and the step is halved.
        if (sys.eval_all(u_trial, u_full, trial_evals)) continue;
        sys.external_load(factor, u_full, scratch.load);  // the moments follow the trial's rotations
        const ResidualNorms at_trial = sys.residual(trial_evals, scratch.load, scratch.f_int, r_trial);
        r_t_norm = at_trial.norm;
        tol_t = residual_tolerance(at_trial, opt.tol_rel, opt.tol_abs);
        if (nonlinear::accept_trial(slots, du, r_old, r_norm, r_trial, r_t_norm, tol_t)) {
          accepted = true;
          break;
        }
        // Fallback acceptance: if the Newton correction from the trial contracts, the trial is
        // taken and its factored tangent is reused, which saves one factorization.
        nonlinear::LowRankRest trial_rest = sys.skew_load_rest(factor, u_full);
        if (std::isfinite(r_t_norm) &&
            nonlinear::newton_correction_contracts(trial_factor, trial_rest, *slots.symbolic,
                                                   sys.tangent(trial_evals, factor, u_full, slots.matrix), r_trial,
                                                   alpha * du_norm)) {
          slots.factor.swap(trial_factor);  // the trial's tangent serves the next iteration
          slots.rest = std::move(trial_rest);
          factor_is_current = true;
          accepted = true;
          break;
        }
      }
      // Every trial was either rejected or failed to evaluate.
      if (!accepted) throw no_convergence(j);

      // Energy of the step is |r_old · (alpha·du)|, the residual at cur times the accepted step.
      energy = 0.0;
      for (std::size_t i = 0; i < n; ++i) energy += r_old[i] * (alpha * du[i]);
      energy = std::fabs(energy);
      // The swaps move the trial into cur and hand the old buffers back as scratch for the next
      // trial, with no reallocation.
      cur.u.swap(u_trial);
      cur.evals.swap(trial_evals);
      scratch.residual.swap(r_trial);
      r_norm = r_t_norm;
      tol_r = tol_t;
      // e_ref comes from the first iteration of each substep, so the energy test is relative to
      // that substep's first step.
      if (j == 1) e_ref = std::max(energy, kSmallestNormal);
      tol_e = std::max(opt.tol_energy_rel * e_ref, opt.tol_energy_abs);
      trace.push_back(r_norm);
      // Both the residual test and the energy test must pass.
      if (r_norm <= tol_r && energy <= tol_e) break;
    }
  }

  CorotResults out;
  sys.expand(cur.u, u_full);
  out.displacements = u_full;
  std::vector<double> internal(sys.n_full, 0.0);
  sys.internal_forces(cur.evals, internal);
  out.reactions.resize(sys.n_full);
  // Reactions are internal minus external forces at full load, over all DOFs including restrained
  // ones.
  sys.external_load_full(1.0, u_full, out.reactions);
  for (std::size_t p = 0; p < sys.n_full; ++p) out.reactions[p] = internal[p] - out.reactions[p];
  for (std::size_t p = 0; p < sys.n_full; ++p) {
    // A non-finite displacement or reaction anywhere fails the whole solve.
    if (!std::isfinite(out.displacements[p]) || !std::isfinite(out.reactions[p]))
      fail_solve(brq_solver::SolveError(brq_solver::SolveErrorKind::NonFiniteSolution, "corot converged state"));
  }
  for (std::size_t k = 0; k < sys.elements.size(); ++k) {
    // cur.evals is indexed like sys.elements, which gives one force entry and one deformation
    // entry per element.
    out.bar_forces.push_back({sys.elements[k].bar_id, cur.evals[k].f_local});
    out.bar_deformations.push_back({sys.elements[k].bar_id, cur.evals[k].deformations});
  }
  out.node_ids.reserve(model.nodes.size());
  for (const brq_model::Node& node : model.nodes) out.node_ids.push_back(node.id);
  out.residual_trace = std::move(trace);
  // Newton solves summed over all substeps; a substep that starts converged adds none.
  out.iterations = total;
  return out;
}

}  // namespace brq_analysis::corot
