// The older staging driver: construction stages that switch bars and supports on or off and load
// the structure active at that moment, with one accumulated state per stage. No clock, creep,
// prestress, ledgers, hinges or cables; every stage rebuilds and refactorises its substructure.
#pragma once

#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

struct Stage {
  std::vector<brq_model::Id> activate_bars;
  std::vector<brq_model::Id> deactivate_bars;
  std::vector<brq_model::Id> activate_supports;
  std::vector<brq_model::Id> deactivate_supports;  // their reactions are released onto the structure
  std::vector<brq_model::Load> loads;              // this stage's increment
  friend bool operator==(const Stage&, const Stage&) = default;
};

// One accumulated state per stage, in stage order (case id -1, non-superposable). A bar's
// accumulated end forces are never reset: a removed bar keeps them, a re-cast one carries them
// on. Throws AnalysisError; the first failing stage ends the request.
std::vector<CaseResult> solve_staged_construction(const brq_model::Model& model, const std::vector<Stage>& stages);

}  // namespace brq_analysis::phasing
