"""Mass and damping inputs: lumped and consistent line masses, nodal mass blocks, Rayleigh
damping and composite modal damping, against closed forms and exact integrals."""

import math

import numpy as np
import pytest

import brasquel

# --- line masses --------------------------------------------------------------------------------

LAWS = [
    ("uni", [2.0], lambda x: 2.0 + 0 * x),
    ("LIN", [1.0, 4.0], lambda x: 1.0 * (1 - x) + 4.0 * x),
    ("parabol", [1.0, 3.0, 2.0], lambda x: 1.0 + (4 * 3.0 - 2.0 - 3 * 1.0) * x + 2 * (1.0 + 2.0 - 2 * 3.0) * x * x),
]


def integral(f, degree=8):
    """Exact integral over [0, 1] of a polynomial of degree <= 2*degree - 1 (Gauss-Legendre)."""
    x, w = np.polynomial.legendre.leggauss(degree)
    return float(np.sum(0.5 * w * f(0.5 * (x + 1))))


@pytest.mark.parametrize("kind, params, law", LAWS)
def test_lumped_line_mass_keeps_total_and_centroid(kind, params, law):
    l = 2.5
    origin, extremity = brasquel.line_mass_lumped(kind, params, l)
    total = l * integral(law)
    assert origin + extremity == pytest.approx(total, rel=1e-13)
    assert extremity * l == pytest.approx(l * l * integral(lambda x: x * law(x)), rel=1e-13)


def test_lumped_line_mass_cases():
    assert brasquel.line_mass_lumped("uni", [2.0], 3.0) == (3.0, 3.0)
    assert brasquel.line_mass_lumped("LIN", [0.0, 6.0], 1.0) == pytest.approx((1.0, 2.0), rel=1e-15)
    assert brasquel.line_mass_lumped("parabol", [1.0, 1.0, 1.0], 2.0) == pytest.approx((1.0, 1.0), rel=1e-15)
    assert brasquel.line_mass_lumped("lin", [1.0, -1.0], 1.0) == (0.0, 0.0)
    assert brasquel.line_mass_lumped("uni", [2.0], 0.0) == (0.0, 0.0)
    assert brasquel.line_mass_lumped("uni", [-2.0], 1.0) == (-1.0, -1.0)  # negative values pass through


def hermite(x, l, sign):
    return [1 - 3 * x**2 + 2 * x**3, sign * l * (x - 2 * x**2 + x**3), 3 * x**2 - 2 * x**3, sign * l * (x**3 - x**2)]


def test_uniform_consistent_block():
    mu, l = 3.0, 2.0
    b = np.array(brasquel.consistent_line_mass_block("uni", [mu], l))
    assert b.shape == (12, 12)
    assert b == pytest.approx(b.T, abs=1e-12)
    assert b[1, 1] == pytest.approx(156 * mu * l / 420, rel=1e-12)
    assert b[1, 5] == pytest.approx(22 * mu * l * l / 420, rel=1e-12)
    assert b[2, 4] == pytest.approx(-22 * mu * l * l / 420, rel=1e-12)
    classical = mu * l / 420 * np.array([[156, 22 * l, 54, -13 * l], [22 * l, 4 * l * l, 13 * l, -3 * l * l],
                                         [54, 13 * l, 156, -22 * l], [-13 * l, -3 * l * l, -22 * l, 4 * l * l]])
    xy = [1, 5, 7, 11]
    assert b[np.ix_(xy, xy)] == pytest.approx(classical, rel=1e-12)
    # Without rotary or polar inertia the torsion rows are empty.
    assert not b[3].any() and not b[9].any()
    assert b[0, 0] == pytest.approx(mu * l / 3, rel=1e-12) and b[0, 6] == pytest.approx(mu * l / 6, rel=1e-12)


@pytest.mark.parametrize("kind, params, law", LAWS)
def test_varying_consistent_block_against_exact_integrals(kind, params, law):
    l = 1.5
    b = np.array(brasquel.consistent_line_mass_block(kind, params, l, iota_kind=kind, iota_params=params))
    for plane, sign in (([1, 5, 7, 11], 1.0), ([2, 4, 8, 10], -1.0)):
        for a in range(4):
            for c in range(4):
                exact = l * integral(lambda x: law(x) * hermite(x, l, sign)[a] * hermite(x, l, sign)[c])
                assert b[plane[a], plane[c]] == pytest.approx(exact, rel=1e-11, abs=1e-14)
    linear = [lambda x: 1 - x, lambda x: x]
    for (i, k) in ((0, 6), (3, 9)):  # axial with mu, torsion with iota (the same law here)
        for a, ia in enumerate((i, k)):
            for c, ic in enumerate((i, k)):
                assert b[ia, ic] == pytest.approx(l * integral(lambda x: law(x) * linear[a](x) * linear[c](x)),
                                                  rel=1e-12)
    # A rotary inertia adds its linear-shape mass on its own rotations only.
    rotary = np.array(brasquel.consistent_line_mass_block(kind, params, l, iota_kind=kind, iota_params=params,
                                                          riz_kind="lin", riz_params=[0.5, 1.0])) - b
    rz = [5, 11]
    expected = [[l * integral(lambda x: (0.5 * (1 - x) + x) * linear[a](x) * linear[c](x)) for c in range(2)]
                for a in range(2)]
    assert rotary[np.ix_(rz, rz)] == pytest.approx(np.array(expected), rel=1e-9)
    rotary[np.ix_(rz, rz)] = 0.0
    assert np.abs(rotary).max() == 0.0


# --- nodal blocks -------------------------------------------------------------------------------


def test_eccentric_point_mass():
    b = np.array(brasquel.eccentric_point_mass(2.0, (0.0, 0.0, 1.0)))
    assert list(np.diag(b)) == [2.0, 2.0, 2.0, 2.0, 2.0, 0.0]
    assert abs(b[0, 4]) == 2.0 and abs(b[1, 3]) == 2.0 and b[0, 4] == -b[1, 3]
    assert b == pytest.approx(b.T, abs=0)
    d, j, m = np.array([0.3, -0.2, 0.5]), np.array([0.1, 0.2, 0.3]), 4.0
    full = np.array(brasquel.eccentric_point_mass(m, d, j))
    cross = np.array([[0, -d[2], d[1]], [d[2], 0, -d[0]], [-d[1], d[0], 0]])
    expected = np.block([[m * np.eye(3), -m * cross], [m * cross, np.diag(j) + m * (d @ d * np.eye(3) - np.outer(d, d))]])
    assert full == pytest.approx(expected, rel=1e-14, abs=1e-15)


def test_nodal_mass_from_lower():
    plane = np.array(brasquel.nodal_mass_from_lower([1.0, 2.0, 3.0, 4.0, 5.0, 6.0]))
    assert plane[:3, :3].tolist() == [[1.0, 2.0, 4.0], [2.0, 3.0, 5.0], [4.0, 5.0, 6.0]]
    assert not plane[3:].any() and not plane[:, 3:].any()
    spatial = np.array(brasquel.nodal_mass_from_lower([float(i) for i in range(1, 22)]))
    assert spatial.tolist() == spatial.T.tolist()
    assert spatial[5, 5] == 21.0 and spatial[5, 0] == 16.0 and spatial[3, 2] == 9.0


# --- damping ------------------------------------------------------------------------------------


@pytest.mark.parametrize("z1, w1, z2, w2", [(0.05, 2.0, 0.05, 15.0), (0.02, 3.0, 0.07, 40.0), (0.05, 9.0, 0.01, 1.5)])
def test_rayleigh_round_trip(z1, w1, z2, w2):
    alpha, beta = brasquel.rayleigh_from_damping(z1, w1, z2, w2)
    assert brasquel.rayleigh_modal_ratio(alpha, beta, w1) == pytest.approx(z1, rel=1e-12)
    assert brasquel.rayleigh_modal_ratio(alpha, beta, w2) == pytest.approx(z2, rel=1e-12)
    if z1 == z2:
        assert alpha == pytest.approx(2 * z1 * w1 * w2 / (w1 + w2), rel=1e-12)
        assert beta == pytest.approx(2 * z1 / (w1 + w2), rel=1e-12)


def test_rayleigh_modal_ratio_edges():
    assert brasquel.rayleigh_modal_ratio(1.0, 0.01, 0.0) == 0.0
    assert brasquel.rayleigh_modal_ratio(1.0, 0.01, -2.0) == 0.0
    assert brasquel.rayleigh_modal_ratio(1.0, 0.01, 10.0, 2.0) == pytest.approx(2 * (0.05 + 0.05), rel=1e-15)


def test_composite_damping():
    assert brasquel.strain_energy_damping([(0.02, 1.0), (0.05, 3.0)]) == pytest.approx(0.0425, rel=1e-15)
    assert brasquel.strain_energy_damping([]) == 0.0
    assert brasquel.strain_energy_damping([(0.02, 1.0), (0.05, -1.0)]) == 0.0
    assert brasquel.modal_strain_energy([1.0, 2.0], [[2.0, 0.0], [0.0, 1.0]]) == 3.0
    assert brasquel.modal_strain_energy([1.0, -1.0], [[2.0, 1.0], [1.0, 2.0]]) == 1.0
    assert brasquel.modal_strain_energy([], []) == 0.0
    energies = [brasquel.modal_strain_energy([1.0, 2.0], [[2.0, 0.0], [0.0, 1.0]]),
                brasquel.modal_strain_energy([1.0], [[2.0]])]
    assert brasquel.strain_energy_damping(list(zip([0.05, 0.02], energies))) == pytest.approx(0.0425, rel=1e-15)
