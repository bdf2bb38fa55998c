// The ledger note of an increment solved under a non-linear regime: the origin ledgers still sum
// to the state, but weighting them separately assumes superposition.
#include "brq_model/number_text.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

void note_nonlinear_solve(PhasingState& state, const char* subject, double date) {
  if (state.ledgers.ledger_invalidated_by) return;
  state.ledgers.ledger_invalidated_by =
      brq_model::fmt("{} solved under the {} regime at date {} (ledger weighting is a superposition construct — "
                     "linear-regime timelines only, docs/21 s.5.4; the raw ledgers stay readable and their sum still "
                     "reproduces the master state)",
                     subject, regime_name(state.regime), date);
}

}  // namespace brq_analysis::phasing::handlers
