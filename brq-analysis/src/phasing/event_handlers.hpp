// The handlers of the staging events built so far, one family per source file; PhasageRun::apply
// dispatches to them after the regime guard.
#pragma once

#include "brq_analysis/phasing/phase_event.hpp"
#include "brq_analysis/phasing/phasing_snapshot.hpp"
#include "brq_analysis/phasing/phasing_state.hpp"

#include <string>
#include <utility>
#include <vector>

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

// Save points (save_events.cpp): appends (label, snapshot) to the run's list.
void sauver(const PhasingState& state, const PhasingCtx& ctx, const event::Sauver& e,
            std::vector<std::pair<std::string, PhasingSnapshot>>& snapshots);

// Jacks and support replacement (support_events.cpp).
void jack(PhasingState& state, const PhasingCtx& ctx, const event::Jack& e);
void jack_to_zero(PhasingState& state, const PhasingCtx& ctx, const event::JackToZero& e);
void replace_support(PhasingState& state, const PhasingCtx& ctx, const event::ReplaceSupport& e);

// Phase hinges (hinge_events.cpp).
void place_hinge(PhasingState& state, const PhasingCtx& ctx, const event::PlaceHinge& e);
void close_hinge(PhasingState& state, const event::CloseHinge& e);
void replace_hinge(PhasingState& state, const PhasingCtx& ctx, const event::ReplaceHinge& e);

// Placed activation (placement_events.cpp) and section swaps (section_events.cpp).
void activate_placed(PhasingState& state, const PhasingCtx& ctx, const event::ActivatePlaced& e);
void modify_section(PhasingState& state, const PhasingCtx& ctx, const event::ModifySection& e);

// The regime switch (regime_switch.cpp): refusals in order, nothing changed on a refusal.
void set_regime(PhasingState& state, const PhasingCtx& ctx, const event::SetRegime& e);

// After `subject` ("Charg", "Date creep") was solved under a non-linear regime at `date`: the
// ledger note, unless an earlier event already set one (nonlinear_note.cpp).
void note_nonlinear_solve(PhasingState& state, const char* subject, double date);

// The regime guard (regime_guard.cpp): throws the event-under-regime refusal.
void guard_regime(const PhasingState& state, const PhasingCtx& ctx, const PhaseEvent& event);

}  // namespace brq_analysis::phasing::handlers
