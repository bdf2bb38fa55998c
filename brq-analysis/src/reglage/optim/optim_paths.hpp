// The two solution methods of the optimiser, on the normalised rows and the scaled weights; each
// returns x, the normalised multipliers, the scaled objective and the KKT residuals.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_analysis/reglage/optim.hpp"

namespace brq_analysis::reglage::optim {

struct ScaledAnswer {
  std::vector<double> x;
  std::vector<double> equality_multipliers;
  std::vector<double> inequality_multipliers;
  double objective = 0.0;
  KktResiduals kkt;
  std::uint64_t pivots = 0;      // simplex pivots (for l2 those of the starting programme)
  std::uint64_t kkt_solves = 0;  // working-set KKT systems solved (l2)
};

// Rows scaled by their largest |coefficient|; empty rows are dropped or, when they cannot hold,
// make the problem Infeasible.
NormalisedProblem normalise(const OptimProblem& problem);

ScaledAnswer solve_l2_active_set(std::size_t n, const std::vector<double>& weights, const NormalisedProblem& problem);

ScaledAnswer solve_lp_norm(std::size_t n, const std::vector<double>& weights, const NormalisedProblem& problem,
                           RegNorm norm);

// x = positive part minus negative part of each of the n factors.
std::vector<double> split_difference(std::size_t n, const std::vector<double>& lp_x);

}  // namespace brq_analysis::reglage::optim
