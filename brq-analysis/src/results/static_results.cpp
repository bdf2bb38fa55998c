// Static results: construction from solved cases, point reads, combination and envelope.
#include "brq_analysis/results/static_results.hpp"

#include "brq_analysis/results/state_envelope.hpp"

#include "brq_model/interrupt.hpp"
#include "brq_model/model.hpp"
#include "brq_model/number_text.hpp"

#include <type_traits>

namespace brq_analysis {

// A list of results (a staging run keeps one per phase) moves them when it grows.
static_assert(std::is_nothrow_move_constructible_v<StaticResults>);

namespace {

// Any out-of-range dof, unknown node, case index past the cases, or entry past the vector gives
// nullopt. The entry is position × dofs_per_node + dof: a node at position 2, dof 3, with 6 per
// node reads entry 15.
std::optional<double> read_entry(const StaticResults& r, const std::vector<double> CaseResult::*field,
                                 std::size_t case_index, std::int64_t node, std::size_t dof) {
  if (dof >= r.dofs_per_node) return std::nullopt;
  const auto it = r.node_positions.find(node);
  if (it == r.node_positions.end()) return std::nullopt;
  if (case_index >= r.cases.size()) return std::nullopt;
  const std::vector<double>& values = r.cases[case_index].*field;
  const std::size_t k = it->second * r.dofs_per_node + dof;
  if (k >= values.size()) return std::nullopt;  // only an empty combination is this short
  return values[k];
}

// Node positions and dofs_per_node are copied from `from`, so node reads on the derived results
// use the same numbering.
StaticResults derived(const StaticResults& from, std::vector<CaseResult> cases) {
  StaticResults out;
  out.cases = std::move(cases);
  out.node_positions = from.node_positions;
  out.dofs_per_node = from.dofs_per_node;
  return out;
}

}  // namespace

StaticResults StaticResults::from_snapshots(const brq_model::Model& model,
                                            std::vector<CaseResult> cases) {
  StaticResults out;
  out.cases = std::move(cases);
  out.node_positions.reserve(model.nodes.size());
  // A position is the node's place in model.nodes. A repeated node id keeps the later position.
  for (std::size_t p = 0; p < model.nodes.size(); ++p) out.node_positions[model.nodes[p].id] = p;
  out.dofs_per_node = 6;
  return out;
}

std::optional<double> StaticResults::node_disp(std::size_t case_index, std::int64_t node,
                                               std::size_t dof) const {
  return read_entry(*this, &CaseResult::u_full, case_index, node, dof);
}

std::optional<double> StaticResults::reaction(std::size_t case_index, std::int64_t node,
                                              std::size_t dof) const {
  return read_entry(*this, &CaseResult::reactions, case_index, node, dof);
}

namespace {

FoundBar found_at(const BarRecords& records, std::size_t i) {
  const BarForces* stored = records.stored(i);
  // The record is taken by pointer where `stored` keeps one. Otherwise it is taken from
  // records[i].
  return stored != nullptr ? FoundBar(stored) : FoundBar(records[i]);
}

}  // namespace

FoundBar StaticResults::bar_record(std::size_t case_index, std::int64_t bar) const {
  if (case_index >= cases.size()) return nullptr;
  const BarRecords& records = cases[case_index].bar_forces;
  // bar_index is given this case, a test for another case with the same bar ids, and a builder
  // that indexes each record of this case by its bar id.
  const IdPositions& positions = bar_index.of(
      case_index, [&](std::size_t other) { return same_bar_ids(records, cases[other].bar_forces); },
      [&] { return IdPositions(records.size(), [&](std::size_t i) { return records.bar_id(i); }); });
  const std::optional<std::size_t> at = positions.find(bar);
  // An unknown bar, like an unknown case, gives a null FoundBar.
  return at ? found_at(records, *at) : nullptr;
}

std::unordered_map<std::int64_t, FoundBar> StaticResults::first_bar_records(std::size_t case_index) const {
  std::unordered_map<std::int64_t, FoundBar> first;
  if (case_index >= cases.size()) return first;
  const BarRecords& records = cases[case_index].bar_forces;
  first.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    if (!first.contains(records.bar_id(i))) first.emplace(records.bar_id(i), found_at(records, i));
  return first;
}

std::unordered_map<std::int64_t, std::size_t> StaticResults::first_bar_positions(std::size_t case_index) const {
  std::unordered_map<std::int64_t, std::size_t> first;
  if (case_index >= cases.size()) return first;
  const BarRecords& records = cases[case_index].bar_forces;
  first.reserve(records.size());
  // try_emplace keeps the first position of a repeated bar id, matching first_bar_records.
  for (std::size_t i = 0; i < records.size(); ++i) first.try_emplace(records.bar_id(i), i);
  return first;
}

std::optional<StaticResults> StaticResults::combination(const Combination& terms) const {
  // When combine_cases gives no result, there is no combination either.
  std::optional<CaseResult> combined = combine_cases(terms);
  if (!combined) return std::nullopt;
  std::vector<CaseResult> one;
  one.push_back(std::move(*combined));
  return derived(*this, std::move(one));
}

std::optional<StaticResults> StaticResults::envelope(const std::vector<Combination>& combos) const {
  // An empty list has no envelope.
  if (combos.empty()) return std::nullopt;
  // Each combination is folded into the extremes as soon as it is made: the envelope of many
  // combinations holds two cases, not one per combination.
  StateEnvelope bounds;
  for (std::size_t c = 0; c < combos.size(); ++c) {
    brq_model::check_interrupt();
    std::optional<CaseResult> combined;
    try {
      combined = combine_cases(combos[c]);
    } catch (const CombinationOverflow& e) {
      // The prefix is the combination's zero-based place in `combos`, not an id.
      throw CombinationOverflow(brq_model::fmt("combination {}: {}", c, e.what()));
    }
    // Combined cases of different shapes have no envelope.
    if (!combined || !bounds.add(*combined)) return std::nullopt;
  }
  // The derived results hold the minima as case 0 and the maxima as case 1.
  auto [lo, hi] = std::move(bounds).finish();
  std::vector<CaseResult> two;
  two.push_back(std::move(lo));
  two.push_back(std::move(hi));
  return derived(*this, std::move(two));
}

}  // namespace brq_analysis
