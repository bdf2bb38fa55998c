// `Model` methods defined outside model.cpp, each file's entries as one group; model.cpp joins
// the groups in the class's table order.
#pragma once

#include <vector>

#include "brq_py/model.hpp"

namespace brasquel {

std::vector<PyMethodDef> model_load_case_methods();    // load_case (load_case.cpp)
std::vector<PyMethodDef> model_solve_methods();        // solve
std::vector<PyMethodDef> model_foundation_methods();   // bar_soil .. bar_soil_plastic
std::vector<PyMethodDef> model_element_methods();      // add_cable_element, fibre promotions
std::vector<PyMethodDef> model_material_nl_methods();  // solve_material_nl (material_nl.cpp)
std::vector<PyMethodDef> model_carriageway_methods();  // add_carriageway
std::vector<PyMethodDef> model_results_json_methods();  // results_to_json
std::vector<PyMethodDef> model_viewer_file_methods();   // vtu_string, write_vtu, write_xdmf
std::vector<PyMethodDef> model_nonlinear_methods();    // solve_nonlinear .. buckling_lambda_bisection
std::vector<PyMethodDef> model_cable_static_methods(); // solve_cable_static, solve_cable_static_about
std::vector<PyMethodDef> model_form_finding_methods(); // solve_uelm, solve_initial_state
std::vector<PyMethodDef> model_camber_methods();       // solve_deck_camber (deck_camber.cpp)
std::vector<PyMethodDef> model_soil_methods();         // solve_uplift .. solve_plastic_soil_bars_capped
std::vector<PyMethodDef> model_phasage_methods();      // solve_phasage .. solve_phasage_pse
std::vector<PyMethodDef> model_legacy_staging_methods();  // solve_creep_phasing .. solve_staged_construction
std::vector<PyMethodDef> model_reglage_methods();         // solve_reglage
std::vector<PyMethodDef> model_tangent_methods();         // tangent_of_case .. model_fingerprint
std::vector<PyMethodDef> model_on_state_methods();        // buckling_on_state .. linearized_increment_about
std::vector<PyMethodDef> model_influence_methods();       // influence_line .. scattered_influence_surface
std::vector<PyMethodDef> model_railway_methods();         // moving_convoy_force, hslm_resonance_sweep
std::vector<PyMethodDef> model_time_history_methods();    // time_history .. bar_force_history
std::vector<PyMethodDef> model_buckling_methods();        // buckling_loads .. lateral_torsional_buckling
std::vector<PyMethodDef> model_modal_methods();           // modal_analysis .. modal_frequencies
std::vector<PyMethodDef> model_wind_methods();            // wind_loadcase .. flutter_speed (model_wind.cpp)

}  // namespace brasquel
