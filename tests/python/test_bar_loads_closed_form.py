"""Small models against their closed forms: the weight of an offset bar, imposed strains and
temperatures on varying sections, combinations of combinations, a part-length load over a
vanishing range, span loads and imposed deformations on shear-flexible and varying bars."""

import math

import numpy
import pytest

import brasquel

E = 1.0e7
L = 5.0
ALPHA = 1.2e-5
AREA = (0.12, 0.08, 0.10)  # origin, mid, extremity of the parabolic variation
IY = (3.0e-3, 2.0e-3, 2.5e-3)
IZ = (4.0e-3, 2.5e-3, 3.0e-3)
DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")


def reciprocal_moment(stations, k):
    """∫₀¹ ξᵏ / v(ξ) dξ for a value whose reciprocal is the parabola through the stations."""
    r0, rm, r1 = (1.0 / v for v in stations)
    return r0 / (k + 1) + (4 * rm - 3 * r0 - r1) / (k + 2) + 2 * (r0 + r1 - 2 * rm) / (k + 3)


def varying_bar(clamped_far_end):
    """Bar 1 along X on a parabolically varying section, clamped at node 1; when its far end is
    clamped too, an unloaded bar beyond it keeps the model solvable."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    mat = m.add_material(E, nu=0.25, alpha_temp=ALPHA)
    stations = [dict(sx=a, ix=1.5e-3, iy=iy, iz=iz) for a, iy, iz in zip(AREA, IY, IZ)]
    m.add_bar(1, 2, m.add_section_var_para(*stations), mat)
    m.support(1, "dx dy dz rx ry rz")
    if clamped_far_end:
        m.support(2, "dx dy dz rx ry rz")
        m.add_node(2 * L, 0.0, 0.0)
        m.add_bar(2, 3, m.add_section(sx=0.1, ix=1e-3, iy=1e-3, iz=1e-3), mat)
    return m


class Strain:
    """Generalized strain (εx, κx, κy, κz) on [lo, hi], zero elsewhere, plus a concentrated
    strain jump·δ(x − a·L) when jump = (a, values): a dislocation."""

    def __init__(self, at, lo=0.0, hi=1.0, jump=(0.0, (0.0, 0.0, 0.0, 0.0))):
        self.at, self.lo, self.hi, self.jump = at, lo, hi, jump

    def moment(self, i, k):
        """∫ εᵢ ξᵏ dξ by 3-point Gauss, exact for strains up to quadratic."""
        m, h, r = (self.lo + self.hi) / 2, (self.hi - self.lo) / 2, math.sqrt(0.6)
        at, values = self.jump
        spread = h * sum(w * self.at(x)[i] * x**k for x, w in ((m - r * h, 5), (m, 8), (m + r * h, 5))) / 9
        return spread + values[i] * at**k / L

    def free_end(self):
        """Tip of the bar clamped at its origin: u = ∫εx, θx = ∫κx, v″ = κz, w″ = κy, θy = −w′."""
        mo = self.moment
        return (L * mo(0, 0), L * L * (mo(3, 0) - mo(3, 1)), L * L * (mo(2, 0) - mo(2, 1)),
                L * mo(1, 0), -L * mo(2, 0), L * mo(3, 0))


E0, EM, E1 = (2e-4, 1e-4, -3e-4, 4e-4), (-1e-4, 2e-4, 1e-4, -2e-4), (3e-4, -1e-4, 2e-4, 1e-4)

STRAINS = [
    pytest.param(lambda lc: lc.thermal(1, dt=30.0, gy=4.0, gz=-6.0),
                 Strain(lambda x: (ALPHA * 30.0, 0.0, ALPHA * 6.0, -ALPHA * 4.0)), id="thermal"),
    pytest.param(lambda lc: lc.imposed_strain(1, *E0), Strain(lambda x: E0), id="imposed strain"),
    pytest.param(lambda lc: lc.imposed_strain_linear(1, 0.2, 0.7, E0, E1),
                 Strain(lambda x: tuple(a + (b - a) * (x - 0.2) / 0.5 for a, b in zip(E0, E1)), 0.2, 0.7),
                 id="linear strain on a segment"),
    pytest.param(lambda lc: lc.imposed_strain_parabolic(1, E0, EM, E1),
                 Strain(lambda x: tuple(a * (1 - x) * (1 - 2 * x) + m * 4 * x * (1 - x) + b * x * (2 * x - 1)
                                        for a, m, b in zip(E0, EM, E1))),
                 id="parabolic strain"),
    pytest.param(lambda lc: lc.dislocation(1, 0.3, list(E0)),
                 Strain(lambda x: (0.0, 0.0, 0.0, 0.0), 0.0, 0.0, jump=(0.3, E0)), id="dislocation"),
]


@pytest.mark.parametrize("load, strain", STRAINS)
def test_free_varying_bar_moves_by_the_free_strain_without_stress(load, strain):
    m = varying_bar(clamped_far_end=False)
    load(m.load_case())
    res = m.solve()
    want = strain.free_end()
    scale = max(abs(v) for v in want)
    for dof, value in zip(DOFS, want):
        assert res.node_disp(2, dof) == pytest.approx(value, abs=1e-9 * scale), dof
    for comp in ("N", "Ty", "Tz", "Mx", "My", "Mz"):
        for xi in (0.0, 0.5, 1.0):
            assert res.bar_force_at(1, comp, xi) == pytest.approx(0.0, abs=1e-9 * E * AREA[0] * 1e-3)


def test_free_varying_bar_moves_by_a_shear_slip_without_rotation():
    m = varying_bar(clamped_far_end=False)
    m.load_case().shear_dislocation(1, 0.6, 1e-3, -2e-3)
    res = m.solve()
    for dof, value in zip(DOFS, (0.0, 1e-3, -2e-3, 0.0, 0.0, 0.0)):
        assert res.node_disp(2, dof) == pytest.approx(value, abs=1e-12), dof


def clamped_moments(inertia, strain_moment, sign):
    """End values of the linear moment a + b·ξ with ∫(M/EI ± κ) = 0 and ∫(1 − ξ)(M/EI ± κ) = 0."""
    i0, i1, i2 = (reciprocal_moment(inertia, k) / E for k in range(3))
    r1, r2 = sign * strain_moment(0), sign * (strain_moment(0) - strain_moment(1))
    det = i0 * (i1 - i2) - i1 * (i0 - i1)
    a = (r1 * (i1 - i2) - i1 * r2) / det
    b = (i0 * r2 - (i0 - i1) * r1) / det
    return a, a + b


@pytest.mark.parametrize("load, strain", STRAINS)
def test_clamped_varying_bar_takes_the_forces_of_its_flexibilities(load, strain):
    m = varying_bar(clamped_far_end=True)
    load(m.load_case())
    res = m.solve()
    n = -strain.moment(0, 0) / (reciprocal_moment(AREA, 0) / E)  # −∫εx dx / ∫dx/(EA)
    for xi in (0.0, 0.4, 1.0):
        assert res.bar_force_at(1, "N", xi) == pytest.approx(n, rel=1e-9)
    mz = clamped_moments(IZ, lambda k: strain.moment(3, k), -1.0)  # v″ = Mz/EIz + κz
    my = clamped_moments(IY, lambda k: strain.moment(2, k), 1.0)  # w″ = −My/EIy + κy
    scale = max(abs(v) for v in mz + my)
    for comp, ends in (("Mz", mz), ("My", my)):
        for xi, value in zip((0.0, 1.0), ends):
            assert res.bar_force_at(1, comp, xi) == pytest.approx(value, abs=1e-9 * scale), comp


def test_clamped_linearly_varying_bar_under_temperature():
    # Area linear from A0 to A1: ∫dx/(EA) = L·ln(A1/A0)/(E·(A1 − A0)).
    a0, a1 = 0.1, 0.15
    m = brasquel.Model()
    for x in (0.0, L, 2 * L):
        m.add_node(x, 0.0, 0.0)
    mat = m.add_material(E, alpha_temp=ALPHA)
    sec = m.add_section_var_lin(dict(sx=a0, ix=1e-3, iy=2e-3, iz=2e-3), dict(sx=a1, ix=1e-3, iy=3e-3, iz=3e-3), "z")
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    m.support(2, "dx dy dz rx ry rz")
    m.load_case().thermal(1, dt=25.0)
    res = m.solve()
    flexibility = L * math.log(a1 / a0) / (E * (a1 - a0))
    assert res.bar_force_at(1, "N", 0.5) == pytest.approx(-ALPHA * 25.0 * L / flexibility, rel=1e-9)


def offset_cantilever(load):
    """A cantilever along X whose axis is offset by 0.3 along Y from its nodes."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    mat = m.add_material(E, nu=0.25, rho=2500.0)
    sec = m.add_section(sx=0.1, ix=1.5e-3, iy=2e-3, iz=3e-3)
    m.add_bar(1, 2, sec, mat, ecc_or=[0.0, 0.3, 0.0], ecc_ex=[0.0, 0.3, 0.0])
    m.support(1, "dx dy dz rx ry rz")
    load(m.load_case())
    return m.solve()


def test_offset_cantilever_weight_twists_the_clamp_not_the_bar():
    q = 2500.0 * 0.1 * 9.81
    res = offset_cantilever(lambda lc: lc.self_weight())
    assert res.reaction(1, "dz") == pytest.approx(q * L, rel=1e-12)
    assert res.reaction(1, "rx") == pytest.approx(0.3 * q * L, rel=1e-12)  # the weight's torque
    assert res.reaction(1, "ry") == pytest.approx(-q * L * L / 2, rel=1e-12)
    tip = q * L**4 / (8 * E * 2e-3)
    assert res.node_disp(2, "dz") == pytest.approx(-tip, rel=1e-9)
    assert res.node_disp(2, "rx") == pytest.approx(0.0, abs=1e-12 * tip / L)
    assert res.bar_force_at(1, "Mx", 0.0) == pytest.approx(0.0, abs=1e-12 * q * L)


def test_offset_self_weight_equals_the_same_uniform_bar_load():
    q = 2500.0 * 0.1 * 9.81
    weight = offset_cantilever(lambda lc: lc.self_weight())
    uniform = offset_cantilever(lambda lc: lc.bar_uniform(1, wz=-q))
    for node in (1, 2):
        for dof in DOFS:
            assert weight.node_disp(node, dof) == pytest.approx(uniform.node_disp(node, dof), rel=1e-12, abs=1e-18)
            assert weight.reaction(node, dof) == pytest.approx(uniform.reaction(node, dof), rel=1e-12, abs=1e-9)
    for xi in (0.0, 0.3, 0.8, 1.0):
        for comp in ("N", "Ty", "Tz", "Mx", "My", "Mz"):
            assert weight.bar_force_at(1, comp, xi) == pytest.approx(uniform.bar_force_at(1, comp, xi), abs=1e-9)


def loaded_beam(extra=None):
    """A simply supported beam under a point load, a patch and its weight."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    mat = m.add_material(E, rho=2500.0)
    m.add_bar(1, 2, m.add_section(sx=0.1, ix=1.5e-3, iy=2e-3, iz=3e-3), mat)
    m.support(1, "dx dy dz rx")
    m.support(2, "dy dz")
    lc = m.load_case()
    lc.bar_concentrated(1, 0.3, fz=-40.0)
    lc.bar_linear(1, wz1=-3.0, wz2=-7.0, x1=0.2, x2=0.6)
    lc.self_weight()
    if extra:
        extra(lc)
    return m.solve()


def readings(res):
    stations = (0.0, 0.1, 0.3, 0.45, 0.6, 0.9, 1.0)
    forces = [res.bar_force_at(1, c, xi) for c in ("N", "Ty", "Tz", "Mx", "My", "Mz") for xi in stations]
    disps = [res.bar_disp_at(1, d, xi) for d in DOFS for xi in stations]
    return forces, disps


def test_combination_of_combinations_stays_the_same_case():
    base = loaded_beam()
    r = base
    for _ in range(30):  # 2**30 carried loads if each level doubled them
        r = r.combine([(0, 0.5), (0, 0.5)])
    (f0, d0), (f, d) = readings(base), readings(r)
    assert f == pytest.approx(f0, abs=1e-12 * max(map(abs, f0)))
    assert d == pytest.approx(d0, abs=1e-12 * max(map(abs, d0)))


@pytest.mark.parametrize("x2", [1e-310, 5e-324, 1e-13])
def test_part_length_load_over_a_vanishing_range_adds_nothing(x2):
    plain = loaded_beam()
    res = loaded_beam(lambda lc: lc.bar_linear(1, wz1=-1.0, wz2=-5.0, x1=0.0, x2=x2))
    assert readings(res) == readings(plain)  # bit for bit, so never NaN
    assert all(math.isfinite(v) for v in readings(res)[0] + readings(res)[1])


@pytest.mark.parametrize("width", [2e-12, 1e-9, 1e-6])
def test_part_length_load_just_above_the_vanishing_range_reads_as_its_resultant(width):
    """Simply supported, a patch at a whose density doubles across it: the forces along the bar
    are those of its resultant at its centroid, never millions of times larger."""
    a, w = 0.3, 1.0e3
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    m.add_bar(1, 2, m.add_section(sx=0.1, ix=1.5e-3, iy=2e-3, iz=3e-3), m.add_material(E))
    m.support(1, "dx dy dz rx")
    m.support(2, "dy dz")
    m.load_case().bar_linear(1, wz1=-w, wz2=-2 * w, x1=a, x2=a + width)
    res = m.solve()
    held = (a + width) - a
    p, c = 1.5 * w * held * L, (a + held * 5 / 9) * L  # resultant and its centroid
    for xi in (0.1, 0.5, 0.9):
        x = xi * L
        moment = p * (x * (L - c) if x <= c else c * (L - x)) / L
        shear = p * ((L - c) / L if x <= c else -c / L)
        assert abs(res.bar_force_at(1, "My", xi)) == pytest.approx(moment, rel=1e-9), xi
        assert abs(res.bar_force_at(1, "Tz", xi)) == pytest.approx(abs(shear), rel=1e-9), xi


# A deep propped cantilever (clamped at node 1, on a roller at node 2) with shear areas: Φ = 0.46,
# so the shear flexibility moves the reaction of an unsymmetric load by several per cent.
DEEP = dict(E=30e9, nu=0.2, A=2.0, I=2.0 / 3.0, As=5.0 / 3.0)
DEEP_G = DEEP["E"] / (2 * (1 + DEEP["nu"]))


def cantilever_deflection(x, s):
    """Deflection at x of the cantilever clamped at 0 under a unit load at s, bending and shear."""
    ei, gas = DEEP["E"] * DEEP["I"], DEEP_G * DEEP["As"]
    near, far = min(x, s), max(x, s)
    return near * near * (3 * far - near) / (6 * ei) + near / gas


def superposed(density, lo, hi, x):
    """∫ density(s)·cantilever_deflection(x, s) ds over [lo, hi] (absolute abscissae): 3-point
    Gauss on each side of x, exact for the quintic integrand of a density up to quadratic."""
    r = math.sqrt(0.6)
    total = 0.0
    for a, b in ((lo, min(max(x, lo), hi)), (min(max(x, lo), hi), hi)):
        m, h = (a + b) / 2, (b - a) / 2
        total += h * sum(w * density(s) * cantilever_deflection(x, s) for s, w in
                         ((m - r * h, 5 / 9), (m, 8 / 9), (m + r * h, 5 / 9)))
    return total


DEEP_LOADS = [  # (load on the bar, downward density on [lo, hi] or a point force (at, P))
    pytest.param(lambda lc: lc.bar_concentrated(1, 0.25, fz=-1e5), ("point", 0.25 * L, 1e5), id="point"),
    pytest.param(lambda lc: lc.bar_linear(1, wz2=-1e5), ("density", lambda s: 1e5 * s / L, 0.0, L),
                 id="triangle"),
    pytest.param(lambda lc: lc.bar_linear(1, wz1=-2e5, wz2=-1e5, x1=0.1, x2=0.5),
                 ("density", lambda s: 2e5 - 1e5 * (s / L - 0.1) / 0.4, 0.1 * L, 0.5 * L), id="partial trapezoid"),
    pytest.param(lambda lc: lc.bar_parabolic(1, wz0=-1e5, wz1=-3e5),
                 ("density", lambda s: 1e5 * (1 - s / L) * (1 - 2 * s / L) + 3e5 * (s / L) * (2 * s / L - 1),
                  0.0, L), id="parabola"),
]


def deep_propped_cantilever(load):
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    sec = m.add_section(sx=DEEP["A"], ix=0.1, iy=DEEP["I"], iz=DEEP["I"], sy=DEEP["As"], sz=DEEP["As"])
    m.add_bar(1, 2, sec, m.add_material(DEEP["E"], nu=DEEP["nu"]))
    m.support(1, "dx dy dz rx ry rz")
    m.support(2, "dy dz rx")
    load(m.load_case())
    return m.solve()


@pytest.mark.parametrize("load, shape", DEEP_LOADS)
def test_deep_propped_cantilever_with_shear_matches_its_flexibility(load, shape):
    """The roller's reaction closes the tip deflection of the loaded cantilever; the deflection
    along the bar is the cantilever's under the load minus that of the reaction."""
    res = deep_propped_cantilever(load)
    if shape[0] == "point":
        _, at, force = shape
        under_load = lambda x: force * cantilever_deflection(x, at)  # noqa: E731
    else:
        _, density, lo, hi = shape
        under_load = lambda x: superposed(density, lo, hi, x)  # noqa: E731
    reaction = under_load(L) / cantilever_deflection(L, L)
    assert res.reaction(2, "dz") == pytest.approx(reaction, rel=1e-9)
    for xi in (0.15, 0.4, 0.7):
        expected = -(under_load(xi * L) - reaction * cantilever_deflection(xi * L, L))
        assert res.bar_disp_at(1, "dz", xi) == pytest.approx(expected, rel=1e-8)


@pytest.mark.parametrize("load, free_tip", [
    pytest.param(lambda lc: lc.imposed_strain_linear(1, 0.0, 1.0, [0, 0, 0, 2e-4], [0, 0, 0, 0]),
                 2e-4 * L * L / 3, id="linear curvature"),
    pytest.param(lambda lc: lc.dislocation(1, 0.3, [0, 0, 0, -2e-3]), -2e-3 * 0.7 * L, id="rotation jump"),
    pytest.param(lambda lc: lc.shear_dislocation(1, 0.3, vy=1e-3), 1e-3, id="shear slip"),
])
def test_deep_propped_cantilever_with_shear_closes_an_imposed_deformation(load, free_tip):
    """The free cantilever takes the imposed deformation without stress; the roller pushes its
    tip back through the bending and shear flexibility of the bar."""
    res = deep_propped_cantilever(load)
    assert res.reaction(2, "dy") == pytest.approx(-free_tip / cantilever_deflection(L, L), rel=1e-9)


SHEAR_AREA = (0.1, 0.07, 0.09)  # y shear areas at the three stations of the varying bar
NU = 0.25


def reciprocal_at(stations, xi):
    """The value at ξ of a property whose reciprocal is the parabola through the stations."""
    r0, rm, r1 = (1.0 / v for v in stations)
    return 1.0 / (r0 * (1 - xi) * (1 - 2 * xi) + rm * 4 * xi * (1 - xi) + r1 * xi * (2 * xi - 1))


def gauss(f, a, b, n=8):
    """n-point Gauss–Legendre on [a, b]."""
    x, w = numpy.polynomial.legendre.leggauss(n)
    return sum((b - a) / 2 * wi * f((a + b) / 2 + (b - a) / 2 * xi) for xi, wi in zip(x, w))


def varying_tip_deflection(moment, shear, breaks, with_shear):
    """Tip deflection along y of the varying bar clamped at its origin whose internal moment and
    shear (from the loads beyond x) are given: ∫M·(L − x)/EIz + ∫V/(G·Sy), piecewise polynomial
    between the break points."""
    g = E / (2 * (1 + NU))
    total = 0.0
    for a, b in zip(breaks[:-1], breaks[1:]):
        total += gauss(lambda x: moment(x) * (L - x) / (E * reciprocal_at(IZ, x / L)), a, b)
        if with_shear:
            total += gauss(lambda x: shear(x) / (g * reciprocal_at(SHEAR_AREA, x / L)), a, b)
    return total


def beyond(x, lo, hi, q):
    """Shear ∫q and moment ∫(s − x)·q of the density q on [lo, hi] beyond x (12-point Gauss)."""
    a = max(x, lo)
    if a >= hi:
        return 0.0, 0.0
    return gauss(q, a, hi, 12), gauss(lambda s: (s - x) * q(s), a, hi, 12)


VARYING_LOADS = [  # load on bar 1 along local y (global Y), its density on [lo, hi] or a point force
    pytest.param(lambda lc: lc.bar_concentrated(1, 0.3, fy=100.0), ("point", 0.3 * L, 100.0), id="point"),
    pytest.param(lambda lc: lc.bar_uniform(1, wy=40.0), ("density", lambda s: 40.0, 0.0, L), id="uniform"),
    pytest.param(lambda lc: lc.bar_linear(1, wy1=30.0, wy2=70.0, x1=0.2, x2=0.7),
                 ("density", lambda s: 30.0 + 40.0 * (s / L - 0.2) / 0.5, 0.2 * L, 0.7 * L), id="partial trapezoid"),
    pytest.param(lambda lc: lc.bar_parabolic(1, wy0=10.0, wym=60.0, wy1=20.0),
                 ("density", lambda s: 10.0 * (1 - s / L) * (1 - 2 * s / L) + 60.0 * 4 * s / L * (1 - s / L)
                  + 20.0 * s / L * (2 * s / L - 1), 0.0, L), id="parabola"),
]


@pytest.mark.parametrize("with_shear", [False, True], ids=["bending", "bending and shear"])
@pytest.mark.parametrize("load, shape", VARYING_LOADS)
def test_propped_varying_bar_takes_the_reaction_of_its_flexibilities(load, shape, with_shear):
    """Clamped at node 1, on a roller at node 2: the roller closes the tip deflection of the
    loaded cantilever through the bar's varying flexibility."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    stations = [dict(sx=a, ix=1.5e-3, iy=iy, iz=iz) for a, iy, iz in zip(AREA, IY, IZ)]
    if with_shear:
        for st, sy in zip(stations, SHEAR_AREA):
            st["sy"] = sy
    m.add_bar(1, 2, m.add_section_var_para(*stations), m.add_material(E, nu=NU))
    m.support(1, "dx dy dz rx ry rz")
    m.support(2, "dy dz rx")
    load(m.load_case())
    res = m.solve()
    if shape[0] == "point":
        _, at, force = shape
        moment, shear, breaks = (lambda x: force * (at - x)), (lambda x: force), (0.0, at)
    else:
        _, q, lo, hi = shape
        moment, shear = (lambda x: beyond(x, lo, hi, q)[1]), (lambda x: beyond(x, lo, hi, q)[0])
        breaks = tuple(sorted({0.0, lo, hi}))
    loaded = varying_tip_deflection(moment, shear, breaks, with_shear)
    unit = varying_tip_deflection(lambda x: L - x, lambda x: 1.0, (0.0, L), with_shear)
    assert res.reaction(2, "dy") == pytest.approx(-loaded / unit, rel=1e-9)
