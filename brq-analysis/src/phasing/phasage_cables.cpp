// The final state of every active cable of a cable-aware run: the catenary between its anchors
// at their accumulated displaced positions, with the run's unstrained length.
#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_cable/cable_error.hpp"
#include "brq_cable/element3.hpp"
#include "cable_staging.hpp"

namespace brq_analysis::phasing {

std::vector<CablePhaseState> PhasageRun::cable_states() const {
  const brq_model::Model& model = ctx_.model();
  const auto displaced = [&](Id node) { return state_.anchor_position(ctx_, node).at; };
  std::vector<CablePhaseState> out;
  out.reserve(state_.active_cables.size());
  for (const auto& [id, l0] : state_.active_cables) {
    const brq_model::CableElement& cable = model.cable_elements[ctx_.cable_positions().at(id)];
    brq_cable::element3::CableElementForces f;
    try {
      f = brq_cable::element3::solve_cable_element(displaced(cable.n1), displaced(cable.n2), kStagingCatenary, l0,
                                                   cable.ea, cable.w);
    } catch (const brq_cable::CableError& e) {
      throw AnalysisError(AnalysisError::CoupledCableElement{e.what(), id});
    }
    out.push_back({id, l0, f.plane.h, f.plane.t1(), f.plane.t2(), f.f1, f.f2});
  }
  return out;
}

}  // namespace brq_analysis::phasing
