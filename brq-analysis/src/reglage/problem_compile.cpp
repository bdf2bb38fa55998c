/*
 * Turns resolved targets and unknown bounds into the linearised optimisation problem about the
 * current point x. It also maps the solver's multipliers back onto targets and unknowns, names
 * each constraint for messages, and measures how far responses sit from their goals. Each
 * constraint carries a ConstraintRef whose kind and index lead back to target j or unknown k.
 * net_multipliers and describe read only that ref, so they do not depend on the order in which
 * rows are pushed. Violations are divided by each target's scale, so one tolerance serves targets
 * of any size.
 */
#include <algorithm>
#include <cmath>

#include "brq_analysis/reglage/reglage.hpp"

namespace brq_analysis::reglage {

using optim::ConstraintRef;
using Kind = ConstraintRef::Kind;

// Row j is the sensitivity of response j, so a new point x' predicts y[j] + row·(x' − x); moving
// row·x to the right side states each constraint in x' alone. Example: row [2], x [1], y 5,
// equality 7 gives l = 2 and right side 2 + 2 = 4, so 2x' = 4 and x' = 2 predicts 5 + 2·1 = 7.
optim::OptimProblem compile_problem(std::size_t n, const std::vector<double>& weights, const Bounds& bounds,
                                    const std::vector<std::vector<double>>& rows,
                                    const std::vector<ResolvedTarget>& targets, const std::vector<double>& y,
                                    const std::vector<double>& x) {
  optim::OptimProblem p;
  p.n = n;
  p.weights = weights;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const ResolvedTarget& t = targets[j];
    const std::vector<double>& row = rows[j];
    double l = 0.0;
    for (std::size_t i = 0; i < std::min(row.size(), x.size()); ++i) l += row[i] * x[i];
    if (t.goal == ResolvedTarget::Goal::Equality) {
      p.equalities.push_back({{Kind::TargetEquality, j}, row, l + (t.lower - y[j])});
      continue;
    }
    // A range gives one row per finite side, the lower side negated into the same ≤ form, so a
    // side at ±∞ adds no row.
    if (std::isfinite(t.upper)) p.inequalities.push_back({{Kind::TargetUpper, j}, row, l + (t.upper - y[j])});
    if (std::isfinite(t.lower)) {
      std::vector<double> negated = row;
      for (double& v : negated) v = -v;
      p.inequalities.push_back({{Kind::TargetLower, j}, std::move(negated), -(l + (t.lower - y[j]))});
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<double> e(n, 0.0);
    // Bounds are unit rows; e is shared by both sides, and the lower bound's −1 overwrites the
    // upper's +1 at the same k.
    if (std::isfinite(bounds[k].second)) {
      e[k] = 1.0;
      p.inequalities.push_back({{Kind::UnknownUpper, k}, e, bounds[k].second});
    }
    if (std::isfinite(bounds[k].first)) {
      e[k] = -1.0;
      p.inequalities.push_back({{Kind::UnknownLower, k}, e, -bounds[k].first});
    }
  }
  return p;
}

NetMultipliers net_multipliers(const optim::OptimSolution& solution, const optim::OptimProblem& problem,
                               std::size_t m, std::size_t n) {
  // The multipliers of a target or unknown fold into one signed number, where upper sides add and
  // lower sides subtract. An equality target gets no range rows, so its assigned value is never
  // added to.
  NetMultipliers net{std::vector<double>(m, 0.0), std::vector<double>(n, 0.0)};
  for (std::size_t k = 0; k < problem.equalities.size(); ++k) {
    net.targets[problem.equalities[k].ref.index] = solution.equality_multipliers[k];
  }
  for (std::size_t k = 0; k < problem.inequalities.size(); ++k) {
    const ConstraintRef& ref = problem.inequalities[k].ref;
    const double mu = solution.inequality_multipliers[k];
    switch (ref.kind) {
      case Kind::TargetUpper: net.targets[ref.index] += mu; break;
      case Kind::TargetLower: net.targets[ref.index] -= mu; break;
      case Kind::UnknownUpper: net.bounds[ref.index] += mu; break;
      case Kind::UnknownLower: net.bounds[ref.index] -= mu; break;
      case Kind::TargetEquality: break;
    }
  }
  return net;
}

std::string describe(const ConstraintRef& row, std::span<const TargetEntry> targets,
                     std::span<const UnknownEntry> unknowns) {
  const std::string index = std::to_string(row.index);
  switch (row.kind) {
    case Kind::TargetEquality: return "target " + index + " equality on " + debug_text(targets[row.index].observable);
    case Kind::TargetUpper:
      return "target " + index + " upper range side on " + debug_text(targets[row.index].observable);
    case Kind::TargetLower:
      return "target " + index + " lower range side on " + debug_text(targets[row.index].observable);
    case Kind::UnknownUpper: return "unknown " + index + " upper bound on " + debug_text(unknowns[row.index].unknown);
    case Kind::UnknownLower: return "unknown " + index + " lower bound on " + debug_text(unknowns[row.index].unknown);
  }
  return {};
}

// Range example: lower 10, upper 20, scale 20 and y = 25 give (25 − 20)/20 = 0.25; any y inside
// the range gives 0.
double scaled_violation(const ResolvedTarget& target, double y) {
  if (std::isnan(y)) return y;  // an unmeasured observable never reads as met
  if (target.goal == ResolvedTarget::Goal::Equality) return std::abs(y - target.lower) / target.scale;
  double v = 0.0;
  if (std::isfinite(target.lower)) v = std::max(v, target.lower - y);
  if (std::isfinite(target.upper)) v = std::max(v, y - target.upper);
  return v / target.scale;
}

double max_scaled_violation(const std::vector<ResolvedTarget>& targets, const std::vector<double>& y) {
  double v = 0.0;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    const double s = scaled_violation(targets[j], y[j]);
    // One NaN makes the whole maximum NaN, which fails any tolerance compare; with no targets the
    // result is 0.
    if (std::isnan(s)) return s;
    v = std::max(v, s);
  }
  return v;
}

}  // namespace brq_analysis::reglage
