"""Time histories from Python: the Newmark/HHT integration of a one-DOF oscillator against hand
recurrences and closed forms, force histories, bar forces, the modal superposition against the
direct integration, the envelope, and the refusals."""

import math
import time

import numpy as np
import pytest

import brasquel

K = 4 * math.pi**2  # ω = 2π with a unit mass: a one-second period


def oscillator():
    """One free DOF (dx of node 2): a unit bar of EA = 4π² whose consistent mass puts 1 on it."""
    m = brasquel.Model()
    a, b = m.add_node(0.0, 0.0, 0.0), m.add_node(1.0, 0.0, 0.0)
    m.add_bar(a, b, m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0), m.add_material(E=K, rho=3.0))
    m.support(a, "dx dy dz rx ry rz")
    m.support(b, "dy dz rx ry rz")
    return m, a, b


def hand_newmark(gamma, beta, alpha, dt, steps, u=1.0, v=0.0):
    """The HHT recurrence of m·a + k·u = 0 (m = 1, no damping), in total form."""
    a = -K * u
    out = [u]
    for _ in range(steps):
        u_t = u + dt * v + dt * dt * (0.5 - beta) * a
        v_t = v + dt * (1 - gamma) * a
        a_new = -K * ((1 + alpha) * u_t - alpha * u) / (1 + beta * (1 + alpha) * dt * dt * K)
        u, v, a = u_t + beta * dt * dt * a_new, v_t + gamma * dt * a_new, a_new
        out.append(u)
    return out


def test_average_acceleration_is_exact_in_phase_and_keeps_its_energy():
    m, _, _ = oscillator()
    u, v, a, energy = m.time_history(0.1, [[0.0]] * 11, u0=[1.0])
    assert len(u) == len(v) == len(a) == len(energy) == 11
    assert u[-1][0] == pytest.approx(math.cos(20 * math.atan(0.1 * math.pi)), abs=1e-9)
    assert energy == pytest.approx([0.5 * K] * 11, rel=1e-12)


@pytest.mark.parametrize("scheme, alpha, params", [
    ("linear", 0.0, (0.5, 1 / 6, 0.0)),
    ("linear", -0.2, (0.5, 1 / 6, 0.0)),  # alpha is read only by hht
    ("HHT", -0.1, (0.6, 0.3025, -0.1)),
    ("Average_Acceleration", 0.0, (0.5, 0.25, 0.0)),
])
def test_schemes_follow_the_hand_recurrence(scheme, alpha, params):
    m, _, _ = oscillator()
    u = m.time_history(0.1, [[0.0]] * 11, u0=[1.0], scheme=scheme, alpha=alpha)[0]
    assert [row[0] for row in u] == pytest.approx(hand_newmark(*params, 0.1, 10), abs=1e-12)


def test_a_step_load_doubles_the_static_deflection_at_half_period():
    m, _, _ = oscillator()
    u = m.time_history(0.01, [[2.0]] * 51)[0]
    assert u[50][0] == pytest.approx(2 * 2.0 / K, rel=1e-3)


def test_force_histories_and_bar_forces():
    m, _, b = oscillator()
    assert m.seismic_force(0, [0.0, 1.0]) == [[-0.0], [-1.0]]
    assert m.harmonic_force(b, 0, 3.0, 2.0, 0.1, 0) == [[0.0]]
    rows = m.harmonic_force(b, 0, 3.0, 2.0, 0.1, 3)
    assert [r[0] for r in rows] == pytest.approx([3.0 * math.sin(0.2 * n) for n in range(4)], rel=1e-15)
    forces = m.bar_force_history([[0.01], [-0.02]], 1)
    assert len(forces) == 2 and all(len(f) == 12 for f in forces)
    assert (forces[0][0], forces[0][6]) == pytest.approx((-K * 0.01, K * 0.01), rel=1e-12)
    assert (forces[1][0], forces[1][6]) == pytest.approx((K * 0.02, -K * 0.02), rel=1e-12)


def test_envelope():
    assert brasquel.envelope_time_history([], 0) is None
    assert brasquel.envelope_time_history([[1.0], [3.0], [3.0], [-2.0]], 0) == ((3.0, 1, [3.0]), (-2.0, 3, [-2.0]))
    assert brasquel.envelope_time_history([[1.0], [2.0]], 5) == ((0.0, 0, [1.0]), (0.0, 0, [1.0]))
    nan_first = brasquel.envelope_time_history([[float("nan")], [1.0]], 0)
    assert math.isnan(nan_first[0][0]) and math.isnan(nan_first[1][0])


def cantilever():
    m = brasquel.Model()
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(4)]
    mat, sec = m.add_material(E=3e7, rho=2.5), m.add_section(sx=0.3, ix=0.01, iy=0.02, iz=0.015)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    return m, nodes


def test_modal_superposition_equals_the_direct_integration():
    m, nodes = cantilever()
    a, b = 0.3, 2e-4
    dt, steps = 0.002, 200
    free = m.harmonic_force(nodes[-1], 2, 100.0, 30.0, dt, steps)
    direct = m.time_history(dt, free, rayleigh=(a, b))[0]
    modal = m.modal_analysis()
    xis = [a / (2 * w) + b * w / 2 for w in modal.omegas()]
    full = [[0.0] * 6 + row for row in free]  # the clamped node's six DOFs lead the full layout
    superposed = modal.time_history_modal(dt, full, xis)[0]
    peak = max(abs(x) for row in direct for x in row)
    for d, s in zip(direct, superposed):
        assert s[6:] == pytest.approx(d, abs=1e-9 * peak)


@pytest.mark.parametrize("turn", [None, 0.5, -1.2])
def test_modal_superposition_is_global_at_a_turned_support(turn):
    """A two-bar column whose tip support (dz, rz) is turned: the direct run works in the tip's
    support frame (the harmonic force pushes along x'), the modal one in global axes."""
    m = brasquel.Model()
    nodes = [m.add_node(0.0, 0.0, 1.5 * i) for i in range(3)]
    mat, sec = m.add_material(E=3e7, rho=2.5), m.add_section(sx=0.3, ix=0.01, iy=0.02, iz=0.015)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    m.support(nodes[2], "dz rz", rot_alpha=turn)
    c, s = math.cos(turn or 0.0), math.sin(turn or 0.0)
    turn_tip = np.array([[c, -s], [s, c]])  # support frame -> global, on (x, y) pairs
    a, b = 0.3, 2e-4
    dt, steps = 0.002, 200
    free = m.harmonic_force(nodes[2], 0, 100.0, 30.0, dt, steps)  # middle node: 6 DOFs; tip: dx' dy' rx' ry'

    def to_full(row):
        tip = np.concatenate([turn_tip @ row[6:8], [0.0], turn_tip @ row[8:10], [0.0]])
        return [0.0] * 6 + list(row[:6]) + list(tip)

    direct = m.time_history(dt, free, rayleigh=(a, b))[0]
    modal = m.modal_analysis()
    xis = [a / (2 * w) + b * w / 2 for w in modal.omegas()]
    superposed = modal.time_history_modal(dt, [to_full(row) for row in free], xis)[0]
    peak = max(abs(x) for row in direct for x in row)
    for d, u in zip(direct, superposed):
        assert u == pytest.approx(to_full(d), abs=1e-9 * peak)


def refusal(prefix, text):
    return prefix + "assembly error: unsupported: " + text


def test_refusals():
    m, _, b = oscillator()
    modal = m.modal_analysis()
    cases = [
        (lambda: m.time_history(0.1, [[0.0]], scheme="Foo"), "unknown scheme 'foo'"),
        (lambda: m.time_history(0.1, [[0.0]], scheme=" average"), "unknown scheme ' average'"),
        (lambda: m.time_history(0.0, [[0.0]], scheme="Foo"), "unknown scheme 'foo'"),  # the word first
        (lambda: m.time_history(0.1, [[0.0]], scheme="hht", alpha=0.1), "hht alpha 0.1 must lie in [-1/3, 0]"),
        (lambda: m.time_history(0.1, [[0.0]], scheme="hht", alpha=float("nan")), "hht alpha NaN must lie in [-1/3, 0]"),
        (lambda: m.time_history(0.0, [[0.0]]), refusal("time history failed: ", "time_integrate: dt = 0 must be finite "
                                                                               "and > 0")),
        (lambda: m.time_history(-0.1, [[0.0]]), refusal("time history failed: ", "time_integrate: dt = -0.1 must be "
                                                                                "finite and > 0")),
        (lambda: m.time_history(0.1, [[0.0]], u0=[1.0, 2.0]),
         refusal("time history failed: ", "time_integrate: u0 has 2 entries, expected 1 free DOFs")),
        (lambda: m.time_history(0.1, [[0.0], []]),
         refusal("time history failed: ", "time_integrate: force row 1 has 0 entries, expected 1 free DOFs")),
        (lambda: m.seismic_force(6, [1.0]),
         refusal("seismic force failed: ", "seismic_force_history dir=6 must be a global direction in 0..6")),
        (lambda: m.bar_force_history([[0.0]], 99), None),
        (lambda: m.harmonic_force(b, 2, 1.0, 1.0, 0.1, 1), None),
        (lambda: modal.time_history_modal(0.1, [[0.0] * 12], [0.05, 0.05]),
         refusal("modal time history failed: ", "time_history_modal: 2 damping ratios for 1 modes")),
        (lambda: modal.time_history_modal(0.0, [[0.0] * 12], [0.05]),
         refusal("modal time history failed: ", "time_history_modal: dt = 0 must be finite and > 0")),
    ]
    for call, text in cases:
        with pytest.raises(ValueError) as caught:
            call()
        if text is not None:
            assert str(caught.value) == text
    for prefix, call in (("bar force history failed: ", lambda: m.bar_force_history([[0.0]], 99)),
                         ("harmonic force failed: ", lambda: m.harmonic_force(b, 2, 1.0, 1.0, 0.1, 1))):
        with pytest.raises(ValueError, match="^" + prefix):
            call()
    m.time_history(0.1, [[0.0]], scheme="hht", alpha=-1 / 3)
    m.time_history(0.1, [[0.0]], scheme="linear", alpha=0.5)
    with pytest.raises(TypeError):
        m.time_history(0.1, [[0.0]], rayleigh=None)


def test_dense_limit_answers_at_once():
    m = brasquel.Model()
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(1334)]
    mat, sec = m.add_material(E=1.0, rho=1.0), m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz")  # 8001 free DOFs
    t0 = time.process_time()
    with pytest.raises(ValueError) as caught:
        m.time_history(0.1, [])
    assert time.process_time() - t0 < 5.0  # CPU seconds: refused before assembly
    assert str(caught.value) == refusal("time history failed: ",
                                        "time_integrate: dense matrices of order 8001 exceed the limit of 8000")
