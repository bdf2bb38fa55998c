// The per-entry minimum and maximum of solved states, folded in one state at a time: the fold holds
// its two cases and nothing of the states that went through it.
#pragma once

#include <optional>
#include <utility>

#include "brq_analysis/results/case_result.hpp"

namespace brq_analysis {

class StateEnvelope {
 public:
  // Widens the two cases by the state's displacements, reactions and bar end values; the first
  // state starts them as its copies. A NaN loses against any number. False, and nothing changed,
  // when the state differs from the first in DOF count, reaction count or bar ids.
  bool add(const CaseResult& state);
  bool empty() const { return !lo_; }
  // (minimum, maximum), each a copy of the first state but for the widened entries, with case id
  // -1 and the non-superposable mark. Only after a first add.
  std::pair<CaseResult, CaseResult> finish() &&;

 private:
  std::optional<CaseResult> lo_;
  std::optional<CaseResult> hi_;
};

}  // namespace brq_analysis
