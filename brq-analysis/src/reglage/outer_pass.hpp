// One outer pass of either tuning path about the current point, and the closing of a run.
#pragma once

#include <span>
#include <vector>

#include "brq_analysis/reglage/reglage.hpp"

namespace brq_analysis::reglage {

struct PassContext {
  std::span<const UnknownEntry> unknowns;
  std::span<const TargetEntry> targets;
  RegNorm norm = RegNorm::L2;
  const ReglageOptions& options;
  const ResolvedRequest& resolved;
};

struct PassStep {
  optim::OptimProblem problem;
  optim::OptimSolution solution;
  double drift = 0.0;
};

// Rank test of the equality targets, compiled problem, optimisation (its Infeasible turned into
// described texts, its other errors wrapped) and the drift of the new factors from x.
PassStep optimise_pass(const PassContext& ctx, const std::vector<std::vector<double>>& rows,
                       const std::vector<double>& y, const std::vector<double>& x);

// Tracks the passes: after each re-evaluation, either the converged result or, at the last pass,
// NoConvergence.
class PassLoop {
 public:
  explicit PassLoop(const PassContext& ctx);

  // Records the pass that produced (step, x, y); returns the result when converged, throws
  // NoConvergence when the passes are spent, and returns nullopt otherwise. Converged: the drift
  // and the violation within their tolerances; or, when the equality targets are as many as the
  // unknowns (the targets alone fix the factors), the violation within its tolerance and a drift
  // that no longer halves from pass to pass (it has reached the noise of the re-analysis).
  std::optional<ReglageResult> close_pass(const PassStep& step, const std::vector<double>& x,
                                          const std::vector<double>& y);

 private:
  const PassContext& ctx_;
  bool targets_fix_factors_ = false;  // square system of equalities
  double last_drift_ = -1.0;          // none yet
  std::vector<double> trace_;
};

}  // namespace brq_analysis::reglage
