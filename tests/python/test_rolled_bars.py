"""Bars rolled about their axis by beta: a bar of a plane frame or a grillage whose roll is not a
multiple of pi bends through both inertias, so its section must give the one the option alone
would not ask for; the element's rolled stiffness is the section's inertia turned by beta. A bar
whose chord leaves the XY plane works through every property of its section."""

import math

import pytest

import brasquel

E, L, P = 2e8, 5.0, 1.0
I_OPTION, I_OTHER = 2e-4, 5e-4

# option: (the properties the option needs, the other inertia, the tip load, the deflection read)
OPTIONS = {
    "plane": ({"sx": 0.1, "iz": I_OPTION}, "iy", {"fy": -P}, "dy"),
    "grill": ({"ix": 1e-4, "iy": I_OPTION}, "iz", {"fz": -P}, "dz"),
}
SECTIONS = {
    "constant": lambda m, p: m.add_section(**p),
    "var_lin": lambda m, p: m.add_section_var_lin(p, p, "y"),
    "var_para": lambda m, p: m.add_section_var_para(p, p, p),
}


def cantilever(option, section, beta, other=None):
    """A 5 m cantilever along X, clamped at node 1, its tip loaded by P across the bar in the
    option's plane of bending; `other` adds the other inertia to every station."""
    props, other_name, force, _ = OPTIONS[option]
    m = brasquel.Model(option)
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    mat = m.add_material(E, 0.2)
    sec = SECTIONS[section](m, dict(props, **({other_name: other} if other else {})))
    m.add_bar(1, 2, sec, mat, beta=beta)
    m.support(1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, **force)
    return m


def tip(option, section, beta, other=None):
    return cantilever(option, section, beta, other).solve().node_disp(2, OPTIONS[option][3])


def flexible(inertia):
    return -P * L**3 / (3 * E * inertia)


@pytest.mark.parametrize("section", SECTIONS)
@pytest.mark.parametrize("option", OPTIONS)
@pytest.mark.parametrize("beta", [0.3, math.pi / 2, -2.5])
def test_a_rolled_bar_without_the_other_inertia_is_refused_naming_it(option, section, beta):
    other = OPTIONS[option][1]
    station = "" if section == "constant" else "or "
    with pytest.raises(ValueError) as info:
        cantilever(option, section, beta).solve()
    assert str(info.value) == (f"analysis failed: model error: section 1: {station}{other} must be > 0 for bar 1, "
                               f"whose roll angle {beta!r} is not a multiple of pi (got 0)")


@pytest.mark.parametrize("section", SECTIONS)
@pytest.mark.parametrize("option", OPTIONS)
def test_rolled_bars_bend_through_the_inertia_their_roll_turns_in(option, section):
    # A quarter turn swaps the inertias; a multiple of pi (rounded k*pi included) needs only the
    # option's, as an unrolled bar does.
    assert tip(option, section, math.pi / 2, I_OTHER) == pytest.approx(flexible(I_OTHER), rel=1e-9)
    assert tip(option, section, -math.pi / 2, I_OTHER) == pytest.approx(flexible(I_OTHER), rel=1e-9)
    for beta in (0.0, math.pi, -3 * math.pi, 1e5 * math.pi):
        assert tip(option, section, beta) == pytest.approx(flexible(I_OPTION), rel=1e-9)
    # In between, the bending stiffness in the option's plane is the section's inertia tensor
    # turned by beta: I cos^2 + I_other sin^2.
    beta = 0.3
    turned = I_OPTION * math.cos(beta) ** 2 + I_OTHER * math.sin(beta) ** 2
    assert tip(option, section, beta, I_OTHER) == pytest.approx(flexible(turned), rel=1e-9)


@pytest.mark.parametrize("beta", [0.3, -1.1, 2.0])
def test_a_rolled_space_bar_bends_as_its_turned_section(beta):
    """A space cantilever rolled by beta under a tip load along -Y: in the bar's axes the load has
    components -P cos(beta) on y and P sin(beta) on z, each bending through its own inertia."""
    iy, iz = 5e-4, 2e-4
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    sec = m.add_section(sx=0.1, ix=1e-4, iy=iy, iz=iz)
    m.add_bar(1, 2, sec, m.add_material(E, 0.2), beta=beta)
    m.support(1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, fy=-P)
    res = m.solve()
    c, s, k = math.cos(beta), math.sin(beta), P * L**3 / (3 * E)
    assert res.node_disp(2, "dy") == pytest.approx(-k * (c * c / iz + s * s / iy), rel=1e-9)
    assert res.node_disp(2, "dz") == pytest.approx(k * s * c * (1 / iy - 1 / iz), rel=1e-9)


# option: (the option's properties, the others in the order they are looked at)
OUT_OF_PLANE = {
    "plane": ({"sx": 0.1, "iz": I_OPTION}, ("ix", "iy")),
    "grill": ({"ix": 1e-4, "iy": I_OPTION}, ("sx", "iz")),
}


@pytest.mark.parametrize("option", OUT_OF_PLANE)
@pytest.mark.parametrize("tip", [(0.0, 0.0, L), (3.0, 0.0, 4.0), (3.0, 4.0, 0.5)], ids=["vertical", "in xz", "sloping"])
def test_a_bar_out_of_the_xy_plane_needs_every_property(option, tip):
    """Out of the XY plane the option's degrees of freedom reach the bar's axial force, torsion and
    both bending planes: a section without one of them is refused naming it."""
    props, others = OUT_OF_PLANE[option]
    for missing in others:
        m = brasquel.Model(option)
        m.add_node(0.0, 0.0, 0.0)
        m.add_node(*tip)
        given = dict(props, **{name: I_OTHER for name in others if name != missing})
        m.add_bar(1, 2, m.add_section(**given), m.add_material(E, 0.2))
        m.support(1, "dx dy dz rx ry rz")
        with pytest.raises(ValueError) as info:
            m.solve()
        assert str(info.value) == (f"analysis failed: model error: section 1: {missing} must be > 0 for bar 1, whose "
                                   "chord leaves the XY plane (got 0)")


def test_a_vertical_bar_of_a_plane_frame_bends_through_both_inertias():
    """A vertical cantilever of a plane frame: a load along X bends it about y, one along Y about z,
    each with its tip rotation held by the option (rx and ry blocked), so as a guided cantilever."""
    m = brasquel.Model("plane")
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(0.0, 0.0, L)
    m.add_bar(1, 2, m.add_section(sx=0.1, ix=1e-4, iy=I_OTHER, iz=I_OPTION), m.add_material(E, 0.2))
    m.support(1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, fx=-P)
    m.load_case().nodal_force(2, fy=-P)
    res = m.solve()
    assert res.node_disp(2, "dx") == pytest.approx(flexible(I_OTHER) / 4, rel=1e-9)
    assert res.node_disp(2, "dy", case=1) == pytest.approx(flexible(I_OPTION) / 4, rel=1e-9)
