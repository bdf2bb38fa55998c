"""Legacy construction stages, creep phasing of a held case and the reglage tuning from Python,
against beam closed forms."""

import math

import pytest

import brasquel
from test_saved_tangents import Hook

E, A, IY, IZ = 3.0e7, 0.5, 0.02, 0.05
Q, SPAN = 10.0, 8.0


def n_cases(results):
    count = 0
    while True:
        try:
            results.node_disp(1, "dx", case=count)
        except ValueError:
            return count
        count += 1


def frame(xs):
    """Bars along X through the given abscissae, one material and section."""
    m = brasquel.Model()
    nodes = [m.add_node(x, 0.0, 0.0) for x in xs]
    mat = m.add_material(E=E, nu=0.2, rho=2.5)
    sec = m.add_section(sx=A, ix=0.01, iy=IY, iz=IZ)
    bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
    return m, nodes, bars


# --- legacy stages -----------------------------------------------------------------------------


def two_span_stages():
    """Span 1 cast on its two supports and loaded, then span 2 cast on the third support and
    loaded: the second stage is continuous over the middle support."""
    m, (n1, n2, n3), (b1, b2) = frame([0.0, SPAN, 2 * SPAN])
    m.support(n1, "dx dy dz rx")
    m.support(n2, "dy dz")
    m.support(n3, "dy dz")
    first, second = brasquel.Stage(), brasquel.Stage()
    first.activate_bars([b1])
    first.activate_supports([n1, n2])
    first.bar_uniform(b1, wz=-Q)
    second.activate_bars([b2])
    second.activate_supports([n3])
    second.bar_uniform(b2, wz=-Q)
    return m, [first, second]


def test_spans_cast_one_after_the_other():
    m, stages = two_span_stages()
    res = m.solve_staged_construction(stages)
    assert n_cases(res) == 2
    ql = Q * SPAN
    for case, expected in ((0, (0.5, 0.5, 0.0)), (1, (7 / 16, 9 / 8, 7 / 16))):
        got = [res.reaction(n, "dz", case=case) for n in (1, 2, 3)]
        assert got == pytest.approx([e * ql for e in expected], rel=1e-12, abs=1e-9)
    # Only the second stage's increment bends span 2 over the middle support.
    assert abs(res.bar_force_at(2, "my", 0.0, case=1)) == pytest.approx(Q * SPAN**2 / 16, rel=1e-10)
    # The timeline run of the same casting sequence gives the same states.
    timeline = brasquel.Timeline()
    for bar, supports in ((1, [1, 2]), (2, [3])):
        loads = brasquel.PhaseLoads()
        loads.bar_uniform(bar, wz=-Q)
        timeline.activate(bars=[bar], supports=supports)
        timeline.charg(loads)
        timeline.etat(f"span {bar}")
    staged = m.solve_phasage(brasquel.Concrete("ec2", 35.0), 28.0, timeline).results()
    for case in (0, 1):
        assert [staged.reaction(n, "dz", case=case) for n in (1, 2, 3)] == \
            pytest.approx([res.reaction(n, "dz", case=case) for n in (1, 2, 3)], rel=1e-12, abs=1e-9)
    # The stages are read, not consumed: the same objects give the same states again.
    again = m.solve_staged_construction(stages)
    for case in (0, 1):
        assert [again.reaction(n, "dz", case=case) for n in (1, 2, 3)] == \
            [res.reaction(n, "dz", case=case) for n in (1, 2, 3)]


def test_stage_methods_accumulate_and_check_only_their_types():
    s = brasquel.Stage()
    for call in (lambda: s.activate_bars([1, 1]), lambda: s.activate_bars((2,)), lambda: s.deactivate_bars([]),
                 lambda: s.activate_supports([3]), lambda: s.deactivate_supports([4]),
                 lambda: s.nodal_force(99, fz=1.0), lambda: s.bar_uniform(99), lambda: s.self_weight(),
                 lambda: s.bar_concentrated(99, 2.0), lambda: s.bar_linear(99, x1=0.7, x2=0.2),
                 lambda: s.bar_parabolic(99), lambda: s.thermal(99, dt=1.0), lambda: s.imposed_strain(99),
                 lambda: s.imposed_strain_linear(99, 0.0, 1.0, [0, 0, 0, 0], (1, 2, 3, 4)),
                 lambda: s.dislocation(99, 0.5, [0.0] * 4), lambda: s.shear_dislocation(99, 0.5),
                 lambda: s.support_disp(99, dz=None)):
        assert call() is None
    # Loads on ids no model holds are refused by the solve, not when they are added.
    m, stages = two_span_stages()
    with pytest.raises(ValueError, match="^staged construction failed: "):
        m.solve_staged_construction(stages + [s])


def whole_beam_stage():
    m, _ = two_span_stages()
    stage = brasquel.Stage()
    stage.activate_bars([1, 2])
    stage.activate_supports([1, 2, 3])
    return m, stage


def response(res, case=0):
    return [res.reaction(n, "dz", case=case) for n in (1, 2, 3)] + [res.node_disp(n, "dz", case=case)
                                                                      for n in (1, 2, 3)]


# (load on a stage that casts the whole beam at once, the same load written on a load case)
STAGE_LOADS = [
    (lambda s: s.self_weight(), lambda c: c.self_weight(0.0, 0.0, -9.81)),
    (lambda s: s.bar_linear(1, wz1=-5.0, wz2=-5.0), lambda c: c.bar_uniform(1, wz=-5.0)),
    (lambda s: s.support_disp(2, dz=-0.01), lambda c: c.support_disp(2, dz=-0.01)),
    (lambda s: s.support_disp(2), lambda c: None),
]


@pytest.mark.parametrize("on_stage, on_case", STAGE_LOADS)
def test_one_stage_loads_like_a_load_case(on_stage, on_case):
    m, stage = whole_beam_stage()
    on_stage(stage)
    on_case(m.load_case())
    assert response(m.solve_staged_construction([stage])) == pytest.approx(response(m.solve()), rel=1e-12,
                                                                          abs=1e-12)


def test_self_weight_loads_only_the_bars_active_at_its_stage():
    m, _ = two_span_stages()
    lone = brasquel.Stage()
    lone.activate_bars([1])
    lone.activate_supports([1, 2])
    lone.self_weight()
    w = 2.5 * A * 9.81 * SPAN
    assert response(m.solve_staged_construction([lone]))[:3] == pytest.approx([w / 2, w / 2, 0.0], rel=1e-12,
                                                                              abs=1e-9)


# --- creep phasing -----------------------------------------------------------------------------

P_TIP, L_CANT = 5.0, 4.0


@pytest.fixture(scope="module")
def concrete():
    return brasquel.Concrete("ec2", 35, rh=60)


def cantilever():
    """A determinate cantilever along X, clamped at node 1, a lateral force at its tip."""
    m, (n1, n2), _ = frame([0.0, L_CANT])
    m.support(n1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(n2, fz=-P_TIP)
    return m


def test_held_tip_load_creeps_and_the_bar_shrinks(concrete):
    m = cantilever()
    elastic = m.solve().node_disp(2, "dz")
    res = m.solve_creep_phasing(concrete, 28, [10000])
    assert n_cases(res) == 1
    phi = concrete.creep_coefficient(10000, 28)
    assert res.node_disp(2, "dz") == pytest.approx(elastic * (1 + phi * concrete.creep_strain_ratio()), rel=1e-9)
    shrink = concrete.shrinkage(10000) - concrete.shrinkage(28)
    assert res.node_disp(2, "dx") == pytest.approx(-shrink * L_CANT, rel=1e-9)
    assert res.reaction(1, "dz") == pytest.approx(P_TIP, rel=1e-10)

    three = m.solve_creep_phasing(concrete, 28.0, [40.0, 90.0, 365.0])
    assert n_cases(three) == 3
    late = m.solve_creep_phasing(concrete, 28.0, [365.0])
    assert three.node_disp(2, "dz", case=2) == pytest.approx(late.node_disp(2, "dz"), rel=1e-12)


def test_generated_dates(concrete):
    m = cantilever()
    assert n_cases(m.solve_creep_phasing_auto(concrete, 28.0, 48.0)) == 3
    upper = m.solve_creep_phasing_auto(concrete, 28.0, 3000.0, scheme="AGING")
    lower = m.solve_creep_phasing_auto(concrete, 28.0, 3000.0, scheme="aging")
    assert n_cases(upper) == n_cases(lower) > 3
    assert upper.node_disp(2, "dz", case=3) == lower.node_disp(2, "dz", case=3)
    # d0 is the aging seed only.
    assert n_cases(m.solve_creep_phasing_auto(concrete, 28.0, 48.0, d0=-1.0)) == 3


def creep_failure(call, concrete):
    with pytest.raises(ValueError) as info:
        call(cantilever(), concrete)
    text = str(info.value)
    assert text.startswith("creep phasing failed: "), text
    return text


@pytest.mark.parametrize(
    "call, detail",
    [
        (lambda m, c: m.solve_creep_phasing(c, 28.0, [100.0], case=5), "phasing: load case 5 out of range"),
        (lambda m, c: m.solve_creep_phasing(c, math.nan, [100.0]), "phasing date NaN is not a finite number"),
        (lambda m, c: m.solve_creep_phasing(c, 28.0, [100.0, math.nan]), "phasing date NaN is not a finite number"),
        (lambda m, c: m.solve_creep_phasing(c, 28.0, [20.0]), "goes backward"),
        (lambda m, c: m.solve_creep_phasing_auto(c, 28.0, 10.0), "goes backward"),
        (lambda m, c: m.solve_creep_phasing_auto(c, 28.0, 100.0, "aging", 0.0), "auto date-refinement: "),
        (lambda m, c: m.solve_creep_phasing_auto(c, 28.0, math.inf),
         "auto date-refinement: date generator end must be finite, got inf"),
        (lambda m, c: m.solve_creep_phasing_auto(c, 28.0, math.inf, "aging"),
         "auto date-refinement: date generator end must be finite, got inf"),
        (lambda m, c: m.solve_creep_phasing(brasquel.Concrete("bhp2", 60.0), 0.0, [10.0, 20.0]),
         "phasing creep from day 0 to day 10 is not finite on bar 1 \u2014 the concrete law has no creep coefficient"),
    ],
)
def test_creep_phasing_refusals(call, detail, concrete):
    assert detail in creep_failure(call, concrete)


def test_cable_elements_are_refused_by_every_legacy_method(concrete):
    m, (n1, n2), _ = frame([0.0, 10.0])
    m.support(n1, "dx dy dz rx ry rz")
    m.support(n2, "dx dy dz rx ry rz")
    m.add_cable_element(n1, n2, 10.5, 1e5, 0.1)
    m.load_case()
    for call, prefix in ((lambda: m.solve_creep_phasing(concrete, 28.0, [100.0]), "creep phasing failed: "),
                         (lambda: m.solve_creep_phasing_auto(concrete, 28.0, 100.0), "creep phasing failed: "),
                         (lambda: m.solve_staged_construction([brasquel.Stage()]), "staged construction failed: ")):
        with pytest.raises(ValueError, match="^" + prefix):
            call()


# --- reglage -----------------------------------------------------------------------------------

P_UNIT = 2.0


def simply_supported(template=True):
    """Span SPAN in two bars, a dead case q and a template case of an upward force at mid-span."""
    m, (n1, n2, n3), (b1, b2) = frame([0.0, SPAN / 2, SPAN])
    m.support(n1, "dx dy dz rx")
    m.support(n3, "dy dz")
    dead = m.load_case("dead")
    dead.bar_uniform(b1, wz=-Q)
    dead.bar_uniform(b2, wz=-Q)
    lift = m.load_case("lift") if template else None
    if lift is not None:
        lift.nodal_force(n2, fz=P_UNIT)
    return m, n2, lift.id if lift is not None else None


def dead_deflection():
    return 5 * Q * SPAN**4 / (384 * E * IY)


def test_equality_target_gives_the_closed_form_factor():
    m, mid, lift = simply_supported()
    res = m.solve_reglage([("case", lift, 1.0, -math.inf, math.inf)], [("disp", mid, 2, 0, 0.0, 0.0)])
    assert res.factors == pytest.approx([5 * Q * SPAN / (8 * P_UNIT)], rel=1e-9)
    assert res.iterations == 2
    assert res.observables == pytest.approx([0.0], abs=1e-12)
    assert len(res.violation_trace) == 2 and len(res.kkt) == 4
    assert len(res.bound_multipliers) == 1 and len(res.target_multipliers) == 1
    assert res.state() is None
    assert res.objective == pytest.approx(res.factors[0] ** 2, rel=1e-9)  # the squared l2 norm
    upper = m.solve_reglage([("case", lift, 1.0, -math.inf, math.inf)], [("disp", mid, 2, 0, 0.0, 0.0)],
                            objective="LINF")
    assert upper.factors == pytest.approx(res.factors, rel=1e-9)


def test_one_sided_range_stops_at_its_bound():
    m, mid, lift = simply_supported()
    delta = dead_deflection()
    res = m.solve_reglage([("case", lift, 1.0, 0.0, math.inf)], [("disp", mid, 2, 0, -delta / 2, math.inf)])
    assert res.factors == pytest.approx([5 * Q * SPAN / (16 * P_UNIT)], rel=1e-9)
    assert res.observables == pytest.approx([-delta / 2], rel=1e-9)
    assert res.target_multipliers[0] < 0  # the lower side is the active one


def test_an_upper_bound_below_the_factor_is_infeasible():
    m, mid, lift = simply_supported()
    with pytest.raises(ValueError) as info:
        m.solve_reglage([("case", lift, 1.0, 0.0, 1.0)], [("disp", mid, 2, 0, 0.0, 0.0)])
    assert str(info.value) == ("reglage failed: infeasible constraint set; offending: target 0 equality on "
                               "Displacement { node: 2, dof: 2 }")


def test_cable_path_returns_the_converged_state():
    m = brasquel.Model()
    a, j, b = m.add_node(0.0, 0.0, 0.0), m.add_node(48.0, 0.0, -5.0), m.add_node(96.0, 0.0, 0.0)
    m.support(a, "dx dy dz rx ry rz")
    m.support(b, "dx dy dz rx ry rz")
    m.support(j, "dy rx ry rz")
    m.add_cable_element(a, j, 50.0, 1e5, 1.0)
    m.add_cable_element(j, b, 50.0, 1e5, 1.0)
    m.load_case()
    res = m.solve_reglage([("cable_l0", 1, 1.0, -5.0, 5.0), ("cable_l0", 2, 1.0, -5.0, 5.0)],
                          [("cable_tension", 1, 0, 0, 120.0, 120.0)])
    state = res.state()
    assert isinstance(state, brasquel.CableStaticResults) and state is not res.state()
    assert res.observables == pytest.approx([120.0], rel=1e-6)
    assert state.cable_forces()[0][3] == pytest.approx(120.0, rel=1e-6)


HELD = "held"  # the dead deflection within the target: zero factors hold it
LEVEL = "level"  # mid-span brought to zero: 5qL/8P of lift between the two cases
SQUARE = "its square over that of weight {} at unknown {} falls below the smallest normal double; the l2 norm " \
         "cannot weigh the two together"
RATIO = "over weight {} at unknown {} it falls below {}; the {} norm cannot weigh the two together"
L1_FLOOR = "1e-9, the l1 programme's cost tolerance"
OBJECTIVE_PAST = "the objective in these weights passes the largest finite number"

# (weights of the two lifts, norm, target, factors or the refusal's text after "weight ... at unknown ...: ")
WEIGHT_CASES = [
    ((1e155, 1e155), "l2", HELD, [0.0, 0.0]),
    ((1e200, 1e200), "l2", HELD, [0.0, 0.0]),
    ((1e308, 1e308), "l2", HELD, [0.0, 0.0]),
    ((1e9, 1.0), "l1", HELD, [0.0, 0.0]),
    ((1.0, 1e9), "l1", HELD, [0.0, 0.0]),
    ((1e-3, 1e3), "l1", LEVEL, [5 * Q * SPAN / (8 * P_UNIT), 0.0]),
    ((1e-3, 1e3), "l2", LEVEL, [5 * Q * SPAN / (8 * P_UNIT), 0.0]),
    ((1e-10, 1e10), "l2", LEVEL, [5 * Q * SPAN / (8 * P_UNIT), 0.0]),
    ((1e10, 1e-10), "linf", LEVEL, [0.0, 5 * Q * SPAN / (8 * P_UNIT)]),
    ((1e-10, 1e10), "l2", HELD, [0.0, 0.0]),
    ((1e10, 1e-10), "linf", HELD, [0.0, 0.0]),
    ((1e300, 1.0), "linf", HELD, [0.0, 0.0]),
    ((1e150, 1.0), "l2", LEVEL, [0.0, 5 * Q * SPAN / (8 * P_UNIT)]),
    ((1e155, 1.0), "l2", HELD, ("1.0", 1, SQUARE.format("1e155", 0))),
    ((1.0, 1e200), "l2", HELD, ("1.0", 0, SQUARE.format("1e200", 1))),
    # Below 1e-9 of the largest, an l1 cost is not told from zero: the factor went to the far side
    # of the range ([-25, 0] for 1e-12).
    ((1.0, 1e12), "l1", HELD, ("1.0", 0, RATIO.format(repr(1e12), 1, L1_FLOOR, "l1"))),
    ((1e15, 1.0), "l1", HELD, ("1.0", 1, RATIO.format(repr(1e15), 0, L1_FLOOR, "l1"))),
    ((1e200, 1.0), "l1", HELD, ("1.0", 1, RATIO.format("1e200", 0, L1_FLOOR, "l1"))),
    ((1e300, 1e-300), "linf", HELD, ("1e-300", 1, RATIO.format("1e300", 0, "the smallest normal double", "linf"))),
    ((1e155, 1e155), "l2", LEVEL, ("1e155", 0, OBJECTIVE_PAST)),
    ((1e300, 1e308), "l1", LEVEL, [5 * Q * SPAN / (8 * P_UNIT), 0.0]),
    ((1e308, 1e308), "linf", LEVEL, ("1e308", 0, OBJECTIVE_PAST)),
]


@pytest.mark.parametrize("weights, norm, target, expected", WEIGHT_CASES)
def test_weights_near_the_largest_double(weights, norm, target, expected):
    """Weights whose squares or products pass the double range: the factors do not depend on a
    common scale of the weights, and what the range cannot hold is refused naming the weight."""
    m, mid, lift = simply_supported()
    second = m.load_case("second lift")
    second.nodal_force(mid, fz=P_UNIT)
    low, high = (-2 * dead_deflection(), math.inf) if target == HELD else (0.0, 0.0)
    unknowns = [("case", case, w, -math.inf, math.inf) for case, w in zip((lift, second.id), weights)]

    def call():
        return m.solve_reglage(unknowns, [("disp", mid, 2, 0, low, high)], objective=norm)

    if isinstance(expected, tuple):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == "reglage failed: weight {} at unknown {}: {}".format(*expected)
        return
    res = call()
    assert res.factors == pytest.approx(expected, rel=1e-9)
    values = [res.objective] + res.target_multipliers + res.bound_multipliers
    assert all(math.isfinite(v) for v in values)
    if target == HELD:
        assert values == [0.0] * len(values)


UNKNOWN = ("case", 2, 1.0, -math.inf, math.inf)
TARGET = ("disp", 2, 2, 0, 0.0, 0.0)
KIND_TEXT = 'unknown kind {}: use "case" or "cable_l0"'
TARGET_TEXT = 'unknown target kind {}: use "disp", "reaction", "bar_force" or "cable_tension"'
OBJECTIVE_TEXT = 'unknown objective {}: use "l1", "l2" or "linf"'

# (call on the simply supported beam, exception, exact message or its start ("..."), note)
REGLAGE_CASES = [
    (lambda m: m.solve_reglage([("Case", 2, 1.0, 0.0, 1.0)], [TARGET]), ValueError,
     KIND_TEXT.format('"Case"'), None),
    (lambda m: m.solve_reglage([("ca\"se\n", 2, 1.0, 0.0, 1.0)], [TARGET]), ValueError,
     KIND_TEXT.format('"ca\\"se\\n"'), None),
    (lambda m: m.solve_reglage([("Case", 2, 1.0, 0.0, 1.0)], [TARGET], objective="l3"), ValueError,
     KIND_TEXT.format('"Case"'), None),
    (lambda m: m.solve_reglage([UNKNOWN], [("Disp", 2, 2, 0, 0.0, 0.0)], objective="l3"), ValueError,
     TARGET_TEXT.format('"Disp"'), None),
    (lambda m: m.solve_reglage([UNKNOWN], [TARGET], objective="L3"), ValueError,
     OBJECTIVE_TEXT.format('"l3"'), None),
    (lambda m: m.solve_reglage([list(UNKNOWN)], [TARGET]), TypeError, None, "unknowns"),
    (lambda m: m.solve_reglage([UNKNOWN[:4]], [TARGET]), ValueError,
     "expected tuple of length 5, but got tuple of length 4", "unknowns"),
    (lambda m: m.solve_reglage("unknowns", [TARGET]), TypeError, "Can't extract `str` to `Vec`", "unknowns"),
    (lambda m: m.solve_reglage([UNKNOWN], [("disp", 2, 2.0, 0, 0.0, 0.0)]), TypeError, None, "targets"),
    (lambda m: m.solve_reglage([UNKNOWN], [TARGET], max_outer=-1), OverflowError, None, "max_outer"),
    # the kind words are read only once every argument has been converted
    (lambda m: m.solve_reglage([("Case", 2, 1.0, 0.0, 1.0)], [TARGET], max_outer=-1), OverflowError, None,
     "max_outer"),
    (lambda m: m.solve_reglage([UNKNOWN], [("Disp", 2, 2, 0, 0.0, 0.0)], inner_newton_tol_rel="x"), TypeError,
     None, "inner_newton_tol_rel"),
    (lambda m: m.solve_reglage([UNKNOWN], [TARGET], objective=2), TypeError, None, "objective"),
    (lambda m: m.solve_reglage([], [TARGET]), ValueError, "reglage failed: reglage needs at least one unknown",
     None),
    (lambda m: m.solve_reglage([UNKNOWN], []), ValueError, "reglage failed: reglage needs at least one target",
     None),
    (lambda m: m.solve_reglage([UNKNOWN], [TARGET], max_outer=0), ValueError,
     "reglage failed: bad reglage options: max_outer must be >= 1", None),
    (lambda m: m.solve_reglage([UNKNOWN], [TARGET], tol_drift_rel=0.0), ValueError,
     "reglage failed: bad reglage options: tol_drift_rel must be finite and > 0", None),
    # NaN bounds: the engine's own refusals
    (lambda m: m.solve_reglage([UNKNOWN], [("disp", 2, 2, 0, math.nan, math.nan)]), ValueError,
     "reglage failed: target 0: range needs lower <= upper (NaN rejected)", None),
    (lambda m: m.solve_reglage([("case", 2, 1.0, math.nan, 1.0)], [TARGET]), ValueError,
     "reglage failed: unknown 0: lower bound exceeds upper bound", None),
    (lambda m: m.solve_reglage([("case", 9, 1.0, 0.0, 1.0)], [TARGET]), ValueError,
     "reglage failed: unknown references missing load case 9", None),
]


@pytest.mark.parametrize("call, exc, message, note", REGLAGE_CASES)
def test_reglage_refusals(call, exc, message, note):
    m, _, _ = simply_supported()
    with pytest.raises(exc) as info:
        call(m)
    text = str(info.value)
    if message is not None and message.endswith("..."):
        assert text.startswith(message[:-3]), text
    elif message is not None:
        assert text == message
    assert getattr(info.value, "__notes__", []) == ([f"while processing '{note}'"] if note else [])


def test_date_scheme_is_read_after_every_argument(concrete):
    m = cantilever()
    with pytest.raises(TypeError) as info:
        m.solve_creep_phasing_auto(concrete, 28.0, 48.0, scheme="weekly", d0="x")
    assert info.value.__notes__ == ["while processing 'd0'"]
    with pytest.raises(ValueError) as info:
        m.solve_creep_phasing_auto(concrete, 28.0, 48.0, scheme="WEEKLY")
    assert str(info.value) == "date scheme must be 'construction' or 'aging', got 'weekly'"


def busy_stage(action):
    """Runs `action` on a stage while one of its own load methods converts an argument."""
    s = brasquel.Stage()
    s.nodal_force(1, fx=Hook(lambda: action(s)))


@pytest.mark.parametrize(
    "call, exc, message, note",
    [
        (lambda m, c: m.solve_creep_phasing(c, 28.0, [100.0], case=-1), OverflowError, None, "case"),
        (lambda m, c: m.solve_creep_phasing(c, 28.0, "100"), TypeError, "Can't extract `str` to `Vec`", "dates"),
        (lambda m, c: m.solve_creep_phasing(m, 28.0, [100.0]), TypeError,
         "'Model' object is not an instance of 'Concrete'", "concrete"),
        (lambda m, c: m.solve_staged_construction("stages"), TypeError, "Can't extract `str` to `Vec`", "stages"),
        (lambda m, c: m.solve_staged_construction([brasquel.Stage(), c]), TypeError,
         "'Concrete' object is not an instance of 'Stage'", "stages"),
        (lambda m, c: brasquel.Stage().dislocation(1, 0.5, [0.0] * 3), ValueError,
         "expected a sequence of length 4 (got 3)", "jump"),
        (lambda m, c: brasquel.Stage().imposed_strain_linear(1, 0.0, 1.0, [0.0] * 4, [0.0] * 5), ValueError,
         "expected a sequence of length 4 (got 5)", "e2"),
        (lambda m, c: brasquel.Stage().activate_bars("12"), TypeError, "Can't extract `str` to `Vec`", "bars"),
        (lambda m, c: brasquel.Stage().activate_supports([1.5]), TypeError, None, "nodes"),
        (lambda m, c: brasquel.Stage().bar_uniform(1, local=1), TypeError, None, "local"),
        (lambda m, c: brasquel.Stage(1), TypeError, None, None),
        # a stage is written under exclusive access and read under shared access
        (lambda m, c: busy_stage(lambda s: s.activate_bars([1])), RuntimeError, "Already borrowed", "fx"),
        (lambda m, c: busy_stage(lambda s: m.solve_staged_construction([s])), RuntimeError,
         "Already mutably borrowed", ("stages", "fx")),
    ],
)
def test_legacy_argument_refusals(call, exc, message, note, concrete):
    with pytest.raises(exc) as info:
        call(cantilever(), concrete)
    if message is not None:
        assert str(info.value) == message
    names = () if note is None else note if isinstance(note, tuple) else (note,)
    assert getattr(info.value, "__notes__", []) == [f"while processing '{n}'" for n in names]
