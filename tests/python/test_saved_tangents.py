"""Saved tangents and the analyses about a saved state from Python: a pinned column's frequencies
softened by compression, a two-span influence line, a cable "V" about its converged state, and
the modal, buckling-mode and influence-line classes they return."""

import math

import numpy as np
import pytest

import brasquel
from refusals import Hook, check_refusal
from test_cable_statics_form_finding import EA, L0, SPAN, W, Z_MID, two_cables
from test_geometric_nonlinear import hermite_pencil, smallest_pencil_eigenvalue

# --- the pinned column -------------------------------------------------------------------------

N_EL, L_COL = 16, 10.0
E_COL, A_COL, I_WEAK, I_STRONG, RHO = 2.1e8, 0.01, 1.0e-5, 1.0e-3, 7.85
EI = E_COL * I_WEAK


def column(p=0.0):
    """16 bars along X, pinned at node 1, on a roller at the far end; bending about the weak
    axis deflects in Z. A case compresses the column by `p` at the roller."""
    m = brasquel.Model()
    nodes = [m.add_node(L_COL * i / N_EL, 0.0, 0.0) for i in range(N_EL + 1)]
    mat = m.add_material(E=E_COL, nu=0.3, rho=RHO)
    sec = m.add_section(sx=A_COL, ix=2e-5, iy=I_WEAK, iz=I_STRONG)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[-1], "dy dz")
    m.load_case().nodal_force(nodes[-1], fx=-p)
    return m


def critical_load():
    """The Euler load of the same mesh: the smallest multiplier of the numpy Hermite pencil."""
    k, g, _ = hermite_pencil(clamped_base=False, pinned_top=True, n_bars=N_EL, length=L_COL)
    return EI * smallest_pencil_eigenvalue(k, g)


def state_tangent(p):
    m = column(p)
    return m, m.tangent_of_case(m.solve(), 0)


def test_zero_axial_state_gives_the_pinned_column_frequency():
    m, t = state_tangent(0.0)
    omega = m.modal_frequencies_on_state(t)
    assert omega[0] == pytest.approx(math.pi**2 * math.sqrt(EI / (RHO * A_COL * L_COL**4)), rel=1e-4)
    modal = m.modal_analysis_on_state(t)
    assert modal.omegas() == pytest.approx(omega, rel=1e-9)
    # Nodal masses of the same sequence surface as Model.modal_analysis lower the frequency.
    heavier = m.modal_analysis_on_state(t, [(9, [1.0, 1.0, 1.0, 0.0, 0.0, 0.0])])
    assert heavier.omegas()[0] < modal.omegas()[0]
    with pytest.raises(TypeError) as info:
        m.modal_analysis_on_state(t, [[9, [1.0] * 6]])
    assert info.value.__notes__ == ["while processing 'nodal_masses'"]
    with pytest.raises(ValueError) as info:
        m.modal_analysis_on_state(t, [(9, [1.0] * 5)])
    assert str(info.value) == "expected a sequence of length 6 (got 5)"
    assert info.value.__notes__ == ["while processing 'nodal_masses'"]


def test_compression_softens_the_first_mode():
    p_cr = critical_load()
    p = 0.3 * p_cr
    _, free_t = state_tangent(0.0)
    m, t = state_tangent(p)
    w0 = m.modal_frequencies_on_state(free_t)[0]
    w = m.modal_frequencies_on_state(t)[0]
    assert w == pytest.approx(w0 * math.sqrt(1 - p / p_cr), rel=1e-6)


def test_modal_result_members():
    m, t = state_tangent(0.0)
    r = m.modal_analysis_on_state(t)
    n = r.n_modes()
    assert n == t.n_free
    assert len(r.frequencies()) == len(r.periods()) == n
    assert r.frequencies()[0] == pytest.approx(r.omegas()[0] / (2 * math.pi), rel=1e-15)
    assert r.periods()[0] == pytest.approx(1 / r.frequencies()[0], rel=1e-15)
    mass = RHO * A_COL * L_COL
    for d in (0, 1, 2):
        assert 0.9 * mass < r.total_mass(d) <= mass  # the mass on blocked DOFs is not counted
        ratios, cumulative = r.mass_ratio(d), r.cumulative_ratio(d)
        assert np.cumsum(ratios) == pytest.approx(cumulative, rel=1e-12, abs=1e-15)
        assert r.effective_mass(d) == pytest.approx([g * g for g in r.participation(d)], rel=1e-12, abs=1e-20)
        missing = r.missing_mass(d)
        assert missing >= 0.0
        assert missing == pytest.approx(max(r.total_mass(d) - sum(r.effective_mass(d)), 0.0), abs=1e-9 * mass)
    shape = r.mode_shape(0)
    assert len(shape) == 6 * (N_EL + 1)
    assert shape[0:3] == [0.0, 0.0, 0.0] and r.mode_shape(0) is not shape
    assert max(abs(v) for v in shape[2::6]) > 0  # the first mode deflects in Z


def test_modal_result_refusals():
    m, t = state_tangent(0.0)
    r = m.modal_analysis_on_state(t)
    for method in ("total_mass", "participation", "effective_mass", "mass_ratio", "cumulative_ratio",
                   "missing_mass"):
        with pytest.raises(ValueError) as info:
            getattr(r, method)(6)
        assert str(info.value) == "direction 6 must be a global DOF in 0..6"
        with pytest.raises(OverflowError):
            getattr(r, method)(-1)
        with pytest.raises(TypeError):
            getattr(r, method)(1.0)
    with pytest.raises(ValueError) as info:
        r.mode_shape(r.n_modes())
    assert str(info.value) == f"mode {r.n_modes()} out of range"


# Three nodal masses of m at node 9 (x = 5) through each modal entry that takes them.
MASS_ENTRIES = {
    "on state": lambda m, t, mass: m.modal_analysis_on_state(t, [(9, [mass] * 3 + [0.0] * 3)]),
    "lumped": lambda m, t, mass: m.modal_analysis([(9, [mass] * 3 + [0.0] * 3)]),
    "full blocks": lambda m, t, mass: m.modal_analysis_full(
        [(9, [[mass if i == j and i < 3 else 0.0 for j in range(6)] for i in range(6)])]),
}


@pytest.mark.parametrize("entry", MASS_ENTRIES)
def test_masses_near_the_largest_double(entry):
    """1e300 at x = 5 gives finite totals (its moment about Y is 2.5e301) and ratios that sum to
    one; at 1e308 that moment passes the largest double, and the analysis is refused naming it."""
    m, t = state_tangent(0.0)
    r = MASS_ENTRIES[entry](m, t, 1e300)
    assert r.total_mass(4) == pytest.approx(25e300, rel=1e-9)
    for d in (0, 1, 2, 4):
        assert r.cumulative_ratio(d)[-1] == pytest.approx(1.0, rel=1e-9)
        assert all(math.isfinite(v) for v in r.effective_mass(d) + r.mass_ratio(d) + r.participation(d))
    with pytest.raises(ValueError) as info:
        MASS_ENTRIES[entry](m, t, 1e308)
    assert str(info.value).endswith(
        "modal analysis failed: assembly error: overflow: modal: the total mass in direction ry passes the largest "
        "finite number (mass terms up to 1e308)")


def unit_compression(p=1.0):
    pattern = brasquel.PhaseLoads()
    pattern.nodal_force(N_EL + 1, fx=-p)
    return pattern


def test_buckling_about_a_compressed_state():
    p_cr = critical_load()
    m0, free_t = state_tangent(0.0)
    euler = m0.buckling_on_state(free_t, unit_compression())
    assert euler[0] == pytest.approx(p_cr, rel=1e-9)
    p = 0.3 * p_cr
    m, t = state_tangent(p)
    factors = m.buckling_on_state(t, unit_compression())
    assert factors == sorted(factors)
    assert factors[0] == pytest.approx(euler[0] - p, rel=1e-8)
    modes = m.buckling_modes_on_state(t, unit_compression())
    assert [mode.factor for mode in modes] == pytest.approx(factors, rel=1e-12)
    first = modes[0]
    assert first.warping_admitted is False
    assert len(first.shape) == 6 * (N_EL + 1)
    assert max(abs(v) for v in first.shape) == 1.0
    assert first.shape is not first.shape
    with pytest.raises(AttributeError):
        first.factor = 2.0
    with pytest.raises(TypeError):
        brasquel.BucklingMode()
    # a pattern that only pulls has no positive multiplier
    pull = brasquel.PhaseLoads()
    pull.nodal_force(N_EL + 1, fx=1.0)
    assert m.buckling_on_state(t, pull) == [] and m.buckling_modes_on_state(t, pull) == []


def test_buckling_modes_on_state_raise_the_engine_text_alone():
    m = column()
    foreign = static_tangent(other_beam())
    with pytest.raises(ValueError) as prefixed:
        m.buckling_on_state(foreign, unit_compression())
    with pytest.raises(ValueError) as bare:
        m.buckling_modes_on_state(foreign, unit_compression())
    assert str(prefixed.value) == "on-state buckling failed: " + str(bare.value)
    assert not str(bare.value).startswith("on-state buckling failed")


# --- tangents ----------------------------------------------------------------------------------


def two_span(cases=1):
    """A continuous beam of two spans of 8 m (nodes every 4 m) on three supports."""
    m = brasquel.Model()
    nodes = [m.add_node(4.0 * i, 0.0, 0.0) for i in range(5)]
    mat = m.add_material(E=3e7, rho=2.5)
    sec = m.add_section(sx=0.5, ix=0.01, iy=0.02, iz=0.05)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(1, "dx dy dz rx")
    m.support(3, "dy dz")
    m.support(5, "dy dz")
    for _ in range(cases):
        m.load_case().nodal_force(2, fz=-1.0)
    return m


def test_tangent_of_a_static_case():
    m = two_span(cases=2)
    t = m.tangent_of_case(m.solve(), 1)
    assert t.source == "static_case:2"
    assert (t.converged, t.regularized) == (True, False)
    assert t.active_bars is None and t.active_supports is None
    assert t.section_overrides == []
    assert t.n_free == 6 * 5 - (4 + 2 + 2)
    assert isinstance(t.n_free, int)
    with pytest.raises(AttributeError):
        t.n_free = 3
    with pytest.raises(TypeError):
        brasquel.TangentState()


def test_fingerprint_covers_the_structure_not_the_loads():
    m = two_span()
    before = m.model_fingerprint()
    assert isinstance(before, int) and 0 <= before < 2**64
    m.load_case().nodal_force(4, fz=-3.0)
    assert m.model_fingerprint() == before
    m.add_node(50.0, 0.0, 0.0)
    assert m.model_fingerprint() != before


def test_influence_line_about_a_static_tangent():
    m = two_span()
    t = m.tangent_of_case(m.solve(), 0)
    line = m.influence_line_about(t, "reaction", [1, 2, 3, 4, 5], node=3)
    assert line.x == [0.0, 4.0, 8.0, 12.0, 16.0]
    assert line.values[1] == pytest.approx(-11 / 16, rel=1e-12)
    assert line.values[3] == pytest.approx(-11 / 16, rel=1e-10)
    assert line.il_at(4.0) == line.values[1]
    assert line.il_at(2.0) == pytest.approx((line.values[0] + line.values[1]) / 2, rel=1e-12)
    assert line.il_at(-0.1) == 0.0 and line.il_at(16.1) == 0.0
    moment = m.influence_line_about(t, "bar_force", [2], bar=2, xi=1.0, force_comp="MY")
    assert len(moment.values) == 1
    # a static-case tangent carries no axial state here, so it agrees with the plain solve
    res = m.solve()
    assert line.values[1] == pytest.approx(-res.reaction(3, "dz"), rel=1e-12)


def test_staged_tangent_from_a_snapshot():
    m = two_span()
    tl = brasquel.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    tl.sauver("span 1")
    text = m.solve_phasage(brasquel.Concrete("ec2", 35.0), 28.0, tl).snapshot_json("span 1")
    t = m.tangent_of_snapshot_json(text)
    assert t.source == "etat:span 1"
    assert (t.active_bars, t.active_supports) == ([1, 2], [1, 3])
    assert t.section_overrides == [] and t.converged
    # one span active: the middle support carries half of a load at mid-span
    line = m.influence_line_about(t, "reaction", [1, 2, 3], node=3)
    assert line.values == pytest.approx([0.0, -0.5, -1.0], abs=1e-10)  # a unit load's ordinates
    # a snapshot of this structure is refused by another one
    with pytest.raises(ValueError, match="^staged tangent failed: "):
        other_beam().tangent_of_snapshot_json(text)


# --- the cable "V" -----------------------------------------------------------------------------

def joint_flexibility():
    """The inverse of the two cables' summed catenary stiffness at the joint, in (x, z)."""
    k = sum(np.array(brasquel.cable_catenary(SPAN / 2, dz, L0, EA, W).stiffness()) for dz in (Z_MID, -Z_MID))
    return np.linalg.inv(k)


def test_cable_v_increment_and_influence_are_the_joint_flexibility():
    dead, _ = two_cables()
    # The cable statics take one case; the tangent serves any model of the same structure.
    m, j = two_cables()
    m.load_case().nodal_force(j, fz=1.0)
    t = m.tangent_of_cable_state(dead.solve_cable_static())
    assert t.source == "cable_state:1"
    flex = joint_flexibility()
    du = m.linearized_increment_about(t, 1)
    assert len(du) == 18
    assert du[6 + 2] == pytest.approx(flex[1, 1], rel=1e-6)
    assert du[6 + 0] == pytest.approx(flex[0, 1], abs=1e-9 * flex[1, 1])
    line = m.cable_influence_about(t, j, 2, [j])
    assert line.values == pytest.approx([flex[1, 1]], rel=1e-6)
    assert line.x == [SPAN / 2]
    with pytest.raises(ValueError) as info:
        m.linearized_increment_about(t, 2)
    assert str(info.value) == "case index 2 out of range (2 cases)"


# --- refusals ----------------------------------------------------------------------------------

FOREIGN_RESULTS = ("tangent snapshot failed: the results do not belong to this model (their node or bar ids differ "
        "from the model's)")


def other_beam(extra_node=False):
    """One span of the two-span beam's nodes 1..3 (and an unconnected node 4)."""
    m = brasquel.Model()
    nodes = [m.add_node(4.0 * i, 0.0, 0.0) for i in range(4 if extra_node else 3)]
    mat, sec = m.add_material(E=3e7), m.add_section(sx=0.5, ix=0.01, iy=0.02, iz=0.05)
    m.add_bar(nodes[0], nodes[1], sec, mat)
    m.add_bar(nodes[1], nodes[2], sec, mat)
    m.support(1, "dx dy dz rx")
    m.support(3, "dy dz")
    if extra_node:
        m.support(4, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, fz=-1.0)
    return m


def fewer_bars():
    """The two-span beam's five nodes with only its first three bars."""
    m = brasquel.Model()
    nodes = [m.add_node(4.0 * i, 0.0, 0.0) for i in range(5)]
    mat, sec = m.add_material(E=3e7), m.add_section(sx=0.5, ix=0.01, iy=0.02, iz=0.05)
    for a, b in zip(nodes[:3], nodes[1:4]):
        m.add_bar(a, b, sec, mat)
    m.support(1, "dx dy dz rx")
    m.support(3, "dy dz")
    m.support(5, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, fz=-1.0)
    return m


def static_tangent(m):
    return m.tangent_of_case(m.solve(), 0)


# (call on the two-span beam with three cases, exception, exact message or its start ("..."), note)
TANGENT_CASES = [
    (lambda m: m.tangent_of_case(m.solve(), -1), OverflowError, None, "case"),
    (lambda m: m.tangent_of_case(m.solve(), 5), ValueError,
     "tangent snapshot failed: assembly error: unsupported: tangent: case index 5 out of range (3 cases)", None),
    (lambda m: m.tangent_of_case(m.solve().combine([(0, 1.0), (1, 2.0)]), 0), ValueError,
     "tangent snapshot failed: ...", None),
    (lambda m: m.tangent_of_case(m, 0), TypeError, "'Model' object is not an instance of 'Results'", "results"),
    (lambda m: m.tangent_of_cable_state(m.solve()), TypeError,
     "'Results' object is not an instance of 'CableStaticResults'", "results"),
    (lambda m: m.tangent_of_case(other_beam().solve(), 0), ValueError, FOREIGN_RESULTS, None),
    (lambda m: m.tangent_of_case(other_beam(extra_node=True).solve(), 0), ValueError, FOREIGN_RESULTS, None),
    (lambda m: m.tangent_of_case(fewer_bars().solve(), 0), ValueError, FOREIGN_RESULTS, None),
    (lambda m: m.tangent_of_snapshot_json("{"), ValueError,
     "snapshot parse failed: JSON error: expected a key or `}`, found the end of the text at line 1, column 2", None),
    (lambda m: m.tangent_of_snapshot_json('{"schema_version": 2}'), ValueError, "snapshot parse failed: ...", None),
    (lambda m: m.tangent_of_snapshot_json(b"{}"), TypeError, None, "snapshot_json"),
    (lambda m: m.add_node(Hook(m.model_fingerprint), 0.0, 0.0), RuntimeError, "Already mutably borrowed", "x"),
    (lambda m: m.modal_frequencies_on_state(m.solve()), TypeError,
     "'Results' object is not an instance of 'TangentState'", "tangent"),
    (lambda m: m.modal_analysis_on_state(static_tangent(m), "masses"), TypeError, "Can't extract `str` to `Vec`",
     "nodal_masses"),
    (lambda m: m.modal_frequencies_on_state(static_tangent(other_beam())), ValueError,
     "on-state modal analysis failed: ...", None),
    (lambda m: m.modal_analysis_on_state(static_tangent(other_beam())), ValueError,
     "on-state modal analysis failed: ...", None),
    # influence lines about a state: conversions first, then the effect, then the engine
    (lambda m: m.influence_line_about(static_tangent(m), "bar_force", [1, 2]), ValueError,
     "influence_line_about(bar_force) needs 'bar'", None),
    (lambda m: m.influence_line_about(static_tangent(m), "bar_force", [1, 2], force_comp="xx"), ValueError,
     "influence_line_about(bar_force) needs 'bar'", None),
    (lambda m: m.influence_line_about(static_tangent(m), "reaction", [1, 2]), ValueError,
     "influence_line_about(reaction) needs 'node'", None),
    (lambda m: m.influence_line_about(static_tangent(m), "displacement", [1, 2]), ValueError,
     "influence_line_about(displacement) needs 'node'", None),
    (lambda m: m.influence_line_about(static_tangent(m), "Reaction", [1], node=3), ValueError,
     "unknown IL kind 'Reaction'", None),
    (lambda m: m.influence_line_about(static_tangent(m), "bar_force", [1], bar=1, force_comp="Qz"), ValueError,
     "unknown component 'qz'", None),
    (lambda m: m.influence_line_about(static_tangent(m), "bar_force", [1], xi="end"), TypeError, None, "xi"),
    (lambda m: m.influence_line_about(static_tangent(m), "Reaction", "12"), TypeError,
     "Can't extract `str` to `Vec`", "load_nodes"),
    (lambda m: m.influence_line_about(static_tangent(m), "reaction", [1], node=3, comp=-1), OverflowError, None,
     "comp"),
    (lambda m: m.influence_line_about(static_tangent(m), "reaction", [1], load_comp=6, node=3), ValueError,
     "staged influence line failed: ...", None),
    (lambda m: m.influence_line_about(static_tangent(other_beam()), "reaction", [1], node=3), ValueError,
     "staged influence line failed: ...", None),
    # the cable products need a cable tangent; the case position is checked before the engine
    (lambda m: m.cable_influence_about(static_tangent(m), 2, 2, [2]), ValueError, "cable influence failed: ...",
     None),
    (lambda m: m.linearized_increment_about(static_tangent(m), 2), ValueError, "linearized increment failed: ...",
     None),
    (lambda m: m.linearized_increment_about(static_tangent(m), 3), ValueError,
     "case index 3 out of range (3 cases)", None),
    (lambda m: m.linearized_increment_about(static_tangent(m), -1), OverflowError, None, "case"),
    (lambda m: m.cable_influence_about(static_tangent(m), 2, -2, [2]), OverflowError, None, "comp"),
]


@pytest.mark.parametrize("call, exc, message, note", TANGENT_CASES)
def test_tangent_refusals(call, exc, message, note):
    check_refusal(lambda: call(two_span(cases=3)), exc, message, note)
