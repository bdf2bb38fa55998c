// Resolution of result sources for one request: "comb" definitions are looked up by id and each
// (definition, depth) pair is computed once, so combinations that share sub-combinations cost
// one evaluation each instead of one per path.
#pragma once

#include "brq_analysis/results/resultdb.hpp"

#include <map>
#include <utility>

namespace brq_analysis::resultdb::detail {

class Resolver {
 public:
  // Both must outlive the resolver.
  Resolver(const ResultDb& db, const std::vector<CombinationSpec>& combinations);

  std::optional<ResolvedCase> resolve(ResultKind kind, std::int64_t id, unsigned depth);

 private:
  std::shared_ptr<const CaseResult> combination(std::size_t index, unsigned depth);

  const ResultDb& db_;
  const std::vector<CombinationSpec>& combinations_;
  std::unordered_map<std::int64_t, std::size_t> first_with_id_;
  std::map<std::pair<std::size_t, unsigned>, std::shared_ptr<const CaseResult>> done_;  // null: absent
};

}  // namespace brq_analysis::resultdb::detail
