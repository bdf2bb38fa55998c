"""Buffeting force map, force cross-spectrum and the two together, against the force blocks
written out here and the velocity matrix of the stations."""

import math

import pytest

import brasquel as b

COEFFS = (1.0, 0.2, 0.05, 0.0, 3.0, 1.0)  # C_D, C_L, C_M, C_D', C_L', C_M'


def point(pos=(0.0, 0.0, 10.0), u=20.0):
    return b.WindPoint(pos, u, 2.0, 1.0, 100.0, 10.0)


def station(pos=(0.0, 0.0, 10.0), coeffs=COEFFS):
    return b.BuffetingStation(point(pos), coeffs, 10.0, 1.2)


def close(a, b_, rel=1e-12, abs_=1e-9):
    assert len(a) == len(b_)
    for row, expected in zip(a, b_):
        assert row == pytest.approx(expected, rel=rel, abs=abs_)


@pytest.mark.parametrize("n", [0.01, 0.1, 7.0])
def test_one_station_map(n):
    # q_B = 0.5·1.2·20²·10 = 2400
    close(b.buffeting_force_map([station()], n), [[240, 0, -24], [48, 0, 480], [120, 0, 1200]])


def test_map_is_block_diagonal():
    m = b.buffeting_force_map([station(), station((5.0, 0.0, 10.0), (2.0, 0, 0, 0, 0, 0))], 0.1)
    assert len(m) == 6 and all(len(row) == 6 for row in m)
    assert all(m[i][j] == 0.0 for i in range(6) for j in range(6) if i // 3 != j // 3)
    assert m[3][3] == pytest.approx(480.0)


def test_empty_inputs():
    assert b.buffeting_force_map([], 0.1) == []
    assert b.force_cross_psd([], []) == []
    assert b.force_cross_psd([[1, 0], [0, 1]], [[2, 3], [3, 4]]) == [[2, 3], [3, 4]]


@pytest.mark.parametrize("positions", [
    [(0.0, 0.0, 10.0)],
    [(0.0, 0.0, 10.0), (0.0, 0.0, 10.0)],
    [(0.0, 0.0, 10.0), (3.0, 12.0, 14.0)],
])
def test_force_psd_is_map_on_velocity_matrix(positions):
    n = 0.2
    stations = [station(p) for p in positions]
    got = b.buffeting_force_psd(stations, "kaimal", 8.0, 10.0, n)
    expected = b.force_cross_psd(b.buffeting_force_map(stations, n),
                                 b.cross_spectral_velocity([point(p) for p in positions], "kaimal", 8.0, 10.0, n))
    close(got, expected, rel=1e-13, abs_=0.0)


def test_one_station_drag_spectrum():
    n = 0.3
    s_u = b.auto_spectrum("kaimal", "u", n, 20.0, 2.0, 100.0)
    s_w = b.auto_spectrum("kaimal", "w", n, 20.0, 1.0, 10.0)
    psd = b.buffeting_force_psd([station()], "kaimal", 8.0, 10.0, n)
    assert psd[0][0] == pytest.approx(240.0**2 * s_u + 24.0**2 * s_w, rel=1e-13)
    assert psd[2][2] == pytest.approx(120.0**2 * s_u + 1200.0**2 * s_w, rel=1e-13)
