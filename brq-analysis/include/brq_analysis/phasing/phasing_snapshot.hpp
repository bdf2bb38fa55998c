// A saved staging state (SAUVER): every list in one canonical order, so the same state always
// gives the same snapshot. The regime stamps, the regime and the hereditary history are not part
// of it; a resumed run starts linear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/phasing/phasing_state.hpp"
#include "brq_analysis/phasing/shared_state.hpp"

namespace brq_analysis::phasing {

// Members in the order the file writer emits them.
struct PhasingSnapshot {
  std::string label;
  std::uint64_t model_fingerprint = 0;
  std::uint64_t concrete_fingerprint = 0;
  double t0_start = 0.0;  // the run's clock start, days
  double date = 0.0;
  double shr_prev = 0.0;
  std::vector<Id> active_bars;                  // strictly ascending
  std::vector<Id> active_supports;              // strictly ascending
  std::vector<std::pair<Id, double>> bar_t0;    // ascending by bar
  std::vector<LiveTendon> live_tendons;         // tensioning order
  std::vector<HingeEntry> hinges;               // strictly ascending by (bar, end)
  CaseResult acc;
  LabelledStates etats;  // timeline order
  std::vector<brq_model::Support> support_overrides;      // ascending by node
  CaseResult ledger_g;
  CaseResult ledger_po;
  CaseResult ledger_dp;
  std::optional<std::string> ledger_invalidated_by;
  std::vector<PlacementRecord> placements;             // strictly ascending by node
  std::vector<std::pair<Id, Id>> section_overrides;    // (bar, section), strictly ascending by bar
  std::vector<SectionStage> section_stages;            // swap order
  std::vector<std::pair<Id, double>> active_cables;    // (cable, L0), strictly ascending by cable
  friend bool operator==(const PhasingSnapshot&, const PhasingSnapshot&) = default;
};

// True when the key of every entry is greater than the key of the entry before it: the canonical
// order of a snapshot's keyed lists (an empty list and a list of one entry pass).
template <typename T, typename Key>
bool strictly_ascending(const std::vector<T>& items, Key key) {
  for (std::size_t i = 1; i < items.size(); ++i)
    if (!(key(items[i - 1]) < key(items[i]))) return false;
  return true;
}

// The lengths of one saved state against the model: u_full and reactions six per node, then one
// bar record per bar. Throws AnalysisError SnapshotFieldLength naming "{name}.u_full" and so on.
void check_state_lengths(const CaseResult& state, const std::string& name, const brq_model::Model& model);

// The first position whose bar record is not the model's bar at that position.
std::optional<std::size_t> first_misplaced_bar(const CaseResult& state, const brq_model::Model& model);

// The lengths of `acc`, then its bar order. Throws AnalysisError.
void check_acc_fits(const CaseResult& acc, const brq_model::Model& model);

}  // namespace brq_analysis::phasing
