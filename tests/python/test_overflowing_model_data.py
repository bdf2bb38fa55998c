"""Finite model data whose solve passes the largest double: loads whose squares overflow still solve
and scale as small ones do; what does overflow is named where it happens (the load case and node
of a load sum, the bar whose loads or stiffness overflow, the unknown whose displacement does not
fit), never reported as a near-singular system or a mechanism."""

import pytest

import brasquel as b

TAIL = ("; the model's values are finite, but computing this result passes the largest finite number: "
        "check the magnitudes and units of the loads and stiffnesses")


def frame(load, e=2e8, bar_kwargs=None):
    """Two bars 1-2-3 along X, 4 m each, clamped at node 1; `load(case)` loads case 1."""
    m = b.Model()
    for x in (0.0, 4.0, 8.0):
        m.add_node(x, 0.0, 0.0)
    mat = m.add_material(e, 0.2)
    sec = m.add_section(sx=0.01, ix=1e-4, iy=1e-4, iz=1e-4)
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
    ("root moment", frame(lambda c: c.nodal_force(3, fz=1e308)),
     "solve error: overflow (load case 1: end forces of bar 1)" + TAIL),
]


@pytest.mark.parametrize("model, message", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_overflow_is_named_where_it_is_born(model, message):
    with pytest.raises(ValueError) as info:
        model.solve()
    assert str(info.value) == "analysis failed: " + message
