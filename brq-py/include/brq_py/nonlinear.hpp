// The classes and functions of the nonlinear, cable-static, form-finding, camber and soil solves.
#pragma once

#include "brq_py/classes.hpp"

namespace brq_analysis::corot {
struct CorotResults;
}
namespace brq_analysis::nonlinear {
struct ArcTrace;
struct RuinLoadResult;
}

namespace brasquel {

ClassDef& nonlinear_results_class();
ClassDef& arc_trace_class();
ClassDef& ruin_load_class();
ClassDef& second_order_results_class();
ClassDef& cable_static_results_class();
ClassDef& cable_phase_state_class();  // holds a brq_analysis::phasing::CablePhaseState
ClassDef& uelm_results_class();
ClassDef& form_finding_results_class();
ClassDef& camber_results_class();
ClassDef& support_yield_cap_class();

// New result objects (the classes have no Python constructor).
Ref make_nonlinear_results(brq_analysis::corot::CorotResults result);
Ref make_arc_trace(brq_analysis::nonlinear::ArcTrace trace);
Ref make_ruin_load(brq_analysis::nonlinear::RuinLoadResult result);

PyMethodDef* uelm_stage1_function();
PyMethodDef* hanger_l0_function();

}  // namespace brasquel
