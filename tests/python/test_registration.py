"""Module start-up: the registration list, the registered values and the class objects."""

import importlib.util
import subprocess
import sys

import pytest

import brasquel

# Every entry of the module in registration order; a partial build registers a subsequence.
REGISTRATION_ORDER = [
    "Model", "LoadCase", "Results", "ResuTable", "Report", "Section", "ReportRow",
    "BpelElsLimits", "ShearLimitCheck", "require_citation", "import_st1", "import_st1_file",
    "read_snapshot", "DuctilityCheck", "ResidualCheck", "jra_note", "ductility_demand",
    "displacement_ductility_demand", "curvature_ductility_demand", "residual_displacement",
    "residual_displacement_settled", "ductility_check", "residual_displacement_check",
    "TangentState", "InfluenceLine", "InfluenceSurface", "Carriageway", "GoverningPlacement",
    "Lm3Placement", "EnLm1Placement", "Vehicle", "Convoy", "Remanence", "degressivity_weights",
    "en_notional_lanes", "EnLm1Loads", "lm1_lane_loads", "lm1_lane_loads_from_alphas",
    "en_lm1_loads", "custom_convoi", "ModalResult", "Spectrum", "LtbResult",
    "ltb_critical_uniform_moment", "Concrete", "Tendon", "PassageProfile", "BenchState",
    "BondLaw", "PretensionBond", "TendonLosses", "Stage", "PhaseLoads", "Timeline", "Phasage",
    "CablePhaseState", "FormFindingResults", "ReglageResults", "UelmResults", "CamberResults",
    "uelm_stage1", "solve_yaml", "StudySection", "solve_yaml_study", "al_magnitude",
    "SupportYieldCap", "hanger_l0", "combine_lanes", "system_a_intensity",
    "coef_majoration_dynamique", "coef_bc", "coef_bt", "bc_truck", "bc_convoy", "bc_truck_wheels",
    "br_wheel", "bt_tandem", "bt_tandem_wheels", "mc80", "mc120", "psi_frequent", "me80", "me120",
    "convoi_d", "convoi_e", "convoi_type", "special_vehicle_pattern", "lm71_pattern", "sw0",
    "sw2", "unloaded_train", "phi2", "phi3", "dynamic_factor", "hslm_a", "hslm_a_params",
    "hslm_b", "hslm_b_nd", "hslm_resonance_sweep", "LM71_ALPHA_CLASSES",
    "EXCEPTIONAL_CONVOY_FACTOR", "DELTA_CAP_THIRD_CLASS_DECK", "contrg_coeffs", "SectionAbscissa",
    "StudySpec", "ContrgVariation", "GeneralizedStress", "rayleigh_from_damping",
    "envelope_time_history", "line_mass_lumped", "consistent_line_mass_block",
    "eccentric_point_mass", "nodal_mass_from_lower", "strain_energy_damping",
    "modal_strain_energy", "rayleigh_modal_ratio", "srss", "cqc", "combine_ten_percent",
    "combine_double_sum", "combine_directional_srss", "combine_directional_30pct",
    "courbon_coefficient", "ec2_relaxation", "friction_force", "anchorage_setback",
    "anchorage_setback_bounded", "anchorage_setback_double_end", "elastic_shortening_loss",
    "deferred_loss", "CableEndForces", "CableStaticResults", "NonlinearResults",
    "SecondOrderResults", "RuinLoad", "ArcTrace", "MaterialNlResults", "cable_catenary",
    "cable_tension_control", "cable_k_comb", "AmbientLaw", "fiber_law_ec2_parabola_rectangle",
    "fiber_law_ec3_bilinear", "fiber_law_tension_softening", "fiber_law_ec2_strain_hardening",
    "fiber_law_ec2_sargin", "fiber_resultants", "fiber_solve_axial", "fiber_m_kappa",
    "fiber_interaction", "ThinWallSection", "ThinWallProperties", "PolygonSection",
    "PolygonProperties", "thinwall_resal", "RcSection", "RebarLayout", "LayoutProperties",
    "SteelFireMaterial", "steel_fire_reinforcing", "steel_fire_prestressing",
    "steel_fire_structural", "ExposureCurve", "exposure_curve_standard",
    "exposure_curve_hydrocarbon", "exposure_curve_modified_hydrocarbon",
    "exposure_curve_external", "exposure_curve_constant", "exposure_curve_table",
    "protection_layer_resistance", "FireMaterial", "fire_material", "FiberMesh", "grid_germs",
    "fiber_mesh", "EdgeBc", "edge_bc_adiabatic", "edge_bc_wall", "edge_bc_gas",
    "fire_thermal_step", "fire_section_mesh", "ThermalHistory", "fire_thermal_history",
    "RebarFiber", "rebar_fiber", "FireBar", "fire_bar", "NewtonOptions", "newton_options",
    "FireBarState", "FireResult", "fire_solve", "BilinearLrb", "Hdr", "bilinear_lrb",
    "bilinear_lrb_from_yield", "hdr_bearing", "isolation_full_nl_coupling_reject", "WindProfile",
    "Turbulence", "AeroSection", "WindField", "wind_profile_log", "wind_profile_power",
    "wind_profile_en1991", "turbulence_constant", "turbulence_en1991", "aero_section_constant",
    "aero_section_table", "wind_frame", "__version__", "RESULTS_SCHEMA_VERSION",
    "SNAPSHOT_SCHEMA_VERSION", "BAR_FORCE_SIGN_CONVENTION", "model_schema_json", "StoredResults",
    "results_from_json", "read_results", "PointScalar", "vtp_string", "write_vtp",
    "ScatteredInfluenceSurface", "BucklingMode", "CableTrace", "equivalent_maturity",
    "arrhenius_equiv_age", "thermal_prestress_loss", "relaxation_increment", "THETA_REF",
    "MATURITY_BASE_CREEP", "MATURITY_BASE_RELAXATION", "CableElementForces",
    "solve_cable_element", "fiber_tangent_resultants", "fiber_solve_resultants",
    "CompositeSection", "composite_section_integrate", "composite_section",
    "composite_section_from_mesh", "principal_axis_angle", "fire_concrete_kc", "fire_concrete_ke",
    "fire_concrete_strains", "fire_concrete_thermal_strain", "fire_concrete_specific_heat",
    "fire_rebar_reduction_factors", "fire_carbon_reduction_factors", "fiber_stress",
    "fiber_secant_modulus", "fiber_tangent_modulus", "KelvinChain", "KelvinState",
    "HystereticFiberLaw", "HereditaryFiberState", "volterra_creep", "volterra_creep_increment",
    "construction_dates", "aging_dates", "Combination", "Envelope", "NodeEnvelope",
    "EffortEnvelope", "FrequencyGrid", "WindPoint", "TurbulenceField", "BuffetingStation",
    "WindSpectralResult", "StochasticWindField", "WindHistories", "PsdCheck", "WindTimeResult",
    "TemporalWindOptions", "AeroDerivatives", "FlutterSweep", "FlutterResult", "auto_spectrum",
    "davenport_coherence", "cross_spectral_velocity", "buffeting_force_map", "force_cross_psd",
    "buffeting_force_psd", "synthesize_wind", "periodogram", "check_synthesized_psd",
]

VALUES = {
    "LM71_ALPHA_CLASSES": [0.75, 0.83, 0.91, 1.0, 1.1, 1.21, 1.33, 1.46],
    "EXCEPTIONAL_CONVOY_FACTOR": 1.1,
    "DELTA_CAP_THIRD_CLASS_DECK": 1.4,
    "__version__": "1.2.1",
    "RESULTS_SCHEMA_VERSION": 1,
    "SNAPSHOT_SCHEMA_VERSION": 2,
    "BAR_FORCE_SIGN_CONVENTION":
        "N tension-positive (internal FE); legacy RESU/LISTER output flips N to compression-positive",
    "THETA_REF": 20.0,
    "MATURITY_BASE_CREEP": 1.08,
    "MATURITY_BASE_RELAXATION": 1.14,
}


def fresh_module(prepare=None):
    """A second module object made from the same definition, executed anew."""
    spec = importlib.util.find_spec("brasquel")
    module = importlib.util.module_from_spec(spec)
    if prepare is not None:
        prepare(module)
    spec.loader.exec_module(module)
    return module


def test_list_shape():
    assert len(REGISTRATION_ORDER) == 284 == len(set(REGISTRATION_ORDER))
    classes = [n for n in REGISTRATION_ORDER if n[0].isupper() and not n.isupper()]
    functions = [n for n in REGISTRATION_ORDER if n[0].islower()]
    assert (len(classes), len(functions)) == (107, 167)
    assert REGISTRATION_ORDER.index("__version__") == 210


def test_all_follows_registration_order():
    registered = brasquel.__all__
    assert isinstance(registered, list)
    assert len(registered) == len(set(registered))
    positions = [REGISTRATION_ORDER.index(name) for name in registered]
    assert positions == sorted(positions)
    for name in registered:
        assert hasattr(brasquel, name)
    # what this build holds: the Model class and the ten values, each also in __all__
    assert {"Model", *VALUES} <= set(registered)
    assert registered[0] == "Model"
    assert "InternalFault" not in registered and not hasattr(brasquel, "InternalFault")


def test_values_and_their_types():
    for name, expected in VALUES.items():
        value = getattr(brasquel, name)
        assert type(value) is type(expected), name
        assert value == expected, name
    assert all(type(a) is float for a in brasquel.LM71_ALPHA_CLASSES)


def test_type_names():
    assert brasquel.Model.__name__ == "Model"
    assert brasquel.Model.__qualname__ == "Model"
    assert brasquel.Model.__module__ == "brasquel"
    assert type(brasquel.Model()).__name__ == "Model"
    # the type name without module shows in the interpreter's own messages
    with pytest.raises(AttributeError, match="^'Model' object has no attribute 'nope'$"):
        brasquel.Model().nope


def test_import_without_warnings():
    result = subprocess.run(
        [sys.executable, "-W", "error", "-c", "import brasquel; brasquel.Model()"],
        capture_output=True, text=True)
    assert result.returncode == 0, result.stderr


def test_second_module_object_shares_classes_not_values():
    second = fresh_module()
    assert second is not brasquel
    assert second.Model is brasquel.Model
    assert second.__all__ == brasquel.__all__
    assert second.__all__ is not brasquel.__all__
    assert second.LM71_ALPHA_CLASSES == brasquel.LM71_ALPHA_CLASSES
    assert second.LM71_ALPHA_CLASSES is not brasquel.LM71_ALPHA_CLASSES
    second.LM71_ALPHA_CLASSES.append(9.9)
    assert len(brasquel.LM71_ALPHA_CLASSES) == 8
    assert second.__doc__ == "The `brasquel` Python module."
    # functions are made anew and bound to their own module object
    for name in ("require_citation", "contrg_coeffs"):
        if hasattr(brasquel, name):
            assert getattr(second, name) is not getattr(brasquel, name)
            assert getattr(second, name).__self__ is second


def test_all_that_is_not_a_list_fails_the_first_entry():
    def set_tuple(module):
        module.__all__ = ("x",)

    with pytest.raises(TypeError):
        fresh_module(set_tuple)


def test_existing_all_list_is_extended():
    def set_list(module):
        module.__all__ = ["before"]

    module = fresh_module(set_list)
    assert module.__all__[0] == "before"
    assert module.__all__[1:] == brasquel.__all__


def test_blas_runs_on_one_thread_after_import():
    import ctypes

    with open("/proc/self/maps") as maps:
        paths = {line.split()[-1] for line in maps if "libopenblas" in line}
    if not paths:
        pytest.skip("this build of the module does not link BLAS")
    blas = ctypes.CDLL(sorted(paths)[0])
    if blas.openblas_get_parallel() == 0:
        pytest.skip("sequential BLAS build")
    assert blas.openblas_get_num_threads() == 1


def test_add_operation_for_each_kind(probe):
    import inspect
    import types

    target = types.ModuleType("target")
    probe.register_into(target)
    assert target.__all__ == ["ProbeValue", "twice", "SOME_VALUE"]
    assert target.twice(x=2) == 4.0
    assert target.twice.__self__ is target and target.twice.__module__ == "target"
    assert str(inspect.signature(target.twice)) == "(x)"
    assert target.twice.__doc__ == "Twice `x`."
    assert target.SOME_VALUE == 2.5
    again = types.ModuleType("again")
    probe.register_into(again)
    assert again.ProbeValue is target.ProbeValue
    assert again.twice is not target.twice

    broken = types.ModuleType("broken")
    broken.__all__ = {"not": "a list"}
    with pytest.raises(TypeError):
        probe.register_into(broken)
    assert not hasattr(broken, "ProbeValue")
