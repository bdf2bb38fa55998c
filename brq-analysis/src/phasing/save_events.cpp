// Sauver: a resumable snapshot of the run. Refused where the snapshot could not carry what the
// run depends on: hereditary stress histories, or increments solved under a non-linear regime.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

// Builds the regime error for a snapshot, with the label and the reason given by the caller.
AnalysisError save_on_nonlinear(const std::string& label, const std::string& reason) {
  return AnalysisError(AnalysisError::Regime{
      {RegimeReject::SaveOnNonlinearTimeline,
       "SAUVER '" + label + "' on a GNL-bearing timeline (" + reason +
           "): the regime stamps are not part of snapshot schema v2 and a silently stamp-less snapshot would resume "
           "claiming all-linear provenance — hard reject (the HereditarySnapshotUnsupported doctrine)"}});
}

}  // namespace

void sauver(const PhasingState& state, const PhasingCtx& ctx, const event::Sauver& e,
            std::vector<std::pair<std::string, PhasingSnapshot>>& snapshots) {
  // Both hereditary kernels are refused whatever the regime is.
  if (std::holds_alternative<VolterraKernel>(ctx.kernel())) {
    throw AnalysisError(AnalysisError::HereditarySnapshot{"volterra"});
  }
  if (std::holds_alternative<KelvinChainKernel>(ctx.kernel())) {
    throw AnalysisError(AnalysisError::HereditarySnapshot{"kelvin_chain"});
  }
  // Refused when a non-linear regime is active now.
  if (state.regime != AnalysisRegime::Linear) {
    throw save_on_nonlinear(e.label, std::string("regime ") + regime_name(state.regime) + " active");
  }
  // Also refused when an earlier non-linear increment was stamped, even after a switch back to
  // Linear. The first such stamp is the one named.
  for (const RegimeStamp& stamp : state.regime_stamps) {
    if (stamp.regime == AnalysisRegime::Linear) continue;
    throw save_on_nonlinear(e.label, std::string("a ") + regime_name(stamp.regime) + "-regime increment was solved (" +
                                         stamp.increment_class + ")");
  }
  // Snapshots are appended in event order, and a repeated label is not checked here.
  snapshots.emplace_back(e.label, state.to_snapshot(ctx, e.label));
}

}  // namespace brq_analysis::phasing::handlers
