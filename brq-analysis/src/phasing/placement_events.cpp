// ActivatePlaced: activation that records, for every node entering the structure, the offset it
// was placed with relative to the deformed structure — from a named carrier, or level by level
// from the nearest placed neighbour along the fresh bars.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

// Builds the ActivatePlaced refusal from a reason code and its message; callers throw the returned
// error.
AnalysisError refusal(PlacementReject reason, std::string text) {
  return AnalysisError(AnalysisError::ActivatePlaced{{reason, std::move(text)}});
}

// The placements of the nodes reached only through the fresh bars, pass by pass: a node with a
// placed neighbour along a fresh bar is placed from the smallest such neighbour.
void place_by_passes(const PhasingState& state, const PhasingCtx& ctx, const event::ActivatePlaced& e,
                     const std::vector<const brq_model::Bar*>& fresh, std::set<Id>& placed,
                     std::map<Id, PlacementRecord>& records) {
  // Abs mode skips the ambiguity check below, so a node with several placed neighbours is placed
  // from the smallest id without complaint.
  const bool abs = e.mode == PlacementMode::Abs;
  // Each pass places only nodes that touch an already placed node, and nodes placed in one pass
  // become sources in the next, so placement spreads one bar-level per pass. Nodes the fresh bars
  // never connect to the placed set are left unplaced for the caller.
  for (;;) {
    std::map<Id, std::set<Id>> candidates;
    for (const brq_model::Bar* bar : fresh) {
      // Both directions of each bar are tried, so a bar with only n1 placed offers n2, and the
      // reverse. Bars with both ends placed, or with neither end placed, add no candidate in this
      // pass.
      for (const auto& [node, other] : {std::pair{bar->n1, bar->n2}, std::pair{bar->n2, bar->n1}}) {
        if (!placed.contains(node) && placed.contains(other)) candidates[node].insert(other);
      }
    }
    // No candidate means either every reachable node is placed or the rest is cut off from the
    // placed set, which ends the passes.
    if (candidates.empty()) return;
    // Outside Abs mode, two or more placed neighbours reached in the same pass are refused. The
    // ids sit in a std::set, so the message names the two smallest: node 7 reached from placed
    // nodes 5 and 3 names 3 and 5.
    if (!abs) {
      for (const auto& [node, from] : candidates) {
        if (from.size() < 2) continue;
        const Id first = *from.begin(), second = *std::next(from.begin());
        throw refusal(PlacementReject::AmbiguousCarriers,
                      "node " + std::to_string(node) + " would be placed from two distinct equidistant carriers (" +
                          std::to_string(first) + " and " + std::to_string(second) +
                          ") whose repercussions disagree in general — split the activation into ordered events or "
                          "name an explicit carrier");
      }
    }
    // Nodes are placed only after the whole pass is collected, so a node placed now cannot act as
    // a carrier within this same pass. The records map is passed in so build_placement can see the
    // records of earlier levels. *from.begin() is the smallest neighbour id.
    for (const auto& [node, from] : candidates) {
      records[node] = state.build_placement(ctx, node, *from.begin(), &records, abs, e.rule);
      placed.insert(node);
    }
  }
}

}  // namespace

// Works in this order: gather the fresh bars, form the placed set, build every placement record,
// then activate and store the records. Each refusal is thrown before activate is called.
void activate_placed(PhasingState& state, const PhasingCtx& ctx, const event::ActivatePlaced& e) {
  std::vector<const brq_model::Bar*> fresh;
  std::set<Id> seen;
  // An unknown id is refused even when it is already active. Bars that are already active, and ids
  // repeated in the list, are skipped through `seen`, so each fresh bar is handled once.
  for (const Id id : e.bars) {
    const auto pos = ctx.bar_positions().find(id);
    if (pos == ctx.bar_positions().end()) {
      throw refusal(PlacementReject::UnknownBar,
                    "bar " + std::to_string(id) +
                        " is not a bar of the model (the placement ledger needs the bar's geometry)");
    }
    if (!state.active_bars.contains(id) && seen.insert(id).second) fresh.push_back(&ctx.model().bars[pos->second]);
  }
  // The event's supports count as placed even though they are activated only at the end, so fresh
  // bars can be placed from them.
  std::set<Id> placed = state.active_structure_nodes(ctx);
  placed.insert(e.supports.begin(), e.supports.end());
  const bool abs = e.mode == PlacementMode::Abs;

  std::map<Id, PlacementRecord> records;
  // With a named carrier, every unplaced end node of a fresh bar is placed directly from c,
  // however many bars away it is.
  if (e.carrier) {
    const Id c = *e.carrier;
    if (!ctx.index().nodes.contains(c)) {
      throw refusal(PlacementReject::UnknownCarrier, "carrier node " + std::to_string(c) + " is not a node of the model");
    }
    if (!placed.contains(c)) {
      throw refusal(PlacementReject::CarrierNotPlaced,
                    "carrier node " + std::to_string(c) +
                        " is not part of the placed structure at this event (not incident to an active bar, not an "
                        "active support) — there is no deformed state to lever the placement from");
    }
    // The records check stops a node shared by two fresh bars from being built twice. `placed` is
    // not updated in this branch, so only the records map guards against repeats.
    for (const brq_model::Bar* bar : fresh)
      for (const Id node : {bar->n1, bar->n2})
        if (!placed.contains(node) && !records.contains(node))
          records[node] = state.build_placement(ctx, node, c, &records, abs, e.rule);
  } else {
    // End nodes that the passes never reached get a record made from the event's mode and rule,
    // with its last two fields empty and without calling build_placement.
    place_by_passes(state, ctx, e, fresh, placed, records);
    for (const brq_model::Bar* bar : fresh) {
      for (const Id node : {bar->n1, bar->n2}) {
        if (placed.contains(node)) continue;
        records[node] = PlacementRecord{node, e.mode, e.rule, {}, std::nullopt};
        placed.insert(node);
      }
    }
  }
  // Activation comes after all records are built, so build_placement worked against the structure
  // as it stood before this event. The records then overwrite any earlier placement stored for the
  // same node.
  state.activate(ctx, e.bars, e.supports);
  for (auto& [node, record] : records) state.placements[node] = std::move(record);
}

}  // namespace brq_analysis::phasing::handlers
