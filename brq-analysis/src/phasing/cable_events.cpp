// ActivateCables, TensionCables and CableThermal: each one coupled cable+frame increment without
// loads, after refusals that change nothing. Every length order is resolved against the state
// before the event and all of an event's new lengths enter one increment together.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "brq_cable/cable_error.hpp"
#include "brq_cable/control.hpp"
#include "brq_model/number_text.hpp"
#include "cable_staging.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing {

namespace {

using Updates = std::vector<std::pair<Id, double>>;

// This builds the refusal raised when a tension or thermal event names a cable that is missing
// from active_cables.
AnalysisError inactive_cable(Id cable) {
  return cable_rejected(CablePhaseReject::InactiveCable,
                        "cable element " + std::to_string(cable) +
                            " is not active at this point of the timeline — ActivateCables first (the legacy "
                            "implicit activation by first tensioning and its inactive-flexible ponderation are "
                            "deliberately not copied)");
}

// The check stops at the first inactive id; no state has been changed at that point.
void require_active(const PhasingState& state, std::span<const Id> ids) {
  for (const Id id : ids)
    if (!state.active_cables.contains(id)) throw inactive_cable(id);
}

// NaN, infinities, zero and negative lengths are rejected. For example, a thermal factor of 0
// (alpha·dt = −1) gives a length of 0 and is refused.
double checked_length(Id cable, double l0) {
  if (std::isfinite(l0) && l0 > 0.0) return l0;
  throw cable_rejected(CablePhaseReject::BadUnstrainedLength,
                       "cable element " + std::to_string(cable) + ": the ordered/resulting unstrained length " +
                           brq_model::num(l0) + " must be finite and > 0");
}

// The kernel's message is wrapped together with the cable id, so the caller can tell which order
// failed.
AnalysisError kernel_refusal(Id cable, const brq_cable::CableError& e) {
  return AnalysisError(AnalysisError::CoupledCableElement{e.what(), cable});
}

// The unstrained length at which the cable carries the order's tension between its anchors as
// they stand now. Sets `prestress_read` when an anchor has moved under prestress.
double length_for_tension(const PhasingState& state, const PhasingCtx& ctx, const TensionOrder& order,
                          bool& prestress_read) {
  // cable_positions maps the id to its index in cable_elements. at() would throw on an absent id,
  // but check_cable_event has already ruled that out.
  const brq_model::CableElement& cable = ctx.model().cable_elements[ctx.cable_positions().at(order.cable)];
  const AnchorPosition a = state.anchor_position(ctx, cable.n1);
  const AnchorPosition b = state.anchor_position(ctx, cable.n2);
  for (const std::size_t p : {a.index, b.index})
    for (std::size_t k = 0; k < 3; ++k) prestress_read = prestress_read || state.ledgers.prestress_displaced(6 * p + k);
  const double dx = b.at.x - a.at.x, dy = b.at.y - a.at.y, dz = b.at.z - a.at.z;
  const double lh = std::sqrt(dx * dx + dy * dy);
  const double chord = std::sqrt(lh * lh + dz * dz);
  // lh is the horizontal span and chord the straight distance between the anchors. scale is the
  // larger of chord and the current L0, so the verticality test below is relative rather than
  // absolute.
  const double scale = std::max(chord, state.active_cables.at(order.cable));
  // A chord whose horizontal span is at most 1e-12 of scale is refused as vertical, before any
  // tension solve is attempted.
  if (lh <= 1e-12 * scale) throw kernel_refusal(order.cable, brq_cable::CableError::vertical_chord(lh, scale));

  if (cable.w == 0.0) {
    // Straight and uniformly stretched: T = EA·(c − L0)/L0.
    const double t = order.kind == TensionOrderKind::H ? order.value * chord / lh : order.value;
    if (!std::isfinite(t)) throw kernel_refusal(order.cable, brq_cable::CableError::non_finite("target tension"));
    if (t <= 0.0) throw kernel_refusal(order.cable, brq_cable::CableError::bad_target(t));
    // This is T = EA·(c − L0)/L0 solved for L0, which gives L0 = c·EA/(T + EA). For example, c =
    // 10, EA = 1000 and T = 100 give about 9.0909.
    return chord * cable.ea / (t + cable.ea);
  }
  using Kind = brq_cable::control::TensionTarget::Kind;
  // A non-H order targets the end tension at end one when end is 0, and at end two otherwise.
  const Kind kind = order.kind == TensionOrderKind::H ? Kind::Horizontal
                    : order.end == 0                  ? Kind::EndOne
                                                      : Kind::EndTwo;
  try {
    // Only the first member of the returned pair is taken as the unstrained length.
    return brq_cable::control::solve_tension_control({kind, order.value}, kStagingCatenary, lh, dz, cable.ea, cable.w)
        .first;
  } catch (const brq_cable::CableError& e) {
    throw kernel_refusal(order.cable, e);
  }
}

// This converts the updates to a map for cable_specs. check_cable_event has already excluded
// duplicate ids, so no order is lost.
std::map<Id, double> as_orders(const Updates& updates) { return {updates.begin(), updates.end()}; }

}  // namespace

// The checks run in a fixed order: a model with no cables, an empty list, then for each id in turn
// an unknown cable and a repeated one. The first failure throws.
void PhasingState::check_cable_event(const PhasingCtx& ctx, std::span<const Id> ids) {
  if (ctx.model().cable_elements.empty()) {
    throw cable_rejected(CablePhaseReject::NoCableElements,
                         "the model has no cable elements: add Model::cables entries (Python add_cable_element) and "
                         "run the cable-aware driver (solve_phasage_cables / PhasageRun::new_with_cables)");
  }
  if (ids.empty()) {
    throw cable_rejected(CablePhaseReject::EmptyCableList,
                         "the event names no cable (empty list) — a cable event must order something");
  }
  std::set<Id> seen;
  for (const Id id : ids) {
    if (!ctx.cable_positions().contains(id)) {
      throw cable_rejected(CablePhaseReject::UnknownCable,
                           "cable element " + std::to_string(id) + " does not exist in the model");
    }
    if (!seen.insert(id).second) {
      throw cable_rejected(CablePhaseReject::DuplicatedCable,
                           "cable element " + std::to_string(id) +
                               " appears twice in one event — two simultaneous orders for one cable are ambiguous; "
                               "split into ordered events");
    }
  }
}

namespace handlers {

void activate_cables(PhasingState& state, const PhasingCtx& ctx, const event::ActivateCables& e) {
  PhasingState::check_cable_event(ctx, e.cables);
  for (const Id id : e.cables) {
    // Every id is checked for prior activation before any anchor check, so a rejected event
    // changes nothing.
    if (!state.active_cables.contains(id)) continue;
    throw cable_rejected(CablePhaseReject::AlreadyActiveCable,
                         "cable element " + std::to_string(id) +
                             " is already active — re-activation has no re-cast semantics (use TensionCables to "
                             "change its tension/length)");
  }
  // Each anchor must be a node of the active structure before the solve. Each activated cable
  // enters at its model l0.
  const std::set<Id> placed = state.active_structure_nodes(ctx);
  Updates updates;
  for (const Id id : e.cables) {
    const brq_model::CableElement& cable = ctx.model().cable_elements[ctx.cable_positions().at(id)];
    for (const Id node : {cable.n1, cable.n2})
      if (!placed.contains(node)) throw anchor_outside_structure(id, node);
    updates.emplace_back(id, cable.l0);
  }
  // The new ids are passed as activated, so cable_specs gives them the model l0 and no baseline
  // length.
  const auto specs = ctx.cable_specs(state.active_cables, e.cables, {});
  state.apply_cable_increment(ctx, specs, updates, CableLedger::Permanent, "cable-activate");
}

void tension_cables(PhasingState& state, const PhasingCtx& ctx, const event::TensionCables& e) {
  std::vector<Id> ids;
  ids.reserve(e.orders.size());
  for (const TensionOrder& order : e.orders) ids.push_back(order.cable);
  PhasingState::check_cable_event(ctx, ids);
  require_active(state, ids);
  Updates updates;
  bool prestress_read = false;
  for (const TensionOrder& order : e.orders) {
    // An L0 order takes its value directly. A tension order is resolved against the anchors as
    // they stand before the event, because no update is applied until the single increment below.
    const double l0 = order.kind == TensionOrderKind::L0 ? order.value
                                                          : length_for_tension(state, ctx, order, prestress_read);
    updates.emplace_back(order.cable, checked_length(order.cable, l0));
  }
  // Only the first invalidating event is recorded; later ones keep the reason already stored.
  if (prestress_read && !state.ledgers.ledger_invalidated_by) {
    state.ledgers.ledger_invalidated_by =
        "TensionCables (tension-target order) at date " + brq_model::num(state.date) +
        " (the L0 resolution reads anchor displacements whose prestress share is non-zero — the increment is "
        "un-decomposable by origin)";
  }
  const auto specs = ctx.cable_specs(state.active_cables, {}, as_orders(updates));
  state.apply_cable_increment(ctx, specs, updates, CableLedger::Prestress, "cable-tension");
}

void cable_thermal(PhasingState& state, const PhasingCtx& ctx, const event::CableThermal& e) {
  PhasingState::check_cable_event(ctx, e.cables);
  require_active(state, e.cables);
  for (const auto& [word, value] : {std::pair{"dt", e.dt}, std::pair{"alpha", e.alpha}}) {
    if (std::isfinite(value)) continue;
    throw cable_rejected(CablePhaseReject::NonFiniteThermalInput,
                         std::string("CableThermal input ") + word + " is not finite");
  }
  // Successive thermal events compound on the current length.
  const double factor = 1.0 + e.alpha * e.dt;
  Updates updates;
  // The new length scales the current active length, not the model l0. For example, alpha 1e-5 and
  // dt 20 give a factor of 1.0002, so an L0 of 10 becomes 10.002.
  for (const Id id : e.cables) updates.emplace_back(id, checked_length(id, factor * state.active_cables.at(id)));
  const auto specs = ctx.cable_specs(state.active_cables, {}, as_orders(updates));
  state.apply_cable_increment(ctx, specs, updates, CableLedger::Permanent, "cable-thermal");
}

}  // namespace handlers

}  // namespace brq_analysis::phasing
