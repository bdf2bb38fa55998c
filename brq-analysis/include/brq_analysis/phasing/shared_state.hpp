// A labelled state (ETAT) is recorded once and then held, unchanged, by the run's state and by
// every snapshot saved after it: the holders share one copy, so a run's memory grows with its
// states, not with states times saves.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/results/case_result.hpp"

namespace brq_analysis::phasing {

class SharedState {
 public:
  SharedState() : SharedState(CaseResult{}) {}
  // Implicit both ways: an ETAT reads and is recorded like the case result it holds.
  SharedState(CaseResult state) : state_(std::make_shared<const CaseResult>(std::move(state))) {}

  const CaseResult& get() const { return *state_; }
  operator const CaseResult&() const { return *state_; }
  const CaseResult* operator->() const { return state_.get(); }

  // A writable copy of this holder's state; the other holders keep theirs.
  CaseResult& edit() {
    auto copy = std::make_shared<CaseResult>(*state_);
    CaseResult& out = *copy;
    state_ = std::move(copy);
    return out;
  }

  friend bool operator==(const SharedState& a, const SharedState& b) {
    return a.state_ == b.state_ || *a.state_ == *b.state_;
  }
  friend bool operator==(const SharedState& a, const CaseResult& b) { return *a.state_ == b; }

 private:
  std::shared_ptr<const CaseResult> state_;
};

using LabelledStates = std::vector<std::pair<std::string, SharedState>>;  // timeline order

}  // namespace brq_analysis::phasing
