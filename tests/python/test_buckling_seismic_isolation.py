"""Buckling and lateral-torsional buckling from Python, the seismic ductility and residual checks,
and the isolation bearings, against closed forms."""

import math

import numpy as np
import pytest

import brasquel
from turned_column import TIP, tip_matrices, turned_tip_column


def pinned_column(elements, load=-1.0, sx=1.0e6):
    """EI = L = 1 along X, pinned at both ends in both planes, `load` along X at the top."""
    m = brasquel.Model()
    nodes = [m.add_node(i / elements, 0.0, 0.0) for i in range(elements + 1)]
    mat = m.add_material(E=1.0)
    sec = m.add_section(sx=sx, ix=1.0, iy=1.0, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[-1], "dy dz")
    m.load_case().nodal_force(nodes[-1], fx=load)
    return m, nodes


@pytest.mark.parametrize("elements, expected", [(1, 12.0), (2, 9.94385), (4, 9.87466), (8, 9.86993)])
def test_pinned_column(elements, expected):
    m, _ = pinned_column(elements)
    loads = m.buckling_loads()
    assert loads[0] == pytest.approx(expected, rel=1e-5)
    modes = m.buckling_modes()
    assert [mode.factor for mode in modes] == pytest.approx(loads, rel=1e-9)
    for mode in modes:
        assert max(mode.shape) == 1.0 and min(mode.shape) >= -1.0 and not mode.warping_admitted


@pytest.mark.parametrize("turn", [None, 0.5, -1.2])
@pytest.mark.parametrize("form", ["modes", "on_state"])
def test_shapes_are_global_at_a_turned_support(turn, form):
    """A one-bar cantilever of height h under a unit tip compression, its tip support (rz alone)
    turned about Z: the weak plane (x-z) buckles, and the unit-crest shape is in global axes."""
    m, tip = turned_tip_column(turn, "rz")
    if form == "modes":
        m.load_case().nodal_force(tip, fz=-1.0)
        first = m.buckling_modes()[0]
    else:
        m.load_case()
        compression = brasquel.PhaseLoads()
        compression.nodal_force(tip, fz=-1.0)
        first = m.buckling_modes_on_state(m.tangent_of_case(m.solve(), 0), compression)[0]
    k, kg = tip_matrices()
    lambdas, vectors = np.linalg.eig(np.linalg.solve(kg, k))
    j = np.argmin(lambdas.real)
    expected = np.zeros(12)
    expected[TIP] = vectors[:, j].real
    expected /= expected[np.argmax(np.abs(expected))]
    assert first.factor == pytest.approx(lambdas[j].real, rel=1e-9)
    assert first.shape == pytest.approx(expected, abs=1e-9)
    assert max(first.shape) == 1.0


def test_two_states_subtract_the_constant_load():
    m, nodes = pinned_column(8)
    m.load_case().nodal_force(nodes[-1], fx=-2.0)  # constant: 2
    single = m.buckling_loads(0)[0]
    two = m.buckling_modes_two_state(1, 0)[0].factor
    assert two == pytest.approx(single - 2.0, rel=1e-9)
    assert m.buckling_modes_two_state(0, 0)[0].factor == pytest.approx(single - 1.0, rel=1e-9)


def test_tension_has_no_multiplier_and_a_stiff_column_keeps_its_own():
    m, _ = pinned_column(4, load=1.0)
    assert m.buckling_loads() == [] and m.buckling_modes() == []
    stiff, _ = pinned_column(1, load=-1.0e-9)
    assert stiff.buckling_loads()[0] == pytest.approx(1.2e10, rel=1e-6)


E, NU = 210e9, 0.3
G = E / (2 * (1 + NU))
IZ, IT, IW, IY = 6.038e-6, 2.012e-7, 1.259e-7, 8.356e-5  # IPE 300
MCR = (math.pi / 6.0) * math.sqrt(E * IZ * G * IT) * math.sqrt(1 + math.pi**2 * E * IW / (36.0 * G * IT))


def ipe_member(moment):
    m = brasquel.Model()
    nodes = [m.add_node(2.0 * i, 0.0, 0.0) for i in range(4)]
    mat = m.add_material(E=E, nu=NU)
    sec = m.add_section(sx=53.8e-4, ix=IT, iy=IY, iz=IZ)
    m.add_warping_section(sec, IW)
    bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[-1], "dy dz rx")
    case = m.load_case()
    case.nodal_force(nodes[0], my=moment)
    case.nodal_force(nodes[-1], my=-moment)
    return m, bars


def test_lateral_torsional_buckling_of_an_ipe_300():
    assert MCR == pytest.approx(90.38e3, rel=1e-4)
    alone = brasquel.ltb_critical_uniform_moment(E * IZ, G * IT, E * IW, 0.0, 6.0)
    assert alone.mcr == pytest.approx(MCR, rel=1e-4) and alone.critical_multiplier == alone.mcr
    assert repr(alone) == "LtbResult(critical_multiplier=9.038187e4, n_dof=84, warping_admitted=true)"
    assert len(alone.mode) == 84 and alone.warping_admitted
    for moment in (1.0e3, -1.0e3):
        m, bars = ipe_member(moment)
        assert m.lateral_torsional_buckling(bars).mcr * abs(moment) == pytest.approx(MCR, rel=1e-4)


def test_buckling_refusals():
    m, _ = pinned_column(2)
    unloaded, _ = pinned_column(2, load=0.0)
    ipe, bars = ipe_member(1.0e3)
    cases = [
        (lambda: m.buckling_loads(1), "buckling analysis failed: assembly error: unsupported: buckling: reference load "
                                      "case 1 out of range"),
        (lambda: m.buckling_modes(1), "assembly error: unsupported: buckling: variable load case 1 out of range"),
        (lambda: brasquel.ltb_critical_uniform_moment(1, 1, 1, 0, 1, 0), "LTB analysis failed: assembly error: "
                                                                         "unsupported: LTB: n_elem must be >= 1"),
        (lambda: brasquel.ltb_critical_uniform_moment(1, 1, 0, 0, 1), "LTB analysis failed: assembly error: "
                                                                      "unsupported: LTB: ei_weak, gj, ei_w and l must "
                                                                      "all be > 0"),
        (lambda: brasquel.ltb_critical_uniform_moment(1, 1, 1, 0, 1, 2000), "LTB analysis failed: assembly error: "
                                                                            "unsupported: LTB: reduced member of order "
                                                                            "8004 exceeds the dense limit of 8000"),
        (lambda: ipe.lateral_torsional_buckling([99]), "LTB analysis failed: assembly error: unsupported: LTB: unknown "
                                                       "bar id 99"),
        (lambda: ipe.lateral_torsional_buckling([]), "LTB analysis failed: assembly error: unsupported: LTB: the member "
                                                     "has no bars"),
        (lambda: ipe.lateral_torsional_buckling([bars[0], bars[2]]), "LTB analysis failed: assembly error: "
                                                                     "unsupported: LTB: the member bars are not "
                                                                     "connected end-to-end (chain order matters)"),
    ]
    for call, text in cases:
        with pytest.raises(ValueError) as caught:
            call()
        assert str(caught.value) == text
    with pytest.raises(ValueError, match="^assembly error: unsupported: buckling: variable load case 0 produces zero "
                                         "axial force in every bar"):
        unloaded.buckling_modes()
    with pytest.raises(OverflowError):
        m.buckling_loads(-1)
    assert brasquel.ltb_critical_uniform_moment(1, 1, 1, -0.5, 1).mcr > 0  # a negative beta_x is accepted


def test_ductility_and_residual_checks():
    assert brasquel.ductility_demand([0.0, -0.03, 0.03, 0.01], 0.01) == pytest.approx((3.0, 0.03, 1))
    assert brasquel.ductility_demand([0.0, 0.0], 0.01) == (0.0, 0.0, 0)
    assert brasquel.ductility_demand([0.01], 0.01, quantity="PHI") == (1.0, 0.01, 0)
    assert brasquel.displacement_ductility_demand([0.02, -0.05], 0.01) == pytest.approx((5.0, 0.05, 1))
    assert brasquel.curvature_ductility_demand([0.002], 0.001) == pytest.approx((2.0, 0.002, 0))
    passing = brasquel.ductility_check([0.02], 0.01, 2.0)
    assert passing.ok and passing.margin == 0.0 and passing.mu == 2.0 and passing.peak_step == 0
    failing = brasquel.ductility_check([0.02], 0.01, 1.5)
    assert not failing.ok and failing.margin == pytest.approx(-1 / 3) and failing.mu_capacity == 1.5
    assert brasquel.residual_displacement([0.1, float("nan"), -0.004]) == -0.004
    residual = brasquel.residual_displacement_check([0.0, 0.012], 0.01)
    assert not residual.ok and residual.margin == pytest.approx(-0.2) and residual.residual == 0.012
    assert residual.allowable == 0.01
    assert brasquel.residual_displacement_settled([0.0, 0.01], [0.0, 0.0]) == 0.01
    assert brasquel.residual_displacement_settled([0.0, 0.01], [1.0, 0.05], tol=0.05) == 0.01
    assert brasquel.jra_note().startswith("NOTE: JRA Part V capacity")


def test_report_rows_name_the_peak():
    history = [0.0] * 17 + [-2.5, 1.0]
    check = brasquel.ductility_check(history, 1.0, 3.0)
    rows = check.report_rows("pier P3")
    section = brasquel.Section("piers")
    for row in rows:
        section.add_row(row)
    report = brasquel.Report("seismic")
    report.add_section(section)
    text = report.render()
    assert "pier P3, peak |delta| = 2.5 @ step 17" in text
    assert "JRA Part V" in text
    assert len(brasquel.residual_displacement_check([0.001], 0.01).report_rows("pier P3", "m")) == 2


def check_text(kind, *args):
    return {
        "empty": "seismic check: empty {} history - not a time-history result (a per-step check needs at least one "
                 "response step)",
        "yield": "seismic check: {} yield datum must be > 0 (got {}); mu = response/yield is undefined for a "
                 "non-positive yield",
        "capacity": "seismic check: capacity '{}' must be a finite positive value (got {}) - the JRA Part V capacity "
                    "primary datum is not held (docs/24 s7.4); supply it explicitly (the D-7 no-default rule)",
        "sample": "seismic check: non-finite {} sample at step {} - a poisoned response cannot be checked",
        "settled": "seismic check: residual displacement not settled - final speed is {} of the peak (> tol {}); the "
                   "history was truncated mid-oscillation, so the final offset is not the permanent residual (extend "
                   "the history or relax tol)",
        "length": "seismic check: displacement history ({}) and velocity history ({}) differ in length - they must be "
                  "the paired output of one time integration",
    }[kind].format(*args)


SEISMIC_ERRORS = [
    (lambda: brasquel.ductility_demand([0.01], 0.01, quantity="rotation"),
     "quantity must be 'displacement' or 'curvature' (got 'rotation')"),
    (lambda: brasquel.ductility_demand([], 0.0), check_text("yield", "displacement", 0)),
    (lambda: brasquel.ductility_demand([], 0.01), check_text("empty", "displacement")),
    (lambda: brasquel.curvature_ductility_demand([0.0, 1.0, float("nan")], 1.0), check_text("sample", "curvature", 2)),
    (lambda: brasquel.ductility_check([0.02], 0.01, 0.0), check_text("capacity", "mu_a", 0)),
    (lambda: brasquel.ductility_check([], -1.0, float("inf")), check_text("capacity", "mu_a", "inf")),
    (lambda: brasquel.residual_displacement([]), check_text("empty", "displacement")),
    (lambda: brasquel.residual_displacement([0.0, float("inf")]), check_text("sample", "displacement", 1)),
    (lambda: brasquel.residual_displacement_check([], 0.0), check_text("capacity", "delta_Ra", 0)),
    (lambda: brasquel.residual_displacement_settled([0.0, 0.01], [1.0, 0.05]), check_text("settled", "0.050", 0.02)),
    (lambda: brasquel.residual_displacement_settled([0.0], [0.0, 0.0]), check_text("length", 1, 2)),
    (lambda: brasquel.residual_displacement_settled([], [0.0]), check_text("empty", "displacement")),
    (lambda: brasquel.residual_displacement_settled([0.0], [0.0], tol=-1.0), check_text("capacity", "tol", -1)),
    (lambda: brasquel.residual_displacement_settled([0.0, 1.0], [float("nan"), 0.0]), check_text("sample", "velocity", 0)),
]


@pytest.mark.parametrize("call, text", SEISMIC_ERRORS)
def test_seismic_check_refusals(call, text):
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value) == text


def test_lead_rubber_bearing():
    b = brasquel.bilinear_lrb(1e7, 1e6, 5e4)
    dy = 5e4 / 9e6
    assert b.dy() == pytest.approx(dy) and b.fy() == pytest.approx(1e7 * dy) and b.params() == (1e7, 1e6, 5e4)
    assert b.k_eff(0.1) == pytest.approx(1.5e6)
    assert b.edc(0.1) == pytest.approx(4 * 5e4 * (0.1 - dy))
    assert b.xi_eff(0.1) == pytest.approx(4 * 5e4 * (0.1 - dy) / (2 * math.pi * 1.5e6 * 0.01))
    assert b.k_eff(0.002) == 1e7  # on the elastic branch the secant is k1
    assert b.k_eff(dy) == 1e7
    assert b.edc(0.002) == 0.0 and b.xi_eff(0.002) == 0.0 and b.edc(dy) == 0.0
    forces, q, area = brasquel.bilinear_lrb(10, 1, 9).history([0.0, 3.0, -3.0, 3.0], q0=9.0)
    cycle = brasquel.bilinear_lrb(10, 1, 9)
    # steps of 0.05 m put each yield point (dy = 1 m from every reversal) on a sample
    steps = [3.0 - 0.05 * i for i in range(121)] + [-3.0 + 0.05 * i for i in range(1, 121)]
    _, _, loop = cycle.history(steps, q0=9.0)
    assert loop == pytest.approx(72.0, rel=1e-9)  # 4·Qd·(D − dy)
    assert len(forces) == len(q) == 4
    assert b.history([]) == ([], [], 0.0)
    _, start, _ = b.history([0.0, 1.0], q0=1e9)
    assert start[0] == 5e4
    assert brasquel.bilinear_lrb(1e6, 0, 1).params() == (1e6, 0.0, 1.0)
    from_yield = brasquel.bilinear_lrb_from_yield(1e6, 55555.5, 0.005)
    assert from_yield.params()[0] == pytest.approx(55555.5 / 0.005)


def test_high_damping_rubber_bearing():
    h = brasquel.hdr_bearing(0.5, 0.2, [(0.5, 1e6, 0.15), (1.0, 0.8e6, 0.12)])
    assert h.shear_strain(0.15) == pytest.approx(0.75)
    assert h.g_at(0.75) == pytest.approx(0.9e6) and h.xi_at(0.75) == pytest.approx(0.135)
    assert h.k_eff(0.15) == pytest.approx(2.25e6) and h.xi_eff(0.15) == pytest.approx(0.135)
    assert h.edc(0.15) == pytest.approx(2 * math.pi * 0.135 * 2.25e6 * 0.15**2)
    assert brasquel.hdr_bearing(1.0, 1.0, [(0.5, 2e6, 0.1)]).g_at(0.5) == 2e6


ISOLATION_ERRORS = [
    (lambda: brasquel.bilinear_lrb(1e7, 1e6, 5e4).k_eff(0.0), "D (cyclic amplitude) for k_eff must be finite and > 0"),
    (lambda: brasquel.bilinear_lrb(1e7, 1e6, 5e4).k_eff(-1.0), "D (cyclic amplitude) for k_eff must be finite and > 0"),
    (lambda: brasquel.bilinear_lrb(1e7, 1e6, 5e4).k_eff(float("nan")),
     "D (cyclic amplitude) for k_eff must be finite and > 0"),
    (lambda: brasquel.bilinear_lrb(1e7, 1e6, 5e4).xi_eff(0.0), "D (cyclic amplitude) for k_eff must be finite and > 0"),
    (lambda: brasquel.bilinear_lrb(1e7, 1e6, 5e4).edc(0.0), "D (cyclic amplitude) for EDC must be finite and > 0"),
    (lambda: brasquel.bilinear_lrb(1e6, 1e6, 1), "k1 (elastic stiffness) must be finite and > k2"),
    (lambda: brasquel.bilinear_lrb_from_yield(1e6, 1.0, 1.0), "k1 (elastic stiffness) must be finite and > k2"),
    (lambda: brasquel.hdr_bearing(0.5, 0.2, [(0.5, 1e6, 0.15), (0.5, 0.8e6, 0.12)]),
     "strain table γ must be strictly ascending"),
]


@pytest.mark.parametrize("call, rule", ISOLATION_ERRORS)
def test_isolation_refusals(call, rule):
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value) == "seismic-isolation device: required parameter " + rule


def test_strain_out_of_range_and_the_coupling_refusal():
    h = brasquel.hdr_bearing(0.5, 0.2, [(0.5, 1e6, 0.15), (1.0, 0.8e6, 0.12)])
    text = ("HDR strain γ={} is outside the supplied G(γ)/ξ(γ) table range [0.5, 1]: supply a table covering the design "
            "strain (no silent extrapolation of a fitted rubber law)")
    for call, gamma in ((lambda: h.k_eff(0.05), 0.25), (lambda: h.g_at(float("nan")), "NaN")):
        with pytest.raises(ValueError) as caught:
            call()
        assert str(caught.value) == text.format(gamma)
    with pytest.raises(ValueError, match="^full nonlinear coupling of the lrb device tangent"):
        brasquel.isolation_full_nl_coupling_reject("lrb")
