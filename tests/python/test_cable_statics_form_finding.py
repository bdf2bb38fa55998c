"""Cable statics, UELM and initial-state form finding, the hanger formula and deck camber from
Python, against catenary and beam closed forms."""

import math
import sys
from fractions import Fraction

import numpy as np
import pytest

import brasquel

W, EA, L0 = 1.0, 1.0e5, 50.0
SPAN = 0.1 + 200.0 * math.asinh(0.5)  # the elastic catenary of 100 m at H = 100
Z_MID = -0.0125 + 100.0 * (1.0 - math.sqrt(1.25))


def two_cables(load_cases=1):
    """Two 50 m cables between fixed anchors, their joint node free in x and z."""
    m = brasquel.Model()
    a = m.add_node(0.0, 0.0, 0.0)
    j = m.add_node(SPAN / 2, 0.0, -1.0)
    b = m.add_node(SPAN, 0.0, 0.0)
    m.support(a, "dx dy dz rx ry rz")
    m.support(b, "dx dy dz rx ry rz")
    m.support(j, "dy rx ry rz")
    m.add_cable_element(a, j, L0, EA, W)
    m.add_cable_element(j, b, L0, EA, W)
    for _ in range(load_cases):
        m.load_case()
    return m, j


def test_joint_settles_at_the_catenary_mid_point():
    m, j = two_cables()
    res = m.solve_cable_static()
    frame = res.results()
    assert frame.node_disp(j, "dx") == pytest.approx(0.0, abs=1e-9)
    assert -1.0 + frame.node_disp(j, "dz") == pytest.approx(Z_MID, abs=1e-9)
    forces = res.cable_forces()
    assert [c[0] for c in forces] == [1, 2]
    for cable_id, f1, f2, h, t1, t2, regime, taut in forces:
        assert h == pytest.approx(100.0, rel=1e-9)
        assert len(f1) == len(f2) == 3 and regime == "exact" and isinstance(taut, bool)
        assert t1 == pytest.approx(math.hypot(100.0, 50.0), rel=1e-6) or t2 == pytest.approx(math.hypot(100.0, 50.0), rel=1e-6)
    assert frame.reaction(1, "dz") + frame.reaction(3, "dz") == pytest.approx(2 * L0 * W, rel=1e-9)
    assert res.iterations > 0
    assert res.results() is not frame and res.u_full() is not res.u_full()

    again = m.solve_cable_static_about(res.u_full())
    assert again.u_full() == pytest.approx(res.u_full(), abs=1e-9)
    with pytest.raises(ValueError):  # the state is not superposable
        frame.combine([(0, 1.0)])


def catenary_chord(h, v1, l0, ea, w):
    """Elastic catenary: the chord (dx, dz) of a cable with end-1 forces (h, v1)."""
    v2 = v1 + w * l0
    dx = h * l0 / ea + h / w * (math.asinh(v2 / h) - math.asinh(v1 / h))
    dz = l0 * (v1 + w * l0 / 2) / ea + (math.hypot(h, v2) - math.hypot(h, v1)) / w
    return dx, dz


def pendulum():
    """A 50 N weight on a nearly inextensible, nearly vertical cable, pulled aside by a slack one:
    the taut cable is 1e4 times stiffer along its chord than across it."""
    m = brasquel.Model()
    a = m.add_node(0.0, 0.0, 10.0)
    b = m.add_node(30.0, 0.0, 10.0)
    j = m.add_node(10.0, 0.0, 0.0)
    m.support(a, "dx dy dz rx ry rz")
    m.support(b, "dx dy dz rx ry rz")
    m.support(j, "dy rx ry rz")
    m.add_cable_element(a, j, math.hypot(10.0, 10.0) * 1.001, 1.0e6, 0.1)
    m.add_cable_element(b, j, 40.0, 1.0e6, 0.1)
    m.load_case().nodal_force(j, fz=-50.0)
    return m, j


def test_a_weight_swings_under_a_taut_cable():
    m, j = pendulum()
    cold = m.solve_cable_static()
    warm_start = cold.u_full()
    warm_start[12] += 0.3  # 0.3 m aside: the full Newton step lengthens the taut cable by mm
    warm = m.solve_cable_static_about(warm_start)
    for res in (cold, warm):
        frame = res.results()
        node = np.array([10.0 + frame.node_disp(j, "dx"), frame.node_disp(j, "dz")])
        (_, f1a, f2a, ha, *_), (_, f1b, f2b, hb, *_) = res.cable_forces()
        l0 = math.hypot(10.0, 10.0) * 1.001
        assert node - [0.0, 10.0] == pytest.approx(catenary_chord(ha, f1a[2], l0, 1.0e6, 0.1), abs=1e-8)
        assert [30.0 - node[0], node[1] - 10.0] == pytest.approx(catenary_chord(hb, f1b[2], 40.0, 1.0e6, 0.1), abs=1e-8)
        assert np.add(f2a, f2b) + [0.0, 0.0, -50.0] == pytest.approx([0.0, 0.0, 0.0], abs=1e-7)
        assert node == pytest.approx([0.33534258, -4.15303963], abs=1e-7)  # independent Newton
    assert warm.iterations <= 10

    # The staged increment shares that Newton: hanging the weight in a run reaches the same state.
    staged = brasquel.Timeline()
    staged.activate(supports=[1, 2, j])
    staged.activate_cables([1, 2])
    weight = brasquel.PhaseLoads()
    weight.nodal_force(j, fz=-50.0)
    staged.charg(weight)
    staged.etat("hung")
    phs, _ = m.solve_phasage_cables(brasquel.Concrete("ec2", 35.0), 0.0, staged)
    for dof in ("dx", "dz"):
        assert phs.results().node_disp(j, dof, 0) == pytest.approx(cold.results().node_disp(j, dof), abs=1e-8)


def test_initial_state_recovers_the_unstrained_lengths():
    m, j = two_cables()
    found = m.solve_initial_state([("cable", 1), ("cable", 2)], [(j, 0, SPAN / 2), (j, 2, Z_MID)], [49.5, 50.5])
    assert found.values == pytest.approx([50.0, 50.0], abs=1e-7)
    assert len(found.deviation_trace) == found.iterations + 1
    assert len(found.deviations) == 2 and found.max_deviation < 1e-6
    assert 0.0 < found.sigma_ratio <= 1.0 and found.span_scale > SPAN
    first, second = found.state(), found.state()
    assert first is not second
    assert -1.0 + first.results().node_disp(j, "dz") == pytest.approx(Z_MID, abs=1e-7)


def test_over_determined_targets_need_least_squares():
    m, j = two_cables()
    targets = [(j, 0, SPAN / 2), (j, 2, Z_MID)]
    with pytest.raises(ValueError, match=r"^form finding failed: 2 targets for 1 unknowns: over-determined"):
        m.solve_initial_state([("cable", 1)], targets, [50.0])
    # symmetric layout: one length reaches both targets exactly
    m2, _ = two_cables()
    assert m2.solve_initial_state([("cable", 1)], [(j, 2, Z_MID)], [49.0]).values == pytest.approx([50.0], abs=1e-7)
    assert m.solve_initial_state([("cable", 1)], targets, [49.0], least_squares=True).iterations >= 1


P, SAG, EA_U = 100.0, 10.0, 1.0e6


def uelm_model():
    """A weightless main cable over 100 m with one hanger point at mid-span."""
    m = brasquel.Model()
    a = m.add_node(0.0, 0.0, 0.0)
    j = m.add_node(50.0, 0.0, -SAG)
    b = m.add_node(100.0, 0.0, 0.0)
    m.support(a, "dx dy dz rx ry rz")
    m.support(b, "dx dy dz rx ry rz")
    m.support(j, "dy rx ry rz")
    m.add_cable_element(a, j, 52.0, EA_U, 0.0)
    m.add_cable_element(j, b, 52.0, EA_U, 0.0)
    m.load_case().nodal_force(j, fz=-P)
    return m, j


def test_uelm_stage1_is_the_weightless_closed_form():
    h, node_z, l0 = brasquel.uelm_stage1(0.0, 0.0, 100.0, 0.0, [50.0], [P], 0, SAG, EA_U, 0.0)
    chord = math.hypot(50.0, SAG)
    assert h == pytest.approx(P * 100.0 / 4 / SAG, rel=1e-12)
    assert node_z == pytest.approx([-SAG], abs=1e-12)
    assert l0 == pytest.approx([chord / (1 + h * chord / 50.0 / EA_U)] * 2, rel=1e-10)
    with pytest.raises(ValueError) as info:
        brasquel.uelm_stage1(0.0, 0.0, 100.0, 0.0, [], [], 0, SAG, EA_U, 0.0)
    assert str(info.value) == "UELM stage 1 failed: bad UELM layout: no hanger points"


def test_solve_uelm_meets_the_stage1_profile():
    m, j = uelm_model()
    u = m.solve_uelm(0.0, 0.0, 100.0, 0.0, [50.0], [P], 0, SAG, EA_U, 0.0, [1, 2], [j])
    assert u.target_z == pytest.approx([-SAG], abs=1e-12)
    assert len(u.deviations) == 2 and len(u.deviation_trace) == u.passes + 1
    assert u.max_deviation < 1e-6 and u.h == pytest.approx(250.0, rel=1e-9)
    assert len(u.segment_l0) == 2
    state = u.state()
    assert -SAG + state.results().node_disp(j, "dz") == pytest.approx(-SAG, abs=1e-6)
    with pytest.raises(ValueError) as info:
        m.solve_uelm(0.0, 0.0, 100.0, 0.0, [50.0], [P], 0, SAG, EA_U, 0.0, [1], [j])
    assert str(info.value) == ("UELM form finding failed: bad UELM layout: "
                               "segment_cables must have hanger_x.len() + 1 entries")


@pytest.mark.parametrize(
    "lg, t_bot, w, ea, expected",
    [
        (10.0, 0.0, 0.0, 1e6, 10.0),
        (10.0, 100.0, 0.0, 1e6, 10.0 / (1 + 1e-4)),
        (10.0, -5.0e5, -0.0, 1e6, 20.0),  # a compressive t_bot below EA is accepted
    ],
)
def test_hanger_l0_closed_forms(lg, t_bot, w, ea, expected):
    assert brasquel.hanger_l0(lg, t_bot, w, ea) == pytest.approx(expected, rel=1e-15)


@pytest.mark.parametrize("t_bot, w", [(100.0, 2.0e3), (-3.0e5, 50.0), (0.0, 1.0e5)])
def test_hanger_l0_with_weight_solves_the_defining_equation(t_bot, w):
    lg, ea = 10.0, 1.0e6
    l0 = brasquel.hanger_l0(lg, t_bot, w, ea)
    assert 0.0 < l0 and l0 + (t_bot * l0 + w * l0 * l0 / 2) / ea == pytest.approx(lg, rel=1e-14)


def test_hanger_l0_keeps_its_digits_for_any_stiffness():
    # The residual is evaluated exactly, so only the rounding of the root itself shows.
    lg, t_bot, w = 137.86, 45.64, 0.2655
    for ea in [10.0 ** k for k in range(0, 301, 4)] + [1e10, 1e17, 1e20]:
        l0 = brasquel.hanger_l0(lg, t_bot, w, ea)
        x = Fraction(l0)
        residual = Fraction(lg) - x - (Fraction(t_bot) * x + Fraction(w) * x * x / 2) / Fraction(ea)
        assert abs(residual) <= 4 * sys.float_info.epsilon * lg, ea
    assert brasquel.hanger_l0(lg, t_bot, w, 1e17) == pytest.approx(lg, rel=1e-14)
    assert brasquel.hanger_l0(lg, t_bot, w, 1e300) == lg  # the inextensible length


@pytest.mark.parametrize(
    "args, message",
    [
        ((0.0, 0.0, 0.0, -1.0), "hanger geometric length must be finite and > 0"),  # length first
        ((math.inf, 0.0, 0.0, 1e6), "hanger geometric length must be finite and > 0"),
        ((-1.0, 0.0, 0.0, 1e6), "hanger geometric length must be finite and > 0"),
        ((10.0, 0.0, 0.0, 0.0), "hanger EA must be > 0"),
        ((10.0, math.nan, 0.0, 1e6), "hanger tension/weight out of range"),
        ((10.0, 0.0, -1.0, 1e6), "hanger tension/weight out of range"),
        # 1 + t_bot/EA <= 0: no physical length, with or without weight
        ((10.0, -2.0e6, 0.0, 1e6), "hanger tension/weight out of range"),
        ((10.0, -1.0e6, 0.0, 1e6), "hanger tension/weight out of range"),
        ((10.0, -1.0e6, 1.0, 1e6), "hanger tension/weight out of range"),
        ((10.0, -2.0e6, 1.0, 1e6), "hanger tension/weight out of range"),
    ],
)
def test_hanger_l0_refusals(args, message):
    with pytest.raises(ValueError) as info:
        brasquel.hanger_l0(*args)
    assert str(info.value) == "bad UELM layout: " + message


Q, LB, EI = 1.0, 5.0, 1.0e5


def simply_supported_beam():
    m = brasquel.Model()
    nodes = [m.add_node(i * LB, 0.0, 0.0) for i in range(3)]
    mat = m.add_material(E=EI)
    sec = m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0)
    bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[2], "dy dz")
    case = m.load_case()
    for bar in bars:
        case.bar_uniform(bar, wz=-Q)
    return m, nodes


def test_camber_of_a_simply_supported_beam():
    m, nodes = simply_supported_beam()
    c = m.solve_deck_camber([(nodes[1], 0.0)])
    span = 2 * LB
    assert c.camber == pytest.approx([5 * Q * span**4 / (384 * EI)], rel=1e-6)
    assert c.state_kind == "linear"
    assert abs(c.deviations[0]) <= c.max_deviation < 1e-9 * c.span_scale
    assert len(c.deviation_trace) >= c.iterations >= 1
    res = c.results()
    assert res is not c.results()
    assert res.node_disp(nodes[1], "dz") == pytest.approx(-c.camber[0], rel=1e-6)


def test_camber_with_cables_solves_cable_statics():
    m, j = two_cables()
    c = m.solve_deck_camber([(j, Z_MID)])
    assert c.state_kind == "cable"
    assert c.max_deviation < 1e-6


@pytest.mark.parametrize(
    "make, targets, message",
    [
        (lambda: simply_supported_beam()[0], [], "camber failed: camber needs at least one (node, target) pair"),
        (lambda: simply_supported_beam()[0], [(1, 0.0)], "camber failed: camber target on node 1: its vertical "
         "translation is blocked by a support"),
        (lambda: two_cables(load_cases=2)[0], [(2, 0.0)],
         "camber failed: camber is defined for exactly one combined dead-load case (got 2)"),
        # Only the cables hold the joint: its camber re-shapes them and they return it to its level.
        (lambda: two_cables()[0], [(2, Z_MID + 1.0)],
         "camber failed: camber target on node 2: a cable fixes its level (camber sensitivity "),
    ],
)
def test_camber_refusals(make, targets, message):
    with pytest.raises(ValueError) as info:
        make().solve_deck_camber(targets)
    assert str(info.value).startswith(message)


def test_counts_beyond_32_bits_do_not_wrap():
    m, j = two_cables()
    big = m.solve_cable_static(max_iterations=2**32)  # wrapped, this would be 0 and refused
    assert big.u_full() == m.solve_cable_static().u_full()
