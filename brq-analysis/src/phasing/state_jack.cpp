// Jack increments on a support node and the ledger note of a jack derived from the state.
#include <string>

#include "brq_analysis/phasing/phasing_state.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::phasing {

void PhasingState::apply_jack_increment(const PhasingCtx& ctx, Id node, const brq_model::OptF6& disp) {
  solve_into(*this, ctx, ledgers.s_g, {brq_model::load::SupportDisp{node, disp}}, "jack", Redistribution::Apply);
}

void PhasingState::mark_jack_invalidation(std::string_view event_text, Id node, bool prestress_share) {
  if (!prestress_share || ledgers.ledger_invalidated_by) return;
  ledgers.ledger_invalidated_by =
      std::string(event_text) + " on support node " + std::to_string(node) + " at date " + brq_model::num(date) +
      " (the jack magnitude is derived from the accumulated state, whose prestress share at that DOF is "
      "non-zero — the increment is un-decomposable by origin)";
}

}  // namespace brq_analysis::phasing
