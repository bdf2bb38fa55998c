"""Argument and engine refusals of the nonlinear, cable, form-finding, camber and soil entries,
and the signatures they show."""

import inspect
import math

import pytest

import brasquel


def cable_model(load_cases=1):
    m = brasquel.Model()
    a = m.add_node(0.0, 0.0, 0.0)
    j = m.add_node(48.0, 0.0, -5.0)
    b = m.add_node(96.0, 0.0, 0.0)
    m.support(a, "dx dy dz rx ry rz")
    m.support(b, "dx dy dz rx ry rz")
    m.support(j, "dy rx ry rz")
    m.add_cable_element(a, j, 50.0, 1e5, 1.0)
    m.add_cable_element(j, b, 50.0, 1e5, 1.0)
    for _ in range(load_cases):
        m.load_case()
    return m


def frame_model(load_cases=1):
    m = brasquel.Model()
    n1, n2 = m.add_node(0.0, 0.0, 0.0), m.add_node(5.0, 0.0, 0.0)
    m.add_bar(n1, n2, m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0), m.add_material(E=1e7))
    m.support(n1, "dx dy dz rx ry rz")
    for _ in range(load_cases):
        m.load_case().nodal_force(n2, fz=-1.0)
    return m


CABLE_REFUSAL = "model carries cable elements, which "
SOIL_METHODS = [
    ("solve_uplift", (), "uplift analysis failed: "),
    ("solve_uplift_capped", (), "uplift (capped) analysis failed: "),
    ("solve_uplift_plastic", ([],), "plastic-uplift analysis failed: "),
    ("solve_uplift_plastic_capped", ([],), "plastic-uplift (capped) analysis failed: "),
    ("solve_plastic_soil", (), "plastic-soil analysis failed: "),
    ("solve_plastic_soil_capped", (), "plastic-soil (capped) analysis failed: "),
    ("solve_plastic_soil_bars", (), "distributed plastic-soil analysis failed: "),
    ("solve_plastic_soil_bars_capped", (), "distributed plastic-soil (capped) analysis failed: "),
]


@pytest.mark.parametrize("name, args, prefix", SOIL_METHODS)
def test_every_soil_method_refuses_cables(name, args, prefix):
    with pytest.raises(ValueError) as info:
        getattr(cable_model(), name)(*args)
    assert str(info.value).startswith(prefix + CABLE_REFUSAL)


U0_BAD_LENGTH = ("cable-static (about state) failed: warm-start displacement vector has length 3 but the model "
                 "has 18 full DOFs (6 per node) — the state does not belong to this model")

# (model maker, call, exception, exact message or its start (ending in "..."), note)
CASES = [
    # negative counts are the binding layer's
    (frame_model, lambda m: m.solve_nonlinear(substeps=-1), OverflowError, None, "substeps"),
    (frame_model, lambda m: m.ruin_load(substeps=-1), OverflowError, None, "substeps"),
    (frame_model, lambda m: m.arc_length_trace(0.1, max_steps=-2), OverflowError, None, "max_steps"),
    (frame_model, lambda m: m.solve_second_order(case=-1), OverflowError, None, "case"),
    (frame_model, lambda m: m.buckling_lambda_bisection(cte_case=-1), OverflowError, None, "cte_case"),
    (cable_model, lambda m: m.solve_cable_static(max_iterations=-1), OverflowError, None, "max_iterations"),
    (cable_model, lambda m: m.solve_initial_state([], [], [], max_iterations=-1), OverflowError, None,
     "max_iterations"),
    (cable_model, lambda m: m.solve_uelm(0, 0, 1, 0, [], [], -1, 1, 1, 0, [], []), OverflowError, None, "sag_node"),
    (frame_model, lambda m: m.solve_deck_camber([(2, 0.0)], inner_substeps=-1), OverflowError, None,
     "inner_substeps"),
    (frame_model, lambda m: m.solve_uplift_capped(cap=-1), OverflowError, None, "cap"),
    # shapes of the list arguments
    (frame_model, lambda m: m.solve_deck_camber([[10, 0.0]]), TypeError, None, "targets"),
    (frame_model, lambda m: m.solve_deck_camber([(10, 0.0, 1.0)]), ValueError,
     "expected tuple of length 2, but got tuple of length 3", "targets"),
    (frame_model, lambda m: m.solve_uplift_plastic([(2, "dz", 1.0)]), TypeError,
     "'tuple' object is not an instance of 'SupportYieldCap'", "caps"),
    (frame_model, lambda m: m.solve_uplift_plastic("caps"), TypeError, "Can't extract `str` to `Vec`", "caps"),
    (cable_model, lambda m: m.solve_initial_state([["cable", 1]], [(2, 2, 0.0)], [50.0]), TypeError, None,
     "unknowns"),
    (cable_model, lambda m: m.solve_initial_state([("cable", 1)], [(2, 2)], [50.0]), ValueError,
     "expected tuple of length 3, but got tuple of length 2", "targets"),
    (cable_model, lambda m: m.solve_cable_static_about("u0"), TypeError, "Can't extract `str` to `Vec`", "u0"),
    (frame_model, lambda m: m.arc_length_trace(), TypeError,
     "arc_length_trace() missing 1 required argument: 'arc_length'", None),
    # kind words: exact and case-sensitive, no prefix
    (cable_model, lambda m: m.solve_initial_state([("Cable", 1)], [(2, 2, 0.0)], [50.0]), ValueError,
     'unknown kind "Cable": use "cable" or "bar"', None),
    (cable_model, lambda m: m.solve_initial_state([("cable", 1), ("gir\"der", 1)], [(2, 2, 0.0)], [50.0, 1.0]),
     ValueError, 'unknown kind "gir\\"der": use "cable" or "bar"', None),
    # engine refusals behind the method's prefix
    (lambda: cable_model(2), lambda m: m.solve_cable_static(), ValueError,
     "cable-static analysis failed: cable statics is nonlinear: exactly one combined load case is required "
     "(got 2; no superposition)", None),
    (frame_model, lambda m: m.solve_cable_static(), ValueError,
     "cable-static analysis failed: model has no cable elements: use solve_static (the linear path) — the "
     "geometric-NL driver is not a silent linear fallback", None),
    (cable_model, lambda m: m.solve_cable_static_about([0.0, 0.0, 0.0]), ValueError, U0_BAD_LENGTH, None),
    (cable_model, lambda m: m.solve_cable_static_about([math.nan] + [0.0] * 17), ValueError,
     "cable-static (about state) failed: bad cable-static options: warm-start displacement vector must be finite",
     None),
    (cable_model, lambda m: m.solve_cable_static(substeps=0), ValueError,
     "cable-static analysis failed: bad cable-static options: substeps must be >= 1", None),
    (cable_model, lambda m: m.solve_cable_static(max_iterations=0), ValueError,
     "cable-static analysis failed: bad cable-static options: max_iterations must be >= 1", None),
    (lambda: frame_model(2), lambda m: m.solve_deck_camber([(2, 0.0)]), ValueError,
     "camber failed: camber is defined for exactly one combined dead-load case (got 2)", None),
    (frame_model, lambda m: m.solve_second_order(case=5), ValueError,
     "second-order analysis failed: second-order: solved load case 5 out of range (model has 1)", None),
    (frame_model, lambda m: m.buckling_lambda_bisection(var_case=3), ValueError, "lambda-bisection failed: ...",
     None),
    (frame_model, lambda m: m.ruin_load(growth=0.5), ValueError, "ruin-load failed: ...", None),
    (cable_model, lambda m: m.solve_uelm(0, 0, 96, 0, [48.0], [1.0], 0, 5.0, 1e5, 1.0, [1, 2], [2], max_passes=0),
     ValueError, "UELM form finding failed: ...", None),
]


@pytest.mark.parametrize("make, call, exc, message, note", CASES)
def test_refusals(make, call, exc, message, note):
    with pytest.raises(exc) as info:
        call(make())
    text = str(info.value)
    if message is not None and message.endswith("..."):
        assert text.startswith(message[:-3]), text
    elif message is not None:
        assert text == message
    if note is not None:
        assert f"while processing '{note}'" in getattr(info.value, "__notes__", [])


SIGNATURES = {
    "solve_nonlinear": "(max_iterations=30, tol_rel=1e-10, tol_abs=0.0, tol_energy_rel=1e-12, tol_energy_abs=0.0, "
                       "substeps=1, max_backtracks=40)",
    "arc_length_trace": "(arc_length, max_steps=100, max_iterations=20, tol_rel=1e-10, tol_abs=0.0, max_cuts=8, "
                        "desired_iterations=0, stop_lambda=Ellipsis, stop_disp_inf=Ellipsis)",
    "ruin_load": "(lambda_init=1.0, growth=2.0, lambda_max=1000000000000.0, lambda_tol_rel=1e-06, substeps=4, "
                 "max_iterations=30, tol_rel=1e-10, max_backtracks=40)",
    "solve_second_order": "(case=0, max_iterations=30, tol_rel_du=1e-12, tol_rel_res=1e-10)",
    "buckling_lambda_bisection": "(var_case=0, cte_case=None, lambda_tol_rel=1e-12, lambda_max=1000000000000.0)",
    "solve_cable_static": "(max_iterations=60, tol_rel=1e-10, substeps=1)",
    "solve_cable_static_about": "(u0, max_iterations=60, tol_rel=1e-10, substeps=1)",
    "solve_uelm": "(x_left, z_left, x_right, z_right, hanger_x, hanger_load, sag_node, sag, ea, w, segment_cables, "
                  "cable_nodes, max_passes=30, tol_dev_rel=1e-09, inner_tol_rel=1e-12, inner_newton_tol_rel=1e-13)",
    "solve_initial_state": "(unknowns, targets, init, max_iterations=30, tol_dev_rel=1e-09, least_squares=False, "
                           "inner_tol_rel=1e-12, inner_newton_tol_rel=1e-13)",
    "solve_deck_camber": "(targets, max_iterations=30, tol_dev_rel=1e-09, inner_max_iterations=60, "
                         "inner_tol_rel=1e-10, inner_substeps=1)",
    "solve_uplift": "()",
    "solve_uplift_capped": "(cap=None)",
    "solve_uplift_plastic": "(caps)",
    "solve_uplift_plastic_capped": "(caps, cap=None)",
    "solve_plastic_soil": "()",
    "solve_plastic_soil_capped": "(cap=None)",
    "solve_plastic_soil_bars": "()",
    "solve_plastic_soil_bars_capped": "(cap=None)",
}


@pytest.mark.parametrize("name, shown", sorted(SIGNATURES.items()))
def test_model_method_signatures(name, shown):
    assert str(inspect.signature(getattr(brasquel.Model(), name))) == shown


@pytest.mark.parametrize(
    "callable_, shown",
    [
        (brasquel.hanger_l0, "(lg, t_bot, w, ea)"),
        (brasquel.uelm_stage1, "(x_left, z_left, x_right, z_right, hanger_x, hanger_load, sag_node, sag, ea, w)"),
        (brasquel.SupportYieldCap, "(node, dof, f_y)"),
    ],
)
def test_function_signatures(callable_, shown):
    assert str(inspect.signature(callable_)) == shown


@pytest.mark.parametrize(
    "name", ["NonlinearResults", "ArcTrace", "RuinLoad", "SecondOrderResults", "CableStaticResults",
             "CablePhaseState", "UelmResults", "FormFindingResults", "CamberResults"])
def test_result_classes_have_no_constructor(name):
    cls = getattr(brasquel, name)
    assert cls.__name__ == name and name in brasquel.__all__
    with pytest.raises(TypeError):
        cls()
    for member in vars(cls).values():
        if callable(member) and hasattr(member, "__text_signature__") and member.__text_signature__:
            inspect.signature(member)


def test_only_support_yield_cap_carries_the_module_in_its_type_name():
    cap = brasquel.SupportYieldCap(1, "dz", 1.0)
    with pytest.raises(AttributeError, match="of 'brasquel.SupportYieldCap' objects is not writable"):
        cap.node = 2
    with pytest.raises(TypeError, match="^cannot create 'CamberResults' instances$"):
        brasquel.CamberResults()
