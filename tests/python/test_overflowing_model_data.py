"""Finite model data whose solve passes the largest double: loads whose squares overflow still solve
and scale as small ones do; what does overflow is named where it happens (the load case and node
of a load sum, the bar whose loads or stiffness overflow, the unknown whose displacement does not
fit), never reported as a near-singular system or a mechanism."""

import math

import pytest

import brasquel as b

TAIL = ("; the model's values are finite, but computing this result passes the largest finite number: "
        "check the magnitudes and units of the loads and stiffnesses")


def frame(load, e=2e8, bar_kwargs=None, sx=0.01):
    """Two bars 1-2-3 along X, 4 m each, clamped at node 1; `load(case)` loads case 1."""
    m = b.Model()
    for x in (0.0, 4.0, 8.0):
        m.add_node(x, 0.0, 0.0)
    mat = m.add_material(e, 0.2)
    sec = m.add_section(sx=sx, ix=1e-4, iy=1e-4, iz=1e-4)
    m.add_bar(1, 2, sec, mat, **(bar_kwargs or {}))
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    load(m.load_case())
    return m


def inclined(w):
    """Two bars 3-4-5 m inclined in XZ, clamped at both outer ends; case k loads bar k + 1 with a
    projected vertical density w, whose resultant is w times the bar's 3 m horizontal projection."""
    m = b.Model()
    for k in range(3):
        m.add_node(3.0 * k, 0.0, 4.0 * k)
    mat = m.add_material(2e8, 0.2)
    sec = m.add_section(sx=0.01, ix=1e-4, iy=1e-4, iz=1e-4)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    m.support(3, "dx dy dz rx ry rz")
    m.load_case().bar_uniform(1, wz=w, projected=True)
    m.load_case().bar_uniform(2, wz=w, projected=True)
    return m


@pytest.mark.parametrize("scale", [1e160, 1e200, 1e300])
def test_loads_past_the_squares_solve_as_small_ones(scale):
    # A tip force whose square overflows: the deflection and the root moment scale with it.
    unit = frame(lambda c: c.nodal_force(3, fz=-1.0)).solve()
    big = frame(lambda c: c.nodal_force(3, fz=-scale)).solve()
    for read in (lambda r: r.node_disp(3, "dz"), lambda r: r.bar_force_at(1, "My", 0.0), lambda r: r.reaction(1, "dz")):
        assert read(big) == pytest.approx(scale * read(unit), rel=1e-12)
    # A projected density keeps its projection: the resultant is w times the horizontal length.
    solved = inclined(-scale).solve()
    for case in (0, 1):
        assert sum(solved.reaction(n, "dz", case) for n in (1, 3)) == pytest.approx(3.0 * scale, rel=1e-12)


CASES = [
    ("nodal forces", frame(lambda c: (c.nodal_force(3, fx=1e308), c.nodal_force(3, fx=1e308))),
     "assembly error: overflow: load case 1: the loads at node 3 sum past the largest finite number (fx)"),
    ("bar load", frame(lambda c: c.bar_uniform(1, wz=1e308)),
     "assembly error: overflow: load case 1: the loads on bar 1 give end forces past the largest finite number"),
    ("end offsets", frame(lambda c: c.nodal_force(3, fz=-1.0), bar_kwargs={"ecc_or": (0.0, 1e300, 0.0), "ecc_ex": (0.0, 1e300, 0.0)}),
     "assembly error: overflow: bar 1: its end offsets take its stiffness past the largest finite number"),
    ("span between offsets", frame(lambda c: c.nodal_force(3, fz=-1.0), bar_kwargs={"ecc_ex": (0.0, 1e300, 0.0)}),
     "assembly error: overflow: bar 1: computing its element stiffness passes the largest finite number (check its "
     "length between its ends, its section and its material)"),
    ("soft structure", frame(lambda c: c.nodal_force(3, fz=1e300), e=1e-5),
     "solve error: overflow (load case 1: displacement dz of node 2)" + TAIL),
    # An axial stiffness below the normal range: a unit load's displacement near 2e312.
    ("subnormal area", frame(lambda c: c.nodal_force(3, fx=-1.0), sx=1e-320),
     "solve error: overflow (load case 1: displacement dx of node 2)" + TAIL),
    ("root moment", frame(lambda c: c.nodal_force(3, fz=1e308)),
     "solve error: overflow (load case 1: end forces of bar 1)" + TAIL),
]


@pytest.mark.parametrize("model, message", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_overflow_is_named_where_it_is_born(model, message):
    with pytest.raises(ValueError) as info:
        model.solve()
    assert str(info.value) == "analysis failed: " + message


def incline_30(load):
    """A 4 m bar at 30 degrees to the horizontal in XZ, clamped at its foot, loaded by `load(case)`."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(4.0 * math.cos(math.radians(30)), 0.0, 4.0 * math.sin(math.radians(30)))
    sec = m.add_section(sx=0.01, ix=1e-4, iy=1e-4, iz=1e-4)
    m.add_bar(1, 2, sec, m.add_material(2e8, 0.2))
    m.support(1, "dx dy dz rx ry rz")
    load(m.load_case())
    return m


PROJECTED = {
    "uniform": lambda c, q: c.bar_uniform(1, wz=-q, projected=True),
    "linear": lambda c, q: c.bar_linear(1, wz1=-q, wz2=-q, projected=True),
    "parabolic": lambda c, q: c.bar_parabolic(1, wz0=-q, wzm=-q, wz1=-q, projected=True),
}


@pytest.mark.parametrize("q", [1.0, 1e-150, 1e-200, 1e-300])
@pytest.mark.parametrize("kind", PROJECTED)
def test_a_projected_density_keeps_its_projection_at_any_magnitude(kind, q):
    # Its resultant is q times the bar's horizontal projection, 4 cos 30 = 3.4641 m.
    res = incline_30(lambda c: PROJECTED[kind](c, q)).solve()
    assert res.reaction(1, "dz") / q == pytest.approx(4.0 * math.cos(math.radians(30)), rel=1e-12)


def unit_cantilever(load, varying=False):
    """A 1 m cantilever along X clamped at node 1, on a constant or a parabolically varying section."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(1.0, 0.0, 0.0)
    p = {"sx": 0.01, "ix": 1e-4, "iy": 1e-4, "iz": 1e-4}
    sec = m.add_section_var_para(p, dict(p, iy=2e-4), p) if varying else m.add_section(**p)
    m.add_bar(1, 2, sec, m.add_material(2e8, 0.2))
    m.support(1, "dx dy dz rx ry rz")
    load(m.load_case())
    return m


def reads_along(res):
    return ([res.reaction(1, "dz"), res.reaction(1, "ry")]
            + [res.bar_force_at(1, comp, xi) for comp in ("Tz", "My") for xi in (0.0, 0.3, 0.5, 0.8, 1.0)]
            + [res.bar_disp_at(1, dof, xi) for dof in ("dz", "ry") for xi in (0.3, 0.5, 0.8)])


# Span loads whose intermediate sums (7a + 3b, 4qm - 3q0 - q1, the slope of a patch) pass the
# largest double while their end forces and values along the bar fit: each reads as the same load
# 1e300 times smaller, scaled.
NEAR_THE_TOP = {
    "constant parabolic": lambda c, s: c.bar_parabolic(1, wz0=6e7 * s, wzm=6e7 * s, wz1=6e7 * s),
    "linear from the top down": lambda c, s: c.bar_linear(1, wz1=1e8 * s, wz2=-5e7 * s),
    "constant linear": lambda c, s: c.bar_linear(1, wz1=5e7 * s, wz2=5e7 * s),
    "steep part-length linear": lambda c, s: c.bar_linear(1, wz1=1e8 * s, wz2=0.0, x1=0.25, x2=0.75),
}


@pytest.mark.parametrize("varying", [False, True], ids=["constant", "var_para"])
@pytest.mark.parametrize("kind", NEAR_THE_TOP)
def test_span_loads_near_the_largest_double_read_as_small_ones(kind, varying):
    big = reads_along(unit_cantilever(lambda c: NEAR_THE_TOP[kind](c, 1e300), varying).solve())
    small = reads_along(unit_cantilever(lambda c: NEAR_THE_TOP[kind](c, 1.0), varying).solve())
    # Rounding is relative to the largest value of each kind of read (forces, then displacements).
    for first, last in ((0, 12), (12, len(big))):
        scale = max(abs(v) for v in small[first:last])
        for got, want in zip(big[first:last], small[first:last]):
            assert got == pytest.approx(1e300 * want, rel=1e-12, abs=1e-12 * 1e300 * scale)


def test_constant_linear_and_parabolic_loads_at_the_top_read_as_the_uniform_one():
    uniform = reads_along(unit_cantilever(lambda c: c.bar_uniform(1, wz=5e307)).solve())
    for load in (lambda c: c.bar_linear(1, wz1=5e307, wz2=5e307),
                 lambda c: c.bar_parabolic(1, wz0=5e307, wzm=5e307, wz1=5e307)):
        for got, want in zip(reads_along(unit_cantilever(load).solve()), uniform):
            assert got == pytest.approx(want, rel=1e-12, abs=1e-12 * 5e307)


@pytest.mark.parametrize("load", [lambda c: c.bar_linear(1, wz1=1e308, wz2=-1e308),
                                  lambda c: c.bar_parabolic(1, wz0=1e308, wzm=-1e308, wz1=1e308)],
                         ids=["linear", "parabolic"])
def test_a_density_whose_variation_passes_the_top_is_named(load):
    # Its end forces fit, but no polynomial of finite coefficients reads it along the bar.
    with pytest.raises(ValueError) as info:
        unit_cantilever(load).solve()
    assert str(info.value) == "analysis failed: solve error: overflow (load case 1: span loads of bar 1)" + TAIL
