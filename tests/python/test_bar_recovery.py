"""Forces and displacements inside bars against closed forms: bars on a Winkler bed, released
ends and axial span loads (one element is exact), Hetényi's infinite beam (mesh-converged)."""

import math

import pytest

import brasquel

E, A, IY, IZ, IX = 1.0e7, 0.1, 2.0e-3, 3.0e-3, 1.5e-3


def straight_model(xs):
    m = brasquel.Model()
    for x in xs:
        m.add_node(x, 0.0, 0.0)
    return m, m.add_material(E), m.add_section(sx=A, ix=IX, iy=IY, iz=IZ)


def free_beam_on_soil(zoned):
    """Four bars on a bed in every direction, no support: a uniform load settles them rigidly."""
    k, q, lb = 2.0e3, 6.0, 2.0
    m, mat, sec = straight_model([i * lb for i in range(5)])
    lc = m.load_case()
    for i in range(4):
        bar = m.add_bar(i + 1, i + 2, sec, mat)
        if zoned:
            m.bar_soil_zones(bar, [[k, k, k, k, 0.7 * lb], [k, k, k, k, lb]])
        else:
            m.bar_soil(bar, k, k, k, k)
        lc.bar_uniform(bar, wz=-q)
    probes = []
    for bar in range(1, 5):
        for xi in (0.0, 0.3, 0.55, 1.0):
            probes.append((bar, "disp", "dz", xi, -q / k, q / k))
            probes += [(bar, "force", c, xi, 0.0, q * lb) for c in ("ty", "tz")]
            probes += [(bar, "force", c, xi, 0.0, q * lb * lb) for c in ("my", "mz")]
    return m, probes


def hinge_at_far_end():
    """One bar clamped at both nodes with its far end released: a propped cantilever."""
    length, q, ei = 5.0, 4.0, E * IY
    m, mat, sec = straight_model([0.0, length])
    m.add_bar(1, 2, sec, mat, ry_ex=True)
    m.support(1, "dx dy dz rx ry rz")
    m.support(2, "dx dy dz ry rz")  # free to twist: one equation left
    m.load_case().bar_uniform(1, wz=-q)

    def w(x):
        return -q * x * x * (3 * length**2 - 5 * length * x + 2 * x * x) / (48 * ei)

    def theta_y(x):  # −dw/dx
        return q * (6 * length**2 * x - 15 * length * x * x + 8 * x**3) / (48 * ei)

    scale = q * length**4 / ei
    probes = [(1, "disp", "dz", xi, w(xi * length), scale) for xi in (0.2, 0.5, 0.8)]
    probes += [(1, "disp", "ry", xi, theta_y(xi * length), scale / length) for xi in (0.5, 1.0)]
    return m, probes


def axial_point_load():
    """Clamped at both ends, an axial force P at a: u(a) = P·a·(L − a)/(E·A·L)."""
    length, p, a = 6.0, 12.0, 0.3
    m, mat, sec = straight_model([0.0, length])
    m.add_bar(1, 2, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    m.support(2, "dx dy dz ry rz")
    m.load_case().bar_concentrated(1, a, fx=p, local=True)

    def u(xi):
        x, at = xi * length, a * length
        return p * (x * (length - at) if x <= at else at * (length - x)) / (E * A * length)

    return m, [(1, "disp", "dx", xi, u(xi), p * length / (E * A)) for xi in (0.15, 0.3, 0.7)]


def uniform_axial_load():
    """Clamped at both ends, a uniform axial load q: u(x) = q·x·(L − x)/(2EA)."""
    length, q = 6.0, 7.0
    m, mat, sec = straight_model([0.0, length])
    m.add_bar(1, 2, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    m.support(2, "dx dy dz ry rz")
    m.load_case().bar_uniform(1, wx=q, local=True)
    return m, [
        (1, "disp", "dx", xi, q * xi * length * (1 - xi) * length / (2 * E * A), q * length**2 / (E * A))
        for xi in (0.2, 0.5, 0.9)
    ]


@pytest.mark.parametrize(
    "build",
    [
        pytest.param(lambda: free_beam_on_soil(False), id="free beam on a uniform bed"),
        pytest.param(lambda: free_beam_on_soil(True), id="free beam on a zoned bed"),
        pytest.param(hinge_at_far_end, id="clamped bar hinged at its far end"),
        pytest.param(axial_point_load, id="axial point load in a clamped bar"),
        pytest.param(uniform_axial_load, id="uniform axial load in a clamped bar"),
    ],
)
def test_inside_bars_matches_closed_forms(build):
    m, probes = build()
    r = m.solve()
    for bar, kind, word, xi, expected, scale in probes:
        got = r.bar_disp_at(bar, word, xi) if kind == "disp" else r.bar_force_at(bar, word, xi)
        assert got == pytest.approx(expected, abs=1e-9 * scale), (kind, word, bar, xi)


def test_hetenyi_moment_under_the_load_converges_with_the_mesh():
    """Infinite beam on a bed, point load P: M = P/(4β) under the load, β = (k/(4EI))^¼. The
    mesh is not exact here: the error must shrink with each refinement, below 1e-4 at the end."""
    k, p, half = 1.0e4, 50.0, 20.0
    beta = (k / (4 * E * IY)) ** 0.25
    errors = []
    for per_side in (20, 40, 80):
        h = half / per_side
        m, mat, sec = straight_model([-half + i * h for i in range(2 * per_side + 1)])
        for i in range(2 * per_side):
            m.bar_soil(m.add_bar(i + 1, i + 2, sec, mat), k, k, k, k)
        m.load_case().nodal_force(per_side + 1, fz=-p)
        r = m.solve()
        left = r.bar_force_at(per_side, "My", 1.0)
        assert r.bar_force_at(per_side + 1, "My", 0.0) == pytest.approx(left, rel=1e-9)
        errors.append(abs(abs(left) - p / (4 * beta)) / (p / (4 * beta)))
    assert errors == sorted(errors, reverse=True)
    assert errors[-1] < 1e-4


def test_twist_inside_bars_on_a_torsional_bed_follows_the_torque_diagram():
    """A shaft on a torsional bed kmx, held at one end, a torque T at the other: θ(x) =
    T·sinh(λx)/(GJ·λ·cosh(λL)), λ = √(kmx/GJ). The mesh is not exact; between the nodes the twist
    must be no worse than at them (a straight line between the nodes is about twice as far off),
    and a combination must carry it."""
    nu, length, kmx, torque, n = 0.25, 10.0, 400.0, 50.0, 8
    gj = E / (2 * (1 + nu)) * IX
    lam = (kmx / gj) ** 0.5

    def theta(x):
        return torque / (gj * lam) * math.sinh(lam * x) / math.cosh(lam * length)

    m = brasquel.Model()
    for i in range(n + 1):
        m.add_node(i * length / n, 0.0, 0.0)
    mat, sec = m.add_material(E, nu=nu), m.add_section(sx=A, ix=IX, iy=IY, iz=IZ)
    for i in range(n):
        m.bar_soil(m.add_bar(i + 1, i + 2, sec, mat), 0.0, 0.0, 0.0, kmx)
    m.support(1, "dx dy dz rx ry rz")
    for i in range(2, n + 2):
        m.support(i, "dx dy dz ry rz")
    m.load_case().nodal_force(n + 1, mx=torque)
    r = m.solve()
    at_nodes = max(abs(r.node_disp(i + 1, "rx") - theta(i * length / n)) for i in range(n + 1))
    between = max(abs(r.bar_disp_at(b, "rx", 0.5) - theta((b - 0.5) * length / n)) for b in range(1, n + 1))
    assert between <= 1.05 * at_nodes
    doubled = r.combine([(0, 2.0)])
    for b in (1, 5, n):
        assert doubled.bar_disp_at(b, "rx", 0.3) == pytest.approx(2 * r.bar_disp_at(b, "rx", 0.3), rel=1e-12)


# --- released ends on a Winkler bed ------------------------------------------------------------

EI_BED, K_BED, P_TIP = 6.0e8, 5.0e6, 1.0e5


def bar_on_bed(length, n, clamped_and_released):
    """A grill bar along X on a bed kfz in n elements, loaded by P downward at its free tip; node 1
    either clamped with the first element released there, or pinned (free to turn)."""
    m = brasquel.Model("grill")
    for i in range(n + 1):
        m.add_node(i * length / n, 0.0, 0.0)
    mat, sec = m.add_material(EI_BED), m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0)
    for i in range(n):
        bar = m.add_bar(i + 1, i + 2, sec, mat, ry_or=clamped_and_released and i == 0)
        m.bar_soil(bar, 0.0, 0.0, K_BED, 0.0)
    m.support(1, "dz rx ry" if clamped_and_released else "dz rx")
    m.load_case().nodal_force(n + 1, fz=-P_TIP)
    return m.solve()


def pinned_beam_on_bed_tip(length):
    """Tip deflection of a beam on an elastic foundation, pinned at x = 0 and loaded at its free
    end: w = e^(βx)(c1 cos βx + c2 sin βx) + e^(−βx)(c3 cos βx + c4 sin βx) with w(0) = w''(0) = 0,
    w''(L) = 0 and EI w'''(L) = P (downward P)."""
    beta = (K_BED / (4 * EI_BED)) ** 0.25

    def derivatives(x):
        """Rows: w, w'', w''' at x; columns: the four basis functions."""
        rows = [[], [], []]
        for s in (1.0, -1.0):
            e = math.exp(s * beta * x)
            c, sn = math.cos(beta * x), math.sin(beta * x)
            # d/dx of e^(sβx)(a cos + b sin) maps (a, b) to β(s a + b, s b − a)
            for a, b0 in ((1.0, 0.0), (0.0, 1.0)):
                values = []
                ca, cb = a, b0
                for _ in range(4):
                    values.append(e * (ca * c + cb * sn))
                    ca, cb = beta * (s * ca + cb), beta * (s * cb - ca)
                rows[0].append(values[0])
                rows[1].append(values[2])
                rows[2].append(values[3])
        return rows

    at0, at_l = derivatives(0.0), derivatives(length)
    matrix = [at0[0], at0[1], at_l[1], at_l[2]]
    rhs = [0.0, 0.0, 0.0, P_TIP / EI_BED]
    for col in range(4):  # Gaussian elimination with partial pivoting
        pivot = max(range(col, 4), key=lambda r: abs(matrix[r][col]))
        matrix[col], matrix[pivot] = matrix[pivot], matrix[col]
        rhs[col], rhs[pivot] = rhs[pivot], rhs[col]
        for r in range(col + 1, 4):
            f = matrix[r][col] / matrix[col][col]
            matrix[r] = [x - f * y for x, y in zip(matrix[r], matrix[col])]
            rhs[r] -= f * rhs[col]
    coeffs = [0.0] * 4
    for r in range(3, -1, -1):
        coeffs[r] = (rhs[r] - sum(matrix[r][j] * coeffs[j] for j in range(r + 1, 4))) / matrix[r][r]
    return sum(w * c for w, c in zip(derivatives(length)[0], coeffs))


@pytest.mark.parametrize("n", [1, 4])
def test_a_release_on_a_bed_is_a_pin(n):
    length = 8.0
    released, pinned = bar_on_bed(length, n, True), bar_on_bed(length, n, False)
    assert released.node_disp(n + 1, "dz") == pytest.approx(pinned.node_disp(n + 1, "dz"), rel=1e-9)
    assert released.reaction(1, "dz") == pytest.approx(pinned.reaction(1, "dz"), rel=1e-9)
    moment = P_TIP * length
    for bar in (1, n):
        for xi in (0.0, 0.25, 0.5, 1.0):
            assert released.bar_force_at(bar, "my", xi) == pytest.approx(
                pinned.bar_force_at(bar, "my", xi), rel=1e-9, abs=1e-9 * moment)
    assert released.bar_force_at(1, "my", 0.0) == 0.0


def test_a_released_bar_on_a_bed_converges_to_the_pinned_beam_on_elastic_foundation():
    length = 8.0
    exact = pinned_beam_on_bed_tip(length)
    assert exact < 0.0
    assert bar_on_bed(length, 16, True).node_disp(17, "dz") == pytest.approx(exact, rel=2e-6)


def test_a_hinge_between_two_beams_on_a_bed_carries_no_moment():
    span, n = 10.0, 4
    for per_side in (1, n):
        m = brasquel.Model("grill")
        for i in range(2 * per_side + 1):
            m.add_node(i * span / per_side, 0.0, 0.0)
        mat, sec = m.add_material(EI_BED), m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0)
        lc = m.load_case()
        for i in range(2 * per_side):
            bar = m.add_bar(i + 1, i + 2, sec, mat, ry_ex=i == per_side - 1)
            m.bar_soil(bar, 0.0, 0.0, K_BED, 0.0)
            if i < per_side:
                lc.bar_uniform(bar, wz=-2.0e4)
        m.support(1, "rx")
        lc.nodal_force(per_side + 1, fz=-P_TIP)
        r = m.solve()
        scale = P_TIP * span
        assert r.bar_force_at(per_side, "my", 1.0) == 0.0
        assert r.bar_force_at(per_side + 1, "my", 0.0) == pytest.approx(0.0, abs=1e-9 * scale)
