// The case states of a saved staging state (its accumulated state, its etats, its three ledgers)
// in the order the checks take and name them, and the set of states a list of snapshots has
// already put to those checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "brq_analysis/phasing/phasing_snapshot.hpp"
#include "brq_analysis/results/case_result.hpp"

namespace brq_io {

// acc, each etat, ledger_g, ledger_po, ledger_dp.
std::size_t case_state_count(const brq_analysis::phasing::PhasingSnapshot& snapshot);
const brq_analysis::CaseResult& case_state(const brq_analysis::phasing::PhasingSnapshot& snapshot, std::size_t k);
// "acc", "etats[2]", "ledger_po".
std::string case_state_name(const brq_analysis::phasing::PhasingSnapshot& snapshot, std::size_t k);

// The states a run's snapshots share: an etat recorded once is held by every snapshot saved after
// it, and a state saved again unchanged (an ETAT just before a SAUVER, a ledger no event fed) is
// equal to one seen before. Equal states get the same verdict from every check, so each distinct
// one is checked once. The states added must outlive the set.
class SeenStates {
 public:
  // True when `state` is, or equals, a state added before; otherwise adds it.
  bool seen_or_add(const brq_analysis::CaseResult& state);

 private:
  std::unordered_set<const brq_analysis::CaseResult*> held_;
  // Candidates for equality by a digest of the displacements and reactions (a comparison of the
  // bar records, which it saves, costs about a tenth of their checks).
  std::unordered_multimap<std::uint64_t, const brq_analysis::CaseResult*> by_digest_;
};

}  // namespace brq_io
