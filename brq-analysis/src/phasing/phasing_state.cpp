// The staging state: its zero value, activation, the hinge list and view, support lookup, the
// active structure, node placements and the hereditary force record.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasing_state.hpp"

namespace brq_analysis::phasing {

PhasingState PhasingState::create(const PhasingCtx& ctx) {
  PhasingState s;
  // The accumulated state starts at the zero increment, and each of the three ledgers starts as a
  // copy of it, so their sum matches acc from the start.
  s.acc = ctx.zero_increment();
  s.ledgers.s_g = s.acc;
  s.ledgers.s_po = s.acc;
  s.ledgers.s_dp = s.acc;
  s.date = ctx.t0();
  // shr_prev starts at the law's shrinkage at t0.
  s.shr_prev = ctx.law().shrinkage(ctx.t0());
  const std::size_t bars = ctx.model().bars.size();
  // A Kelvin-chain kernel gives a hereditary record that holds a pointer to the chain inside the
  // context's kernel. A Volterra kernel gives one with no chain. Any other kernel leaves the state
  // with no hereditary record.
  if (const auto* kelvin = std::get_if<KelvinChainKernel>(&ctx.kernel())) {
    s.hereditary = HereditaryState::create(bars, &kelvin->chain);
  } else if (std::holds_alternative<VolterraKernel>(ctx.kernel())) {
    s.hereditary = HereditaryState::create(bars, nullptr);
  }
  return s;
}

// Supports are inserted without condition, and the set ignores repeats.
void PhasingState::activate(const PhasingCtx& ctx, std::span<const Id> bars, std::span<const Id> supports) {
  for (const Id bar : bars) {
    // A bar that is already active is skipped entirely, so its t0 and forces are kept.
    if (!active_bars.insert(bar).second) continue;
    // The bar's age starts at the current date.
    bar_t0[bar] = date;
    const auto pos = ctx.bar_positions().find(bar);
    // A bar missing from the model's positions gets only the active mark and its t0.
    if (pos == ctx.bar_positions().end()) continue;
    const std::size_t p = pos->second;
    // Stress-free: the loads it carried along its span leave with its end forces.
    for (CaseResult* c : {&acc, &ledgers.s_g, &ledgers.s_po, &ledgers.s_dp}) {
      BarForces& rec = c->bar_forces[p];
      rec.f_local = {};
      rec.d_local = {};
      rec.span_load = {};
      rec.local_loads.clear();
      rec.imposed.clear();
    }
    // Runs with no hereditary record stop here.
    if (!hereditary) continue;
    hereditary->histories[p].clear();
    hereditary->last_forces[p] = {};
    if (auto& bank = hereditary->bank) {
      for (auto& unit : bank->units[p]) {
        std::fill(unit.creep.begin(), unit.creep.end(), 0.0);
        std::fill(unit.target.begin(), unit.target.end(), 0.0);
      }
      // The folded count of the bar is reset together with its units, so no creep memory from
      // earlier survives.
      bank->folded[p] = 0;
    }
  }
  active_supports.insert(supports.begin(), supports.end());
}

// One entry per hinge, in the map's key order, with the (bar, end) key split into the entry's
// fields.
std::vector<HingeEntry> PhasingState::hinge_ledger() const {
  std::vector<HingeEntry> out;
  out.reserve(hinges.size());
  for (const auto& [key, h] : hinges) out.push_back({key.first, h.ry, h.rz, key.second, h.closed});
  return out;
}

ActiveView PhasingState::view(const std::vector<HingeEntry>& hinge_list) const {
  return {active_bars, active_supports, support_overrides, hinge_list, section_overrides, active_cables};
}

// An inactive node throws. Otherwise an override wins over the model, and the first model support
// on the node is used next. An active node with neither throws the same error.
brq_model::Support PhasingState::effective_support(const brq_model::Model& model, Id node) const {
  if (!active_supports.contains(node)) throw AnalysisError(AnalysisError::PhasageInactiveSupport{node});
  if (const auto it = support_overrides.find(node); it != support_overrides.end()) return it->second;
  for (const auto& support : model.supports)
    if (support.node == node) return support;
  throw AnalysisError(AnalysisError::PhasageInactiveSupport{node});
}

// The active supports plus both end nodes of each model bar that is active.
std::set<Id> PhasingState::active_structure_nodes(const PhasingCtx& ctx) const {
  std::set<Id> out(active_supports.begin(), active_supports.end());
  for (const auto& bar : ctx.model().bars) {
    if (!active_bars.contains(bar.id)) continue;
    out.insert(bar.n1);
    out.insert(bar.n2);
  }
  return out;
}

// Abs mode records no offset and no carrier. Rel mode starts from the carrier's 6 accumulated
// dofs, adds the carrier's own placement offset if it has one, and under RigidLever shifts the
// translations by θ × d. For example, rz = 0.01 and dx = 2 with dy = dz = 0 add 0.02 to u[1].
PlacementRecord PhasingState::build_placement(const PhasingCtx& ctx, Id node, Id carrier,
                                              const std::map<Id, PlacementRecord>* earlier, bool abs,
                                              RepercussionRule rule) const {
  if (abs) return {node, PlacementMode::Abs, rule, {}, std::nullopt};
  const auto& index = ctx.index().nodes;
  const auto at = index.find(node), from = index.find(carrier);
  if (at == index.end() || from == index.end()) {
    throw std::logic_error("phasing: placement of a node or from a carrier outside the model");
  }
  std::array<double, 6> u{};
  // The node's index position times 6 gives the carrier's first dof in u_full.
  for (std::size_t k = 0; k < 6; ++k) u[k] = acc.u_full[6 * from->second + k];
  const PlacementRecord* placed = nullptr;
  // A placement in the caller's batch, earlier, takes precedence over one already stored in the
  // state for the same carrier.
  if (earlier) {
    if (const auto it = earlier->find(carrier); it != earlier->end()) placed = &it->second;
  }
  if (!placed) {
    if (const auto it = placements.find(carrier); it != placements.end()) placed = &it->second;
  }
  if (placed)
    for (std::size_t k = 0; k < 6; ++k) u[k] += placed->offset[k];
  if (rule == RepercussionRule::RigidLever) {
    // u_node = u_carrier + θ × d, the lever d = X(node) − X(carrier) kept apart from u.
    const auto& xn = ctx.model().nodes[at->second].pos;
    const auto& xc = ctx.model().nodes[from->second].pos;
    const double dx = xn.x - xc.x, dy = xn.y - xc.y, dz = xn.z - xc.z;
    // Only the three translations are shifted; the rotations are carried over unchanged.
    const double rx = u[3], ry = u[4], rz = u[5];
    u[0] += ry * dz - rz * dy;
    u[1] += rz * dx - rx * dz;
    u[2] += rx * dy - ry * dx;
  }
  return {node, PlacementMode::Rel, rule, u, carrier};
}

// Throws a logic_error on a run with no hereditary record. Only bars up to the shorter of the two
// lengths are visited.
void PhasingState::hereditary_record_diffs(double at) {
  if (!hereditary) throw std::logic_error("phasing: hereditary record on a one_shot run");
  const std::size_t n = std::min(acc.bar_forces.size(), hereditary->histories.size());
  for (std::size_t i = 0; i < n; ++i) {
    const EndValues& now = acc.bar_forces[i].f_local;
    EndValues& last = hereditary->last_forces[i];
    EndValues diff{};
    bool changed = false;
    for (std::size_t k = 0; k < 12; ++k) {
      diff[k] = now[k] - last[k];
      // Written as !(==) so a NaN component always counts as changed.
      changed = changed || !(now[k] == last[k]);
    }
    // A bar whose 12 end forces are all unchanged adds no history entry, and its last forces stay
    // as they were.
    if (!changed) continue;
    hereditary->histories[i].push_back({diff, at});
    last = now;
  }
}

namespace {

// The ledger is found by address, so any ledger other than s_po or s_dp is named as the S(G)
// ledger.
std::string_view ledger_name(const PrestressLedgers& ledgers, const CaseResult& ledger) {
  if (&ledger == &ledgers.s_po) return "the S(Po) ledger";
  if (&ledger == &ledgers.s_dp) return "the S(DeltaP) ledger";
  return "the S(G) ledger";
}

}  // namespace

// The same increment is added to acc and to the given ledger, so the ledgers keep summing to acc.
// Both calls get the name built from the class and the date.
void PhasingState::add_increment(const PhasingCtx& ctx, CaseResult& ledger, const CaseResult& inc,
                                 std::string_view increment_class) {
  const std::string increment = staged_increment_name(increment_class, date);
  accumulate_finite(acc, inc, ctx.model(), increment, "the accumulated state");
  accumulate_finite(ledger, inc, ctx.model(), increment, ledger_name(ledgers, ledger));
}

// An empty load list is still solved and added, but it records no regime stamp.
void solve_into(PhasingState& state, const PhasingCtx& ctx, CaseResult& ledger, std::vector<brq_model::Load> loads,
                const char* increment_class, Redistribution redistribution) {
  const bool stamp = !loads.empty();
  // The hinge list is kept in a local so that the view built from it stays valid through both the
  // solve and the redistribution.
  const auto hinge_list = state.hinge_ledger();
  const ActiveView active = state.view(hinge_list);
  // The linear regime solves from the accumulated displacements alone; any other regime passes the
  // whole accumulated state and the regime.
  const CaseResult inc = state.regime == AnalysisRegime::Linear
                             ? ctx.solve_increment(active, state.acc.u_full, std::move(loads))
                             : ctx.solve_increment_gnl(active, state.acc, state.regime, std::move(loads));
  state.add_increment(ctx, ledger, inc, increment_class);
  if (stamp) state.regime_stamps.push_back({increment_class, state.regime});
  if (redistribution == Redistribution::Skip) return;
  // The redistribution runs only after the increment has been added, using the increment's bar
  // forces, the S(Po) ledger, the live tendons and the regime stamps.
  apply_elastic_redistribution(ctx, active, state.acc, state.ledgers.s_po, state.live_tendons, inc.bar_forces,
                               state.regime, state.regime_stamps);
}

}  // namespace brq_analysis::phasing
