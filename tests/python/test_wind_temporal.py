"""Temporal wind response of the one-mode bar: one hour against the spectral σ and mean, the
statistics' identities, seeds, a single step, the time-step refusals and the integrator words."""

import math

import pytest

import brasquel as b
from test_wind_buffeting import ZETA, aero, bars, turbulence

GRID = "wind: temporal-synthesis grid invalid - "
UNKNOWN = "unknown integrator '{}' (use 'average', 'linear' or 'hht:<alpha>')"


def setup():
    m, nodes = bars()
    omega = m.modal_analysis().omegas()[0]
    return m, nodes[1], 2.0 * ZETA / omega


def run(m, beta, seed=5, dt=0.05, n_steps=200, integrator="average", n_up=2.0, n_freq=200):
    opts = b.TemporalWindOptions(n_up, n_freq, 0.0, beta, integrator)
    return m.temporal_wind(turbulence(), aero(), seed, dt, n_steps, opts)


def test_one_hour_against_the_spectral_response():
    m, tip, beta = setup()
    r = run(m, beta, dt=0.05, n_steps=72000, n_freq=2000)
    spectral = m.spectral_buffeting(m.modal_analysis(), turbulence(b.FrequencyGrid(0.001, 2.0, 2000)), aero(), ZETA)
    assert (r.dt, r.n_steps) == (0.05, 72000)
    assert r.rms_at(tip, 1) == pytest.approx(spectral.rms_at(tip, 1), rel=0.15)
    assert r.mean_at(tip, 1) == pytest.approx(spectral.mean_at(tip, 1), rel=1e-12)
    low, high = r.fluct_range_at(tip, 1)
    assert low < 0.0 < high
    assert r.extremes_at(tip, 1) == (r.mean_at(tip, 1) + low, r.mean_at(tip, 1) + high)


def test_statistics_of_every_dof():
    m, _, beta = setup()
    r = run(m, beta)
    for node in (1, 2):
        for comp in range(6):
            low, high = r.fluct_range_at(node, comp)
            mean = r.mean_at(node, comp)
            assert r.extremes_at(node, comp) == (mean + low, mean + high)
            assert r.rms_at(node, comp) >= 0.0
        assert all(getattr(r, name)(node, 6) is None
                   for name in ("mean_at", "rms_at", "extremes_at", "fluct_range_at"))
    assert r.rms_at(99, 0) is None and r.fluct_range_at(2, 2) == (0.0, 0.0)


def test_seeds():
    m, tip, beta = setup()
    first = run(m, beta, seed=1)
    again, other = run(m, beta, seed=1), run(m, beta, seed=2)
    assert [first.rms_at(tip, 1), first.fluct_range_at(tip, 1)] == [again.rms_at(tip, 1), again.fluct_range_at(tip, 1)]
    assert first.rms_at(tip, 1) != other.rms_at(tip, 1)
    assert run(m, beta, seed=2**64 - 1).n_steps == 200


def test_one_step_from_rest():
    m, tip, beta = setup()
    r = run(m, beta, n_steps=1)
    assert r.n_steps == 1
    assert r.rms_at(tip, 1) == 0.0 and r.fluct_range_at(tip, 1) == (0.0, 0.0)
    assert r.extremes_at(tip, 1) == (r.mean_at(tip, 1),) * 2


@pytest.mark.parametrize("kwargs, message", [
    (dict(dt=0.0), GRID + "time step dt must be finite and > 0 (got 0)"),
    (dict(dt=float("inf")), GRID + "time step dt must be finite and > 0 (got inf)"),
    (dict(n_steps=0), GRID + "n_steps must be >= 1"),
    (dict(dt=0.5), GRID + "cutoff n_up = 2 exceeds the Nyquist frequency 1/(2 dt) = 1 of the time step"),
    (dict(n_freq=0), GRID + "n_freq (number of frequency intervals) must be >= 1"),
    (dict(n_up=0.0), GRID + "cutoff n_up must be finite and > 0 (got 0)"),
])
def test_grid_refusals(kwargs, message):
    m, _, beta = setup()
    with pytest.raises(ValueError) as raised:
        run(m, beta, **kwargs)
    assert str(raised.value) == message


# Words that name one scheme give the same response; the schemes differ from one another.
@pytest.mark.parametrize("words", [
    ("average", "AVERAGE", "Average_Acceleration"),
    ("linear", "LINEAR_acceleration"),
    ("hht:-0.1", "HHT:-0.1", "hht:-1e-1", "hht:-0.10"),
    ("hht:0", "hht:+0", "hht:-0"),
])
def test_integrator_words_name_one_scheme(words):
    m, tip, beta = setup()
    first = run(m, beta, integrator=words[0]).rms_at(tip, 1)
    assert all(run(m, beta, integrator=w).rms_at(tip, 1) == first for w in words[1:])


def test_schemes_differ():
    m, tip, beta = setup()
    rms = {w: run(m, beta, dt=0.1, integrator=w).rms_at(tip, 1) for w in ("average", "linear", "hht:-0.3")}
    assert len(set(rms.values())) == 3
    assert rms["average"] == run(m, beta, dt=0.1, integrator="hht:0").rms_at(tip, 1)


@pytest.mark.parametrize("word, message", [
    ("hht:", "bad hht alpha ''"),
    ("hht:abc", "bad hht alpha 'abc'"),
    ("HHT:ABC", "bad hht alpha 'abc'"),
    ("hht:+-0.1", "bad hht alpha '+-0.1'"),
    ("hht:++0.1", "bad hht alpha '++0.1'"),
    ("hht: -0.1", "bad hht alpha ' -0.1'"),
    ("hht:-0.1 ", "bad hht alpha '-0.1 '"),
    ("hht:+", "bad hht alpha '+'"),
    ("hht:0.1", "hht alpha 0.1 must lie in [-1/3, 0]"),
    ("hht:+0.1", "hht alpha 0.1 must lie in [-1/3, 0]"),
    ("hht:-0.8", "hht alpha -0.8 must lie in [-1/3, 0]"),
    ("hht:-0.33334", "hht alpha -0.33334 must lie in [-1/3, 0]"),
    ("hht:nan", "hht alpha NaN must lie in [-1/3, 0]"),
    ("hht", UNKNOWN.format("hht")),
    ("", UNKNOWN.format("")),
    ("Newmark", UNKNOWN.format("newmark")),
])
def test_integrator_refusals(word, message):
    with pytest.raises(ValueError) as raised:
        b.TemporalWindOptions(1.0, 10, 0.0, 0.0, word)
    assert str(raised.value) == message


def test_alpha_at_the_bounds_is_accepted():
    for word in ("hht:-0.3333333333333333", "hht:0", "hht:-0.0"):
        b.TemporalWindOptions(1.0, 10, 0.0, 0.0, word)
