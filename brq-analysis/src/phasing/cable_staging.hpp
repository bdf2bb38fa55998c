// What the cable side of a staging run shares: the catenary kernel's settings and the refusals
// raised in more than one place.
#pragma once

#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_cable/kernel.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

inline constexpr brq_cable::CatenaryOptions kStagingCatenary{100, 1e-12, 200, 1e-13};

inline AnalysisError cable_rejected(CablePhaseReject reason, std::string text) {
  return AnalysisError(AnalysisError::CablePhase{{reason, std::move(text)}});
}

inline AnalysisError anchor_outside_structure(brq_model::Id cable, brq_model::Id node) {
  return cable_rejected(CablePhaseReject::AnchorOutsideStructure,
                        "cable element " + std::to_string(cable) + ": anchor node " + std::to_string(node) +
                            " is not part of the active structure (no active bar reaches it and it carries no "
                            "active support) — the staged auto-clamp would park the cable pull in a phantom "
                            "reaction; activate the carrying bar/support first");
}

}  // namespace brq_analysis::phasing
