// The case states of a saved staging state, and the set of those already checked.
#include "snapshot_case_states.hpp"

#include <bit>
#include <stdexcept>

#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

namespace ph = brq_analysis::phasing;
using brq_analysis::CaseResult;

// The three ledgers follow the etats in both case_state and case_state_name.
constexpr std::size_t kLedgers = 3;

// Equal states have equal digests: a zero of either sign counts as +0.
std::uint64_t digest_of(const CaseResult& state) {
  // Only the bar record count, u_full and reactions feed the digest. States that differ only in
  // their bar records can collide; the == test in seen_or_add tells them apart.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ state.bar_forces.size();
  const auto mix = [&](double v) {
    // Both zeros hash as 0, matching ==, under which -0.0 equals 0.0.
    h ^= v == 0.0 ? 0 : std::bit_cast<std::uint64_t>(v);
    h *= 0x100000001b3ULL;
    h ^= h >> 29;
  };
  for (const double v : state.u_full) mix(v);
  for (const double v : state.reactions) mix(v);
  return h;
}

}  // namespace

// Positions are 0 for acc, 1 to n for the etats and n+1 to n+3 for the ledgers. With two etats the
// count is 6, and k = 3 gives ledger_g.
std::size_t case_state_count(const ph::PhasingSnapshot& snapshot) { return 1 + snapshot.etats.size() + kLedgers; }

const CaseResult& case_state(const ph::PhasingSnapshot& snapshot, std::size_t k) {
  if (k == 0) return snapshot.acc;
  if (k <= snapshot.etats.size()) return snapshot.etats[k - 1].second;
  switch (k - snapshot.etats.size()) {
    case 1: return snapshot.ledger_g;
    case 2: return snapshot.ledger_po;
    case 3: return snapshot.ledger_dp;
    default: break;
  }
  // Any k at or past case_state_count throws.
  throw std::out_of_range("case_state: a snapshot holds no case state at this position");
}

std::string case_state_name(const ph::PhasingSnapshot& snapshot, std::size_t k) {
  if (k == 0) return "acc";
  if (k <= snapshot.etats.size()) return brq_model::fmt("etats[{}]", k - 1);
  constexpr const char* kLedgerNames[kLedgers] = {"ledger_g", "ledger_po", "ledger_dp"};
  // k - n - 1 maps positions n+1 to n+3 onto the names at indices 0 to 2.
  return kLedgerNames[k - snapshot.etats.size() - 1];
}

bool SeenStates::seen_or_add(const CaseResult& state) {
  // The address check is the fast path. After it, states in the same digest bucket are compared by
  // value, so an equal state at another address also counts as seen.
  if (held_.contains(&state)) return true;
  const std::uint64_t digest = digest_of(state);
  const auto [first, last] = by_digest_.equal_range(digest);
  for (auto it = first; it != last; ++it)
    if (*it->second == state) return true;
  // Only pointers are kept, so each added state must outlive its use through this set.
  held_.insert(&state);
  by_digest_.emplace(digest, &state);
  return false;
}

}  // namespace brq_io
