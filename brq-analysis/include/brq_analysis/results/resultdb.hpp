// Result sources by (kind, id): stored case results of five kinds, and "comb" sources resolved
// through a list of combination definitions.
#pragma once

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/results/result_ref.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace brq_analysis {

struct StaticResults;

// Σ coefficient × source, the sources named by reference.
struct CombinationSpec {
  struct Term {
    ResultRef source;
    double coefficient = 0.0;
    friend bool operator==(const Term&, const Term&) = default;
  };
  std::int64_t id = 0;
  std::vector<Term> terms;
  std::optional<std::string> name;  // not used by the resolution
  friend bool operator==(const CombinationSpec&, const CombinationSpec&) = default;
};

namespace resultdb {

// A resolved source: a case stored elsewhere (the database's referent) or one computed for the
// request (a combination), which the holder shares in.
class ResolvedCase {
 public:
  static ResolvedCase stored(const CaseResult& result) { return ResolvedCase(&result); }
  static ResolvedCase computed(std::shared_ptr<const CaseResult> result) { return ResolvedCase(std::move(result)); }

  const CaseResult& get() const;
  bool is_computed() const { return std::holds_alternative<std::shared_ptr<const CaseResult>>(value_); }

 private:
  explicit ResolvedCase(std::variant<const CaseResult*, std::shared_ptr<const CaseResult>> value)
      : value_(std::move(value)) {}
  std::variant<const CaseResult*, std::shared_ptr<const CaseResult>> value_;
};

class ResultDb {
 public:
  // Nested combinations add 2 to the depth; a resolution at this depth or deeper is absent, so a
  // chain of 32 combinations resolves and a cycle ends.
  static constexpr unsigned kDepthCap = 65;

  // Every case of `results` by its case_id (a later case with the same id wins), referenced: the
  // results must outlive the database. The etat, phasage, spectre and historique maps stay empty.
  // Its node ids name the nodes of a combination refused for passing the largest double.
  static ResultDb from_static(const StaticResults& results);

  // Store a source of a stored kind (case, etat, phasage, spectre, historique), replacing any
  // entry with the same id. Throws std::invalid_argument for comb and env.
  void insert_ref(ResultKind kind, std::int64_t id, const CaseResult& result);
  void insert_owned(ResultKind kind, std::int64_t id, CaseResult result);

  // The stored entry, or null (also for comb and env).
  const CaseResult* find(ResultKind kind, std::int64_t id) const;
  // Node id -> position of the static results the database was built from; null otherwise.
  const std::unordered_map<std::int64_t, std::size_t>* node_positions() const { return node_positions_; }

  // A stored kind: the entry. comb: the first definition with that id, its terms resolved with
  // depth + 2 and combined by combine_caseresults. Absent for an unknown id, an unresolvable or
  // non-superposable term, shapes that differ, env, or depth >= kDepthCap. A combination whose
  // sum passes the largest double throws CombinationOverflow, "combination {id}: " in front of
  // its text. A combination shared by several terms is computed once per call.
  std::optional<ResolvedCase> resolve_depth(ResultKind kind, std::int64_t id,
                                            const std::vector<CombinationSpec>& combinations,
                                            unsigned depth) const;

 private:
  using Entry = std::variant<const CaseResult*, std::unique_ptr<const CaseResult>>;
  static std::optional<std::size_t> slot(ResultKind kind);
  std::array<std::unordered_map<std::int64_t, Entry>, 5> maps_;
  const std::unordered_map<std::int64_t, std::size_t>* node_positions_ = nullptr;
};

}  // namespace resultdb
}  // namespace brq_analysis
