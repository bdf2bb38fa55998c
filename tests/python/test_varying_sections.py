"""Varying sections at their edges: a plane frame or a grillage needs only the properties its option
uses, tapered or not, in Python and in a YAML deck; a parabolic variation whose reciprocal turns
negative inside the bar is refused when the model is checked, naming the section and the property."""

import pytest

import brasquel as b

E = 2.0e8
L = 4.0
Q = -10.0
SX, IX, IY, IZ = 0.01, 3.0e-5, 2.0e-4, 1.0e-4

# What each option uses: plane bends about z (dx, dy, rz), a grillage about y and in torsion.
USED = {"plane": {"sx": SX, "iz": IZ}, "grill": {"ix": IX, "iy": IY}}
SECTIONS = {
    "constant": lambda m, p: m.add_section(**p),
    "var_lin y": lambda m, p: m.add_section_var_lin(p, p, "y"),
    "var_lin z": lambda m, p: m.add_section_var_lin(p, p, "z"),
    "var_para": lambda m, p: m.add_section_var_para(p, p, p),
}
# Loads that reach every path of a varying section: spans (whole, partial, parabolic), a point
# force, self weight, an imposed curvature, a temperature gradient and a nodal force.
LOADS = {
    "plane": lambda lc, bar, tip: (lc.bar_uniform(bar, wx=2.0, wy=Q), lc.bar_linear(bar, wy1=-3.0, wy2=1.0, x1=0.2, x2=0.7),
                                   lc.bar_parabolic(bar, wy0=1.0, wym=-4.0, wy1=2.0), lc.bar_concentrated(bar, 0.3, fy=-5.0),
                                   lc.self_weight(0.0, -9.81, 0.0), lc.imposed_strain(bar, kappa_z=1e-4),
                                   lc.thermal(bar, gy=3.0), lc.nodal_force(tip, fx=1.0, mz=2.0)),
    "grill": lambda lc, bar, tip: (lc.bar_uniform(bar, wz=Q), lc.bar_linear(bar, wz1=-3.0, wz2=1.0, x1=0.2, x2=0.7),
                                   lc.bar_parabolic(bar, wz0=1.0, wzm=-4.0, wz1=2.0), lc.bar_concentrated(bar, 0.3, fz=-5.0),
                                   lc.self_weight(), lc.imposed_strain(bar, kappa_y=1e-4, kappa_x=2e-5),
                                   lc.thermal(bar, gz=3.0), lc.nodal_force(tip, mx=3.0, fz=1.0)),
}
DEFLECTION = {"plane": "dy", "grill": "dz"}


def cantilever(option, make_section, loads):
    """A bar along X clamped at node 1; `loads(load_case, bar, tip)` loads case 1."""
    m = b.Model(option)
    m.add_node(0.0, 0.0, 0.0)
    tip = m.add_node(L, 0.0, 0.0)
    mat = m.add_material(E, 0.2, rho=2.5, alpha_temp=1e-5)
    bar = m.add_bar(1, tip, make_section(m, USED[option]), mat)
    m.support(1, {"plane": "dx dy rz", "grill": "dz rx ry"}[option])
    loads(m.load_case(), bar, tip)
    return m, bar, tip


@pytest.mark.parametrize("option", ["plane", "grill"])
@pytest.mark.parametrize("kind", list(SECTIONS))
def test_uniform_load_gives_the_closed_form_tip_deflection(option, kind):
    load = {"plane": lambda lc, bar, tip: lc.bar_uniform(bar, wy=Q),
            "grill": lambda lc, bar, tip: lc.bar_uniform(bar, wz=Q)}[option]
    m, _, tip = cantilever(option, SECTIONS[kind], load)
    inertia = IZ if option == "plane" else IY
    assert m.solve().node_disp(tip, DEFLECTION[option]) == pytest.approx(Q * L**4 / (8 * E * inertia), rel=1e-9)


def readings(results, bar, tip):
    xis = [0.0, 0.15, 0.3, 0.5, 0.7, 1.0]
    values = [results.node_disp(tip, d) for d in ("dx", "dy", "dz", "rx", "ry", "rz")]
    values += [results.reaction(1, d) for d in ("dx", "dy", "dz", "rx", "ry", "rz")]
    values += [results.bar_force_at(bar, c, xi) for c in ("N", "Ty", "Tz", "Mx", "My", "Mz") for xi in xis]
    values += [results.bar_disp_at(bar, d, xi) for d in ("dx", "dy", "dz", "rx", "ry", "rz") for xi in xis]
    return values


# Equal stations without the properties the option leaves unused: every reading of the varying
# section is that of the constant one (to the rounding of the cube rule and the reciprocals).
@pytest.mark.parametrize("option", ["plane", "grill"])
@pytest.mark.parametrize("kind", ["var_lin y", "var_lin z", "var_para"])
def test_left_out_properties_read_as_the_constant_section(option, kind):
    expected = readings(*_solved(option, "constant"))
    got = readings(*_solved(option, kind))
    scale = max(abs(v) for v in expected)
    assert got == pytest.approx(expected, rel=1e-9, abs=1e-9 * scale)


def _solved(option, kind):
    m, bar, tip = cantilever(option, SECTIONS[kind], LOADS[option])
    return m.solve(), bar, tip


DECK = """\
option: plane
materials:
  - {{id: 1, E: {E}}}
sections:
  - {{id: 7, kind: {kind}, props_or: {{sx: 0.01, iz: {iz[0]}}}, props_mi: {{sx: 0.01, iz: {iz[1]}}},
     props_ex: {{sx: 0.01, iz: {iz[2]}}}}}
nodes:
  - {{id: 1, x: 0, y: 0, z: 0}}
  - {{id: 2, x: {L}, y: 0, z: 0}}
bars:
  - {{id: 1, n1: 1, n2: 2, section: 7, material: 1}}
supports:
  - {{node: 1, fixed: [dx, dy, rz]}}
load_cases:
  - id: 1
    loads:
      - {{type: bar_uniform, bar: 1, fy: {Q}}}
"""


@pytest.mark.parametrize("kind", ["constant", "var_lin", "var_para"])
def test_plane_deck_without_iy(tmp_path, kind):
    text = DECK.format(E=E, L=L, Q=Q, kind=kind, iz=(IZ, IZ, IZ))
    if kind == "constant":
        text = text.replace("props_or:", "props:")
    path = tmp_path / "deck.yaml"
    path.write_text(text)
    assert b.solve_yaml(str(path)).node_disp(2, "dy") == pytest.approx(Q * L**4 / (8 * E * IZ), rel=1e-9)


# The 1/iz parabola through 1/1.2e-4, 1/2e-3 and 1/4.1e-3 is convex with its vertex at 0.767,
# where it falls below 0: positive at the three stations, the section is not positive inside.
NEGATIVE_INSIDE = ("section 7: iz must stay > 0 along the bar, but interpolated through its reciprocals from or iz "
                   "0.00012, mi iz 0.002, ex iz 0.0041 it leaves the positive range near xi = 0.767")


def test_parabola_negative_inside_the_bar_is_refused(tmp_path):
    path = tmp_path / "deck.yaml"
    path.write_text(DECK.format(E=E, L=L, Q=Q, kind="var_para", iz=(1.2e-4, 2e-3, 4.1e-3)))
    with pytest.raises(ValueError) as info:
        b.solve_yaml(str(path))
    assert str(info.value) == "analysis failed: model error: " + NEGATIVE_INSIDE
    # The same section from Python, and turned end for end; a haunch as deep whose 1/iz falls
    # steadily to the extremity (its vertex lies beyond it) is sound.
    for stations, refused in (((1.2e-4, 2e-3, 4.1e-3), True), ((4.1e-3, 2e-3, 1.2e-4), True),
                              ((1.2e-4, 4e-4, 2e-3), False)):
        m = b.Model("plane")
        m.add_node(0.0, 0.0, 0.0)
        m.add_node(L, 0.0, 0.0)
        for _ in range(6):
            m.add_section(sx=SX, iz=IZ)
        sec = m.add_section_var_para(*({"sx": SX, "iz": v} for v in stations))
        m.add_bar(1, 2, sec, m.add_material(E))
        m.support(1, "dx dy rz")
        m.load_case().bar_uniform(1, wy=Q)
        if refused:
            with pytest.raises(ValueError, match=r"^analysis failed: model error: section 7: iz must stay > 0 along"):
                m.solve()
        else:
            assert m.solve().node_disp(2, "dy") < 0.0


# 1/iz = A·(ξ − c)² touches 0 at c: iz grows without bound there but stays positive, and the
# flexibility the element integrates, (ξ − c)²·A/E, is a polynomial. The lowest value of the
# parabola rounds below 0 at c = 0.611, to 0 at 0.716 and above 0 at 0.469: each solves to
# δ = q·L⁴·A/(2E)·∫(1 − ξ)³(ξ − c)² dξ.
@pytest.mark.parametrize("c", [0.611, 0.716, 0.469])
def test_parabola_tangent_to_zero_solves(c):
    a = 1e3
    m = b.Model("plane")
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    sec = m.add_section_var_para(*({"sx": SX, "iz": 1.0 / (a * ((xi - c) * (xi - c)))} for xi in (0.0, 0.5, 1.0)))
    m.add_bar(1, 2, sec, m.add_material(E))
    m.support(1, "dx dy rz")
    m.load_case().bar_uniform(1, wy=Q)
    integral = (1.0 - c) ** 2 / 4.0 - 2.0 * (1.0 - c) / 5.0 + 1.0 / 6.0
    assert m.solve().node_disp(2, "dy") == pytest.approx(Q * L**4 * a / (2.0 * E) * integral, rel=1e-9)


@pytest.mark.parametrize("option, stations, message", [
    ("plane", ({"sx": SX}, {"sx": SX, "iz": IZ}, {"sx": SX, "iz": IZ}),
     "section 1: or iz must be > 0 for this option (got 0)"),
    ("grill", ({"ix": IX, "iy": IY}, {"ix": IX}, {"ix": IX, "iy": IY}),
     "section 1: mi iy must be > 0 for this option (got 0)"),
    ("plane", ({"sx": SX, "iz": IZ, "iy": IY}, {"sx": SX, "iz": IZ}, {"sx": SX, "iz": IZ, "iy": IY}),
     "section 1: iy must be given at all three stations or left out at all three (got or iy 0.0002, mi iy 0, "
     "ex iy 0.0002): a parabolic variation interpolates its reciprocal"),
], ids=["plane without iz", "grill without mid iy", "plane with iy at two stations"])
def test_missing_properties_are_named(option, stations, message):
    m = b.Model(option)
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    m.add_bar(1, 2, m.add_section_var_para(*stations), m.add_material(E))
    m.support(1, "dx dy rz" if option == "plane" else "dz rx ry")
    with pytest.raises(ValueError) as info:
        m.solve()
    assert str(info.value) == "analysis failed: model error: " + message
