#include "reglage/cable_tuning.hpp"
#include "reglage/outer_pass.hpp"

namespace brq_analysis::reglage {

ReglageResult solve_cable_path(const brq_model::Model& model, std::span<const UnknownEntry> unknowns,
                               std::span<const TargetEntry> targets, RegNorm norm, const ReglageOptions& options,
                               const ResolvedRequest& resolved) {
  CableTuning tuning(model, resolved, options);
  const PassContext ctx{unknowns, targets, norm, options, resolved};
  PassLoop loop(ctx);
  std::vector<double> x(resolved.unknowns.size(), 0.0);
  cable_static::CableStaticResults state = tuning.measure(x);
  std::vector<double> y = tuning.observables(state);
  for (;;) {
    const PassStep step = optimise_pass(ctx, tuning.sensitivities(state), y, x);
    x = step.solution.x;
    state = tuning.measure(x);
    y = tuning.observables(state);
    if (auto done = loop.close_pass(step, x, y)) {
      done->state = std::move(state);
      return std::move(*done);
    }
  }
}

}  // namespace brq_analysis::reglage
