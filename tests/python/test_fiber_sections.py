"""The fibre-section functions on rectangles of real laws: the tangent against its closed form,
planes recovered by the equilibrium solve, the moment-curvature plateau, the interaction's
curvature bound, and the shapes of the arguments."""

import math

import pytest

import brasquel

E, FY = 2e11, 3e8
B, H = 0.2, 0.4


def rectangle(ny, nz, law=0):
    dy, dz = B / ny, H / nz
    return [(-B / 2 + (i + 0.5) * dy, -H / 2 + (j + 0.5) * dz, dy * dz, law) for i in range(ny) for j in range(nz)]


ELASTIC = brasquel.fiber_law_ec3_bilinear(E, 1e30)
STEEL = brasquel.fiber_law_ec3_bilinear(E, FY)
EPS_U = 0.01
BOUNDED = brasquel.fiber_law_ec3_bilinear(E, FY, EPS_U)


@pytest.mark.parametrize("ny, nz", [(4, 10), (7, 3)])
def test_elastic_tangent_of_a_rectangle(ny, nz):
    s, k = brasquel.fiber_tangent_resultants(rectangle(ny, nz), [ELASTIC], (1e-4, 0.0, 0.0))
    diagonal = [E * B * H, E * H * B**3 / 12 * (1 - 1 / ny**2), E * B * H**3 / 12 * (1 - 1 / nz**2)]
    assert [k[i][i] for i in range(3)] == pytest.approx(diagonal, rel=1e-12)
    scale = E * B * H
    assert max(abs(k[i][j]) for i in range(3) for j in range(3) if i != j) < 1e-12 * scale
    assert s == pytest.approx([E * 1e-4 * B * H, 0.0, 0.0], abs=1e-9 * scale * 1e-4)


def test_tangent_columns_are_eps0_theta_z_theta_y():
    # one off-axis fibre: row 1 is Mz = sigma*A*y, column 1 its derivative by theta_z
    fiber = [(0.3, -0.2, 2.0, 0)]
    s, k = brasquel.fiber_tangent_resultants(fiber, [ELASTIC], (0.0, 1e-4, 0.0))
    assert s == pytest.approx([E * 2 * (-0.2e-4), E * 2 * (-0.2e-4) * 0.3, E * 2 * (-0.2e-4) * -0.2], rel=1e-12)
    expected = [[2, 0.6, -0.4], [0.6, 0.18, -0.12], [-0.4, -0.12, 0.08]]
    for row, want in zip(k, expected):
        assert row == pytest.approx([E * w for w in want], rel=1e-12)
    assert brasquel.fiber_resultants(fiber, [ELASTIC], 0.0, 1e-4, 0.0) == tuple(s)


def test_one_fibre_resultants_and_tangent():
    fiber, law = [(0.0, 0.0, 1.0, 0)], [brasquel.fiber_law_ec3_bilinear(2e11, 5e8)]
    assert brasquel.fiber_resultants(fiber, law, 0.001, 0.0, 0.0) == (2e8, 0.0, 0.0)
    assert brasquel.fiber_tangent_resultants(fiber, law, (0.001, 0.0, 0.0)) == (
        [2e8, 0.0, 0.0], [[2e11, 0.0, 0.0], [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]])


@pytest.mark.parametrize(
    "law, plane",
    [(ELASTIC, (2e-4, 1e-3, -3e-3)),
     (STEEL, (1e-3, 0.0, 1e-2)),  # fibres beyond y = 0.05 yield
     (STEEL, (-4e-4, 2e-3, 5e-3))],
)
def test_solve_resultants_recovers_the_plane(law, plane):
    fibers = rectangle(8, 16)
    targets = brasquel.fiber_resultants(fibers, [law], *plane)
    eps0, theta_y, theta_z, s, iterations = brasquel.fiber_solve_resultants(fibers, [law], targets)
    assert (eps0, theta_y, theta_z) == pytest.approx(plane, rel=1e-8, abs=1e-12)
    assert s == pytest.approx(list(targets), rel=1e-9, abs=1e-6 * FY * B * H * 1e-6)
    assert isinstance(iterations, int) and 1 <= iterations <= 400


def test_solve_axial_at_fixed_curvature():
    fibers = rectangle(4, 10)
    eps0, n, mz, my, iterations = brasquel.fiber_solve_axial(fibers, [ELASTIC], 1e-3, 0.0, 1e6)
    assert eps0 == pytest.approx(1e6 / (E * B * H), rel=1e-6)
    assert n == pytest.approx(1e6, rel=1e-6)
    assert my == pytest.approx(E * B * H**3 / 12 * (1 - 1 / 100) * 1e-3, rel=1e-6)
    assert isinstance(iterations, int)


def test_m_kappa_reaches_the_plastic_moment():
    fibers = rectangle(2, 10)  # even layer count: sum |z| A is b*h^2/4 exactly
    mp = FY * B * H**2 / 4
    # the fibres next to the axis yield once kappa*dz/2 > fy/E
    curvatures = [(0.0, 0.0), (1e-4, 0.0), (0.2, 0.0), (0.0, -0.2)]
    points = brasquel.fiber_m_kappa(fibers, [STEEL], 0.0, curvatures)
    assert [p[:2] for p in points] == curvatures
    assert points[0][3:] == pytest.approx((0.0, 0.0, 0.0), abs=1e-6)
    assert points[1][5] == pytest.approx(E * B * H**3 / 12 * 0.99 * 1e-4, rel=1e-6)
    assert points[2][5] == pytest.approx(mp, rel=1e-9)
    assert points[3][4] == pytest.approx(-FY * H * B**2 / 4, rel=1e-9)
    assert brasquel.fiber_m_kappa([], [], 0.0, []) == []


def test_interaction_curvature_bound_and_symmetry():
    fibers = rectangle(4, 10)
    z_out = H / 2 - H / 20
    y_out = B / 2 - B / 8
    points = brasquel.fiber_interaction(fibers, [BOUNDED], 0.0, [0.0, math.pi / 2, math.pi, 3 * math.pi / 2])
    assert [p[0] for p in points] == [0.0, math.pi / 2, math.pi, 3 * math.pi / 2]
    kappa = [p[1] for p in points]
    assert kappa == pytest.approx([EPS_U / y_out, EPS_U / z_out, EPS_U / y_out, EPS_U / z_out], rel=1e-6)
    for a, b in ((points[0], points[2]), (points[1], points[3])):
        assert a[1] == pytest.approx(b[1], rel=1e-9)
        assert a[4:] == pytest.approx(tuple(-m for m in b[4:]), rel=1e-9, abs=1e-6 * FY * B * H * H)
    assert points[1][5] > 0.0 and points[0][4] > 0.0


def test_shape_errors_name_the_argument():
    fibers, laws = rectangle(2, 2), [ELASTIC]
    cases = [
        (lambda: brasquel.fiber_resultants([[0.0, 0.0, 1.0, 0]], laws, 0, 0, 0), TypeError, "fibers"),
        (lambda: brasquel.fiber_resultants([(0.0, 0.0, 1.0)], laws, 0, 0, 0), ValueError, "fibers"),
        (lambda: brasquel.fiber_resultants([(0.0, 0.0, 1.0, -1)], laws, 0, 0, 0), OverflowError, "fibers"),
        (lambda: brasquel.fiber_resultants("ab", laws, 0, 0, 0), TypeError, "fibers"),
        (lambda: brasquel.fiber_resultants(fibers, [fibers], 0, 0, 0), TypeError, "laws"),
        (lambda: brasquel.fiber_tangent_resultants(fibers, laws, [0.0, 0.0, 0.0]), TypeError, "plane"),
        (lambda: brasquel.fiber_tangent_resultants(fibers, laws, (0.0, 0.0)), ValueError, "plane"),
        (lambda: brasquel.fiber_solve_resultants(fibers, laws, [0.0, 0.0, 0.0]), TypeError, "targets"),
        (lambda: brasquel.fiber_solve_resultants(fibers, laws, (0.0,) * 4), ValueError, "targets"),
        (lambda: brasquel.fiber_solve_resultants(fibers, laws, (0.0,) * 3, max_iterations=-1), OverflowError,
         "max_iterations"),
        (lambda: brasquel.fiber_m_kappa(fibers, laws, 0.0, [[0.0, 0.0]]), TypeError, "curvatures"),
        (lambda: brasquel.fiber_m_kappa(fibers, laws, 0.0, [(0.0, 0.0, 0.0)]), ValueError, "curvatures"),
        (lambda: brasquel.fiber_interaction(fibers, laws, 0.0, "0"), TypeError, "alphas"),
    ]
    for call, kind, name in cases:
        with pytest.raises(kind) as info:
            call()
        assert info.type is kind
        assert info.value.__notes__ == [f"while processing '{name}'"]


def test_laws_are_copied_at_the_call():
    law = brasquel.fiber_law_ec3_bilinear(E, FY)
    laws = [law]
    fibers = [(0.0, 0.0, 1.0, 0)]
    first = brasquel.fiber_resultants(fibers, laws, 1.0, 0.0, 0.0)
    laws[0] = ELASTIC
    assert first == (FY, 0.0, 0.0)
    assert brasquel.fiber_resultants(fibers, (law,), 1.0, 0.0, 0.0) == first
