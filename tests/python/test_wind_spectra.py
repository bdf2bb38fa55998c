"""Velocity spectra, Davenport coherence and the cross-spectral velocity matrix."""

import math

import pytest

import brasquel as b

U, SIGMA, L = 20.0, 2.0, 100.0


def variance(spectrum, component):
    """∫ S dn by the trapezoid rule in ln n over 1e-6 … 1e4 Hz."""
    lo, hi, steps = math.log(1e-6), math.log(1e4), 20000
    h = (hi - lo) / steps
    values = []
    for i in range(steps + 1):
        n = math.exp(lo + i * h)
        values.append(n * b.auto_spectrum(spectrum, component, n, U, SIGMA, L))
    return h * (sum(values) - 0.5 * (values[0] + values[-1]))


@pytest.mark.parametrize("spectrum, component",
                         [("kaimal", "u"), ("von_karman", "u"), ("kaimal", "w"), ("von_karman", "w")])
def test_spectra_carry_the_variance(spectrum, component):
    assert variance(spectrum, component) == pytest.approx(SIGMA ** 2, rel=2e-3)


C_W = 3.36 * 10 ** -0.6 * (0.6 * math.pi) / math.sin(0.6 * math.pi)


@pytest.mark.parametrize(
    "spectrum, component, l_x, expected",
    [("von_karman", "U", 100.0, 4.0 * (2.0 / 18.7 ** (5.0 / 6.0)) / 0.1),  # uppercase accepted
     ("von_karman", "u", 100.0, 6.969827),
     ("kaimal", "u", 100.0, (200.0 / 6.0) * 0.5 / 26.0 ** (5.0 / 3.0) * 4.0 / 0.1),
     ("kaimal", "u", 100.0, 2.921594),  # a sixth of the unnormalised shape's 17.529563
     ("kaimal", "w", 100.0, 9.680722),  # not the unnormalised 16.193541
     ("von_karman", "W", 100.0, 9.680722),
     ("kaimal", "w", 1000.0, 3.36 * 5.0 / (1.0 + 10.0 * 5.0 ** (5.0 / 3.0)) / C_W * 4.0 / 0.1)],
)
def test_spectrum_values(spectrum, component, l_x, expected):
    # n 0.1, U 20, sigma 2
    assert b.auto_spectrum(spectrum, component, 0.1, 20.0, 2.0, l_x) == pytest.approx(expected, rel=1e-6)


def test_c_w_is_the_stated_constant():
    assert C_W == pytest.approx(1.6727617, rel=1e-7)


@pytest.mark.parametrize(
    "args, expected",
    [(("kaimal", "v", 1.0, -5.0, -1.0, 0.0), 0.0),  # v returns before U, sigma and L are checked
     (("von karman", "u", 0.1, 20.0, 0.0, 100.0), 0.0),
     (("kaimal", "u", 0.1, 20.0, 0.0, 100.0), 0.0)],
)
def test_spectra_that_are_zero(args, expected):
    assert b.auto_spectrum(*args) == expected


@pytest.mark.parametrize(
    "args, expected",
    [((0.0, 10.0, 5.0, 20.0, 25.0, 8.0, 10.0), 1.0),
     ((0.5, 10.0, 5.0, 20.0, 25.0, 8.0, 10.0), math.exp(-2 * 0.5 * math.hypot(80.0, 50.0) / 45.0)),
     ((0.5, -10.0, 5.0, 20.0, 25.0, 8.0, 10.0), math.exp(-2 * 0.5 * math.hypot(80.0, 50.0) / 45.0)),
     ((0.5, 10.0, 5.0, 20.0, 25.0, 0.0, 0.0), 1.0)],
)
def test_davenport_coherence(args, expected):
    assert b.davenport_coherence(*args) == pytest.approx(expected, rel=1e-14)


def point(pos, u, sigma_u=2.0, sigma_w=1.0, l_u=100.0, l_w=10.0):
    return b.WindPoint(pos, u, sigma_u, sigma_w, l_u, l_w)


def test_empty_and_one_point_matrices():
    assert b.cross_spectral_velocity([], "kaimal", 8.0, 10.0, 0.1) == []
    m = b.cross_spectral_velocity((point((0.0, 0.0, 10.0), 20.0),), "kaimal", 8.0, 10.0, 0.1)
    s_u = b.auto_spectrum("kaimal", "u", 0.1, 20.0, 2.0, 100.0)
    s_w = b.auto_spectrum("kaimal", "w", 0.1, 20.0, 1.0, 10.0)
    assert m == [[s_u, 0.0, 0.0], [0.0, 0.0, 0.0], [0.0, 0.0, s_w]]


def test_points_apart_in_x_only_are_fully_coherent():
    a = point((0.0, 3.0, 10.0), 20.0, sigma_u=2.0, l_u=100.0)
    c = point((50.0, 3.0, 10.0), 25.0, sigma_u=3.0, l_u=150.0)
    m = b.cross_spectral_velocity([a, c], "von_karman", 8.0, 10.0, 0.3)
    s0 = b.auto_spectrum("von_karman", "u", 0.3, 20.0, 2.0, 100.0)
    s1 = b.auto_spectrum("von_karman", "u", 0.3, 25.0, 3.0, 150.0)
    assert m[0][3] == pytest.approx(math.sqrt(s0 * s1), rel=1e-14)
    assert m[3][0] == m[0][3]


def test_matrix_uses_global_y_and_z_separations():
    a = point((0.0, 0.0, 10.0), 20.0)
    c = point((7.0, 4.0, 13.0), 30.0)
    n = 0.2
    m = b.cross_spectral_velocity([a, c], "kaimal", 8.0, 10.0, n)
    coh = b.davenport_coherence(n, 4.0, 3.0, 20.0, 30.0, 8.0, 10.0)
    for c_index in (0, 2):
        assert m[c_index][3 + c_index] == pytest.approx(
            coh * math.sqrt(m[c_index][c_index] * m[3 + c_index][3 + c_index]), rel=1e-14)
    # no u-w, u-v or v-w cross-spectra, and no v at all
    assert all(m[i][j] == 0.0 for i in range(6) for j in range(6) if i % 3 != j % 3 or i % 3 == 1)
