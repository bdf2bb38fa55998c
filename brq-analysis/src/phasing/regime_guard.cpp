// Which events a non-linear regime lets through: the superposition constructs (removals,
// prestress and losses, jacks, hinges, cables) stay linear-only.
#include "brq_analysis/analysis_error.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

// The events allowed under every regime. Any event not listed here is limited to Linear, except
// for the one Date case below.
bool passes_nonlinear(const PhaseEvent& event) {
  return std::holds_alternative<event::Activate>(event) || std::holds_alternative<event::Charg>(event) ||
         std::holds_alternative<event::Etat>(event) || std::holds_alternative<event::Sauver>(event) ||
         std::holds_alternative<event::ActivatePlaced>(event) ||
         std::holds_alternative<event::ModifySection>(event) || std::holds_alternative<event::SetRegime>(event);
}

}  // namespace

void guard_regime(const PhasingState& state, const PhasingCtx& ctx, const PhaseEvent& event) {
  // Under Linear, every event passes.
  if (state.regime == AnalysisRegime::Linear || passes_nonlinear(event)) return;
  // Date passes only under SecondOrder with a Kelvin chain kernel. Date under Corotational, or
  // with any other kernel, is refused.
  if (std::holds_alternative<event::Date>(event) && state.regime == AnalysisRegime::SecondOrder &&
      std::holds_alternative<KelvinChainKernel>(ctx.kernel())) {
    return;
  }
  // The error names the event and the regime that is active.
  throw AnalysisError(AnalysisError::Regime{
      {RegimeReject::EventUnderRegime,
       std::string("event ") + event_name(event) + " under the " + regime_name(state.regime) +
           " regime: its algebra is a superposition (linear-only) construct in v1 — switch back with "
           "SetRegime(Linear) first, or keep the stage linear (each lift is its own roadmap derivation)"}});
}

}  // namespace brq_analysis::phasing::handlers
