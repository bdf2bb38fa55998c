"""Slender sound models keep solving whatever their units and mesh, to the closed form: long spans in
thousands of bars, a cantilever held at its hinge by a weak spring, a wide slender grid, a grillage.
What a float64 solve of them keeps (four to seven digits) is what the acceptance of a linear solve
measures, on the system scaled to a unit diagonal, so the same span is accepted in m-MN as in mm-N.
A system that keeps no digit is still refused."""

import math
import re

import pytest

import brasquel

SPAN, E, INERTIA, AREA, LOAD = 40.0, 3.5e10, 2.0, 5.0, -1e4  # N and m


def beam(option, bars, spans=1, propped=False, length=1.0, force=1.0):
    """`spans` equal spans of SPAN along X in `bars` bars each, simply supported (the first support
    clamped when `propped`), under LOAD per unit length; lengths in units of `length` m, forces in
    units of `force` N."""
    m = brasquel.Model(option)
    h = SPAN / bars / length
    for i in range(bars * spans + 1):
        m.add_node(i * h, 0.0, 0.0)
    mat = m.add_material(E / force * length ** 2)
    sec = m.add_section(sx=AREA / length ** 2, ix=INERTIA / length ** 4, iy=INERTIA / length ** 4,
                        iz=INERTIA / length ** 4)
    case = m.load_case()
    across = "wy" if option == "plane" else "wz"
    for i in range(bars * spans):
        m.add_bar(i + 1, i + 2, sec, mat)
        case.bar_uniform(i + 1, **{across: LOAD / force * length})
    held = {"plane": ("dx dy", "dy", "rz"), "grill": ("dz rx", "dz", "ry"), "spatiale": ("dx dy dz rx", "dy dz", "ry rz")}
    first, other, clamp = held[option]
    m.support(1, first + (" " + clamp if propped else ""))
    for s in range(1, spans + 1):
        m.support(s * bars + 1, other)
    return m


def deflection(result, option, node):
    return result.node_disp(node, "dy" if option == "plane" else "dz")


SIMPLE_MID = 5.0 * LOAD * SPAN ** 4 / (384.0 * E * INERTIA)
# Mid-span of an end span of three: the simple span less the hogging moment qL²/10 over the support.
END_SPAN_MID = 13.0 * LOAD * SPAN ** 4 / (1920.0 * E * INERTIA)


@pytest.mark.parametrize("option", ["plane", "grill", "spatiale"])
@pytest.mark.parametrize("bars", [1500, 2000])
def test_a_long_span_in_thousands_of_bars_solves_to_its_closed_form(option, bars):
    # Refused before as a mechanism at its last pivot: the answer keeps four to five digits.
    got = deflection(beam(option, bars).solve(), option, bars // 2 + 1)
    assert got == pytest.approx(SIMPLE_MID, rel=1e-3)


def test_three_continuous_spans_of_1500_bars_solve():
    got = deflection(beam("plane", 1500, spans=3).solve(), "plane", 751)
    assert got == pytest.approx(END_SPAN_MID, rel=1e-3)


def test_a_propped_cantilever_of_3000_bars_solves():
    # Refused before by the residual check, which even the exact answer rounded to doubles missed.
    x = SPAN * 1500 / 3000
    want = LOAD * x ** 2 * (3 * SPAN ** 2 - 5 * SPAN * x + 2 * x ** 2) / (48.0 * E * INERTIA)
    got = deflection(beam("plane", 3000, propped=True).solve(), "plane", 1501)
    assert got == pytest.approx(want, rel=1e-3)


@pytest.mark.parametrize("bars, spans, mid", [(700, 1, SIMPLE_MID), (1000, 3, END_SPAN_MID)])
def test_mm_and_metres_give_the_same_answer(bars, spans, mid):
    # In mm-N-MPa the span of 700 bars was refused as near-singular, in m-MN-MPa it solved: the
    # residual against the loads mixed force and moment rows.
    node = bars // 2 + 1
    metres = deflection(beam("plane", bars, spans, force=1e6).solve(), "plane", node)
    millimetres = deflection(beam("plane", bars, spans, length=1e-3).solve(), "plane", node) * 1e-3
    assert metres == pytest.approx(mid, rel=1e-4)
    assert millimetres == pytest.approx(metres, rel=1e-4)


def cantilever_with_hinged_tip(option, ratio, bars=10, h=1.0, modulus=2.1e11, inertia=2e-5, force=-1e3):
    """A cantilever whose last bar is hinged at its origin and held at its tip by springs of `ratio`
    times the bar's rotational stiffness 4EI/L (across the bar in every plane it bends in): the springs
    carry the whole tip load, F/k."""
    m = brasquel.Model(option)
    for i in range(bars + 1):
        m.add_node(i * h, 0.0, 0.0)
    mat, sec = m.add_material(modulus), m.add_section(sx=0.01, ix=1e-5, iy=inertia, iz=inertia)
    for i in range(bars):
        hinge = i == bars - 1
        if option == "plane":
            m.add_bar(i + 1, i + 2, sec, mat, rz_or=hinge)
        else:
            m.add_bar(i + 1, i + 2, sec, mat, ry_or=hinge, rz_or=hinge)
    m.support(1, "dx dy dz rx ry rz")
    k = ratio * 4.0 * modulus * inertia / h
    comp = "dy" if option == "plane" else "dz"
    m.elastic_support(bars + 1, **({"ky": k} if option == "plane" else {"kz": k} if option == "grill" else {"ky": k, "kz": k}))
    m.load_case().nodal_force(bars + 1, **{"f" + comp[1]: force})
    return m, bars + 1, comp, force / k


@pytest.mark.parametrize("option", ["plane", "grill", "spatiale"])
def test_a_hinge_held_by_a_weak_spring_solves_until_it_keeps_no_digit(option):
    m, tip, comp, want = cantilever_with_hinged_tip(option, 1e-11)
    assert m.solve().node_disp(tip, comp) == pytest.approx(want, rel=1e-4)
    m, tip, comp, _ = cantilever_with_hinged_tip(option, 1e-16)
    # The bar turning about its hinge: named at a rotation of one of its ends.
    with pytest.raises(ValueError, match=r"matrix not positive-definite .* at r[xyz] of node 1[01]\); check for a mechanism"):
        m.solve()


@pytest.mark.parametrize("option, bars, must_solve", [
    ("plane", 3000, True), ("plane", 4000, False), ("spatiale", 4000, False), ("plane", 6000, False),
    ("spatiale", 6000, False),
])
def test_a_span_past_a_few_thousand_bars_is_solved_to_1e_3_or_refused(option, bars, must_solve):
    # The stiffness terms are rounded, which leaves the rigid motions of each bar a stiffness of an
    # ulp of its own: along the softest modes this moves the exact answer of the assembled system
    # by up to ε·κ, refined or not. The 6,000-bar span was accepted 1.1 % off its closed form.
    try:
        got = deflection(beam(option, bars).solve(), option, bars // 2 + 1)
    except ValueError as e:
        assert not must_solve, str(e)
        assert_refused_past_its_line(str(e))
        return
    assert got == pytest.approx(SIMPLE_MID, rel=1e-3)


def test_a_span_too_slender_for_doubles_is_refused():
    # 12,000 bars: the stiffness scaled to a unit diagonal has a condition number past 1/ε, and the
    # load bends the span in its softest modes.
    with pytest.raises(ValueError) as refused:
        beam("plane", 12000).solve()
    assert_refused_past_its_line(str(refused.value))


BED_BAR, BED_E, BED_I, BED_K, BED_LOAD = 0.5, 3e10, 0.1, 2.5e7, -1e5


def bed(bars, held_sideways, tip_sideways=0.0):
    """A beam of 0.5 m bars along X on vertical springs at every node, down loads on its first 70 %
    of nodes; node 0 holds dx dy rx rz. Unless `held_sideways`, the lateral plane is a cantilever of
    the whole length (a condition number of 4e16 at 8,000 bars) held by nothing else."""
    m = brasquel.Model("spatiale")
    nodes = [m.add_node(BED_BAR * i, 0.0, 0.0) for i in range(bars + 1)]
    mat = m.add_material(E=BED_E)
    sec = m.add_section(sx=1.0, ix=BED_I, iy=BED_I, iz=BED_I)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy rx rz")
    case = m.load_case()
    for i, n in enumerate(nodes):
        m.elastic_support(n, kz=BED_K)
        if held_sideways and i > 0:
            m.support(n, "dy rx rz")
        if i < int(0.7 * len(nodes)):
            case.nodal_force(n, fz=BED_LOAD)
    if tip_sideways:
        case.nodal_force(nodes[-1], fy=tip_sideways)
    return m, nodes


@pytest.mark.parametrize("bars", [2000, 8000, 12000])
def test_a_long_beam_free_sideways_solves_loads_that_leave_its_lateral_plane_alone(bars):
    # The soft lateral plane carries nothing: its answer is zero and the vertical one keeps every
    # digit, as on the twin held sideways at every node.
    m, nodes = bed(bars, held_sideways=False)
    free = m.solve()
    held = bed(bars, held_sideways=True)[0].solve()
    w = [free.node_disp(n, "dz") for n in nodes]
    scale = max(abs(x) for x in w)
    for n in nodes:
        assert free.node_disp(n, "dz") == pytest.approx(held.node_disp(n, "dz"), abs=1e-9 * scale)
        assert free.node_disp(n, "dy") == 0.0
    springs = sum(free.reaction(n, "dz") for n in nodes)
    assert springs == pytest.approx(-BED_LOAD * int(0.7 * len(nodes)), rel=1e-9)


def assert_refused_past_its_line(message):
    """A near-singular refusal quotes what passed its line: the refinement's correction (past 1e-3
    unless the condition allows less), or what the rounding of the stiffness terms may move the
    answer by (past 1e-2)."""
    corrected = re.search(r"near-singular system \(load case 1: relative correction \S+ = (\S+) with S = \S+ "
                          r"\(after (?:one refinement step|two refinement steps)"
                          r"(?:; the condition of the system allows (\S+))?\)", message)
    rounded = re.search(r"near-singular system \(load case 1: the rounding of the stiffness terms alone may move "
                        r"the answer by (\S+) of its size", message)
    assert corrected or rounded, message
    if corrected:
        assert float(corrected.group(1)) > float(corrected.group(2) or 1e-3), message
    else:
        assert float(rounded.group(1)) > 1e-2, message


@pytest.mark.parametrize("bars", [2000, 5000, 8000, 10000, 12000])
def test_a_long_beam_free_sideways_loaded_at_its_tip_is_solved_to_1e_3_or_refused(bars):
    # The tip force bends the soft lateral plane. Up to a few thousand bars a float64 factor keeps
    # digits there; past 1/ε of condition it may not (a banded factor of the 8,000-bar one is off by
    # 19 %), and the case is refused. What is accepted matches the cantilever's FL³/3EI.
    force = 2e5
    m, nodes = bed(bars, held_sideways=False, tip_sideways=force)
    want = force * (BED_BAR * bars) ** 3 / (3.0 * BED_E * BED_I)
    try:
        got = m.solve().node_disp(nodes[-1], "dy")
    except ValueError as e:
        assert bars > 2000, str(e)
        assert_refused_past_its_line(str(e))
        return
    assert got == pytest.approx(want, rel=1e-3)


@pytest.mark.parametrize("n", [220, 280])
def test_the_slender_grid_keeps_solving(n):
    # A grid of slender 2 m bars clamped along one edge, each row ending in a 1 m bar: its last
    # pivots combine tens of thousands of equations. The pivot test refused it as a mechanism,
    # first measured against the sum of all their diagonal entries, then against the rounding the
    # factorisation can leave on them past 220 nodes a side (235k unknowns at 280), though it keeps
    # six digits or more. The two cases load the two ends of the free edge, mirror images of each
    # other; the reactions balance the load.
    m = brasquel.Model("grill")
    sec, mat = m.add_section(sx=0.01, ix=1e-5, iy=2e-5, iz=2e-5), m.add_material(2.1e11)
    for i in range(n):
        for j in range(n):
            m.add_node(2.0 * i, 2.0 * j, 0.0)
    node = lambda i, j: i * n + j + 1
    for i in range(n):
        for j in range(n):
            if i + 1 < n:
                m.add_bar(node(i, j), node(i + 1, j), sec, mat)
            if j + 1 < n:
                m.add_bar(node(i, j), node(i, j + 1), sec, mat)
        m.support(node(0, i), "dz rx ry")
    ends = [m.add_node(2.0 * n - 1.0, 2.0 * j, 0.0) for j in range(n)]
    for j, end in enumerate(ends):
        m.add_bar(node(n - 1, j), end, sec, mat)
    m.load_case().nodal_force(ends[0], fz=-1e3)
    m.load_case().nodal_force(ends[-1], fz=-1e3)
    res = m.solve()
    assert res.node_disp(ends[0], "dz", 0) == pytest.approx(res.node_disp(ends[-1], "dz", 1), rel=1e-6)
    assert res.node_disp(ends[0], "dz", 0) < 0.0
    total = sum(res.reaction(node(0, j), "dz", 0) for j in range(n))
    assert total == pytest.approx(1e3, rel=1e-6)


def test_a_grillage_of_1400_bays_deflects_as_its_girders():
    # Eight girders 2.5 m apart over one span of 1400 bays with a cross-beam at every station,
    # equally loaded: the cross-beams carry nothing and every girder bends as a simple span.
    girders, bays = 8, 1400
    m = brasquel.Model("grill")
    girder, cross = m.add_section(sx=AREA, ix=1.0, iy=INERTIA, iz=INERTIA), m.add_section(sx=0.3, ix=0.01, iy=0.05, iz=0.02)
    mat = m.add_material(E)
    h = SPAN / bays
    node = lambda st, g: st * girders + g + 1
    for st in range(bays + 1):
        for g in range(girders):
            m.add_node(st * h, 2.5 * g, 0.0)
    case = m.load_case()
    for st in range(bays):
        for g in range(girders):
            case.bar_uniform(m.add_bar(node(st, g), node(st + 1, g), girder, mat), wz=LOAD)
    for st in range(bays + 1):
        for g in range(girders - 1):
            m.add_bar(node(st, g), node(st, g + 1), cross, mat)
    for g in range(girders):
        m.support(node(0, g), "dz rx")
        m.support(node(bays, g), "dz")
    res = m.solve()
    for g in (0, girders // 2):
        assert res.node_disp(node(bays // 2, g), "dz") == pytest.approx(SIMPLE_MID, rel=1e-3)
