"""The linear solve and the Results class: closed-form answers, lookups, combinations, errors."""

import textwrap

import numpy as np
import pytest

import brasquel

E = 2.0e8


def cantilever(length=4.0, iy=2.0e-4, iz=1.0e-4):
    m = brasquel.Model()
    root = m.add_node(0.0, 0.0, 0.0)
    tip = m.add_node(length, 0.0, 0.0)
    mat = m.add_material(E)
    sec = m.add_section(sx=0.01, ix=3.0e-4, iy=iy, iz=iz)
    m.add_bar(root, tip, sec, mat)
    m.support(root, "dx dy dz rx ry rz")
    return m


def two_span_beam(span, q):
    m = brasquel.Model()
    for x in (0.0, span, 2 * span):
        m.add_node(x, 0.0, 0.0)
    mat = m.add_material(E)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=1e-4, iz=1e-4)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx")
    m.support(2, "dy dz")
    m.support(3, "dy dz")
    lc = m.load_case()
    lc.bar_uniform(1, wz=q)
    lc.bar_uniform(2, wz=q)
    return m


@pytest.fixture
def two_cases():
    """A cantilever with a vertical tip load (case 0) and an axial push (case 1)."""
    m = cantilever()
    m.load_case().nodal_force(2, fz=-10.0)
    m.load_case("push").nodal_force(2, fx=-25.0, fy=4.0)
    return m, m.solve()


@pytest.mark.parametrize(
    "force, dof, rotation, inertia",
    [("fz", "dz", "ry", 2.0e-4), ("fy", "dy", "rz", 1.0e-4)],
)
def test_cantilever_tip_matches_beam_theory(force, dof, rotation, inertia):
    # Load along z bends about local y (Iy); along y about local z (Iz).
    m = cantilever(length=4.0)
    p = -10.0
    m.load_case().nodal_force(2, **{force: p})
    res = m.solve()
    assert res.node_disp(2, dof) == pytest.approx(p * 4.0**3 / (3 * E * inertia), rel=1e-9)
    assert abs(res.node_disp(2, rotation)) == pytest.approx(abs(p) * 4.0**2 / (2 * E * inertia), rel=1e-9)
    assert res.reaction(1, dof) == pytest.approx(-p, rel=1e-10)
    assert abs(res.bar_force_at(1, "My" if force == "fz" else "Mz", 0.0)) == pytest.approx(40.0, rel=1e-9)
    assert res.bar_force_at(1, "My" if force == "fz" else "Mz", 1.0) == pytest.approx(0.0, abs=1e-10 * 40.0)


def test_two_span_beam_reactions_and_support_moment():
    span, q = 10.0, -3.0
    res = two_span_beam(span, q).solve()
    reactions = [res.reaction(n, "dz") for n in (1, 2, 3)]
    assert reactions == pytest.approx([0.375 * 30.0, 1.25 * 30.0, 0.375 * 30.0], rel=1e-9)
    assert abs(res.bar_force_at(1, "My", 1.0)) == pytest.approx(-q * span**2 / 8, rel=1e-9)
    assert res.bar_force_at(1, "My", 1.0) == pytest.approx(res.bar_force_at(2, "My", 0.0), rel=1e-9)
    assert res.node_disp(2, "dz") == pytest.approx(0.0, abs=1e-15)


def frame_element(x1, y1, x2, y2, ea, ei):
    """Global 6x6 stiffness of a plane frame element (u, v, theta at each end)."""
    length = np.hypot(x2 - x1, y2 - y1)
    c, s = (x2 - x1) / length, (y2 - y1) / length
    a, b, d, e = ea / length, 12 * ei / length**3, 6 * ei / length**2, ei / length
    k = np.array([
        [a, 0, 0, -a, 0, 0],
        [0, b, d, 0, -b, d],
        [0, d, 4 * e, 0, -d, 2 * e],
        [-a, 0, 0, a, 0, 0],
        [0, -b, -d, 0, b, -d],
        [0, d, 2 * e, 0, -d, 4 * e],
    ])
    t = np.zeros((6, 6))
    for i in (0, 3):
        t[i:i + 3, i:i + 3] = [[c, s, 0], [-s, c, 0], [0, 0, 1]]
    return t.T @ k @ t


def test_portal_frame_against_an_independent_dense_solution():
    h, span, big_h = 4.0, 6.0, 15.0
    area, inertia = 0.02, 3.0e-4
    coords = {1: (0.0, 0.0), 2: (0.0, h), 3: (span, h), 4: (span, 0.0)}
    bars = [(1, 2), (2, 3), (4, 3)]

    m = brasquel.Model("plane")
    for x, y in coords.values():
        m.add_node(x, y, 0.0)
    mat = m.add_material(E)
    sec = m.add_section(sx=area, ix=inertia, iy=inertia, iz=inertia)
    for a, b in bars:
        m.add_bar(a, b, sec, mat)
    m.support(1, "dx dy rz")
    m.support(4, "dx dy rz")
    m.load_case().nodal_force(2, fx=big_h)
    res = m.solve()

    k = np.zeros((12, 12))
    for a, b in bars:
        idx = [3 * (a - 1) + i for i in range(3)] + [3 * (b - 1) + i for i in range(3)]
        k[np.ix_(idx, idx)] += frame_element(*coords[a], *coords[b], E * area, E * inertia)
    free = [3, 4, 5, 6, 7, 8]
    f = np.zeros(12)
    f[3] = big_h
    u = np.zeros(12)
    u[free] = np.linalg.solve(k[np.ix_(free, free)], f[free])
    r = k @ u - f

    for node in (2, 3):
        for c, dof in enumerate(("dx", "dy", "rz")):
            assert res.node_disp(node, dof) == pytest.approx(u[3 * (node - 1) + c], rel=1e-8, abs=1e-14)
    for node in (1, 4):
        for c, dof in enumerate(("dx", "dy", "rz")):
            assert res.reaction(node, dof) == pytest.approx(r[3 * (node - 1) + c], rel=1e-8, abs=1e-9)
    # Equilibrium of the whole frame and the antisymmetry of the vertical reactions.
    rx = res.reaction(1, "dx") + res.reaction(4, "dx")
    assert rx == pytest.approx(-big_h, rel=1e-10)
    assert res.reaction(1, "dy") == pytest.approx(-res.reaction(4, "dy"), rel=1e-10)
    moment = res.reaction(1, "rz") + res.reaction(4, "rz") + span * res.reaction(4, "dy") - h * big_h
    assert moment == pytest.approx(0.0, abs=1e-10 * h * abs(big_h))  # the terms that cancel are of h·H


def test_case_positions_and_word_case(two_cases):
    _, res = two_cases
    assert res.node_disp(2, "dz") < 0.0 and res.node_disp(2, "dx") == 0.0
    assert res.node_disp(2, "dx", 1) == pytest.approx(-25.0 * 4.0 / (E * 0.01), rel=1e-9)
    assert res.node_disp(2, "DZ") == res.node_disp(2, "dz", case=0)
    assert res.bar_force_at(1, "N", 0.5, case=1) == pytest.approx(-25.0, rel=1e-12)  # compression
    assert res.bar_force_at(1, "n", 0.5) == pytest.approx(0.0, abs=1e-9)
    # Local displacement along the bar: the end value at xi = 1, the cubic inside.
    assert res.bar_disp_at(1, "dz", 1.0) == pytest.approx(res.node_disp(2, "dz"), rel=1e-9)
    mid = -10.0 * 2.0**2 * (3 * 4.0 - 2.0) / (6 * E * 2.0e-4)
    assert res.bar_disp_at(1, "DZ", 0.5) == pytest.approx(mid, rel=1e-9)


@pytest.mark.parametrize(
    "call, exc, message, note",
    [
        (lambda r: r.node_disp(2, "dz", 2), ValueError, "no result for node 2 case 2", None),
        (lambda r: r.node_disp(999, "dz"), ValueError, "no result for node 999 case 0", None),
        (lambda r: r.reaction(999, "rz", 1), ValueError, "no result for node 999 case 1", None),
        (lambda r: r.node_disp(2, "uz"), ValueError, "unknown DOF 'uz'", None),
        (lambda r: r.node_disp(999, "UZ", 7), ValueError, "unknown DOF 'uz'", None),  # word first
        (lambda r: r.bar_force_at(1, "Fx", 0.5), ValueError, "unknown component 'fx'", None),
        (lambda r: r.bar_force_at(1, "Q", 0.5, case=5), ValueError, "unknown component 'q'", None),
        (lambda r: r.bar_force_at(1, "N", 0.5, case=5), ValueError, "case 5 out of range", None),
        (lambda r: r.bar_force_at(99, "N", 0.5, case=5), ValueError, "case 5 out of range", None),
        (lambda r: r.bar_force_at(99, "N", 0.5), ValueError, "no bar 99 in results", None),
        (lambda r: r.bar_disp_at(1, "ux", 0.5), ValueError, "unknown DOF 'ux'", None),
        (lambda r: r.bar_disp_at(7, "dx", 0.5, 1), ValueError, "no bar 7 in results", None),
        (lambda r: r.node_disp(2, "dz", -1), OverflowError, None, "case"),
        (lambda r: r.node_disp(2, "dz", 1.0), TypeError, None, "case"),
        (lambda r: r.node_disp(2.0, "dz"), TypeError, None, "node"),
        (lambda r: r.bar_force_at(1, "N", None), TypeError, None, "xi"),
        (lambda r: r.combine("ab"), TypeError, "Can't extract `str` to `Vec`", "terms"),
        (lambda r: r.combine([(0, 1.0, 2.0)]), ValueError,
         "expected tuple of length 2, but got tuple of length 3", "terms"),
        (lambda r: r.combine([[0, 1.0]]), TypeError, None, "terms"),
        (lambda r: r.combine([(-1, 1.0)]), OverflowError, None, "terms"),
        (lambda r: r.combine([(2, 1.0)]), ValueError, "combine: a case index is out of range", None),
        # A factor that is not finite would make every combined value NaN or infinite; it is named
        # before the cases are looked up.
        (lambda r: r.combine([(0, 1.0), (5, float("nan"))]), ValueError,
         "combine: term 1 has a non-finite coefficient (NaN)", None),
        (lambda r: r.envelope([[(0, 1.0)], [(1, 1.0), (0, float("-inf"))]]), ValueError,
         "envelope: term 1 of combination 1 has a non-finite coefficient (-inf)", None),
        (lambda r: r.envelope([[(0, float("inf"))]]), ValueError,
         "envelope: term 0 of combination 0 has a non-finite coefficient (inf)", None),
        (lambda r: r.envelope([]), ValueError,
         "envelope: a case index is out of range, a source is non-superposable, or no combos given", None),
        (lambda r: r.envelope([[(0, 1.0)], [(5, 1.0)]]), ValueError,
         "envelope: a case index is out of range, a source is non-superposable, or no combos given", None),
        (lambda r: r.envelope(["ab"]), TypeError, "Can't extract `str` to `Vec`", "combos"),
        (lambda r: r.envelope([[(0, 1.0)], [(1, 1.0)]]).combine([(0, 1.0)]), ValueError,
         "combine: a case index is out of range", None),
        (lambda r: r.envelope([[(0, 1.0)], [(1, 1.0)]]).envelope([[(0, 1.0)]]), ValueError,
         "envelope: a case index is out of range, a source is non-superposable, or no combos given", None),
    ],
)
def test_query_errors(two_cases, call, exc, message, note):
    _, res = two_cases
    with pytest.raises(exc) as err:
        call(res)
    if message is not None:
        assert str(err.value) == message
    if note is None:
        assert not hasattr(err.value, "__notes__")
    else:
        assert err.value.__notes__ == [f"while processing '{note}'"]


def test_combination_and_envelope_values(two_cases):
    _, res = two_cases
    comb = res.combine([(0, 1.35), (1, 1.5)])
    for dof in ("dx", "dy", "dz", "ry", "rz"):
        expected = 1.35 * res.node_disp(2, dof) + 1.5 * res.node_disp(2, dof, 1)
        assert comb.node_disp(2, dof) == pytest.approx(expected, rel=1e-12, abs=1e-18)
    assert comb.bar_force_at(1, "N", 0.3) == pytest.approx(1.5 * -25.0, rel=1e-12)
    assert comb.reaction(1, "dz") == pytest.approx(1.35 * 10.0, rel=1e-12)
    with pytest.raises(ValueError, match="no result for node 2 case 1"):
        comb.node_disp(2, "dz", 1)
    empty = res.combine([])  # bar records of zero force, no nodal values
    assert empty.bar_force_at(1, "My", 0.0) == 0.0
    with pytest.raises(ValueError, match="no result for node 2 case 0"):
        empty.node_disp(2, "dz")

    env = res.envelope([[(0, 1.0)], [(1, 1.0)]])
    for dof in ("dx", "dy", "dz", "ry", "rz"):
        pair = (res.node_disp(2, dof), res.node_disp(2, dof, 1))
        assert env.node_disp(2, dof, 0) == min(pair)
        assert env.node_disp(2, dof, 1) == max(pair)
        assert env.reaction(1, dof, 0) <= env.reaction(1, dof, 1)


COMPONENTS = ("N", "Ty", "Tz", "Mx", "My", "Mz")
DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")


def bedded_cantilever(bed, loads):
    """A 4 m cantilever of four bars along x, clamped at node 1, each bar on the bed `bed(m, bar)`;
    one load case per entry of `loads`, each a function of the load case and the model's ids."""
    m = brasquel.Model()
    nodes = [m.add_node(float(x), 0.0, 0.0) for x in range(5)]
    mat = m.add_material(E)
    sec = m.add_section(sx=0.01, ix=3.0e-4, iy=2.0e-4, iz=1.0e-4)
    bars = [m.add_bar(p, q, sec, mat) for p, q in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy dz rx ry rz")
    for bar in bars:
        bed(m, bar)
    for load in loads:
        load(m.load_case(), nodes, bars)
    return m, bars


def tip(**forces):
    return lambda case, nodes, bars: case.nodal_force(nodes[-1], **forces)


def spans(wz, at, fy):
    def load(case, nodes, bars):
        for bar in bars:
            case.bar_uniform(bar, wz=wz)
        case.bar_concentrated(bars[1], at, fy=fy)
    return load


ZONES = [[0.0, 0.0, 0.0, 1e6, 0.4], [2e5, 3e5, 1e5, 3e6, 1.0]]


@pytest.mark.parametrize("bed, loads", [
    pytest.param(lambda m, b: m.bar_soil(b, kmx=1e6), [tip(mx=1000.0), tip(mx=-3000.0)], id="torsional bed"),
    pytest.param(lambda m, b: m.bar_soil(b, kfx=1e6), [tip(fx=1000.0), tip(fx=-3000.0)], id="axial bed"),
    pytest.param(lambda m, b: m.bar_soil(b, kfy=1e5), [tip(fy=100.0, mz=50.0), tip(fy=-300.0)], id="bed along y"),
    pytest.param(lambda m, b: m.bar_soil(b, kfz=1e5), [tip(fz=100.0, my=-50.0), tip(fz=-300.0)], id="bed along z"),
    pytest.param(lambda m, b: m.bar_soil(b, 1e6, 1e5, 2e5, 3e6),
                 [tip(fx=10.0, fy=-20.0, fz=30.0, mx=400.0, my=-50.0, mz=60.0), tip(mx=-900.0, fz=-70.0)],
                 id="bed in every component"),
    pytest.param(lambda m, b: m.bar_soil_zones(b, ZONES), [tip(mx=1000.0, fz=20.0), tip(mx=-3000.0, fy=-40.0)],
                 id="zones"),
    pytest.param(lambda m, b: None, [spans(-2.0, 0.3, 5.0), spans(1.0, 0.7, -8.0), tip(mx=700.0)],
                 id="span loads, no bed"),
])
@pytest.mark.parametrize("combos", [
    pytest.param(lambda n: [[(k, 1.0)] for k in range(n)], id="cases"),
    # The first combination carries nothing: the envelope's cases hold none of the bars' loads.
    pytest.param(lambda n: [[(0, 0.0)]] + [[(k, 1.0)] for k in range(n)], id="an empty combination first"),
    pytest.param(lambda n: [[(0, 1.0), (n - 1, -0.5)], [(n - 1, 1.35)], [(0, -1.0)]], id="combinations"),
])
def test_envelope_end_forces_are_the_enveloped_end_forces(bed, loads, combos):
    # At either end of a bar the envelope's two cases read the smallest and the largest end force
    # of its combinations (as a pair: the origin's sign is turned), whatever the bar carries.
    m, bars = bedded_cantilever(bed, loads)
    res = m.solve()
    terms = combos(len(loads))
    env = res.envelope(terms)
    states = [res.combine(t) for t in terms]
    scale = max(abs(s.bar_force_at(b, c, xi)) for s in states for b in bars for c in COMPONENTS for xi in (0.0, 1.0))
    for bar in bars:
        for xi in (0.0, 1.0):
            for comp in COMPONENTS:
                want = [s.bar_force_at(bar, comp, xi) for s in states]
                got = sorted(env.bar_force_at(bar, comp, xi, case) for case in (0, 1))
                assert got == pytest.approx([min(want), max(want)], rel=1e-12, abs=1e-12 * scale), (bar, xi, comp)
            for dof in DOFS:
                want = [s.bar_disp_at(bar, dof, xi) for s in states]
                got = sorted(env.bar_disp_at(bar, dof, xi, case) for case in (0, 1))
                size = max(abs(s.bar_disp_at(bar, dof, x)) for s in states for x in (0.0, 1.0))
                assert got == pytest.approx([min(want), max(want)], rel=1e-12, abs=1e-12 * size), (bar, xi, dof)


def test_envelope_of_a_torsional_bed_reads_the_tip_torques_at_the_extremity():
    m, bars = bedded_cantilever(lambda m, b: m.bar_soil(b, kmx=1e6), [tip(mx=1000.0), tip(mx=-3000.0)])
    env = m.solve().envelope([[(0, 1.0)], [(1, 1.0)]])
    got = sorted(env.bar_force_at(bars[-1], "Mx", 1.0, case) for case in (0, 1))
    assert got == pytest.approx([-3000.0, 1000.0], rel=1e-12)


def test_solve_errors_carry_the_analysis_prefix():
    m = cantilever()
    m.load_case().bar_uniform(99, wz=-10.0)  # accepted when added
    with pytest.raises(ValueError) as err:
        m.solve()
    assert str(err.value) == "analysis failed: model error: load case 1 references missing bar 99"

    m = cantilever()
    m.add_bar(1, 7, 1, 1)
    with pytest.raises(ValueError) as err:
        m.solve()
    assert str(err.value).startswith("analysis failed: model error: bar 2 references missing node 7")


def test_mechanisms_are_refused_not_solved():
    # A beam free to turn about its single pin, and a plane beam free to slide along its two dy
    # supports: the last pivot is rounding, of either sign depending on the BLAS kernel, and a tiny
    # transverse or axial load would come back as displacements of 1e5 m on some kernels.
    spatial = brasquel.Model()
    plane = brasquel.Model("plane")
    for m in (spatial, plane):
        for i in range(5):
            m.add_node(float(i), 0.0, 0.0)
        mat = m.add_material(1.0e7)
        sec = m.add_section(sx=0.1, ix=1.5e-3, iy=2.0e-3, iz=3.0e-3)
        for i in range(1, 5):
            m.add_bar(i, i + 1, sec, mat)
    spatial.support(1, "dx dy dz rx")
    spatial.load_case().nodal_force(3, fx=1.0, fz=1e-4)
    plane.support(1, "dy")
    plane.support(5, "dy")
    plane.load_case().nodal_force(3, fx=1e-4, fy=-10.0)
    for m in (spatial, plane):
        with pytest.raises(ValueError) as err:
            m.solve()
        assert str(err.value).startswith("analysis failed: solve error: matrix not positive-definite ("), err.value


def test_solve_refuses_a_model_with_cable_elements():
    m = cantilever()
    m.load_case().nodal_force(2, fz=-1.0)
    m.add_cable_element(1, 2, 3.9, 1.0e5, w=0.5)  # a valid, taut cable
    with pytest.raises(ValueError) as err:
        m.solve()
    assert str(err.value).startswith(
        "analysis failed: model carries cable elements, which the linear static pipeline")
    m = cantilever()
    m.load_case().nodal_force(2, fz=-1.0)
    m.add_cable_element(1, 2, 4.0, 1.0e5)  # weightless and slack: refused by validation first
    with pytest.raises(ValueError) as err:
        m.solve()
    assert str(err.value).startswith("analysis failed: model error: cable element 1: weightless")


def test_results_are_independent_of_the_model():
    m = cantilever()
    lc = m.load_case()
    lc.nodal_force(2, fz=-10.0)
    first = m.solve()
    before = first.node_disp(2, "dz")
    lc.nodal_force(2, fz=-10.0)
    m.add_node(9.0, 9.0, 9.0)
    assert first.node_disp(2, "dz") == before
    with pytest.raises(ValueError, match="no result for node 3 case 0"):
        first.node_disp(3, "dz")
    m.support(3, "dx dy dz rx ry rz")
    second = m.solve()
    assert second.node_disp(2, "dz") == pytest.approx(2 * before, rel=1e-12)
    assert m.solve().node_disp(2, "dz") == second.node_disp(2, "dz")  # nothing cached, same bits
    del m, lc
    assert first.node_disp(2, "dz") == before


def test_solve_while_the_model_is_being_built_is_refused(probe):
    m = cantilever()

    class Hook:
        def __float__(self):
            m.solve()
            return 0.0

    with pytest.raises(RuntimeError) as err:
        m.add_node(Hook(), 0.0, 0.0)
    assert str(err.value) == "Already mutably borrowed"
    assert probe.model_record(m)["access"] == 0


def test_results_class_surface():
    with pytest.raises(TypeError):
        brasquel.Results()
    assert brasquel.Model.solve.__text_signature__ == "($self)"
    assert brasquel.Results.node_disp.__text_signature__ == "($self, node, dof, case=0)"
    assert brasquel.Results.bar_force_at.__text_signature__ == "($self, bar, comp, xi, case=0)"
    order = ["node_disp", "reaction", "combine", "envelope", "bar_force_at", "bar_disp_at",
             "generalized_stress_at", "table", "contrg_table", "eval_node_envelope",
             "eval_effort_envelope"]
    present = [n for n in vars(brasquel.Results) if n in order]
    assert present == [n for n in order if n in present]
    assert present[:6] == order[:6]


# Many cases and bars so that the worker pool splits the recovery; the script prints every value.
THREAD_SCRIPT = textwrap.dedent(
    """
    n = 60
    m, _ = chain_model(n, 10)
    for c in range(40):
        lc = m.load_case()
        lc.bar_uniform(1 + (7 * c) % n, wz=-1.0 - c, wy=0.3)
        lc.nodal_force(1 + (11 * c) % (n + 1), fz=-5.0 * c, mx=0.2)
        lc.bar_concentrated(1 + (13 * c) % n, 0.37, fz=-2.0)
    res = m.solve()
    out = []
    for c in range(40):
        out += [res.node_disp(i + 1, d, c).hex() for i in range(n + 1) for d in ("dz", "ry", "rx")]
        out += [res.bar_force_at(j + 1, k, 0.3, c).hex() for j in range(n) for k in ("N", "Tz", "My")]
    report(out)
    """
)


def test_results_do_not_depend_on_the_thread_count(one_and_all_cpus):
    one, every = one_and_all_cpus(THREAD_SCRIPT)
    assert one == every
