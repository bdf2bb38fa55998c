"""Displacements between the nodes of a bar: a bar of varying section against the same bar cut in
300 pieces, and the free deformation of imposed strains and dislocations against the integral of
the imposed curvature."""

import numpy as np
import pytest

import brasquel

E = 3.0e10
LENGTH = 4.0
PIECES = 300
PROBES = (0.1, 0.3, 0.5, 0.9)


# --- section laws along a bar (the stations of a piece are the parent's values at its ends) ---

def var_lin_at(origin, extremity, axis, xi):
    def lin(a, b):
        return a + xi * (b - a)

    def cube(a, b):
        return lin(a ** (1 / 3), b ** (1 / 3)) ** 3

    out = {"sx": lin(origin["sx"], extremity["sx"]), "ix": lin(origin["ix"], extremity["ix"])}
    height, width = ("iy", "iz") if axis == "z" else ("iz", "iy")
    out[height] = cube(origin[height], extremity[height])
    out[width] = lin(origin[width], extremity[width])
    for key in ("sy", "sz"):
        if key in origin:
            out[key] = lin(origin[key], extremity[key])
    return out


def var_para_at(origin, mid, extremity, xi):
    def reciprocal(a, m, b):
        r0, rm, r1 = 1 / a, 1 / m, 1 / b
        return 1 / (r0 + xi * (4 * rm - 3 * r0 - r1) + 2 * xi * xi * (r0 + r1 - 2 * rm))

    return {k: reciprocal(origin[k], mid[k], extremity[k]) for k in origin}


class VarLin:
    def __init__(self, origin, extremity, axis):
        self.origin, self.extremity, self.axis = origin, extremity, axis

    def add(self, m):
        return m.add_section_var_lin(self.origin, self.extremity, self.axis)

    def props(self, xi):
        return var_lin_at(self.origin, self.extremity, self.axis, xi)

    def piece(self, a, b):
        return VarLin(var_lin_at(self.origin, self.extremity, self.axis, a),
                      var_lin_at(self.origin, self.extremity, self.axis, b), self.axis)


class VarPara:
    def __init__(self, origin, mid, extremity):
        self.origin, self.mid, self.extremity = origin, mid, extremity

    def add(self, m):
        return m.add_section_var_para(self.origin, self.mid, self.extremity)

    def props(self, xi):
        return var_para_at(self.origin, self.mid, self.extremity, xi)

    def piece(self, a, b):
        return VarPara(*(var_para_at(self.origin, self.mid, self.extremity, x) for x in (a, (a + b) / 2, b)))


# --- the loads of a bar, as put on the whole bar or on its pieces -----------------------------

def parabola(w0, wm, w1, xi):
    return w0 * (1 - xi) * (1 - 2 * xi) + wm * 4 * xi * (1 - xi) + w1 * xi * (2 * xi - 1)


class Point:
    def __init__(self, at, **force):
        self.at, self.force = at, force

    def whole(self, lc, bar):
        lc.bar_concentrated(bar, self.at, **self.force)

    def piece(self, lc, bar, a, b):
        if a <= self.at < b:
            lc.bar_concentrated(bar, (self.at - a) / (b - a), **self.force)


class Linear:
    """A density linear from w1 at x1 to w2 at x2 along one global axis (whole bar by default)."""

    def __init__(self, axis, w1, w2, x1=0.0, x2=1.0):
        self.axis, self.w1, self.w2, self.x1, self.x2 = axis, w1, w2, x1, x2

    def at(self, xi):
        return self.w1 + (self.w2 - self.w1) * (xi - self.x1) / (self.x2 - self.x1)

    def whole(self, lc, bar):
        lc.bar_linear(bar, **{self.axis + "1": self.w1, self.axis + "2": self.w2}, x1=self.x1, x2=self.x2)

    def piece(self, lc, bar, a, b):
        lo, hi = max(a, self.x1), min(b, self.x2)
        if hi - lo > 1e-12:
            lc.bar_linear(bar, **{self.axis + "1": self.at(lo), self.axis + "2": self.at(hi)},
                          x1=(lo - a) / (b - a), x2=(hi - a) / (b - a))


class Parabolic:
    def __init__(self, w0, wm, w1):
        self.w = (w0, wm, w1)

    def whole(self, lc, bar):
        lc.bar_parabolic(bar, wz0=self.w[0], wzm=self.w[1], wz1=self.w[2])

    def piece(self, lc, bar, a, b):
        w0, wm, w1 = (parabola(*self.w, x) for x in (a, (a + b) / 2, b))
        lc.bar_parabolic(bar, wz0=w0, wzm=wm, wz1=w1)


class UniformStrain:
    def __init__(self, eps_x=0.0, kappa_x=0.0, kappa_y=0.0, kappa_z=0.0):
        self.strain = dict(eps_x=eps_x, kappa_x=kappa_x, kappa_y=kappa_y, kappa_z=kappa_z)

    def whole(self, lc, bar):
        lc.imposed_strain(bar, **self.strain)

    def piece(self, lc, bar, a, b):
        lc.imposed_strain(bar, **self.strain)


class ParabolicStrain:
    def __init__(self, e0, em, e1):
        self.e = (e0, em, e1)

    def at(self, xi):
        return [parabola(a, m, b, xi) for a, m, b in zip(*self.e)]

    def whole(self, lc, bar):
        lc.imposed_strain_parabolic(bar, *self.e)

    def piece(self, lc, bar, a, b):
        lc.imposed_strain_parabolic(bar, self.at(a), self.at((a + b) / 2), self.at(b))


class LinearStrain:
    def __init__(self, x1, x2, e1, e2):
        self.x1, self.x2, self.e1, self.e2 = x1, x2, e1, e2

    def at(self, xi):
        t = (xi - self.x1) / (self.x2 - self.x1)
        return [p + (q - p) * t for p, q in zip(self.e1, self.e2)]

    def whole(self, lc, bar):
        lc.imposed_strain_linear(bar, self.x1, self.x2, self.e1, self.e2)

    def piece(self, lc, bar, a, b):
        lo, hi = max(a, self.x1), min(b, self.x2)
        if hi - lo > 1e-12:
            lc.imposed_strain_linear(bar, (lo - a) / (b - a), (hi - a) / (b - a), self.at(lo), self.at(hi))


class Dislocation:
    def __init__(self, at, jump):
        self.at, self.jump = at, jump

    def whole(self, lc, bar):
        lc.dislocation(bar, self.at, self.jump)

    def piece(self, lc, bar, a, b):
        if a <= self.at < b:
            lc.dislocation(bar, (self.at - a) / (b - a), self.jump)


def solve(section, loads, supports, tip_moment, pieces, hinge_far=False):
    """The bar along X, whole or cut in pieces, with its end supports and loads (and a hinge
    about local y at its far end)."""
    m = brasquel.Model()
    mat = m.add_material(E, nu=0.25)
    nodes = [m.add_node(LENGTH * k / pieces, 0.0, 0.0) for k in range(pieces + 1)]
    lc = m.load_case()
    for k in range(pieces):
        a, b = k / pieces, (k + 1) / pieces
        part = section if pieces == 1 else section.piece(a, b)
        bar = m.add_bar(nodes[k], nodes[k + 1], part.add(m), mat, ry_ex=hinge_far and k == pieces - 1)
        for load in loads:
            if pieces == 1:
                load.whole(lc, bar)
            else:
                load.piece(lc, bar, a, b)
    for node, dofs in zip((nodes[0], nodes[-1]), supports):
        if dofs:
            m.support(node, dofs)
    if tip_moment:
        lc.nodal_force(nodes[-1], **tip_moment)
    return m.solve(), nodes


G = E / 2.5  # ν = 0.25


def shear_strain_in_rotation(results, section, dof, xi):
    """What the read rotation adds to the node's section rotation: the bar reads the slopes
    θz = v′ and θy = −w′, shear strains Ty/(G·sy) and Tz/(G·sz) included."""
    props = section.props(xi)
    if dof == "rz" and "sy" in props:
        return results.bar_force_at(1, "Ty", xi) / (G * props["sy"])
    if dof == "ry" and "sz" in props:
        return -results.bar_force_at(1, "Tz", xi) / (G * props["sz"])
    return 0.0


def along_whole_and_cut(section, loads, supports, dofs, tip_moment=None):
    """(ξ, dof, value on the whole bar, value at the node of the cut bar, scale of that dof)."""
    whole, _ = solve(section, loads, supports, tip_moment, 1)
    cut, nodes = solve(section, loads, supports, tip_moment, PIECES)
    out = []
    for dof in dofs:
        reference = [cut.node_disp(n, dof) for n in nodes]
        scale = max(abs(v) for v in reference)
        for xi in PROBES:
            expected = reference[round(xi * PIECES)] + shear_strain_in_rotation(whole, section, dof, xi)
            out.append((xi, dof, whole.bar_disp_at(1, dof, xi), expected, scale))
    return out


HAUNCH = dict(sx=1.0, ix=0.1, iy=0.5, iz=0.5)
TAPERED = VarLin(HAUNCH, dict(sx=1.0, ix=0.1, iy=0.1, iz=0.5), "z")
TAPERED_SHEAR = VarLin(dict(HAUNCH, sy=0.8, sz=0.8), dict(sx=1.0, ix=0.1, iy=0.1, iz=0.5, sy=0.3, sz=0.3), "z")
PARA = VarPara(dict(sx=1.2, ix=0.2, iy=0.6, iz=0.7), dict(sx=0.6, ix=0.05, iy=0.12, iz=0.2),
               dict(sx=0.9, ix=0.1, iy=0.4, iz=0.5))
PARA_SHEAR = VarPara(*(dict(s, sy=0.5 * s["sx"], sz=0.4 * s["sx"]) for s in (PARA.origin, PARA.mid, PARA.extremity)))
# A bar clamped at both ends keeps its twist at the far end free: one equation to solve.
FIXED, CLAMPED, PROPPED, FREE_END = "dx dy dz rx ry rz", "dx dy dz ry rz", "dy dz rx", ""
BENDING = ("dz", "ry")

CASES = [
    pytest.param(TAPERED, [Point(0.3, fz=-1000.0)], (FIXED, PROPPED), BENDING, None,
                 id="propped tapered cantilever, point load"),
    pytest.param(TAPERED_SHEAR, [Point(0.3, fz=-1000.0)], (FIXED, PROPPED), BENDING, None,
                 id="propped tapered cantilever with shear areas, point load"),
]
for shear, section in (("", PARA), (" with shear areas", PARA_SHEAR)):
    CASES += [
        pytest.param(section, [Point(0.6, fz=-800.0)], (FIXED, CLAMPED), BENDING, None,
                     id="clamped haunch" + shear + ", point load"),
        pytest.param(section, [Linear("wz", -500.0, -200.0, 0.2, 0.7)], (FIXED, PROPPED), BENDING, None,
                     id="propped haunch" + shear + ", patch load"),
        pytest.param(section, [Linear("wz", -300.0, -300.0)], (FIXED, CLAMPED), BENDING, None,
                     id="clamped haunch" + shear + ", uniform load"),
        pytest.param(section, [Linear("wy", 100.0, 400.0)], (FIXED, PROPPED), ("dy", "rz"), None,
                     id="propped haunch" + shear + ", trapezoidal load along y"),
        pytest.param(section, [Parabolic(-100.0, -600.0, -250.0)], ("dx dy dz rx", "dy dz"), BENDING, None,
                     id="simply supported haunch" + shear + ", parabolic load"),
    ]
CASES += [
    pytest.param(TAPERED, [UniformStrain(eps_x=2e-4, kappa_y=1e-3)], (FIXED, PROPPED), ("dz", "ry", "dx"), None,
                 id="propped tapered cantilever, uniform imposed strain"),
    pytest.param(PARA_SHEAR, [ParabolicStrain([0, 0, 1e-3, 0], [1e-4, 0, -2e-3, 0], [0, 0, 5e-4, 0]),
                              Linear("wz", -300.0, -300.0)], (FIXED, CLAMPED), ("dz", "ry", "dx"), None,
                 id="clamped haunch, parabolic imposed strain and uniform load"),
    pytest.param(PARA, [LinearStrain(0.2, 0.7, [1e-4, 2e-4, 0, 1e-3], [-1e-4, 0, 0, 3e-3]),
                        Dislocation(0.55, [0, 0, 1e-3, 0])], (FIXED, PROPPED), ("dy", "rz", "dx", "dz", "rx"), None,
                 id="propped haunch, part-length strain and dislocation"),
    pytest.param(PARA, [Linear("wx", 700.0, 200.0)], (FIXED, CLAMPED), ("dx",), None,
                 id="clamped haunch, axial trapezoidal load"),
    pytest.param(PARA, [], (FIXED, FREE_END), ("rx", "dz"), dict(mx=2.0e4, fz=-300.0),
                 id="haunched cantilever, tip torque and force"),
]


@pytest.mark.parametrize("section, loads, supports, dofs, tip", CASES)
def test_varying_bar_reads_as_the_bar_cut_in_300_pieces(section, loads, supports, dofs, tip):
    for xi, dof, got, expected, scale in along_whole_and_cut(section, loads, supports, dofs, tip):
        assert got == pytest.approx(expected, abs=1e-6 * scale), (dof, xi)


def test_a_varying_bar_with_a_hinge_reads_as_the_cut_bar():
    """The released end's rotation is the recovered one, not the node's."""
    loads, supports = [Linear("wz", -500.0, -200.0), Point(0.7, fz=-900.0)], (FIXED, CLAMPED)
    whole, _ = solve(PARA, loads, supports, None, 1, hinge_far=True)
    cut, nodes = solve(PARA, loads, supports, None, PIECES, hinge_far=True)
    reference = [cut.node_disp(n, "dz") for n in nodes]
    scale = max(abs(v) for v in reference)
    for xi in PROBES:
        assert whole.bar_disp_at(1, "dz", xi) == pytest.approx(reference[round(xi * PIECES)], abs=1e-6 * scale), xi


def test_the_issue_propped_cantilever_reads_its_cut_value():
    whole, _ = solve(TAPERED, [Point(0.3, fz=-1000.0)], (FIXED, PROPPED), None, 1)
    assert whole.bar_disp_at(1, "dz", 0.3) == pytest.approx(-2.404e-8, rel=1e-3)


def test_varying_bar_meets_its_end_values():
    whole, _ = solve(PARA_SHEAR, [Linear("wz", -500.0, -200.0, 0.2, 0.7), Point(0.4, fy=300.0)],
                     (FIXED, PROPPED), None, 1)
    for xi, node in ((0.0, 1), (1.0, 2)):
        for dof in ("dx", "dy", "dz", "rx"):
            assert whole.bar_disp_at(1, dof, xi) == pytest.approx(whole.node_disp(node, dof), abs=1e-18)


def test_a_uniform_varying_section_reads_as_the_constant_one():
    """Equal stations: the integral and the closed form of the constant section agree."""
    props = dict(sx=0.8, ix=0.05, iy=0.3, iz=0.2, sy=0.5, sz=0.4)

    def build(varying):
        m = brasquel.Model()
        mat = m.add_material(E, nu=0.25)
        sec = m.add_section_var_lin(props, props, "z") if varying else m.add_section(**props)
        for x in (0.0, LENGTH, 2 * LENGTH):
            m.add_node(x, 0.0, 0.0)
        m.add_bar(1, 2, sec, mat)
        m.add_bar(2, 3, sec, mat, rz_ex=True)
        m.support(1, FIXED)
        m.support(3, FIXED)
        m.support(2, "dz")
        lc = m.load_case()
        lc.bar_linear(1, wy1=200.0, wy2=-300.0, wz1=-400.0, wz2=100.0, wx1=50.0, wx2=80.0)
        lc.bar_concentrated(2, 0.35, fx=30.0, fy=-500.0, fz=700.0)
        lc.bar_linear(2, wz1=-250.0, wz2=-100.0, x1=0.1, x2=0.6)
        lc.nodal_force(2, mx=900.0)
        lc.imposed_strain_parabolic(1, [1e-5, 0, 2e-5, 0], [0, 2e-5, -3e-5, 4e-5], [2e-5, 0, 1e-5, -1e-5])
        lc.dislocation(2, 0.7, [1e-5, 2e-5, -3e-5, 4e-5])
        lc.shear_dislocation(2, 0.2, vy=2e-5, vz=-1e-5)
        return m.solve()

    constant, varying = build(False), build(True)
    for bar in (1, 2):
        for dof in ("dx", "dy", "dz", "rx", "ry", "rz"):
            scale = max(abs(constant.bar_disp_at(bar, dof, k / 20)) for k in range(21))
            for xi in (0.05, 0.2, 0.35, 0.5, 0.7, 0.95):
                assert varying.bar_disp_at(bar, dof, xi) == pytest.approx(
                    constant.bar_disp_at(bar, dof, xi), abs=1e-10 * scale), (bar, dof, xi)


# --- imposed strains and dislocations on a constant bar --------------------------------------

def integral(f, lo, hi, breaks=()):
    """∫ f over [lo, hi] by an 8-point rule on the pieces between the breaks: exact for polynomials."""
    nodes, weights = np.polynomial.legendre.leggauss(8)
    cuts = sorted({lo, hi, *[b for b in breaks if lo < b < hi]})
    total = 0.0
    for a, b in zip(cuts, cuts[1:]):
        s = (a + b) / 2 + (b - a) / 2 * nodes
        total += (b - a) / 2 * np.dot(weights, f(s))
    return total


def curvature_shape(kappa, breaks=()):
    """The deflection ∫₀ˣ (x − s)·κ ds and the slope ∫₀ˣ κ ds of a free bar clamped at x = 0."""
    return (lambda x: integral(lambda s: (x - s) * kappa(s), 0.0, x, breaks),
            lambda x: integral(kappa, 0.0, x, breaks))


def kink_shape(k, a):
    """The same for a slope jump k at x = a."""
    return (lambda x: k * max(x - a, 0.0)), (lambda x: k if x > a else 0.0)


def deflection_with_ends(free, xs, clamped):
    """w and θy = −w′ of the free shape held at both ends: w = 0 there, and w′ = 0 when clamped (by
    the linear moment of the end forces, w″ = c0 + c1·x added)."""
    w_free, slope_free = free
    if clamped:
        a = np.array([[LENGTH**2 / 2, LENGTH**3 / 6], [LENGTH, LENGTH**2 / 2]])
        c0, c1 = np.linalg.solve(a, -np.array([w_free(LENGTH), slope_free(LENGTH)]))
        return ([w_free(x) + c0 * x * x / 2 + c1 * x**3 / 6 for x in xs],
                [-(slope_free(x) + c0 * x + c1 * x * x / 2) for x in xs])
    end = w_free(LENGTH)
    return [w_free(x) - x / LENGTH * end for x in xs], [-slope_free(x) + end / LENGTH for x in xs]


def constant_bar(load, clamped=False):
    """A constant bar L = 4 (E 3e10, iy 0.5), simply supported or clamped at both ends."""
    m = brasquel.Model()
    mat = m.add_material(E, nu=0.25)
    sec = m.add_section(sx=1.0, ix=0.1, iy=0.5, iz=0.4)
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(LENGTH, 0.0, 0.0)
    m.add_bar(1, 2, sec, mat)
    m.support(1, FIXED if clamped else "dx dy dz rx")
    m.support(2, CLAMPED if clamped else "dy dz")
    load(m.load_case(), 1)
    return m.solve()


def test_a_rotation_dislocation_kinks_the_simply_supported_bar():
    r = constant_bar(lambda lc, bar: lc.dislocation(bar, 0.3, [0, 0, 1e-3, 0]))
    # w″ = 1e-3·δ(x − 1.2): w = −0.0007·x before the kink.
    assert r.bar_disp_at(1, "dz", 0.25) == pytest.approx(-0.0007, rel=1e-9)
    assert r.bar_disp_at(1, "dz", 0.8) == pytest.approx(-0.0007 * 3.2 + 1e-3 * 2.0, rel=1e-9)
    assert r.bar_disp_at(1, "ry", 0.1) == pytest.approx(0.0007, rel=1e-9)


def test_a_parabolic_curvature_bends_the_simply_supported_bar():
    r = constant_bar(lambda lc, bar: lc.imposed_strain_parabolic(bar, [0] * 4, [0, 0, 4e-3, 0], [0] * 4))
    assert r.bar_disp_at(1, "dz", 0.5) == pytest.approx(-5 * 4e-3 * LENGTH**2 / 48, rel=1e-9)


def linear_kappa(s):
    a, b, k1, k2 = 0.2 * LENGTH, 0.6 * LENGTH, 3e-3, -1e-3
    return np.where((s >= a) & (s <= b), k1 + (k2 - k1) * (s - a) / (b - a), 0.0)


IMPOSED = [
    pytest.param(lambda lc, bar: lc.imposed_strain_linear(bar, 0.2, 0.6, [0, 0, 3e-3, 0], [0, 0, -1e-3, 0]),
                 curvature_shape(linear_kappa, (0.2 * LENGTH, 0.6 * LENGTH)), id="part-length linear strain"),
    pytest.param(lambda lc, bar: lc.imposed_strain_parabolic(bar, [0, 0, 1e-3, 0], [0, 0, -2e-3, 0], [0, 0, 5e-4, 0]),
                 curvature_shape(lambda s: parabola(1e-3, -2e-3, 5e-4, s / LENGTH)), id="parabolic strain"),
    pytest.param(lambda lc, bar: lc.dislocation(bar, 0.65, [0, 0, 2e-3, 0]), kink_shape(2e-3, 0.65 * LENGTH),
                 id="dislocation"),
    pytest.param(lambda lc, bar: (lc.shear_dislocation(bar, 0.4, vz=3e-4), lc.dislocation(bar, 0.4, [0, 0, -1e-3, 0])),
                 (lambda x: 3e-4 * (x > 1.6) - 1e-3 * max(x - 1.6, 0.0), lambda x: -1e-3 * (x > 1.6)),
                 id="slip and kink"),
]


def test_part_length_strains_stretch_twist_and_bend_as_their_integrals():
    """Clamped at both ends but free to twist at the far one, εx, κx and κz linear on [0.2, 0.6]: u
    is the integral of εx less its mean, θx that of κx, v that of κz held as for w."""
    e1, e2 = [2e-4, -1e-4, 0.0, 3e-3], [-1e-4, 3e-4, 0.0, -1e-3]
    r = constant_bar(lambda lc, bar: lc.imposed_strain_linear(bar, 0.2, 0.6, e1, e2), clamped=True)
    lo, hi = 0.2 * LENGTH, 0.6 * LENGTH

    def strain(k):
        return lambda s: np.where((s >= lo) & (s <= hi), e1[k] + (e2[k] - e1[k]) * (s - lo) / (hi - lo), 0.0)

    xis = [0.1, 0.3, 0.45, 0.7, 0.9]
    xs = [xi * LENGTH for xi in xis]
    for k, dof, held in ((0, "dx", 1.0), (1, "rx", 0.0)):
        total = integral(strain(k), 0.0, LENGTH, (lo, hi))
        for xi, x in zip(xis, xs):
            expected = integral(strain(k), 0.0, x, (lo, hi)) - held * x / LENGTH * total
            assert r.bar_disp_at(1, dof, xi) == pytest.approx(expected, abs=1e-9 * abs(total)), (dof, xi)
    v, minus_slope = deflection_with_ends(curvature_shape(strain(3), (lo, hi)), xs, True)
    scale = max(abs(x) for x in v)
    for xi, vi, ti in zip(xis, v, minus_slope):
        assert r.bar_disp_at(1, "dy", xi) == pytest.approx(vi, abs=1e-9 * scale), xi
        assert r.bar_disp_at(1, "rz", xi) == pytest.approx(-ti, abs=1e-9 * scale / LENGTH), xi


def test_combinations_carry_the_imposed_deformations():
    def load(lc, bar):
        lc.dislocation(bar, 0.3, [0, 0, 1e-3, 0])

    m = brasquel.Model()
    mat = m.add_material(E, nu=0.25)
    sec = m.add_section(sx=1.0, ix=0.1, iy=0.5, iz=0.4)
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(LENGTH, 0.0, 0.0)
    m.add_bar(1, 2, sec, mat)
    m.support(1, "dx dy dz rx")
    m.support(2, "dy dz")
    load(m.load_case(), 1)
    m.load_case().imposed_strain_parabolic(1, [0] * 4, [0, 0, 4e-3, 0], [0] * 4)
    load(m.load_case(), 1)
    r = m.solve()
    comb = r.combine([(0, 1.5), (1, -2.0), (2, 0.5)])
    twice = r.combine([(0, 1.0), (2, 1.0)]).combine([(0, 1.0)])

    def kink(xi):  # w″ = 1e-3·δ(x − 1.2), simply supported
        return -0.0007 * xi * LENGTH + 1e-3 * max(xi * LENGTH - 1.2, 0.0)

    def parabolic(xi):  # w″ = 4e-3·4ξ(1 − ξ), simply supported
        return LENGTH**2 * 4e-3 * (4 * (xi**3 / 6 - xi**4 / 12) - xi / 3)

    for xi in (0.1, 0.25, 0.5, 0.8):
        assert comb.bar_disp_at(1, "dz", xi) == pytest.approx(2.0 * kink(xi) - 2.0 * parabolic(xi), rel=1e-9)
        assert twice.bar_disp_at(1, "dz", xi) == pytest.approx(2.0 * kink(xi), rel=1e-9)


@pytest.mark.parametrize("clamped", [False, True], ids=["simply supported", "clamped"])
@pytest.mark.parametrize("load, free", IMPOSED)
def test_imposed_curvature_deflects_as_its_integral(load, free, clamped):
    r = constant_bar(load, clamped)
    xis = [0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95]
    w, theta = deflection_with_ends(free, [xi * LENGTH for xi in xis], clamped)
    scale = max(abs(v) for v in w)
    for xi, wi, ti in zip(xis, w, theta):
        assert r.bar_disp_at(1, "dz", xi) == pytest.approx(wi, abs=1e-9 * scale), xi
        assert r.bar_disp_at(1, "ry", xi) == pytest.approx(ti, abs=1e-9 * scale / LENGTH), xi
    for xi, node in ((0.0, 1), (1.0, 2)):
        for dof in ("dz", "ry"):
            assert r.bar_disp_at(1, dof, xi) == pytest.approx(r.node_disp(node, dof), abs=1e-12 * scale)
