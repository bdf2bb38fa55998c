// The registration list: every class, function and constant of the module, in its fixed order.
//
// An entry is registered when what it names is built into this library, so a partial build
// registers its subset in the same relative order. Classes, functions and values join the list by
// replacing their `not_built` line.
#include "brq_py/registration.hpp"

#include <iterator>

#include "brq_py/ambient_law.hpp"
#include "brq_py/cables.hpp"
#include "brq_py/carriageway.hpp"
#include "brq_py/classes.hpp"
#include "brq_py/concrete.hpp"
#include "brq_py/convert.hpp"
#include "brq_py/deck.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/envelopes.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/fire.hpp"
#include "brq_py/influence.hpp"
#include "brq_py/hysteretic.hpp"
#include "brq_py/legacy_stage.hpp"
#include "brq_py/load_case.hpp"
#include "brq_py/material_nl.hpp"
#include "brq_py/model.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/prestress.hpp"
#include "brq_py/railway.hpp"
#include "brq_py/rc_section.hpp"
#include "brq_py/read_snapshot.hpp"
#include "brq_py/results.hpp"
#include "brq_py/ref.hpp"
#include "brq_py/reglage.hpp"
#include "brq_py/seismic.hpp"
#include "brq_py/report.hpp"
#include "brq_py/st1.hpp"
#include "brq_py/staging.hpp"
#include "brq_py/stored_results.hpp"
#include "brq_py/study.hpp"
#include "brq_py/tangent.hpp"
#include "brq_py/traffic.hpp"
#include "brq_py/vehicles.hpp"
#include "brq_py/thinwall_section.hpp"
#include "brq_py/viewer_files.hpp"
#include "brq_py/wind.hpp"

namespace brasquel {

namespace {

struct Entry {
  const char* name;
  ClassDef& (*class_def)() = nullptr;
  PyMethodDef* (*function_def)() = nullptr;
  Ref (*make_value)() = nullptr;
};

constexpr Entry class_entry(const char* name, ClassDef& (*def)()) { return Entry{name, def}; }
constexpr Entry function_entry(const char* name, PyMethodDef* (*def)()) {
  return Entry{name, nullptr, def};
}
constexpr Entry value_entry(const char* name, Ref (*make)()) {
  return Entry{name, nullptr, nullptr, make};
}
constexpr Entry not_built(const char* name) { return Entry{name}; }

// --- the ten values ----------------------------------------------------------------------------

Ref float_value(double value) { return checked(PyFloat_FromDouble(value)); }
Ref int_value(long value) { return checked(PyLong_FromLong(value)); }
Ref str_value(const char* value) { return checked(PyUnicode_FromString(value)); }

Ref lm71_alpha_classes() {  // a new list for every module object
  constexpr double classes[] = {0.75, 0.83, 0.91, 1.0, 1.1, 1.21, 1.33, 1.46};
  Ref list = checked(PyList_New(0));
  for (double alpha : classes) {
    Ref item = float_value(alpha);
    if (PyList_Append(list.get(), item.get()) < 0) rethrow_python_error();
  }
  return list;
}
Ref exceptional_convoy_factor() { return float_value(1.1); }
Ref delta_cap_third_class_deck() { return float_value(1.4); }
Ref version() { return str_value("1.2.1"); }
Ref results_schema_version() { return int_value(1); }
Ref snapshot_schema_version() { return int_value(2); }
Ref bar_force_sign_convention() {
  return str_value(
      "N tension-positive (internal FE); legacy RESU/LISTER output flips N to compression-positive");
}
Ref theta_ref() { return float_value(20.0); }
Ref maturity_base_creep() { return float_value(1.08); }
Ref maturity_base_relaxation() { return float_value(1.14); }

// SupportYieldCap is the one class whose ClassDef sets `qualified`: its type name carries the
// module ("brasquel.SupportYieldCap").
constexpr Entry kEntries[] = {
    class_entry("Model", model_class),  // 1
    class_entry("LoadCase", load_case_class),  // 2
    class_entry("Results", results_class),  // 3
    class_entry("ResuTable", resu_table_class),  // 4
    class_entry("Report", report_class),  // 5
    class_entry("Section", section_class),  // 6
    class_entry("ReportRow", report_row_class),  // 7
    class_entry("BpelElsLimits", bpel_els_limits_class),  // 8
    class_entry("ShearLimitCheck", shear_limit_check_class),  // 9
    function_entry("require_citation", require_citation_function),  // 10
    function_entry("import_st1", import_st1_function),  // 11
    function_entry("import_st1_file", import_st1_file_function),  // 12
    function_entry("read_snapshot", read_snapshot_function),  // 13
    class_entry("DuctilityCheck", ductility_check_class),  // 14
    class_entry("ResidualCheck", residual_check_class),  // 15
    function_entry("jra_note", jra_note_function),  // 16
    function_entry("ductility_demand", ductility_demand_function),  // 17
    function_entry("displacement_ductility_demand", displacement_ductility_demand_function),  // 18
    function_entry("curvature_ductility_demand", curvature_ductility_demand_function),  // 19
    function_entry("residual_displacement", residual_displacement_function),  // 20
    function_entry("residual_displacement_settled", residual_displacement_settled_function),  // 21
    function_entry("ductility_check", ductility_check_function),  // 22
    function_entry("residual_displacement_check", residual_displacement_check_function),  // 23
    class_entry("TangentState", tangent_state_class),  // 24
    class_entry("InfluenceLine", influence_line_class),  // 25
    class_entry("InfluenceSurface", influence_surface_class),  // 26
    class_entry("Carriageway", carriageway_class),  // 27
    class_entry("GoverningPlacement", governing_placement_class),  // 28
    class_entry("Lm3Placement", lm3_placement_class),  // 29
    class_entry("EnLm1Placement", en_lm1_placement_class),  // 30
    class_entry("Vehicle", vehicle_class),  // 31
    class_entry("Convoy", convoy_class),  // 32
    class_entry("Remanence", remanence_class),  // 33
    function_entry("degressivity_weights", degressivity_weights_function),  // 34
    function_entry("en_notional_lanes", en_notional_lanes_function),  // 35
    class_entry("EnLm1Loads", en_lm1_loads_class),  // 36
    function_entry("lm1_lane_loads", lm1_lane_loads_function),  // 37
    function_entry("lm1_lane_loads_from_alphas", lm1_lane_loads_from_alphas_function),  // 38
    function_entry("en_lm1_loads", en_lm1_loads_function),  // 39
    function_entry("custom_convoi", custom_convoi_function),  // 40
    class_entry("ModalResult", modal_result_class),  // 41
    class_entry("Spectrum", spectrum_class),  // 42
    class_entry("LtbResult", ltb_result_class),  // 43
    function_entry("ltb_critical_uniform_moment", ltb_critical_uniform_moment_function),  // 44
    class_entry("Concrete", concrete_class),  // 45
    class_entry("Tendon", tendon_class),  // 46
    class_entry("PassageProfile", passage_profile_class),  // 47
    class_entry("BenchState", bench_state_class),  // 48
    class_entry("BondLaw", bond_law_class),  // 49
    class_entry("PretensionBond", pretension_bond_class),  // 50
    class_entry("TendonLosses", tendon_losses_class),  // 51
    class_entry("Stage", stage_class),  // 52
    class_entry("PhaseLoads", phase_loads_class),  // 53
    class_entry("Timeline", timeline_class),  // 54
    class_entry("Phasage", phasage_class),  // 55
    class_entry("CablePhaseState", cable_phase_state_class),  // 56
    class_entry("FormFindingResults", form_finding_results_class),  // 57
    class_entry("ReglageResults", reglage_results_class),  // 58
    class_entry("UelmResults", uelm_results_class),  // 59
    class_entry("CamberResults", camber_results_class),  // 60
    function_entry("uelm_stage1", uelm_stage1_function),  // 61
    function_entry("solve_yaml", solve_yaml_function),  // 62
    class_entry("StudySection", study_section_class),  // 63
    function_entry("solve_yaml_study", solve_yaml_study_function),  // 64
    function_entry("al_magnitude", al_magnitude_function),  // 65
    class_entry("SupportYieldCap", support_yield_cap_class),  // 66
    function_entry("hanger_l0", hanger_l0_function),  // 67
    function_entry("combine_lanes", combine_lanes_function),  // 68
    function_entry("system_a_intensity", system_a_intensity_function),  // 69
    function_entry("coef_majoration_dynamique", coef_majoration_dynamique_function),  // 70
    function_entry("coef_bc", coef_bc_function),  // 71
    function_entry("coef_bt", coef_bt_function),  // 72
    function_entry("bc_truck", bc_truck_function),  // 73
    function_entry("bc_convoy", bc_convoy_function),  // 74
    function_entry("bc_truck_wheels", bc_truck_wheels_function),  // 75
    function_entry("br_wheel", br_wheel_function),  // 76
    function_entry("bt_tandem", bt_tandem_function),  // 77
    function_entry("bt_tandem_wheels", bt_tandem_wheels_function),  // 78
    function_entry("mc80", mc80_function),  // 79
    function_entry("mc120", mc120_function),  // 80
    function_entry("psi_frequent", psi_frequent_function),  // 81
    function_entry("me80", me80_function),  // 82
    function_entry("me120", me120_function),  // 83
    function_entry("convoi_d", convoi_d_function),  // 84
    function_entry("convoi_e", convoi_e_function),  // 85
    function_entry("convoi_type", convoi_type_function),  // 86
    function_entry("special_vehicle_pattern", special_vehicle_pattern_function),  // 87
    function_entry("lm71_pattern", lm71_pattern_function),  // 88
    function_entry("sw0", sw0_function),  // 89
    function_entry("sw2", sw2_function),  // 90
    function_entry("unloaded_train", unloaded_train_function),  // 91
    function_entry("phi2", phi2_function),  // 92
    function_entry("phi3", phi3_function),  // 93
    function_entry("dynamic_factor", dynamic_factor_function),  // 94
    function_entry("hslm_a", hslm_a_function),  // 95
    function_entry("hslm_a_params", hslm_a_params_function),  // 96
    function_entry("hslm_b", hslm_b_function),  // 97
    function_entry("hslm_b_nd", hslm_b_nd_function),  // 98
    function_entry("hslm_resonance_sweep", hslm_resonance_sweep_function),  // 99
    value_entry("LM71_ALPHA_CLASSES", lm71_alpha_classes),  // 100
    value_entry("EXCEPTIONAL_CONVOY_FACTOR", exceptional_convoy_factor),  // 101
    value_entry("DELTA_CAP_THIRD_CLASS_DECK", delta_cap_third_class_deck),  // 102
    function_entry("contrg_coeffs", contrg_coeffs_function),  // 103
    class_entry("SectionAbscissa", section_abscissa_class),  // 104
    class_entry("StudySpec", study_spec_class),  // 105
    class_entry("ContrgVariation", contrg_variation_class),  // 106
    class_entry("GeneralizedStress", generalized_stress_class),  // 107
    function_entry("rayleigh_from_damping", rayleigh_from_damping_function),  // 108
    function_entry("envelope_time_history", envelope_time_history_function),  // 109
    function_entry("line_mass_lumped", line_mass_lumped_function),  // 110
    function_entry("consistent_line_mass_block", consistent_line_mass_block_function),  // 111
    function_entry("eccentric_point_mass", eccentric_point_mass_function),  // 112
    function_entry("nodal_mass_from_lower", nodal_mass_from_lower_function),  // 113
    function_entry("strain_energy_damping", strain_energy_damping_function),  // 114
    function_entry("modal_strain_energy", modal_strain_energy_function),  // 115
    function_entry("rayleigh_modal_ratio", rayleigh_modal_ratio_function),  // 116
    function_entry("srss", srss_function),  // 117
    function_entry("cqc", cqc_function),  // 118
    function_entry("combine_ten_percent", combine_ten_percent_function),  // 119
    function_entry("combine_double_sum", combine_double_sum_function),  // 120
    function_entry("combine_directional_srss", combine_directional_srss_function),  // 121
    function_entry("combine_directional_30pct", combine_directional_30pct_function),  // 122
    function_entry("courbon_coefficient", courbon_coefficient_function),  // 123
    function_entry("ec2_relaxation", ec2_relaxation_function),  // 124
    function_entry("friction_force", friction_force_function),  // 125
    function_entry("anchorage_setback", anchorage_setback_function),  // 126
    function_entry("anchorage_setback_bounded", anchorage_setback_bounded_function),  // 127
    function_entry("anchorage_setback_double_end", anchorage_setback_double_end_function),  // 128
    function_entry("elastic_shortening_loss", elastic_shortening_loss_function),  // 129
    function_entry("deferred_loss", deferred_loss_function),  // 130
    class_entry("CableEndForces", cable_end_forces_class),  // 131
    class_entry("CableStaticResults", cable_static_results_class),  // 132
    class_entry("NonlinearResults", nonlinear_results_class),  // 133
    class_entry("SecondOrderResults", second_order_results_class),  // 134
    class_entry("RuinLoad", ruin_load_class),  // 135
    class_entry("ArcTrace", arc_trace_class),  // 136
    class_entry("MaterialNlResults", material_nl_results_class),  // 137
    function_entry("cable_catenary", cable_catenary_function),  // 138
    function_entry("cable_tension_control", cable_tension_control_function),  // 139
    function_entry("cable_k_comb", cable_k_comb_function),  // 140
    class_entry("AmbientLaw", ambient_law_class),  // 141
    function_entry("fiber_law_ec2_parabola_rectangle", fiber_law_ec2_parabola_rectangle_function),  // 142
    function_entry("fiber_law_ec3_bilinear", fiber_law_ec3_bilinear_function),  // 143
    function_entry("fiber_law_tension_softening", fiber_law_tension_softening_function),  // 144
    function_entry("fiber_law_ec2_strain_hardening", fiber_law_ec2_strain_hardening_function),  // 145
    function_entry("fiber_law_ec2_sargin", fiber_law_ec2_sargin_function),  // 146
    function_entry("fiber_resultants", fiber_resultants_function),  // 147
    function_entry("fiber_solve_axial", fiber_solve_axial_function),  // 148
    function_entry("fiber_m_kappa", fiber_m_kappa_function),  // 149
    function_entry("fiber_interaction", fiber_interaction_function),  // 150
    class_entry("ThinWallSection", thinwall_section_class),  // 151
    class_entry("ThinWallProperties", thinwall_properties_class),  // 152
    class_entry("PolygonSection", polygon_section_class),  // 153
    class_entry("PolygonProperties", polygon_properties_class),  // 154
    function_entry("thinwall_resal", thinwall_resal_function),  // 155
    class_entry("RcSection", rc_section_class),  // 156
    class_entry("RebarLayout", rebar_layout_class),  // 157
    class_entry("LayoutProperties", layout_properties_class),  // 158
    class_entry("SteelFireMaterial", steel_fire_material_class),  // 159
    function_entry("steel_fire_reinforcing", steel_fire_reinforcing_function),  // 160
    function_entry("steel_fire_prestressing", steel_fire_prestressing_function),  // 161
    function_entry("steel_fire_structural", steel_fire_structural_function),  // 162
    class_entry("ExposureCurve", exposure_curve_class),  // 163
    function_entry("exposure_curve_standard", exposure_curve_standard_function),  // 164
    function_entry("exposure_curve_hydrocarbon", exposure_curve_hydrocarbon_function),  // 165
    function_entry("exposure_curve_modified_hydrocarbon", exposure_curve_modified_hydrocarbon_function),  // 166
    function_entry("exposure_curve_external", exposure_curve_external_function),  // 167
    function_entry("exposure_curve_constant", exposure_curve_constant_function),  // 168
    function_entry("exposure_curve_table", exposure_curve_table_function),  // 169
    function_entry("protection_layer_resistance", protection_layer_resistance_function),  // 170
    class_entry("FireMaterial", fire_material_class),  // 171
    function_entry("fire_material", fire_material_function),  // 172
    class_entry("FiberMesh", fiber_mesh_class),  // 173
    function_entry("grid_germs", grid_germs_function),  // 174
    function_entry("fiber_mesh", fiber_mesh_function),  // 175
    class_entry("EdgeBc", edge_bc_class),  // 176
    function_entry("edge_bc_adiabatic", edge_bc_adiabatic_function),  // 177
    function_entry("edge_bc_wall", edge_bc_wall_function),  // 178
    function_entry("edge_bc_gas", edge_bc_gas_function),  // 179
    function_entry("fire_thermal_step", fire_thermal_step_function),  // 180
    function_entry("fire_section_mesh", fire_section_mesh_function),  // 181
    class_entry("ThermalHistory", thermal_history_class),  // 182
    function_entry("fire_thermal_history", fire_thermal_history_function),  // 183
    class_entry("RebarFiber", rebar_fiber_class),  // 184
    function_entry("rebar_fiber", rebar_fiber_function),  // 185
    class_entry("FireBar", fire_bar_class),  // 186
    function_entry("fire_bar", fire_bar_function),  // 187
    class_entry("NewtonOptions", newton_options_class),  // 188
    function_entry("newton_options", newton_options_function),  // 189
    class_entry("FireBarState", fire_bar_state_class),  // 190
    class_entry("FireResult", fire_result_class),  // 191
    function_entry("fire_solve", fire_solve_function),  // 192
    class_entry("BilinearLrb", bilinear_lrb_class),  // 193
    class_entry("Hdr", hdr_class),  // 194
    function_entry("bilinear_lrb", bilinear_lrb_function),  // 195
    function_entry("bilinear_lrb_from_yield", bilinear_lrb_from_yield_function),  // 196
    function_entry("hdr_bearing", hdr_bearing_function),  // 197
    function_entry("isolation_full_nl_coupling_reject", isolation_full_nl_coupling_reject_function),  // 198
    class_entry("WindProfile", wind_profile_class),  // 199
    class_entry("Turbulence", turbulence_class),  // 200
    class_entry("AeroSection", aero_section_class),  // 201
    class_entry("WindField", wind_field_class),  // 202
    function_entry("wind_profile_log", wind_profile_log_function),  // 203
    function_entry("wind_profile_power", wind_profile_power_function),  // 204
    function_entry("wind_profile_en1991", wind_profile_en1991_function),  // 205
    function_entry("turbulence_constant", turbulence_constant_function),  // 206
    function_entry("turbulence_en1991", turbulence_en1991_function),  // 207
    function_entry("aero_section_constant", aero_section_constant_function),  // 208
    function_entry("aero_section_table", aero_section_table_function),  // 209
    function_entry("wind_frame", wind_frame_function),  // 210
    value_entry("__version__", version),  // 211
    value_entry("RESULTS_SCHEMA_VERSION", results_schema_version),  // 212
    value_entry("SNAPSHOT_SCHEMA_VERSION", snapshot_schema_version),  // 213
    value_entry("BAR_FORCE_SIGN_CONVENTION", bar_force_sign_convention),  // 214
    function_entry("model_schema_json", model_schema_json_function),  // 215
    class_entry("StoredResults", stored_results_class),  // 216
    function_entry("results_from_json", results_from_json_function),  // 217
    function_entry("read_results", read_results_function),  // 218
    class_entry("PointScalar", point_scalar_class),  // 219
    function_entry("vtp_string", vtp_string_function),  // 220
    function_entry("write_vtp", write_vtp_function),  // 221
    class_entry("ScatteredInfluenceSurface", scattered_influence_surface_class),  // 222
    class_entry("BucklingMode", buckling_mode_class),  // 223
    class_entry("CableTrace", cable_trace_class),  // 224
    function_entry("equivalent_maturity", equivalent_maturity_function),  // 225
    function_entry("arrhenius_equiv_age", arrhenius_equiv_age_function),  // 226
    function_entry("thermal_prestress_loss", thermal_prestress_loss_function),  // 227
    function_entry("relaxation_increment", relaxation_increment_function),  // 228
    value_entry("THETA_REF", theta_ref),  // 229
    value_entry("MATURITY_BASE_CREEP", maturity_base_creep),  // 230
    value_entry("MATURITY_BASE_RELAXATION", maturity_base_relaxation),  // 231
    class_entry("CableElementForces", cable_element_forces_class),  // 232
    function_entry("solve_cable_element", solve_cable_element_function),  // 233
    function_entry("fiber_tangent_resultants", fiber_tangent_resultants_function),  // 234
    function_entry("fiber_solve_resultants", fiber_solve_resultants_function),  // 235
    class_entry("CompositeSection", composite_section_class),  // 236
    function_entry("composite_section_integrate", composite_section_integrate_function),  // 237
    function_entry("composite_section", composite_section_function),  // 238
    function_entry("composite_section_from_mesh", composite_section_from_mesh_function),  // 239
    function_entry("principal_axis_angle", principal_axis_angle_function),  // 240
    function_entry("fire_concrete_kc", fire_concrete_kc_function),  // 241
    function_entry("fire_concrete_ke", fire_concrete_ke_function),  // 242
    function_entry("fire_concrete_strains", fire_concrete_strains_function),  // 243
    function_entry("fire_concrete_thermal_strain", fire_concrete_thermal_strain_function),  // 244
    function_entry("fire_concrete_specific_heat", fire_concrete_specific_heat_function),  // 245
    function_entry("fire_rebar_reduction_factors", fire_rebar_reduction_factors_function),  // 246
    function_entry("fire_carbon_reduction_factors", fire_carbon_reduction_factors_function),  // 247
    function_entry("fiber_stress", fiber_stress_function),  // 248
    function_entry("fiber_secant_modulus", fiber_secant_modulus_function),  // 249
    function_entry("fiber_tangent_modulus", fiber_tangent_modulus_function),  // 250
    class_entry("KelvinChain", kelvin_chain_class),  // 251
    class_entry("KelvinState", kelvin_state_class),  // 252
    class_entry("HystereticFiberLaw", hysteretic_fiber_law_class),  // 253
    class_entry("HereditaryFiberState", hereditary_fiber_state_class),  // 254
    function_entry("volterra_creep", volterra_creep_function),  // 255
    function_entry("volterra_creep_increment", volterra_creep_increment_function),  // 256
    function_entry("construction_dates", construction_dates_function),  // 257
    function_entry("aging_dates", aging_dates_function),  // 258
    class_entry("Combination", combination_class),  // 259
    class_entry("Envelope", envelope_class),  // 260
    class_entry("NodeEnvelope", node_envelope_class),  // 261
    class_entry("EffortEnvelope", effort_envelope_class),  // 262
    class_entry("FrequencyGrid", frequency_grid_class),  // 263
    class_entry("WindPoint", wind_point_class),  // 264
    class_entry("TurbulenceField", turbulence_field_class),  // 265
    class_entry("BuffetingStation", buffeting_station_class),  // 266
    class_entry("WindSpectralResult", wind_spectral_result_class),  // 267
    class_entry("StochasticWindField", stochastic_wind_field_class),  // 268
    class_entry("WindHistories", wind_histories_class),  // 269
    class_entry("PsdCheck", psd_check_class),  // 270
    class_entry("WindTimeResult", wind_time_result_class),  // 271
    class_entry("TemporalWindOptions", temporal_wind_options_class),  // 272
    class_entry("AeroDerivatives", aero_derivatives_class),  // 273
    class_entry("FlutterSweep", flutter_sweep_class),  // 274
    class_entry("FlutterResult", flutter_result_class),  // 275
    function_entry("auto_spectrum", auto_spectrum_function),  // 276
    function_entry("davenport_coherence", davenport_coherence_function),  // 277
    function_entry("cross_spectral_velocity", cross_spectral_velocity_function),  // 278
    function_entry("buffeting_force_map", buffeting_force_map_function),  // 279
    function_entry("force_cross_psd", force_cross_psd_function),  // 280
    function_entry("buffeting_force_psd", buffeting_force_psd_function),  // 281
    function_entry("synthesize_wind", synthesize_wind_function),  // 282
    function_entry("periodogram", periodogram_function),  // 283
    function_entry("check_synthesized_psd", check_synthesized_psd_function),  // 284
};

static_assert(std::size(kEntries) == 284);

void register_entry(PyObject* module, const Entry& entry) {
  if (entry.class_def != nullptr) {
    register_class(module, entry.class_def());
  } else if (entry.function_def != nullptr) {
    register_function(module, entry.function_def());
  } else if (entry.make_value != nullptr) {
    Ref value = entry.make_value();
    register_value(module, entry.name, value.get());
  }
}

}  // namespace

void add_to_module(PyObject* module, PyObject* name, PyObject* value) {
  Ref all(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) rethrow_python_error();
    PyErr_Clear();
    all = checked(PyList_New(0));
    if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) rethrow_python_error();
  }
  if (!PyList_Check(all.get())) convert::type_error(all.get(), "PyList");
  if (PyList_Append(all.get(), name) < 0) {
    PyErr_Clear();
    throw InternalFault("could not append __name__ to __all__");
  }
  if (PyObject_SetAttr(module, name, value) < 0) rethrow_python_error();
}

void register_class(PyObject* module, ClassDef& def) {
  PyObject* type = reinterpret_cast<PyObject*>(class_object(def));
  Ref name = checked(PyUnicode_FromString(def.name()));
  add_to_module(module, name.get(), type);
}

void register_function(PyObject* module, PyMethodDef* def) {
  Ref module_name = checked(PyModule_GetNameObject(module));
  Ref function = checked(PyCFunction_NewEx(def, module, module_name.get()));
  Ref name = checked(PyObject_GetAttrString(function.get(), "__name__"));
  if (!PyUnicode_Check(name.get())) convert::type_error(name.get(), "PyString");
  add_to_module(module, name.get(), function.get());
}

void register_value(PyObject* module, const char* name, PyObject* value) {
  Ref key = checked(PyUnicode_FromString(name));
  add_to_module(module, key.get(), value);
}

void register_all(PyObject* module) {
  for (const Entry& entry : kEntries) register_entry(module, entry);
}

}  // namespace brasquel
