// A tree of variants: branches that share a solved prefix, each replayed on its own context and
// copy of the prefix state on the worker pool, collected in branch order.
#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::phasing {

std::vector<PhasageResult> PhasageRun::run_variants(const std::vector<std::vector<PhaseEvent>>& branches) const {
  if (branches.empty()) throw AnalysisError(AnalysisError::NoVariantBranches{});
  return brq_model::parallel_map_ordered<PhasageResult>(branches.size(), 1, [&](std::size_t i) {
    PhasingCtx ctx = PhasingCtx::create(ctx_.shared_model(), ctx_.shared_law(), ctx_.t0());
    ctx.set_kernel(ctx_.kernel());
    PhasageRun branch(std::move(ctx), state_);
    branch.snapshots_ = snapshots_;
    branch.resumed_from_ = resumed_from_;
    branch.run(branches[i]);
    return std::move(branch).into_result();
  });
}

std::vector<PhasageResult> solve_phasage_variants(const brq_model::Model& model,
                                                  const brq_model::creep::TimeDependentConcrete& law, double t0,
                                                  const std::vector<PhaseEvent>& prefix,
                                                  const std::vector<std::vector<PhaseEvent>>& branches) {
  PhasageRun run = PhasageRun::new_with_kernel(std::make_shared<const brq_model::Model>(model),
                                               std::make_shared<const brq_model::creep::TimeDependentConcrete>(law),
                                               OneShotKernel{}, t0);
  run.run(prefix);
  return run.run_variants(branches);
}

}  // namespace brq_analysis::phasing
