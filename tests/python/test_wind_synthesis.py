"""Stochastic wind synthesis against the spectral-representation sum written out here (with the
SplitMix64 phases), its variance and spectrum check, the Cholesky coupling of two stations, the
seed rules and the periodogram."""

import math

import pytest

import brasquel as b

U, SIGMA_U, SIGMA_W, L_U, L_W = 20.0, 2.0, 1.0, 100.0, 10.0
N_UP, N_FREQ, DT, N_STEPS = 1.0, 100, 0.25, 400  # N·dt = 1/dn: the frequencies are orthogonal
MASK = (1 << 64) - 1


def point(pos=(0.0, 0.0, 10.0), sigma_u=SIGMA_U):
    return b.WindPoint(pos, U, sigma_u, SIGMA_W, L_U, L_W)


def field(*points, c_y=8.0, c_z=10.0):
    return b.StochasticWindField(list(points) or [point()], "kaimal", c_y, c_z, N_UP, N_FREQ)


def s_u(f):
    return b.auto_spectrum("kaimal", "u", f, U, SIGMA_U, L_U)


def mix(z):
    z ^= z >> 30
    z = (z * 0xBF58476D1CE4E5B9) & MASK
    z ^= z >> 27
    z = (z * 0x94D049BB133111EB) & MASK
    z ^= z >> 31
    return z >> 11


def theta_u(seed, p, k):
    s = (seed + p * 0x9E3779B97F4A7C15 + k * 0xC2B2AE3D27D4EB4F) & MASK
    return 2.0 * math.pi * 2.0**-53 * mix((s + 0xD1B54A32D192ED03) & MASK)


def freqs():
    dn = N_UP / N_FREQ
    return [dn * k for k in range(1, N_FREQ + 1)]


def wave(amplitudes, seed, p, t):
    a = math.sqrt(2.0 * N_UP / N_FREQ)
    return a * sum(amp * math.cos(2.0 * math.pi * f * t + theta_u(seed, p, k))
                   for k, (f, amp) in enumerate(zip(freqs(), amplitudes)))


def test_one_station_is_the_cosine_sum():
    hist = b.synthesize_wind(field(), 7, DT, N_STEPS)
    u = hist.u[0]
    amps = [math.sqrt(s_u(f)) for f in freqs()]
    for i in (0, 1, 37, 399):
        assert u[i] == pytest.approx(wave(amps, 7, 0, i * DT), rel=1e-9, abs=1e-12)
    dn = N_UP / N_FREQ
    variance = sum(s_u(f) * dn for f in freqs())
    assert sum(x * x for x in u) / len(u) == pytest.approx(variance, rel=1e-12)


def test_psd_check_recovers_the_target():
    f = field()
    check = b.check_synthesized_psd(b.synthesize_wind(f, 3, DT, N_STEPS), f)
    for component in ("u", "w"):
        assert getattr(check, f"max_rel_error_{component}")(0, 0.0) < 1e-9
        assert getattr(check, f"variance_ratio_{component}")(0) == pytest.approx(1.0, rel=1e-9)
    assert check.max_rel_error_u(0, 1e9) == 0.0


@pytest.mark.parametrize("n_steps", [2000, 10000, 20000])
def test_psd_check_over_several_periods(n_steps):
    # dn = 0.01 Hz: 2000 steps of 0.05 s last one period 1/dn, the others five and ten.
    f = b.StochasticWindField([point()], "kaimal", 8.0, 10.0, 2.0, 200)
    check = b.check_synthesized_psd(b.synthesize_wind(f, 5, 0.05, n_steps), f)
    assert abs(check.variance_ratio_u(0) - 1.0) < 0.05
    assert abs(check.variance_ratio_w(0) - 1.0) < 0.05
    assert check.max_rel_error_u(0, 0.0) < 1e-6


def test_second_station_follows_the_cholesky_row():
    sep = 15.0
    hist = b.synthesize_wind(field(point(), point((0.0, sep, 10.0)), c_y=8.0, c_z=3.0), 11, DT, N_STEPS)
    coh = [math.exp(-2.0 * f * 8.0 * sep / (2.0 * U)) for f in freqs()]
    coupled = [c * math.sqrt(s_u(f)) for c, f in zip(coh, freqs())]
    own = [math.sqrt(s_u(f) * (1.0 - c * c)) for c, f in zip(coh, freqs())]
    for i in (0, 5, 250):
        t = i * DT
        assert hist.u[1][i] == pytest.approx(wave(coupled, 11, 0, t) + wave(own, 11, 1, t), rel=1e-9, abs=1e-12)


def test_seeds():
    f = field()
    first = b.synthesize_wind(f, 42, 0.1, 100)
    assert first.u == b.synthesize_wind(f, 42, 0.1, 100).u
    assert first.u != b.synthesize_wind(f, 43, 0.1, 100).u
    assert b.synthesize_wind(f, 2**64 - 1, 0.1, 10).n_steps == 10
    with pytest.raises(OverflowError):
        b.synthesize_wind(f, -1, 0.1, 10)
    with pytest.raises(TypeError):
        b.synthesize_wind(f, 1.0, 0.1, 10)


def test_histories_and_field_accessors():
    hist = b.synthesize_wind(field(point(sigma_u=0.0)), 1, 0.1, 20)
    assert hist.u == [[0.0] * 20]
    assert any(x != 0.0 for x in hist.w[0])
    assert (hist.dt, hist.n_steps, hist.n_stations()) == (0.1, 20, 1)
    assert hist.time(0) == 0.0 and hist.time(50) == pytest.approx(5.0)
    check = b.check_synthesized_psd(hist, field(point(sigma_u=0.0)))
    assert check.variance_ratio_u(0) == 0.0
    f = b.StochasticWindField([point()], "kaimal", 8, 10, 1.0, 4)
    assert f.dn == 0.25 and f.frequencies() == [0.25, 0.5, 0.75, 1.0]
    empty = b.StochasticWindField([point()], "kaimal", 8, 10, 1.0, 0)
    assert empty.frequencies() == [] and math.isinf(empty.dn)


@pytest.mark.parametrize("j", [1, 2**64 - 1])
def test_psd_check_station_out_of_range(j):
    f = field()
    check = b.check_synthesized_psd(b.synthesize_wind(f, 1, DT, 20), f)
    for method, args in (("max_rel_error_u", (j, 0.0)), ("max_rel_error_w", (j, 0.0)),
                         ("variance_ratio_u", (j,)), ("variance_ratio_w", (j,))):
        with pytest.raises(ValueError, match=f"^station {j} out of range$"):
            getattr(check, method)(*args)


@pytest.mark.parametrize("x, dt, expected", [
    ([], 0.1, []),
    ([1.0, 2.0], 0.0, []),
    ([1.0, 2.0], float("nan"), []),
    ([1.0], 0.5, [(0.0, 0.5)]),
    ([1.0, -1.0, 1.0, -1.0], 1.0, [(0.0, 0.0), (0.25, 0.0), (0.5, 4.0)]),
    ([1.0, 0.0, 0.0], 2.0, [(0.0, 2.0 / 3.0), (1.0 / 6.0, 4.0 / 3.0)]),
])
def test_periodogram(x, dt, expected):
    got = b.periodogram(x, dt)
    assert len(got) == len(expected)
    for (f, s), (f0, s0) in zip(got, expected):
        assert f == pytest.approx(f0) and s == pytest.approx(s0, abs=1e-12)
