// The staging classes: `Timeline` (an ordered list of staging events), `PhaseLoads` (the loads of
// one sustained-load increment) and `Phasage` (the result of a staging run).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_model/model.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyTimeline {
  std::vector<brq_analysis::phasing::PhaseEvent> events;  // call order, only ever appended to
};

struct PyPhaseLoads {
  std::vector<brq_model::Load> loads;  // call order; read only by `Timeline.charg`

  void append(brq_model::Load load) { loads.push_back(std::move(load)); }
};

// Everything a `Phasage` shows, taken over from the engine result at conversion; the result sets
// are built from it on each call.
struct PyPhasage {
  // Written as JSON on request: the texts of many saves repeat every earlier state.
  std::vector<std::pair<std::string, brq_analysis::phasing::PhasingSnapshot>> snapshots;
  brq_analysis::phasing::PrestressLedgers ledgers;
  brq_analysis::CaseResult final_state;
  brq_model::Model model;  // supplies the node positions of every result set built later
  std::vector<brq_analysis::phasing::PlacementRecord> placements;
  std::vector<brq_analysis::phasing::SectionStage> section_stages;
  std::vector<brq_analysis::phasing::RegimeStamp> regime_stamps;
  brq_analysis::phasing::LabelledStates etats;
  std::optional<brq_analysis::phasing::ResumedFrom> resumed_from;
};

ClassDef& timeline_class();
ClassDef& phase_loads_class();
ClassDef& phasage_class();

// A new `Phasage` from a finished run on `model`. Throws TextError "snapshot serialization
// failed: {}" when a snapshot cannot be written as JSON.
Ref phasage_to_py(const brq_model::Model& model, brq_analysis::phasing::PhasageResult result);

// "origin" or "extremity", exactly; anything else is a ValueError quoting the text unchanged.
brq_analysis::BarEnd parse_bar_end(std::string_view text);

}  // namespace brasquel
