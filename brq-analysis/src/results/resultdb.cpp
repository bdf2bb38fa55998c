// The result database: five maps of stored case results and the resolution of sources.
#include "brq_analysis/results/resultdb.hpp"

#include "brq_analysis/results/static_results.hpp"
#include "brq_model/number_text.hpp"
#include "results/resultdb_resolver.hpp"

#include <stdexcept>

namespace brq_analysis::resultdb {

// The variant holds either a borrowed pointer to a stored result or a shared owner of a computed
// one, and both yield the same reference.
const CaseResult& ResolvedCase::get() const {
  if (const auto* stored = std::get_if<const CaseResult*>(&value_)) return **stored;
  return *std::get<std::shared_ptr<const CaseResult>>(value_);
}

// Kinds map to the indexes 0 to 4 of maps_. Comb and Env have no slot, so insert_ref and
// insert_owned throw for them and find returns null.
std::optional<std::size_t> ResultDb::slot(ResultKind kind) {
  switch (kind) {
    case ResultKind::Case: return 0;
    case ResultKind::Etat: return 1;
    case ResultKind::Phasage: return 2;
    case ResultKind::Spectre: return 3;
    case ResultKind::Historique: return 4;
    case ResultKind::Comb:
    case ResultKind::Env: break;
  }
  return std::nullopt;
}

// The cases are stored by address, not copied, so `results` must outlive the database. Two cases
// with the same case_id leave the later one stored.
ResultDb ResultDb::from_static(const StaticResults& results) {
  ResultDb db;
  for (const CaseResult& c : results.cases) db.insert_ref(ResultKind::Case, c.case_id, c);
  db.node_positions_ = &results.node_positions;
  return db;
}

void ResultDb::insert_ref(ResultKind kind, std::int64_t id, const CaseResult& result) {
  const auto s = slot(kind);
  if (!s) throw std::invalid_argument("result database: only case, etat, phasage, spectre and historique are stored");
  // A second insert under the same kind and id replaces the first entry.
  maps_[*s].insert_or_assign(id, Entry(&result));
}

void ResultDb::insert_owned(ResultKind kind, std::int64_t id, CaseResult result) {
  const auto s = slot(kind);
  if (!s) throw std::invalid_argument("result database: only case, etat, phasage, spectre and historique are stored");
  maps_[*s].insert_or_assign(id, Entry(std::make_unique<const CaseResult>(std::move(result))));
}

// A kind without a slot, or an unknown id, gives null. Otherwise the pointer is the same whether
// the entry is borrowed or owned.
const CaseResult* ResultDb::find(ResultKind kind, std::int64_t id) const {
  const auto s = slot(kind);
  if (!s) return nullptr;
  const auto it = maps_[*s].find(id);
  if (it == maps_[*s].end()) return nullptr;
  if (const auto* stored = std::get_if<const CaseResult*>(&it->second)) return *stored;
  return std::get<std::unique_ptr<const CaseResult>>(it->second).get();
}

std::optional<ResolvedCase> ResultDb::resolve_depth(ResultKind kind, std::int64_t id,
                                                    const std::vector<CombinationSpec>& combinations,
                                                    unsigned depth) const {
  // A fresh Resolver is built per call, so its cache of computed combinations lasts for this one
  // request only.
  return detail::Resolver(*this, combinations).resolve(kind, id, depth);
}

namespace detail {

Resolver::Resolver(const ResultDb& db, const std::vector<CombinationSpec>& combinations)
    : db_(db), combinations_(combinations) {
  // try_emplace keeps the first index of a repeated id, so a later definition with the same id is
  // never resolved.
  for (std::size_t i = 0; i < combinations.size(); ++i) first_with_id_.try_emplace(combinations[i].id, i);
}

std::optional<ResolvedCase> Resolver::resolve(ResultKind kind, std::int64_t id, unsigned depth) {
  if (depth >= ResultDb::kDepthCap) return std::nullopt;
  if (kind == ResultKind::Comb) {
    const auto it = first_with_id_.find(id);
    if (it == first_with_id_.end()) return std::nullopt;
    // The index is the first definition with this id. A null result, from a missing source or an
    // empty sum, also gives nullopt.
    auto combined = combination(it->second, depth);
    if (!combined) return std::nullopt;
    return ResolvedCase::computed(std::move(combined));
  }
  if (const CaseResult* stored = db_.find(kind, id)) return ResolvedCase::stored(*stored);
  return std::nullopt;
}

std::shared_ptr<const CaseResult> Resolver::combination(std::size_t index, unsigned depth) {
  // A combination at the last admissible depth could only hold sources beyond the cap.
  if (depth + 1 >= ResultDb::kDepthCap) return nullptr;
  const auto key = std::make_pair(index, depth);
  // A hit returns the cached pointer even when it is null, so a failed definition is not evaluated
  // again at the same depth.
  if (const auto it = done_.find(key); it != done_.end()) return it->second;

  std::shared_ptr<const CaseResult> out;
  std::vector<ResolvedCase> sources;  // keeps computed terms alive until they are summed
  bool complete = true;
  for (const CombinationSpec::Term& t : combinations_[index].terms) {
    auto r = resolve(t.source.kind, t.source.id, depth + 2);
    // The first term that cannot be resolved ends the loop, and the combination stays null.
    if (!r) {
      complete = false;
      break;
    }
    sources.push_back(std::move(*r));
  }
  if (complete) {
    std::vector<WeightedCase> weighted;
    weighted.reserve(sources.size());
    // sources was filled in term order and the loop completed, so sources[k] and terms[k] belong
    // to the same term.
    for (std::size_t k = 0; k < sources.size(); ++k)
      weighted.push_back({std::cref(sources[k].get()), combinations_[index].terms[k].coefficient});
    try {
      if (auto combined = combine_caseresults(weighted, db_.node_positions()))
        out = std::make_shared<const CaseResult>(std::move(*combined));
    } catch (const CombinationOverflow& e) {
      // Only the failing sum is wrapped here: an overflow from a nested combination propagates
      // through resolve, outside this try, without a prefix.
      throw CombinationOverflow(brq_model::fmt("combination {}: {}", combinations_[index].id, e.what()));
    }
  }
  // Null is cached too.
  done_.emplace(key, out);
  return out;
}

}  // namespace detail
}  // namespace brq_analysis::resultdb
