/*
 * Runs one outer pass of the tuning and decides whether the loop may stop. optimise_pass validates
 * the equality targets, compiles and solves the problem for the current x and y, turns optimiser
 * errors into ReglageError and measures how far x moved. PassLoop::close_pass then records the
 * target violation and tests convergence. It returns the finished result, throws after max_outer
 * passes, or returns nothing so that another pass runs.
 */
#include "reglage/outer_pass.hpp"

#include <algorithm>
#include <cmath>

#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::reglage {

PassStep optimise_pass(const PassContext& ctx, const std::vector<std::vector<double>>& rows,
                       const std::vector<double>& y, const std::vector<double>& x) {
  brq_model::check_interrupt();
  const std::vector<ResolvedTarget>& targets = ctx.resolved.targets;
  std::vector<EqualityRow> equalities;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    if (targets[j].goal == ResolvedTarget::Goal::Equality) equalities.push_back({j, rows[j], targets[j].lower});
  }
  check_equality_structure(equalities, ctx.options.svd_rank_tol);

  PassStep step;
  step.problem = compile_problem(x.size(), ctx.resolved.weights, ctx.resolved.bounds, rows, targets, y, x);
  try {
    step.solution = optim::solve(step.problem, ctx.norm);
  } catch (const optim::OptimError& e) {
    // Infeasibility is reported with each offending row described in terms of targets and
    // unknowns, and any other optimiser failure is wrapped as Optimizer.
    if (const auto* inf = std::get_if<optim::OptimError::Infeasible>(&e.payload())) {
      std::vector<std::string> texts;
      for (const optim::ConstraintRef& row : inf->rows) texts.push_back(describe(row, ctx.targets, ctx.unknowns));
      throw ReglageError(ReglageError::Infeasible{std::move(texts)});
    }
    throw ReglageError(ReglageError::Optimizer{e});
  }
  double moved = 0.0;
  double size = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    moved = std::max(moved, std::abs(step.solution.x[i] - x[i]));
    size = std::max(size, std::abs(step.solution.x[i]));
  }
  // Drift is the largest change relative to the solution's size, taken as at least 1. For example,
  // x = [1, 2] solved to [1.5, 4] gives moved 2, size 4 and drift 0.5.
  step.drift = moved / std::max(1.0, size);
  return step;
}

namespace {

// The objective and the multipliers come back in the caller's weights, which may carry them past
// the largest double (an l2 objective in weights past 1e154).
void require_finite_in_weights(const ReglageResult& r, const std::vector<double>& weights) {
  const auto finite = [](const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
  };
  // The first non-finite group found picks the message, and the error names the largest weight
  // (the first one on ties) together with its index.
  const char* what = !std::isfinite(r.objective)      ? "the objective in these weights passes"
                     : !finite(r.target_multipliers) ? "the target multipliers in these weights pass"
                     : !finite(r.bound_multipliers)  ? "the bound multipliers in these weights pass"
                                                     : nullptr;
  if (what == nullptr) return;
  const auto largest = std::max_element(weights.begin(), weights.end());
  throw ReglageError(ReglageError::WeightOutOfRange{
      static_cast<std::uint64_t>(largest - weights.begin()), *largest,
      brq_model::fmt("{} the largest finite number", what)});
}

}  // namespace

PassLoop::PassLoop(const PassContext& ctx) : ctx_(ctx) {
  const std::vector<ResolvedTarget>& targets = ctx.resolved.targets;
  // True when every target is an equality and there are exactly as many targets as unknowns, which
  // the stall test in close_pass relies on.
  targets_fix_factors_ =
      targets.size() == ctx.resolved.unknowns.size() &&
      std::all_of(targets.begin(), targets.end(), [](const ResolvedTarget& t) { return t.goal == ResolvedTarget::Goal::Equality; });
}

std::optional<ReglageResult> PassLoop::close_pass(const PassStep& step, const std::vector<double>& x,
                                                  const std::vector<double>& y) {
  const double violation = max_scaled_violation(ctx_.resolved.targets, y);
  trace_.push_back(violation);
  const ReglageOptions& o = ctx_.options;
  // A stall counts only when targets fix factors and a previous drift is recorded. A drift that
  // fails to halve, such as 0.1 then 0.06, is then accepted once the violation is within
  // tolerance. last_drift_ is updated first so that the next pass compares with this one.
  const bool stalled = targets_fix_factors_ && last_drift_ >= 0.0 && step.drift >= 0.5 * last_drift_;
  last_drift_ = step.drift;
  if (violation <= o.tol_feas_rel && (step.drift <= o.tol_drift_rel || stalled)) {
    NetMultipliers net = net_multipliers(step.solution, step.problem, y.size(), x.size());
    ReglageResult r;
    r.factors = x;
    r.observables = y;
    r.violation_trace = trace_;
    r.target_multipliers = std::move(net.targets);
    r.bound_multipliers = std::move(net.bounds);
    r.objective = step.solution.objective;
    r.iterations = trace_.size();
    r.max_violation = violation;
    const optim::KktResiduals& k = step.solution.kkt;
    r.kkt = {k.stationarity, k.primal_feasibility, k.dual_feasibility, k.complementarity};
    require_finite_in_weights(r, ctx_.resolved.weights);
    return r;
  }
  // trace_ already includes this pass, so max_outer bounds the number of passes solved.
  if (trace_.size() >= o.max_outer) {
    throw ReglageError(ReglageError::NoConvergence{o.max_outer, violation, step.drift, trace_});
  }
  return std::nullopt;
}

}  // namespace brq_analysis::reglage
