// Dense constrained optimiser of the tuning: minimises a weighted l1, l2 or linf norm of n factors
// under linear equality rows (a.x = b) and inequality rows (a.x <= b). l2 runs a primal active-set
// quadratic programme, l1 and linf a two-phase tableau simplex with Bland's rule. Every answer has
// passed a KKT check at 1e-9; a failed check is an error, never a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brq_analysis/reglage/optim_error.hpp"
#include "brq_analysis/reglage/reg_norm.hpp"

namespace brq_analysis::reglage::optim {

struct LinRow {
  ConstraintRef ref;
  std::vector<double> coefficients;  // n values
  double rhs = 0.0;
};

struct OptimProblem {
  std::vector<double> weights;  // n values, finite and > 0
  std::vector<LinRow> equalities;
  std::vector<LinRow> inequalities;
  std::size_t n = 0;
};

struct KktResiduals {
  double stationarity = 0.0;
  double primal_feasibility = 0.0;
  double dual_feasibility = 0.0;
  double complementarity = 0.0;
};

// Multipliers follow grad f(x) + sum lambda_k a_k + sum mu_k a_k = 0 with mu_k >= 0, in the
// problem's row order; a row dropped as empty has multiplier 0.
struct OptimSolution {
  std::vector<double> x;
  std::vector<double> equality_multipliers;
  std::vector<double> inequality_multipliers;
  double objective = 0.0;  // the norm in the caller's weights
  KktResiduals kkt;
};

// A row after scaling by its largest |coefficient|, with that scale and its caller index.
struct NormalisedRow {
  ConstraintRef ref;
  std::vector<double> a;
  double b = 0.0;
  double scale = 1.0;
  std::size_t index = 0;
};

struct NormalisedProblem {
  std::vector<NormalisedRow> equalities;
  std::vector<NormalisedRow> inequalities;
};

// What the linear programme's objective encodes.
struct NormRows {
  enum class Kind : std::uint8_t { None, L1, Linf };
  Kind kind = Kind::None;
  std::vector<double> weights;  // scaled weights (l1, linf)
};

// min c.x subject to rows.x = rhs, x >= 0 (rhs >= 0), over n_vars variables; rows are row-major.
struct StandardLp {
  std::size_t n_vars = 0;
  std::vector<double> rows;  // m x n_vars
  std::vector<double> rhs;
  std::vector<double> objective;
  std::vector<ConstraintRef> labels;

  std::size_t row_count() const { return rhs.size(); }
};

struct SimplexResult {
  std::vector<double> x;      // over the n_vars variables
  std::vector<double> duals;  // one per row
  double objective = 0.0;
  std::uint64_t pivots = 0;   // both phases
};

// Throws OptimError.
OptimSolution solve(const OptimProblem& problem, RegNorm norm);

StandardLp encode_lp(std::size_t n, const NormalisedProblem& problem, const NormRows& norm_rows);

SimplexResult simplex(const StandardLp& lp);

// The four residuals on the normalised problem, or KktViolated at the first above 1e-9 (or NaN).
KktResiduals check_kkt(double gradient_scale, const std::vector<double>& x, const std::vector<double>& g,
                       const NormalisedProblem& problem, const std::vector<double>& equality_multipliers,
                       const std::vector<double>& inequality_multipliers);

// Maps the normalised multipliers back to the caller's rows and multiplies multipliers and the
// scaled objective by w_max^2 for l2, w_max for l1 and linf: by w_max once per power, so that a
// zero stays zero and only a product past the largest double becomes infinite.
OptimSolution assemble_solution(const OptimProblem& problem, const NormalisedProblem& normalised,
                                std::vector<double> x, const std::vector<double>& equality_multipliers,
                                const std::vector<double>& inequality_multipliers, double scaled_objective,
                                const KktResiduals& kkt, double w_max, RegNorm norm);

}  // namespace brq_analysis::reglage::optim
