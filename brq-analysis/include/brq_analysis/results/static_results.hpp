// The result of a linear static solve: the solved cases, the node id map, and the cases derived
// from them (combinations and envelopes). Every derivation that cannot be made is absent; the
// caller chooses the message.
#pragma once

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/results/combination_overflow.hpp"
#include "brq_analysis/results/id_positions.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brq_model {
struct Model;
}

namespace brq_analysis {

// A bar record found in a result: the stored record itself where the case keeps full records,
// one assembled from the compact form otherwise; null when there is none.
class FoundBar {
 public:
  FoundBar() = default;
  FoundBar(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): none found
  explicit FoundBar(const BarForces* stored) : stored_(stored) {}
  explicit FoundBar(BarForces made) : made_(std::move(made)) {}

  const BarForces* get() const { return made_ ? &*made_ : stored_; }
  const BarForces& operator*() const { return *get(); }
  const BarForces* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const FoundBar& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const FoundBar& a, const BarForces* stored) { return a.get() == stored; }
  // The same stored record, or equal assembled ones.
  friend bool operator==(const FoundBar& a, const FoundBar& b) {
    if (!a.made_ && !b.made_) return a.stored_ == b.stored_;
    return a && b && *a == *b;
  }

 private:
  const BarForces* stored_ = nullptr;
  std::optional<BarForces> made_;
};

// Node id -> the node's position in the cases' vectors.
using NodePositions = std::unordered_map<std::int64_t, std::size_t>;

// coefficient × the case at position `case_index` of a result set.
struct CombinationTerm {
  std::size_t case_index = 0;
  double coefficient = 0.0;
};
using Combination = std::vector<CombinationTerm>;

// coefficient × a case result held elsewhere.
struct WeightedCase {
  std::reference_wrapper<const CaseResult> result;
  double coefficient = 0.0;
};

struct StaticResults {
  std::vector<CaseResult> cases;                           // case position = index here
  NodePositions node_positions;                            // node id -> node position
  std::size_t dofs_per_node = 6;

  // Takes the cases over; node positions follow the model's node list (a repeated id maps to
  // its later node).
  static StaticResults from_snapshots(const brq_model::Model& model, std::vector<CaseResult> cases);

  // Absent for dof >= 6, an unknown node, a case position out of range, or an entry the case
  // does not hold.
  std::optional<double> node_disp(std::size_t case_index, std::int64_t node, std::size_t dof) const;
  std::optional<double> reaction(std::size_t case_index, std::int64_t node, std::size_t dof) const;
  // The first record of bar `bar` in the case at `case_index`; null for a position out of range
  // or a bar the case does not hold. Found through an index of the case's bar ids made at the
  // first read of the case and kept (cases with the same bars in the same order share one), so
  // the cases must not change once read this way.
  FoundBar bar_record(std::size_t case_index, std::int64_t bar) const;
  // The same rule for every bar of a case at once: bar id -> its first record; empty for a
  // position out of range.
  std::unordered_map<std::int64_t, FoundBar> first_bar_records(std::size_t case_index) const;
  // Bar id -> the position of its first record in the case's records; empty for a position out
  // of range.
  std::unordered_map<std::int64_t, std::size_t> first_bar_positions(std::size_t case_index) const;

  // Σ coefficient × case. Bar layout and descriptive bar fields come from case 0. Absent when a
  // position is out of range, a case is non-superposable, or a case's bar records differ from
  // case 0's in count or ids. Finite cases and coefficients whose sum passes the largest double
  // throw CombinationOverflow naming the first value that does (one that only a product or a
  // partial sum passes is summed right). Throws brq_model::Interrupted when the host asks to stop.
  std::optional<CaseResult> combine_cases(const Combination& terms) const;
  // One case: the combined one.
  std::optional<StaticResults> combination(const Combination& terms) const;
  // Two cases: the per-entry minimum and maximum of the combined cases, each folded in as it is
  // made. Absent when the list is empty, a combination is absent, or the combined cases differ in
  // shape. A combination that passes the largest double throws CombinationOverflow, "combination
  // {position in combos}: " in front of its text. Throws brq_model::Interrupted when the host asks
  // to stop between two combinations.
  std::optional<StaticResults> envelope(const std::vector<Combination>& combos) const;

  // The indexes bar_record makes; not part of the value: a copy starts without them.
  SharedIdPositions bar_index;
};

// Σ coefficient × case over case results from anywhere; the first term fixes the shape and the
// descriptive bar fields. Absent when there is no term, a case is non-superposable, or a case
// differs from the first in vector lengths, bar count or bar ids. A sum that passes the largest
// double throws CombinationOverflow as combine_cases does, naming nodes by their ids in
// `node_positions` where given. Throws brq_model::Interrupted when the host asks to stop.
std::optional<CaseResult> combine_caseresults(const std::vector<WeightedCase>& terms,
                                              const NodePositions* node_positions = nullptr);

}  // namespace brq_analysis
