"""Model.wind_loadcase: the mean-wind forces of a field as an ordinary load case, against a
hand-written case, and the bookkeeping of the case list."""

import math

import pytest

import brasquel as b

RHO, B_REF, CD, CL, CM = 1.25, 3.0, 1.2, 0.3, 0.05
DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")


def profile():
    return b.wind_profile_power(30.0, 10.0, 0.16)


def section():
    return b.aero_section_constant(B_REF, CD, CL, CM)


def field(direction=(0.0, 1.0, 0.0), default=True):
    return b.WindField(profile(), direction, rho=RHO, default_aero=section() if default else None)


def q(z):
    return 0.5 * RHO * profile().mean_velocity(z) ** 2


def two_bars(horizontal=True, vertical=True):
    """A bar (0,0,10)-(10,0,10) and a vertical bar z 10 -> 20, each clamped at its first node
    and free only axially at its second. Returns (model, [(bar, node A, node B, ex, zA, zB)])."""
    m = b.Model()
    mat = m.add_material(E=2.0e8)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    bars = []
    if horizontal:
        a, c = m.add_node(0.0, 0.0, 10.0), m.add_node(10.0, 0.0, 10.0)
        bars.append((m.add_bar(a, c, sec, mat), a, c, (1.0, 0.0, 0.0), 10.0, 10.0))
        m.support(a, "dx dy dz rx ry rz")
        m.support(c, "dy dz rx ry rz")
    if vertical:
        a, c = m.add_node(20.0, 0.0, 10.0), m.add_node(20.0, 0.0, 20.0)
        bars.append((m.add_bar(a, c, sec, mat), a, c, (0.0, 0.0, 1.0), 10.0, 20.0))
        m.support(a, "dx dy dz rx ry rz")
        m.support(c, "dx dy rx ry rz")
    return m, bars


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def line_load(z, ex, r2=1.0, drag=(0.0, 1.0, 0.0)):
    lift = cross(ex, drag)
    return tuple(B_REF * q(z) * r2 * (CD * d + CL * l) for d, l in zip(drag, lift))


def hand_case(m, bars):
    """The wind along Y written by hand: w = B·q·R²·(C_D·D + C_L·L), torques L·(m_A/3 + m_B/6)."""
    lc = m.load_case("hand")
    for bar, a, c, ex, za, zb in bars:
        wa, wb = line_load(za, ex), line_load(zb, ex)
        lc.bar_linear(bar, *wa, *wb)
        ma, mb = B_REF ** 2 * q(za) * CM, B_REF ** 2 * q(zb) * CM
        length = 10.0
        ta, tb = length * (ma / 3 + mb / 6), length * (ma / 6 + mb / 3)
        lc.nodal_force(a, **{"m" + "xyz"[ex.index(1.0)]: ta})
        lc.nodal_force(c, **{"m" + "xyz"[ex.index(1.0)]: tb})


def test_reactions_equal_those_of_the_hand_written_case():
    m, bars = two_bars()
    wind = m.wind_loadcase(field(), "W")
    hand_case(m, bars)
    res = m.solve()
    scale = max(abs(res.reaction(n, d, 1)) for _, a, c, *_ in bars for n in (a, c) for d in DOFS)
    for _, a, c, *_ in bars:
        for node in (a, c):
            for dof in DOFS:
                assert res.reaction(node, dof, 0) == pytest.approx(res.reaction(node, dof, 1), abs=1e-9 * scale)
    assert wind.id == 1


def test_end_shears_of_the_linearly_varying_drag():
    m, bars = two_bars()
    m.wind_loadcase(field())
    res = m.solve()
    for _, a, c, ex, za, zb in bars:
        wa, wb = line_load(za, ex)[1], line_load(zb, ex)[1]  # drag along global Y
        assert -res.reaction(a, "dy", 0) == pytest.approx(10.0 * (7 * wa + 3 * wb) / 20, rel=1e-8)
        assert -res.reaction(c, "dy", 0) == pytest.approx(10.0 * (3 * wa + 7 * wb) / 20, rel=1e-8)
    # the vertical bar's pressure grows with height: the shears differ
    assert q(20.0) > 1.2 * q(10.0)


def loads(probe, m, position):
    return probe.model_record(m)["load_cases"][position]["loads"]


def test_generated_loads_in_order(probe):
    m, bars = two_bars()
    handle = m.wind_loadcase(field(), name="W")
    record = probe.model_record(m)["load_cases"][0]
    assert (record["id"], record["name"]) == (handle.id, "W")
    got = record["loads"]
    assert len(got) == 6  # per bar: linear load, moment at A, moment at B
    for k, (bar, a, c, ex, za, zb) in enumerate(bars):
        linear, at_a, at_b = got[3 * k: 3 * k + 3]
        assert linear["bar"] == bar and linear["frame"] == "Global"
        assert (linear["x1"], linear["x2"]) == (0.0, 1.0)
        assert linear["w1"] == pytest.approx(line_load(za, ex), rel=1e-12, abs=1e-9)
        assert linear["w2"] == pytest.approx(line_load(zb, ex), rel=1e-12, abs=1e-9)
        assert (at_a["node"], at_b["node"]) == (a, c)
        ma, mb = B_REF ** 2 * q(za) * CM, B_REF ** 2 * q(zb) * CM
        for record, torque in ((at_a, 10.0 * (ma / 3 + mb / 6)), (at_b, 10.0 * (ma / 6 + mb / 3))):
            assert record["values"] == pytest.approx([0.0, 0.0, 0.0, *(torque * e for e in ex)], rel=1e-12, abs=1e-9)


def test_wind_at_sixty_degrees_scales_the_load_and_along_the_bar_gives_nothing(probe):
    m, _ = two_bars(vertical=False)
    m.wind_loadcase(field())
    m.wind_loadcase(field((0.5, math.sqrt(0.75), 0.0)))
    m.wind_loadcase(field((1.0, 0.0, 0.0)))
    normal, oblique = loads(probe, m, 0)[0], loads(probe, m, 1)[0]
    for key in ("w1", "w2"):
        assert oblique[key] == pytest.approx([0.75 * v for v in normal[key]], rel=1e-12, abs=1e-12)
    assert len(loads(probe, m, 1)) == 3
    assert loads(probe, m, 2) == []


def test_section_without_force_or_moment(probe):
    m, _ = two_bars(vertical=False)
    torque_only = b.WindField(profile(), (0.0, 1.0, 0.0), default_aero=b.aero_section_constant(3.0, 0.0, 0.0, 0.1))
    force_only = b.WindField(profile(), (0.0, 1.0, 0.0), default_aero=b.aero_section_constant(3.0, 1.0, 0.0, 0.0))
    m.wind_loadcase(torque_only)
    m.wind_loadcase(force_only)
    assert [set(l) >= {"node"} for l in loads(probe, m, 0)] == [True, True]
    assert [set(l) >= {"bar"} for l in loads(probe, m, 1)] == [True]


def test_per_bar_section_overrides_the_default(probe):
    m, bars = two_bars()
    f = field(default=False)
    f.set_bar_aero(bars[0][0], section())
    f.set_bar_aero(bars[1][0], b.aero_section_constant(B_REF, 2 * CD, 2 * CL, 2 * CM))
    f.set_bar_aero(999, section())  # names no bar: never looked up
    m.wind_loadcase(f)
    got = loads(probe, m, 0)
    assert got[3]["w1"] == pytest.approx([2 * v for v in line_load(10.0, (0.0, 0.0, 1.0))], rel=1e-12)


def test_ids_and_failures_leave_the_case_list_alone(probe):
    m, bars = two_bars()
    m.load_case()
    first = m.wind_loadcase(field())
    second = m.wind_loadcase(field(), None)
    assert (first.id, second.id) == (2, 3)
    assert probe.model_record(m)["load_cases"][2]["name"] is None
    with pytest.raises(ValueError, match="has no aerodynamic section"):
        m.wind_loadcase(field(default=False))
    low = b.Model()
    n1, n2 = low.add_node(0.0, 0.0, 0.01), low.add_node(5.0, 0.0, 0.01)
    low.add_bar(n1, n2, low.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4), low.add_material(E=2.0e8))
    log_field = b.WindField(b.wind_profile_log(2.0, 0.05), (0.0, 1.0, 0.0), default_aero=section())
    with pytest.raises(ValueError, match="out of the profile's valid range"):
        low.wind_loadcase(log_field)
    assert len(probe.model_record(low)["load_cases"]) == 0
    assert low.load_case().id == 1
    assert len(probe.model_record(m)["load_cases"]) == 3
    assert m.load_case().id == 4
    # the handle adds loads to the generated case like any other
    first.nodal_force(bars[0][2], fy=1.0)
    assert len(loads(probe, m, 1)) == 7


def test_model_without_bars_gets_an_empty_case(probe):
    m = b.Model()
    handle = m.wind_loadcase(field(default=False))
    assert handle.id == 1
    assert probe.model_record(m)["load_cases"] == [{"id": 1, "name": None, "loads": []}]
    assert m.load_case().id == 2


def test_the_field_passed_in_is_not_changed():
    m, _ = two_bars()
    f = field()
    m.wind_loadcase(f, "a")
    m.wind_loadcase(f, "b")
    assert f.velocity_pressure(10.0) == pytest.approx(q(10.0), rel=1e-14)
