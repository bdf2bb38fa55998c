// One event of a staging run: the regime guard, then the handler of its family.
#include <string>

#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_model/interrupt.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing {

namespace {

// One overload per PhaseEvent alternative, so std::visit reaches exactly one handler for each
// event; an alternative with no overload makes the visit fail to compile. It holds references to
// the run's state, context and snapshot list, so every handler changes the run in place rather
// than returning a new state.
struct Dispatch {
  PhasingState& state;
  const PhasingCtx& ctx;
  std::vector<std::pair<std::string, PhasingSnapshot>>& snapshots;

  void operator()(const event::Activate& e) const { handlers::activate(state, ctx, e); }
  void operator()(const event::Deactivate& e) const { handlers::deactivate(state, ctx, e); }
  void operator()(const event::Charg& e) const { handlers::charg(state, ctx, e); }
  void operator()(const event::Prestress& e) const { handlers::prestress(state, ctx, e); }
  void operator()(const event::PrestressLosses& e) const { handlers::prestress_losses(state, ctx, e); }
  void operator()(const event::PrestressLossRatio& e) const { handlers::prestress_loss_ratio(state, ctx, e); }
  void operator()(const event::Detension& e) const { handlers::detension(state, ctx, e); }
  // Grout and CloseHinge are the only handlers given no context.
  void operator()(const event::Grout& e) const { handlers::grout(state, e); }
  void operator()(const event::ReleaseBench& e) const { handlers::release_bench(state, ctx, e); }
  void operator()(const event::Date& e) const { handlers::date(state, ctx, e); }
  // Etat has no handler: it appends a copy of the accumulated state under the event's label, in
  // event order, with no check for a repeated label.
  void operator()(const event::Etat& e) const { state.etats.emplace_back(e.label, state.acc); }
  // Sauver is the only event that receives the snapshot list.
  void operator()(const event::Sauver& e) const { handlers::sauver(state, ctx, e, snapshots); }
  void operator()(const event::Jack& e) const { handlers::jack(state, ctx, e); }
  void operator()(const event::JackToZero& e) const { handlers::jack_to_zero(state, ctx, e); }
  void operator()(const event::ReplaceSupport& e) const { handlers::replace_support(state, ctx, e); }
  void operator()(const event::PlaceHinge& e) const { handlers::place_hinge(state, ctx, e); }
  void operator()(const event::CloseHinge& e) const { handlers::close_hinge(state, e); }
  void operator()(const event::ReplaceHinge& e) const { handlers::replace_hinge(state, ctx, e); }
  void operator()(const event::ActivatePlaced& e) const { handlers::activate_placed(state, ctx, e); }
  void operator()(const event::ModifySection& e) const { handlers::modify_section(state, ctx, e); }
  void operator()(const event::ActivateCables& e) const { handlers::activate_cables(state, ctx, e); }
  void operator()(const event::TensionCables& e) const { handlers::tension_cables(state, ctx, e); }
  void operator()(const event::CableThermal& e) const { handlers::cable_thermal(state, ctx, e); }
  void operator()(const event::SetRegime& e) const { handlers::set_regime(state, ctx, e); }
};

}  // namespace

// The steps run in a fixed order for each event: first the interrupt check, then the regime guard,
// which sees the whole event before its handler runs, then the handler picked by the event's
// alternative.
void PhasageRun::apply(const PhaseEvent& event) {
  // Checked once per event, so a long timeline can be stopped between events.
  brq_model::check_interrupt();
  handlers::guard_regime(state_, ctx_, event);
  std::visit(Dispatch{state_, ctx_, snapshots_}, event);
}

}  // namespace brq_analysis::phasing
