// The staging state's cable increment and where a cable anchor stands in the accumulated state.
#include <stdexcept>
#include <string>

#include "brq_analysis/phasing/phasing_state.hpp"

namespace brq_analysis::phasing {

// Solves the cable increment from the current accumulated displacements with no extra loads. It
// books the increment in the prestress ledger or the dead ledger, depending on `ledger`, and
// stamps the regime. The new unstressed lengths are recorded before the elastic redistribution
// runs.
void PhasingState::apply_cable_increment(const PhasingCtx& ctx, std::span<const cable_increment::CableSpec> specs,
                                         std::span<const std::pair<Id, double>> updates, CableLedger ledger,
                                         const char* increment_class) {
  // One hinge ledger is used for both the solve view and the redistribution view, so both see the
  // same active structure.
  const auto hinge_list = hinge_ledger();
  const CaseResult inc = ctx.solve_increment_cables(view(hinge_list), acc.u_full, {}, specs);
  add_increment(ctx, ledger == CableLedger::Prestress ? ledgers.s_po : ledgers.s_g, inc, increment_class);
  regime_stamps.push_back({increment_class, regime});
  // Each pair inserts or overwrites its cable's l0; a cable listed twice keeps the last value.
  for (const auto& [cable, l0] : updates) active_cables[cable] = l0;
  apply_elastic_redistribution(ctx, view(hinge_list), acc, ledgers.s_po, live_tendons, inc.bar_forces, regime,
                               regime_stamps);
}

// Returns the node's model position index and its deformed location. The location is the model
// coordinates plus the three translations stored at 6p in the accumulated displacements. For
// example, a node at (10, 0, 0) with u = (0.02, -0.01, 0) stands at (10.02, -0.01, 0).
AnchorPosition PhasingState::anchor_position(const PhasingCtx& ctx, Id node) const {
  const auto it = ctx.index().nodes.find(node);
  // An id that is not in the node index is an internal inconsistency, so it raises logic_error
  // rather than a user-facing refusal.
  if (it == ctx.index().nodes.end()) {
    throw std::logic_error("phasing: anchor node " + std::to_string(node) + " is not a model node");
  }
  const std::size_t p = it->second;
  const brq_model::Vec3& x = ctx.model().nodes[p].pos;
  const double* u = &acc.u_full[6 * p];
  return {p, {x.x + u[0], x.y + u[1], x.z + u[2]}};
}

}  // namespace brq_analysis::phasing
