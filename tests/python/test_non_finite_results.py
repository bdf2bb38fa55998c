"""No result that is not a number: a conditionally stable scheme beyond its stability limit stops
at the first instant that is not finite and names it, and inputs that could only give NaN, an
overflow or a double count are refused with their value before any work."""

import math
import re
import types

import pytest

import brasquel as b
from test_time_history import K, oscillator
from test_wind_buffeting import aero, turbulence
from test_wind_buffeting import bars as wind_bars

OMEGA = math.sqrt(K)  # the oscillator's one mode
LIMIT = "omega*dt <= 3.464101615137754"  # √12: the linear-acceleration scheme, undamped


def num(x):
    """A number as messages write it: shortest digits, no ".0"."""
    return repr(x).removesuffix(".0")


def stopped(prefix, who, what, dt):
    """The refusal of a run that stopped being finite: any step, this dt, the linear scheme's limit."""
    return re.compile(
        "^" + re.escape(prefix + who + ": " + what) + r" is no longer finite at step \d+ \(t = [0-9.]+\): "
        + re.escape(f"dt = {num(dt)} is beyond the stability limit {LIMIT} of the conditionally stable scheme "
                    "(gamma = 0.5, beta = 0.16666666666666666) for the highest frequency; use a smaller dt or the "
                    "unconditionally stable average-acceleration scheme") + "$")


def step_of(message):
    return int(re.search(r"at step (\d+) ", message).group(1))


def test_linear_acceleration_beyond_its_limit_stops_the_time_histories():
    m, _, _ = oscillator()
    dt = 4.0 / OMEGA  # ω·dt = 4 > √12: the amplitude grows by 1.8 per step
    rows = [[0.0]] * 3000
    with pytest.raises(ValueError) as caught:
        m.time_history(dt, rows, u0=[1.0], scheme="linear")
    text = str(caught.value)
    assert stopped("time history failed: assembly error: unsupported: ", "time_integrate", "the response",
                   dt).match(text), text
    # Every instant before the named one is returned, finite.
    u = m.time_history(dt, rows[:step_of(text)], u0=[1.0], scheme="linear")[0]
    assert all(math.isfinite(row[0]) for row in u)
    # The average scheme is stable at this step, the linear one just inside its limit.
    for scheme, step in (("average", dt), ("linear", 3.4 / OMEGA)):
        u = m.time_history(step, rows, u0=[1.0], scheme=scheme)[0]
        assert max(abs(row[0]) for row in u) < 10.0

    modal = m.modal_analysis()
    force = [[0.0] * 12 for _ in range(3000)]
    force[0][6] = 1.0
    with pytest.raises(ValueError) as caught:
        modal.time_history_modal(dt, force, [0.0], scheme="linear")
    omega_dt = modal.omegas()[0] * dt
    assert stopped("modal time history failed: assembly error: unsupported: ", "time_history_modal",
                   f"mode 0 (omega*dt = {num(omega_dt)})", dt).match(str(caught.value)), str(caught.value)


def test_linear_acceleration_beyond_its_limit_stops_the_temporal_wind():
    m, _ = wind_bars()
    omega = m.modal_analysis().omegas()[0]
    dt = 4.0 / omega
    opts = b.TemporalWindOptions(0.4 / dt, 50, 0.0, 0.0, "linear")
    with pytest.raises(ValueError) as caught:
        m.temporal_wind(turbulence(), aero(), 5, dt, 3000, opts)
    assert stopped("wind: temporal-wind Newmark integration failed - assembly error: unsupported: ", "time_integrate", "the response",
                   dt).match(str(caught.value)), str(caught.value)
    stable = b.TemporalWindOptions(0.4 / dt, 50, 0.0, 0.0, "average")
    r = m.temporal_wind(turbulence(), aero(), 5, dt, 3000, stable)
    assert math.isfinite(r.rms_at(2, 1))


def test_linear_acceleration_beyond_its_limit_stops_the_hslm_sweep():
    # The station model's bars carry mass here; its stiffest modes are far beyond √12/dt.
    m = b.Model()
    nodes = [m.add_node(2.5 * i, 0.0, 0.0) for i in range(9)]
    mat, sec = m.add_material(E=2e8, rho=2.5), m.add_section(sx=0.5, ix=0.05, iy=0.04, iz=0.04)
    for a, c in zip(nodes, nodes[1:]):
        m.add_bar(a, c, sec, mat)
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[-1], "dy dz")
    path = [(n, 2.5 * i) for i, n in enumerate(nodes)]
    with pytest.raises(ValueError) as caught:
        m.hslm_resonance_sweep(path, [(0.0, -100.0)], [], 2, 10, [1.0], scheme="linear", nsteps_per_crossing=2000)
    text = str(caught.value)
    assert text.startswith("HSLM resonance sweep failed: assembly error: unsupported: time_integrate: the response "
                           "is no longer finite at step "), text
    assert f"dt = {num(20.0 / 1.0 / 2000)} is beyond the stability limit {LIMIT}" in text
    peaks = m.hslm_resonance_sweep(path, [(0.0, -100.0)], [], 2, 10, [1.0], nsteps_per_crossing=2000)
    assert all(math.isfinite(p) for _, p in peaks)


NAN, INF = float("nan"), float("inf")
CONVOY = "moving convoy force failed: assembly error: unsupported: moving_convoy_force_history: "
UDL = "udl_outside: the unloaded interval [lo, hi] needs numbers with lo <= hi (got lo = {}, hi = {})"
HUGE_W = "1" + "0" * 160  # 1e160 as messages print it


@pytest.fixture(scope="module")
def deck(deck_line):
    m, nodes, _ = deck_line()
    return types.SimpleNamespace(
        m=m, nodes=nodes, path=[(n, float(i)) for i, n in enumerate(nodes)],
        line=m.influence_line("bar_force", nodes, bar=10, xi=1.0, force_comp="my"),
        table=b.Spectrum.table([(0.0, 1.0), (1.0, 3.0)]))


@pytest.mark.parametrize("call, text", [
    # Either bound alone would take its whole side of the line, counting the rest twice.
    (lambda d: d.line.udl_outside(1.0, 12.0, 8.0), UDL.format(12, 8)),
    (lambda d: d.line.udl_outside(1.0, NAN, 8.0), UDL.format("NaN", 8)),
    (lambda d: d.line.udl_outside(1.0, 8.0, NAN), UDL.format(8, "NaN")),
    # A NaN reference, speed or pattern value placed no load at all: rows of zeros.
    (lambda d: d.m.moving_convoy_force(d.path, [(0.0, -1.0)], [], 1.0, 2, NAN, 0.1, 3), CONVOY + "r0 = NaN must be finite"),
    (lambda d: d.m.moving_convoy_force(d.path, [(0.0, -1.0)], [], NAN, 2, 0.0, 0.1, 3),
     CONVOY + "speed = NaN must be finite"),
    (lambda d: d.m.moving_convoy_force(d.path, [(0.0, -1.0), (NAN, -1.0)], [], 1.0, 2, 0.0, 0.1, 3),
     CONVOY + "axle 1 offset = NaN must be finite"),
    (lambda d: d.m.moving_convoy_force(d.path, [], [(0.0, INF, 5.0)], 1.0, 2, 0.0, 0.1, 3),
     CONVOY + "segment 0 length = inf must be finite"),
    # A table read its last ordinate for a NaN period; a degenerate spectrum gave NaN.
    (lambda d: d.table.sa(NAN), "Spectrum.sa: period t = NaN is not finite"),
    (lambda d: d.table.sa(-INF), "Spectrum.sa: period t = -inf is not finite"),
    (lambda d: b.Spectrum.ec8_elastic(NAN, 1.2, 0.15, 0.5, 2.0, 1.0).sa(1.0),
     "Spectrum.sa: the ordinate at period t = 1 is not finite (NaN)"),
    # Squares beyond the double range gave NaN coefficients.
    (lambda d: b.rayleigh_from_damping(0.02, 1e160, 0.05, 2e160),
     f"rayleigh_from_damping: z1 = 0.02, w1 = {HUGE_W}, z2 = 0.05, w2 = 2{HUGE_W[1:]} give non-finite coefficients "
     "(alpha = NaN, beta = NaN)"),
    (lambda d: b.rayleigh_from_damping(NAN, 1.0, 0.05, 2.0),
     "rayleigh_from_damping: z1 = NaN, w1 = 1, z2 = 0.05, w2 = 2 give non-finite coefficients (alpha = NaN, "
     "beta = NaN)"),
    # Refused before the solve, not reported as a non-finite solution.
    (lambda d: d.m.influence_line("bar_force", d.nodes, bar=10, xi=NAN),
     "influence line failed: assembly error: unsupported: influence effect xi=NaN must be a finite relative "
     "abscissa"),
], ids=["udl lo > hi", "udl NaN lo", "udl NaN hi", "convoy r0", "convoy speed", "convoy offset", "convoy segment",
        "sa NaN period", "sa -inf period", "sa NaN ordinate", "rayleigh overflow", "rayleigh NaN ratio", "il xi"])
def test_inputs_that_could_only_give_no_number_are_refused(deck, call, text):
    with pytest.raises(ValueError) as caught:
        call(deck)
    assert str(caught.value) == text


def test_what_stays_accepted(deck):
    line = deck.line
    assert line.udl_outside(1.0, 10.0, 10.0) == line.udl_extreme(1.0)  # an empty unloaded interval
    assert line.udl_outside(1.0, -INF, INF) == (0.0, 0.0)
    assert line.udl_outside(1.0, 8.0, 12.0) == pytest.approx((50.0 - 18.0, 0.0), abs=1e-9)
    assert deck.table.sa(0.5) == 2.0
    alpha, beta = b.rayleigh_from_damping(0.02, 1e100, 0.05, 2e100)
    assert math.isfinite(alpha) and math.isfinite(beta)
