// The handlers of the staging events built so far, one family per source file; PhasageRun::apply
// dispatches to them after the regime guard.
#pragma once

#include "brq_analysis/phasing/phase_event.hpp"
#include "brq_analysis/phasing/phasing_state.hpp"

namespace brq_analysis::phasing::handlers {

// Activation, removal and sustained loads (structure_events.cpp).
void activate(PhasingState& state, const PhasingCtx& ctx, const event::Activate& e);
void deactivate(PhasingState& state, const PhasingCtx& ctx, const event::Deactivate& e);
void charg(PhasingState& state, const PhasingCtx& ctx, const event::Charg& e);

// Tendons (prestress_events.cpp).
void prestress(PhasingState& state, const PhasingCtx& ctx, const event::Prestress& e);
void prestress_losses(PhasingState& state, const PhasingCtx& ctx, const event::PrestressLosses& e);
void prestress_loss_ratio(PhasingState& state, const PhasingCtx& ctx, const event::PrestressLossRatio& e);
void detension(PhasingState& state, const PhasingCtx& ctx, const event::Detension& e);
void grout(PhasingState& state, const event::Grout& e);
void release_bench(PhasingState& state, const PhasingCtx& ctx, const event::ReleaseBench& e);

// The clock: creep, shrinkage and deferred losses (date_event.cpp).
void date(PhasingState& state, const PhasingCtx& ctx, const event::Date& e);

// The regime guard (regime_guard.cpp): throws the event-under-regime refusal.
void guard_regime(const PhasingState& state, const PhasingCtx& ctx, const PhaseEvent& event);

}  // namespace brq_analysis::phasing::handlers
