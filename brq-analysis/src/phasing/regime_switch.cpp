// SetRegime: a non-linear regime only where its tangents can carry the run's state — no
// hereditary stress history outside the second-order composition, no open hinge, no active
// cable, no tendon whose losses are redistributed by superposition.
#include <algorithm>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

AnalysisError refusal(std::string text) {
  return AnalysisError(AnalysisError::Regime{{RegimeReject::RegimeSwitch, std::move(text)}});
}

}  // namespace

// Only a switch into a non-linear regime is checked; switching back to Linear always succeeds.
// Asking for the regime already in force does nothing.
void set_regime(PhasingState& state, const PhasingCtx& ctx, const event::SetRegime& e) {
  if (e.regime == state.regime) return;
  if (e.regime != AnalysisRegime::Linear) {
    const std::string name = regime_name(e.regime);
    // A Volterra kernel refuses every non-linear regime.
    if (std::holds_alternative<VolterraKernel>(ctx.kernel())) {
      throw refusal("SetRegime(" + name +
                    ") on a volterra-kernel run: the Volterra integrator re-walks the full stress history per window "
                    "(the out-of-loop oracle — exactness over speed) and is not interleaved with the GNL machinery; "
                    "the supported composition is kernel kelvin_chain x regime second_order (E12)");
    }
    // A Kelvin chain kernel refuses only Corotational, so SecondOrder gets through to the checks
    // that follow.
    if (std::holds_alternative<KelvinChainKernel>(ctx.kernel()) && e.regime == AnalysisRegime::Corotational) {
      throw refusal(
          "SetRegime(corotational) on a kelvin_chain-kernel run: the v1 corotational increment starts stress-free at "
          "the accumulated configuration (no initial-force slot in the EICR element), so the locked-in compression "
          "that drives and amplifies interleaved creep would be silently absent — use SecondOrder (the E12 "
          "composition) or the NL-2.x initial-stress corot lift");
    }
    // A single open hinge is enough to refuse the switch.
    if (std::any_of(state.hinges.begin(), state.hinges.end(), [](const auto& h) { return !h.second.closed; })) {
      throw refusal("SetRegime(" + name +
                    ") with OPEN phase hinges: a hinge is an ART-class end release, unrepresentable in both GNL "
                    "tangents (E1 gate / ADR-015) — clavage (CloseHinge) first");
    }
    if (!state.active_cables.empty()) {
      throw refusal(active_cables_refusal(e.regime));
    }
    // Only tendons with both Ap and Ep positive block the switch; tendons missing either one pass.
    if (std::any_of(state.live_tendons.begin(), state.live_tendons.end(),
                    [](const LiveTendon& t) { return t.losses.ap > 0.0 && t.losses.ep > 0.0; })) {
      throw refusal("SetRegime(" + name +
                    ") with live loss-tracked tendons: the K = 1 elastic redistribution is a superposition "
                    "construct — tension after the GNL stage, or use constant-force tendons");
    }
  }
  // The checks run in the order shown, so only the first one that fails is reported.
  state.regime = e.regime;
}

}  // namespace brq_analysis::phasing::handlers
