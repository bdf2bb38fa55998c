"""Railway load models, dynamic factors, moving convoys and the HSLM resonance sweep from Python,
against closed forms: the 20 m mid-span moment line (peak 5, area 50), hat-weighted station
loads, and a 15 m span whose first frequency is 5 Hz."""

import math

import numpy as np
import pytest

import brasquel


@pytest.fixture(scope="module")
def line(deck_line):
    m, nodes, _ = deck_line()
    return m.influence_line("bar_force", nodes, bar=10, xi=1.0, force_comp="my")


def test_lm71_on_the_line(line, on_the_line):
    static = line.lm71(1.0, 124)
    assert static == on_the_line((4200 + 80 * 23.44, 0.0))
    assert line.lm71_dynamic(1.0, 20.0, 124, "careful") == on_the_line((static[0] * brasquel.phi2(20.0), 0.0))
    assert line.lm71_dynamic(1.0, 20.0, 124) == on_the_line((static[0] * brasquel.phi3(20.0), 0.0))


@pytest.mark.parametrize(
    "query, expected",
    [
        (lambda il: il.pattern_extreme(*brasquel.sw0(1.0), 553), (133 * 46.875, 0.0)),
        (lambda il: il.pattern_extreme(*brasquel.sw2(), 553), (7500.0, 0.0)),
        (lambda il: il.unloaded_train(), (500.0, 0.0)),
        (lambda il: il.pattern_extreme_dynamic(*brasquel.sw2(), 4.0, 553, "careful"), (7500.0 * 1.62, 0.0)),
    ],
)
def test_rail_patterns_on_the_line(line, query, expected, on_the_line):
    assert query(line) == on_the_line(expected)


def test_alpha_is_checked_even_on_an_empty_line(deck_line):
    m, _, _ = deck_line()
    empty = m.influence_line("bar_force", [], bar=10)
    with pytest.raises(ValueError, match=r"^LM71/SW0 classification factor alpha = 1.05 is not one of"):
        empty.lm71(1.05)
    assert empty.lm71(1.0) == (0.0, 0.0)


def test_rail_methods_check_the_line_order(deck_line):
    m, nodes, _ = deck_line()
    reversed_line = m.influence_line("bar_force", nodes[::-1], bar=10)
    for query in (lambda: reversed_line.lm71(1.0), lambda: reversed_line.unloaded_train(),
                  lambda: reversed_line.lm71_dynamic(1.0, 4.0),
                  lambda: reversed_line.pattern_extreme_dynamic(*brasquel.sw2(), 4.0)):
        with pytest.raises(ValueError, match="^influence line abscissae must not decrease"):
            query()


PATTERNS = [
    (lambda: brasquel.sw0(1.0), ([], [(0.0, 15.0, 1995.0), (20.3, 15.0, 1995.0)])),
    (lambda: brasquel.sw2(), ([], [(0.0, 25.0, 3750.0), (32.0, 25.0, 3750.0)])),
    (lambda: brasquel.lm71_pattern(1.0, 10.0),
     ([(0.0, 250.0), (1.6, 250.0), (3.2, 250.0), (4.8, 250.0)], [(-10.8, 10.0, 800.0), (5.6, 10.0, 800.0)])),
    (lambda: brasquel.unloaded_train(12.5), ([], [(0.0, 12.5, 125.0)])),
    (lambda: brasquel.hslm_a_params(1), (18, 18.0, 2.0, 170.0)),
    (lambda: brasquel.hslm_a_params(10), (11, 27.0, 2.0, 210.0)),
    (lambda: brasquel.hslm_b_nd(1.0), (10, 3.5)),
    (lambda: brasquel.hslm_b(1.0), ([(3.5 * j, 170.0) for j in range(10)], [])),
    (lambda: len(brasquel.hslm_a(1)[0]), 50),
    (lambda: brasquel.hslm_a(1)[0][-1], (403.05, 170.0)),
    (lambda: brasquel.phi2(4.0), 1.62),
    (lambda: brasquel.phi3(4.0), 1.93),
    (lambda: brasquel.phi3(1.0), 2.0),
    (lambda: brasquel.phi2(10000.0), 1.0),
    (lambda: brasquel.phi3(10000.0), 1.0),
    (lambda: brasquel.phi2(0.01), 1.67),  # below the formula's pole: the cap, not 1
    (lambda: brasquel.phi3(0.01), 2.0),
    (lambda: brasquel.phi3(0.04), 2.0),
    (lambda: brasquel.dynamic_factor(4.0, "CAREFUL"), 1.62),
    (lambda: brasquel.dynamic_factor(4.0), 1.93),
]


@pytest.mark.parametrize("call, expected", PATTERNS)
def test_patterns_and_factors(call, expected):
    got = call()
    if isinstance(expected, float):
        assert got == pytest.approx(expected, rel=1e-15)
    elif isinstance(expected, tuple) and all(isinstance(v, float) for v in expected):
        assert got == pytest.approx(expected, rel=1e-15)
    else:
        assert got == expected


def test_hslm_a_axles_follow_the_table():
    for k in range(1, 11):
        n, coach, spacing, force = brasquel.hslm_a_params(k)
        axles, segments = brasquel.hslm_a(k)
        assert segments == [] and len(axles) == 2 * n + 14
        assert {load for _, load in axles} == {force}
        c = 20.525 + (n + 2) * coach + spacing + 3.525
        assert axles[-1][0] == pytest.approx(c + 17, rel=1e-14)


ERRORS = [
    (lambda: brasquel.sw0(0.8), "LM71/SW0 classification factor alpha = 0.8 is not one of the EN 1991-2 §6.3.2(3)P "
                                "values 0.75/0.83/0.91/1.00/1.10/1.21/1.33/1.46 (alpha is required, with no default - "
                                "decision D-7)"),
    (lambda: brasquel.sw0(1.1 * 1.1), "LM71/SW0 classification factor alpha = 1.2100000000000002 is not one of the "
                                      "EN 1991-2 §6.3.2(3)P values 0.75/0.83/0.91/1.00/1.10/1.21/1.33/1.46 (alpha is "
                                      "required, with no default - decision D-7)"),
    (lambda: brasquel.lm71_pattern(1.0, 0.0), "length must be > 0 (got 0)"),
    (lambda: brasquel.lm71_pattern(0.5, 0.0), "LM71/SW0 classification factor alpha = 0.5 is not one of the EN 1991-2 "
                                              "§6.3.2(3)P values 0.75/0.83/0.91/1.00/1.10/1.21/1.33/1.46 (alpha is "
                                              "required, with no default - decision D-7)"),
    (lambda: brasquel.unloaded_train(float("nan")), "length must be > 0 (got NaN)"),
    (lambda: brasquel.phi2(0.0), "length must be > 0 (got 0)"),
    (lambda: brasquel.phi3(float("inf")), "length must be > 0 (got inf)"),
    (lambda: brasquel.dynamic_factor(-1.0, "cared"), "maintenance must be 'standard' or 'careful', got 'cared'"),
    (lambda: brasquel.dynamic_factor(-1.0), "length must be > 0 (got -1)"),
    (lambda: brasquel.hslm_a(0), "HSLM-A universal train index must be 1..=10 (got 0)"),
    (lambda: brasquel.hslm_a_params(11), "HSLM-A universal train index must be 1..=10 (got 11)"),
    (lambda: brasquel.hslm_b(7.0), "HSLM-B is defined for spans 1 m <= L < 7 m (EN 1991-2 Figure 6.14, Table 6.4); "
                                   "got L = 7 m - for L >= 7 m use HSLM-A (hslm_a)"),
    (lambda: brasquel.hslm_b_nd(float("nan")), "HSLM-B is defined for spans 1 m <= L < 7 m (EN 1991-2 Figure 6.14, "
                                               "Table 6.4); got L = NaN m - for L >= 7 m use HSLM-A (hslm_a)"),
    (lambda: brasquel.hslm_resonance_sweep([(0.0, 1.0)], [], [10.0]),
     "hslm_resonance_sweep: a model-free HSLM resonance/dynamic sweep cannot define the dynamic system (M, C, K); "
     "use the model-aware F4 time-history sweep hslm_resonance_sweep_dynamic (docs/23 item F4), or static HSLM "
     "placement (hslm_a / hslm_b + pattern_extreme)"),
]


@pytest.mark.parametrize("call, text", ERRORS)
def test_refusals(call, text):
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value) == text


def test_conversions_fail_before_the_model_free_refusal():
    with pytest.raises(TypeError) as caught:
        brasquel.hslm_resonance_sweep([(0.0, 1.0)], [], "fast")
    assert "while processing 'speeds_m_s'" in caught.value.__notes__
    with pytest.raises(OverflowError):
        brasquel.hslm_a(256)


def station_model():
    """Stations at s = 0, 10, 20, 30 whose dz is free (the ends hold the other directions)."""
    m = brasquel.Model()
    nodes = [m.add_node(10.0 * i, 0.0, 0.0) for i in range(4)]
    mat, sec = m.add_material(E=2e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy rx rz")
    m.support(nodes[-1], "dy")
    return m, [(n, 10.0 * i) for i, n in enumerate(nodes)]


def nonzero(row):
    return sorted(v for v in row if v != 0.0)


def test_moving_convoy_force_spreads_axles_and_segments():
    m, path = station_model()
    rows = m.moving_convoy_force(path, [(0.0, -100.0)], [], 10.0, 2, 0.0, 0.25, 4)
    assert len(rows) == 5
    assert nonzero(rows[2]) == [-50.0, -50.0]
    assert nonzero(rows[4]) == [-100.0]
    segment = m.moving_convoy_force(path, [], [(0.0, 5.0, 100.0)], 1.0, 2, 12.0, 1.0, 0)
    assert nonzero(segment[0]) == pytest.approx([45.0, 55.0], rel=1e-12)
    outside = m.moving_convoy_force(path, [(0.0, 1.0)], [], 1.0, 2, -100.0, 1.0, 2)
    assert all(nonzero(row) == [] for row in outside)


def test_moving_convoy_force_refusals():
    m, path = station_model()
    cases = [
        (path[::-1], 2, "moving convoy force failed: assembly error: unsupported: moving_convoy_force_history: path "
                        "stations must be strictly ascending in s"),
        ([(99, 0.0)] + path[1:], 2, "moving convoy force failed: assembly error: unsupported: "
                                    "moving_convoy_force_history: missing node 99"),
        (path, 6, "moving convoy force failed: assembly error: unsupported: moving_convoy_force_history: comp 6 must "
                  "be a DOF in 0..6"),
    ]
    for p, comp, text in cases:
        with pytest.raises(ValueError) as caught:
            m.moving_convoy_force(p, [(0.0, 1.0)], [], 1.0, comp, 0.0, 1.0, 1)
        assert str(caught.value) == text
    with pytest.raises(ValueError, match="expected tuple of length 2, but got tuple of length 3"):
        m.moving_convoy_force([(1, 0.0, 0.0)], [], [], 1.0, 2, 0.0, 1.0, 1)


SPAN, BARS, MU, EI = 15.0, 16, 1.0e4, 5.13e9
MID_DZ = 46  # free DOF of the mid-span node's dz
# A slender section (radius of gyration 1 cm): the rotary inertia rho*I of the consistent mass is
# negligible, so the first frequency is the Euler-Bernoulli pi/(2 L^2)*sqrt(EI/mu) = 5.0003 Hz.
INERTIA = 1.0e-4


@pytest.fixture(scope="module")
def five_hertz_span():
    m = brasquel.Model()
    nodes = [m.add_node(SPAN * i / BARS, 0.0, 0.0) for i in range(BARS + 1)]
    mat = m.add_material(E=EI / INERTIA, rho=MU)
    sec = m.add_section(sx=1.0, ix=INERTIA, iy=INERTIA, iz=INERTIA)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[-1], "dy dz")
    return m, [(n, SPAN * i / BARS) for i, n in enumerate(nodes)]


def first_mode_peak(axles, speed, zeta):
    """Peak mid-span deflection while the axles cross, from the first mode alone in closed form:
    each axle adds the response to P*sin(pi*v*t/L)/(mu*L/2) from its entry, then free vibration
    after its exit. The train enters with its largest offset leading, as the sweep's default."""
    omega = math.pi**2 / SPAN**2 * math.sqrt(EI / MU)
    omega_d = omega * math.sqrt(1.0 - zeta**2)
    big = math.pi * speed / SPAN
    on_span = SPAN / speed
    offsets = [offset for offset, _ in axles]
    t = np.linspace(0.0, (SPAN + max(offsets) - min(offsets)) / speed, 40001)
    u = np.zeros_like(t)
    for offset, load in axles:
        f = load / (MU * SPAN / 2)
        denominator = (omega**2 - big**2) ** 2 + (2 * zeta * omega * big) ** 2
        a = f * (omega**2 - big**2) / denominator
        b = -f * 2 * zeta * omega * big / denominator
        c2 = (zeta * omega * -b - a * big) / omega_d

        def forced(s):
            decay = np.exp(-zeta * omega * s)
            x = a * np.sin(big * s) + b * np.cos(big * s) + decay * (-b * np.cos(omega_d * s) + c2 * np.sin(omega_d * s))
            v = (a * big * np.cos(big * s) - b * big * np.sin(big * s)
                 + decay * ((zeta * omega * b + omega_d * c2) * np.cos(omega_d * s)
                            + (-zeta * omega * c2 + omega_d * b) * np.sin(omega_d * s)))
            return x, v

        s = t - (max(offsets) - offset) / speed  # time since this axle entered
        during = (s >= 0) & (s <= on_span)
        u[during] += forced(s[during])[0]
        x_out, v_out = forced(on_span)
        after = s > on_span
        r = s[after] - on_span
        u[after] += np.exp(-zeta * omega * r) * (x_out * np.cos(omega_d * r)
                                                 + (v_out + zeta * omega * x_out) / omega_d * np.sin(omega_d * r))
    return float(np.abs(u).max())


def test_hslm_sweep_peaks_at_the_critical_speed(five_hertz_span):
    m, path = five_hertz_span
    axles = [(offset, -1000.0 * load) for offset, load in brasquel.hslm_a(1)[0]]
    speeds = [60.0 + 5.0 * i for i in range(13)]
    damping = (0.0, 2 * 0.01 / (2 * math.pi * 5.0))
    peaks = m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, speeds, damping, nsteps_per_crossing=4000)
    assert [v for v, _ in peaks] == speeds
    best = max(peaks, key=lambda p: p[1])
    assert best[0] == 90.0
    explicit = m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, [90.0], damping, r0=-axles[-1][0],
                                      nsteps_per_crossing=4000)
    assert explicit == [best]
    on_deck = m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, [90.0], damping, r0=0.0, nsteps_per_crossing=4000)
    assert on_deck[0][1] < best[1] / 5


def test_sweep_follows_the_first_mode_in_closed_form(five_hertz_span):
    # Below, at and above resonance (D*f1 = 90 m/s); higher modes add well under 1 % at mid-span.
    m, path = five_hertz_span
    axles = [(offset, -1000.0 * load) for offset, load in brasquel.hslm_a(1)[0]]
    beta = 2 * 0.01 / (2 * math.pi * 5.0)
    zeta = beta * (math.pi**2 / SPAN**2 * math.sqrt(EI / MU)) / 2
    speeds = [70.0, 88.0, 90.0, 92.0, 110.0]
    peaks = m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, speeds, (0.0, beta), nsteps_per_crossing=4000)
    for speed, peak in peaks:
        assert peak == pytest.approx(first_mode_peak(axles, speed, zeta), rel=1.5e-2), speed


def test_slow_crossing_is_static(five_hertz_span):
    m, path = five_hertz_span
    damping = (0.0, 2 * 0.01 / (2 * math.pi * 5.0))
    [(_, peak)] = m.hslm_resonance_sweep(path, [(0.0, -1.0e5)], [], 2, MID_DZ, [1.0], damping,
                                         nsteps_per_crossing=4000)
    assert peak == pytest.approx(1.0e5 * SPAN**3 / (48 * EI), rel=1e-2)


def test_sweep_refusals_in_order(five_hertz_span):
    m, path = five_hertz_span
    axles = [(0.0, -1.0)]
    cases = [
        (dict(speeds=[20.0, 0.0]), "HSLM resonance sweep failed: hslm_resonance_sweep_dynamic: speed 0 must be > 0"),
        (dict(speeds=[20.0], dof=10_000),
         "HSLM resonance sweep failed: hslm_resonance_sweep_dynamic: dof 10000 is not a free DOF (the model has 96)"),
        (dict(speeds=[20.0], path=[]), "HSLM resonance sweep failed: hslm_resonance_sweep_dynamic: empty deck path"),
        (dict(speeds=[0.0], scheme="Foo"), "unknown scheme 'foo'"),
        (dict(speeds=[0.0], scheme="HHT", alpha=0.1), "hht alpha 0.1 must lie in [-1/3, 0]"),
        (dict(speeds=[0.0], scheme="hht", alpha=float("nan")), "hht alpha NaN must lie in [-1/3, 0]"),
    ]
    for args, text in cases:
        with pytest.raises(ValueError) as caught:
            m.hslm_resonance_sweep(args.get("path", path), axles, [], 2, args.get("dof", MID_DZ), args["speeds"],
                                   scheme=args.get("scheme", "average"), alpha=args.get("alpha", 0.0),
                                   nsteps_per_crossing=10)
        assert str(caught.value) == text
    assert m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, [], nsteps_per_crossing=10) == []
    for scheme, alpha in (("hht", -1 / 3), ("linear", 0.5), ("average_acceleration", 0.9)):
        m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, [50.0], scheme=scheme, alpha=alpha, nsteps_per_crossing=10)
    with pytest.raises(ValueError, match="expected a sequence of length 2"):
        m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, [50.0], (0.0, 0.0, 0.0))
    with pytest.raises(TypeError):
        m.hslm_resonance_sweep(path, axles, [], 2, MID_DZ, [50.0], None)


def test_a_crossing_of_no_length_is_refused(five_hertz_span):
    m, path = five_hertz_span
    with pytest.raises(ValueError) as caught:
        m.hslm_resonance_sweep(path[:1], [(0.0, -1.0)], [], 2, MID_DZ, [20.0], nsteps_per_crossing=10)
    assert str(caught.value) == ("HSLM resonance sweep failed: assembly error: unsupported: time_integrate: dt = 0 must "
                                 "be finite and > 0")


def test_signature_shows_the_defaults():
    import inspect

    text = str(inspect.signature(brasquel.Model.hslm_resonance_sweep))
    assert text.endswith("rayleigh=Ellipsis, scheme='average', alpha=0.0, r0=None, nsteps_per_crossing=1000)")
    assert "maintenance=Ellipsis" in str(inspect.signature(brasquel.dynamic_factor))
