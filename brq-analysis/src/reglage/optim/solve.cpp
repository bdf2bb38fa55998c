/*
 * Scales the problem, dispatches it to the L2 path or the LP path, and maps the answer back. solve
 * divides the weights by their largest value and each row by its largest |coefficient|, then runs
 * the chosen path on these scaled inputs. assemble_solution undoes both scalings on the
 * multipliers and the objective and places each multiplier at its row's original index.
 */
#include <algorithm>
#include <cmath>

#include "reglage/optim/optim_paths.hpp"

namespace brq_analysis::reglage::optim {
// Empty rows that cannot hold are collected and reported together.
NormalisedProblem normalise(const OptimProblem& problem) {
  NormalisedProblem out;
  std::vector<ConstraintRef> offending;
  auto take = [&](const std::vector<LinRow>& rows, std::vector<NormalisedRow>& kept, bool equality) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const LinRow& row = rows[k];
      double a_max = 0.0;
      // A NaN coefficient keeps the row (and fails the final check); a NaN right-hand side
      // never holds.
      for (double a : row.coefficients) a_max = std::isnan(a) ? a : std::max(a_max, std::abs(a));
      // An all-zero row cannot be scaled. It is dropped when it holds (an equality rhs within
      // 1e-11 of 0, an inequality rhs at least -1e-11) and is recorded as offending otherwise.
      if (a_max == 0.0) {
        if (equality ? !(std::abs(row.rhs) <= 1e-11) : !(row.rhs >= -1e-11)) offending.push_back(row.ref);
        continue;
      }
      // Example: coefficients [2, -4] with rhs 8 give a_max 4, a = [0.5, -1], b = 2 and scale 4,
      // and k keeps the row's position in the caller's list.
      NormalisedRow n{row.ref, row.coefficients, row.rhs / a_max, a_max, k};
      for (double& a : n.a) a /= a_max;
      kept.push_back(std::move(n));
    }
  };
  take(problem.equalities, out.equalities, true);
  take(problem.inequalities, out.inequalities, false);
  if (!offending.empty()) throw OptimError(OptimError::Infeasible{std::move(offending)});
  return out;
}

std::vector<double> split_difference(std::size_t n, const std::vector<double>& lp_x) {
  std::vector<double> x(n);
  // lp_x holds n positive parts followed by n negative parts, so for n = 2, lp_x = [3, 0, 0, 1]
  // gives x = [3, -1].
  for (std::size_t i = 0; i < n; ++i) x[i] = lp_x[i] - lp_x[n + i];
  return x;
}

OptimSolution assemble_solution(const OptimProblem& problem, const NormalisedProblem& normalised,
                                std::vector<double> x, const std::vector<double>& equality_multipliers,
                                const std::vector<double>& inequality_multipliers, double scaled_objective,
                                const KktResiduals& kkt, double w_max, RegNorm norm) {
  const auto in_caller_weights = [&](double v) { return norm == RegNorm::L2 ? v * w_max * w_max : v * w_max; };
  OptimSolution s;
  s.x = std::move(x);
  auto place = [&](const std::vector<NormalisedRow>& rows, const std::vector<double>& mult, std::size_t count) {
    std::vector<double> out(count, 0.0);
    // Dividing by the row scale undoes normalise, and in_caller_weights then applies w_max for
    // L1/Linf or w_max squared for L2. Example: L1 with w_max 10, scale 4 and scaled multiplier 2
    // gives 5. Dropped empty rows keep 0.
    for (std::size_t k = 0; k < rows.size(); ++k) out[rows[k].index] = in_caller_weights(mult[k] / rows[k].scale);
    return out;
  };
  s.equality_multipliers = place(normalised.equalities, equality_multipliers, problem.equalities.size());
  s.inequality_multipliers = place(normalised.inequalities, inequality_multipliers, problem.inequalities.size());
  s.objective = in_caller_weights(scaled_objective);
  s.kkt = kkt;
  return s;
}

OptimSolution solve(const OptimProblem& problem, RegNorm norm) {
  double w_max = 0.0;
  for (double w : problem.weights) w_max = std::max(w_max, w);
  std::vector<double> scaled = problem.weights;
  for (double& w : scaled) w /= w_max;
  const NormalisedProblem normalised = normalise(problem);

  const ScaledAnswer answer = norm == RegNorm::L2 ? solve_l2_active_set(problem.n, scaled, normalised)
                                                  : solve_lp_norm(problem.n, scaled, normalised, norm);
  return assemble_solution(problem, normalised, answer.x, answer.equality_multipliers,
                           answer.inequality_multipliers, answer.objective, answer.kkt, w_max, norm);
}

}  // namespace brq_analysis::reglage::optim
