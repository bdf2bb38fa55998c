/*
 * Runs the corot-layer steps of a path-following driver. start_corot builds the system, refuses a
 * load that is exactly zero, evaluates at u = 0 and factorises the tangent at λ = 0, accepting it
 * only with no negative pivot. The FactorSlots filled by factor_tangent (the factor and its
 * prepared skew rest) are what solve_held reads, so a successful factorisation must come first.
 */
#include "corot_drive.hpp"

#include <algorithm>

#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::nonlinear::detail {

using corot::NonlinearError;

namespace {
// Solver failures are wrapped twice, first as AnalysisError Solve, then as NonlinearError
// Analysis.
[[noreturn]] void fail_solve(const brq_solver::SolveError& e) {
  throw NonlinearError(NonlinearError::Analysis{AnalysisError(AnalysisError::Solve(e))});
}
}  // namespace

bool factor_tangent(const corot::CorotSystem& sys, const corot::Evaluations& evals, double lambda,
                    std::span<const double> u_full, FactorSlots& slots) {
  const auto failed = refactor_kt(slots, sys.tangent(evals, lambda, u_full, slots.matrix));
  if (!failed) {
    // The rest is recomputed and prepared only after a successful factorisation, so the factor and
    // rest held in slots always belong to the same tangent.
    slots.rest = sys.skew_load_rest(lambda, u_full);
    prepare(*slots.factor, sys.n_free, slots.rest);
    return true;
  }
  // Because fail_solve never returns, every other path has already returned.
  if (failed->zero_pivot()) return false;
  fail_solve(*failed);
}

void factor_tangent_strict(const corot::CorotSystem& sys, const corot::Evaluations& evals, double lambda,
                           std::span<const double> u_full, FactorSlots& slots) {
  if (const auto failed = refactor_kt(slots, sys.tangent(evals, lambda, u_full, slots.matrix))) fail_solve(*failed);
  slots.rest = sys.skew_load_rest(lambda, u_full);
  prepare(*slots.factor, sys.n_free, slots.rest);
}

StartOutcome start_corot(const brq_model::Model& model) {
  StartOutcome out;
  CorotStart s{corot::CorotSystem::build(model), {}, {}};
  // Refused before any element is evaluated or factorised.
  if (std::all_of(s.sys.loads.rhs.begin(), s.sys.loads.rhs.end(), [](double v) { return v == 0.0; })) {
    out.refusal = StartRefusal::ZeroLoadDirection;
    return out;
  }
  std::vector<double> u(s.sys.n_free, 0.0), u_full(s.sys.n_full, 0.0);
  auto first = s.sys.eval_all(u, u_full);
  if (auto* bad = std::get_if<corot::EvalFailure>(&first))
    throw NonlinearError(NonlinearError::ElementFailure{bad->bar, bad->invalid});
  s.evals = std::move(std::get<corot::Evaluations>(first));
  if (!factor_tangent(s.sys, s.evals, 0.0, u_full, s.slots)) {
    out.refusal = StartRefusal::NotPositiveDefinite;
    return out;
  }
  // An exactly singular tangent returns earlier, so this count is only reached after a complete
  // factorisation.
  out.negative_pivots = s.slots.factor->inertia().negative;
  if (out.negative_pivots != 0) {
    out.refusal = StartRefusal::NotPositiveDefinite;
    return out;
  }
  out.start = std::move(s);
  return out;
}

std::vector<double> solve_held(const FactorSlots& slots, const std::vector<double>& b) {
  std::vector<double> x = b;
  solve_with_rest(*slots.factor, slots.rest, x);
  return x;
}

std::variant<Evaluated, corot::EvalFailure> evaluate_at(const corot::CorotSystem& sys, const std::vector<double>& u,
                                                        double lambda, double tol_rel, double tol_abs,
                                                        NewtonScratch& scratch, std::vector<double>& u_full) {
  auto evaluated = sys.eval_all(u, u_full);
  if (auto* failed = std::get_if<corot::EvalFailure>(&evaluated)) return *failed;
  Evaluated out{std::move(std::get<corot::Evaluations>(evaluated)), 0.0, 0.0};
  // The load is taken at u_full, which eval_all has just filled from u.
  sys.external_load(lambda, u_full, scratch.load);
  const corot::ResidualNorms norms = sys.residual(out.evals, scratch.load, scratch.f_int, scratch.residual);
  out.r_norm = norms.norm;
  out.tol = corot::residual_tolerance(norms, tol_rel, tol_abs);
  return out;
}

}  // namespace brq_analysis::nonlinear::detail
