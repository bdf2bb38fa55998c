"""Response spectra (table, EN 1998-1, PS-92) and the modal and directional combination rules."""

import importlib.util
import math
import random
import sys
import textwrap
import time

import pytest

import brasquel
from conftest import INTERRUPT_SCRIPT_HEAD, interrupt_a_third_in

Spectrum = brasquel.Spectrum


def test_ec8_ordinates():
    elastic = Spectrum.ec8_elastic(2.943, 1.2, 0.15, 0.5, 2.0, 1.0)
    design = Spectrum.ec8_design(2.943, 1.2, 0.15, 0.5, 2.0, 1.5)
    for t, se, sd in [(0.0, 3.5316, 2.3544), (0.3, 8.829, 5.886), (1.0, 4.4145, 2.943), (3.0, 0.981, 0.654)]:
        assert elastic.sa(t) == pytest.approx(se, rel=1e-12)
        assert design.sa(t) == pytest.approx(sd, rel=1e-12)
    # Far beyond td the design spectrum rests on beta*ag with the default beta 0.2.
    assert design.sa(10.0) == pytest.approx(0.5886, rel=1e-12)
    assert Spectrum.ec8_design(2.943, 1.2, 0.15, 0.5, 2.0, 1.5, 0.1).sa(10.0) == pytest.approx(0.2943, rel=1e-12)
    # Nothing is range-checked when the spectrum is built; a zero tb gives 0/0 at T = 0, which sa
    # refuses rather than returning NaN.
    degenerate = Spectrum.ec8_elastic(1.0, 1.0, 0.0, 0.5, 2.0, 1.0)
    with pytest.raises(ValueError, match=r"^Spectrum\.sa: the ordinate at period t = 0 is not finite \(NaN\)$"):
        degenerate.sa(0.0)
    assert degenerate.sa(1.0) == pytest.approx(1.25, rel=1e-12)


@pytest.mark.parametrize("site, tb, tc, td, ra, rm", [
    ("S0", 0.15, 0.30, 2.67, 1.0, 2.5),
    ("S1", 0.20, 0.40, 3.20, 1.0, 2.5),
    (" s2 ", 0.30, 0.60, 3.85, 0.9, 2.25),
    ("s3", 0.45, 0.90, 4.44, 0.8, 2.0),
])
def test_ps92_site_classes(site, tb, tc, td, ra, rm):
    ag, q = 2.0, 3.0
    elastic = Spectrum.ps92(ag, site, q, False)
    design = Spectrum.ps92(ag, site, q)
    default = Spectrum.ps92(ag, site)  # q = 1.0 and the design spectrum
    assert elastic.sa(0.0) == pytest.approx(ag * ra, rel=1e-12)
    assert elastic.sa(0.5 * tb) == pytest.approx(ag * (ra + 0.5 * (rm - ra)), rel=1e-12)
    assert design.sa(0.0) == pytest.approx(ag * max(rm / q, ra), rel=1e-12)
    assert default.sa(0.0) == pytest.approx(ag * rm, rel=1e-12)
    for s in (elastic, design, default):
        assert s.sa(0.5 * (tb + tc)) == pytest.approx(ag * rm, rel=1e-12)
    t = 0.5 * (tc + td)
    assert elastic.sa(t) == pytest.approx(ag * rm * tc / t, rel=1e-12)
    assert design.sa(t) == pytest.approx(ag * rm * (tc / t) ** (2 / 3), rel=1e-12)
    assert design.sa(2 * td) == pytest.approx(ag * rm * (tc / td) ** (2 / 3) * 0.5 ** (5 / 3), rel=1e-12)
    assert elastic.sa(2 * td) == pytest.approx(ag * rm * tc * td / (2 * td) ** 2, rel=1e-12)


def test_table_spectrum():
    table = Spectrum.table([(0.1, 2.0), (0.5, 4.0), (1.0, 1.0)])
    assert [table.sa(t) for t in (0.0, 0.1, 0.3, 0.5, 0.75, 1.0, 5.0)] == pytest.approx(
        [2.0, 2.0, 3.0, 4.0, 2.5, 1.0, 1.0], rel=1e-12)
    # Equal periods make a step; accelerations are taken as written, negative ones included.
    step = Spectrum.table([(0.0, 1.0), (1.0, 1.0), (1.0, -3.0), (2.0, -3.0)])
    assert step.sa(0.5) == 1.0 and step.sa(1.5) == -3.0
    empty = Spectrum.table([])
    assert [empty.sa(t) for t in (-1.0, 0.0, 1.0)] == [0.0] * 3
    # A period that is not finite would read an end ordinate: refused, on every kind of spectrum.
    for spectrum in (table, empty, Spectrum.ec8_elastic(2.943, 1.2, 0.15, 0.5, 2.0, 1.0)):
        for t, text in ((math.nan, "NaN"), (math.inf, "inf"), (-math.inf, "-inf")):
            with pytest.raises(ValueError) as caught:
                spectrum.sa(t)
            assert str(caught.value) == f"Spectrum.sa: period t = {text} is not finite"
    # Any sequence of exact pairs.
    assert Spectrum.table(((0.0, 1.0), (2.0, 3.0))).sa(1.0) == pytest.approx(2.0, rel=1e-12)


# --- combinations -----------------------------------------------------------------------------


def test_srss_and_directional_rules():
    assert brasquel.srss([3.0, 4.0]) == 5.0
    assert brasquel.combine_directional_srss([3.0, 4.0]) == 5.0
    assert brasquel.srss([]) == 0.0 and brasquel.combine_directional_srss(()) == 0.0
    assert brasquel.combine_directional_30pct([1.0, 2.0, 3.0]) == pytest.approx(3.9, rel=1e-15)
    assert brasquel.combine_directional_30pct([-5.0]) == 5.0
    assert brasquel.combine_directional_30pct([2.0, -4.0]) == pytest.approx(4.6, rel=1e-15)
    assert brasquel.combine_directional_30pct([]) == 0.0
    assert math.isnan(brasquel.combine_directional_30pct([1.0, math.nan]))
    assert math.isnan(brasquel.srss([1.0, math.nan]))


def test_cqc_and_double_sum():
    assert brasquel.cqc([1.0], [10.0], 0.05) == 1.0
    assert brasquel.cqc([1.0], [10.0], 0.3) == 1.0
    assert brasquel.cqc([], [], 0.05) == 0.0
    assert brasquel.cqc([1.0, 1.0], [10.0, 11.0], 0.05) == pytest.approx(1.745403, abs=5e-7)
    assert brasquel.cqc([1.0, -1.0], [10.0, 11.0], 0.05) == pytest.approx(0.976509, abs=5e-7)
    assert math.isnan(brasquel.cqc([1.0, math.nan], [10.0, 11.0], 0.05))
    assert brasquel.combine_double_sum([1.0, 1.0], [10.0, 11.0], [0.05, 0.05], 10.0) == pytest.approx(
        1.832062, abs=5e-7)
    # Without a duration only modes of exactly equal frequency stay correlated.
    assert brasquel.combine_double_sum([3.0, 4.0], [10.0, 11.0], [0.05, 0.05], 0.0) == 5.0
    assert brasquel.combine_double_sum([3.0, 4.0], [10.0, 10.0], [0.05, 0.05], -1.0) == 7.0
    assert brasquel.combine_double_sum([], [], [], 10.0) == 0.0


@pytest.mark.parametrize("vals, omegas, expected", [
    ([1.0, 1.0], [10.0, 11.0], 2.0),  # exactly 10 % apart: close
    ([1.0, 1.0], [10.0, 11.5], math.sqrt(2.0)),
    ([1.0, -1.0], [10.0, 10.0], 2.0),  # the absolute product is added
    ([1.0, 1.0], [0.0, 0.0], math.sqrt(2.0)),  # a zero frequency is never close
    ([1.0, 1.0], [math.nan, 10.0], math.sqrt(2.0)),
    ([1.0, 1.0, 1.0], [11.0, 10.0, 10.5], 3.0),
    ([], [], 0.0),
])
def test_ten_percent_rule(vals, omegas, expected):
    assert brasquel.combine_ten_percent(vals, omegas) == pytest.approx(expected, rel=1e-15)


# --- magnitudes near the ends of the double range -----------------------------------------------

VALUES, LARGE = [3.0, -4.0, 1.5, 2.25], [3.0, 4.0, 3.5, 2.5] * 2
OMEGAS, XIS = [10.0, 10.5, 11.0, 30.0, 31.0, 50.0, 55.0, 90.0], [0.05, 0.02, 0.05, 0.1] * 2
COMBINATIONS = [
    ("srss", lambda v: brasquel.srss(v)),
    ("combine_directional_srss", lambda v: brasquel.combine_directional_srss(v)),
    ("cqc", lambda v: brasquel.cqc(v, OMEGAS[:len(v)], 0.05)),
    ("combine_double_sum", lambda v: brasquel.combine_double_sum(v, OMEGAS[:len(v)], XIS[:len(v)], 10.0)),
    ("combine_ten_percent", lambda v: brasquel.combine_ten_percent(v, OMEGAS[:len(v)])),
    ("combine_directional_30pct", lambda v: brasquel.combine_directional_30pct(v)),
]


@pytest.mark.parametrize("name, combine", COMBINATIONS, ids=[c[0] for c in COMBINATIONS])
def test_combinations_scale_their_values_before_squaring(name, combine):
    # Scaled by a power of two, the combination scales by it exactly, where squares of the values
    # would overflow (2^600) or underflow (2^-600, 2^-1000).
    unit = combine(VALUES)
    for k in (600, -600, -1000):
        assert combine([math.ldexp(v, k) for v in VALUES]) == math.ldexp(unit, k)
    # Values below 9e307 whose combination passes the largest double.
    with pytest.raises(ValueError, match=f"^{name}: the combined value exceeds the largest double$"):
        combine([math.ldexp(v, 1021) for v in LARGE])


def test_thirty_percent_rule_of_many_directions():
    rng = random.Random(30)
    peaks = [rng.uniform(-1.0, 1.0) * 10 ** rng.uniform(-3, 3) for _ in range(100_000)]
    total = math.fsum(abs(p) for p in peaks)
    largest = max(abs(p) for p in peaks)
    assert brasquel.combine_directional_30pct(peaks) == pytest.approx(largest + 0.3 * (total - largest), rel=1e-12)
    # One pass, as the square-root sum of the same list: the quadratic loop took 20 s at this length.
    twins = [lambda: brasquel.combine_directional_30pct(peaks), lambda: brasquel.srss(peaks)]
    seconds = [[], []]
    for _ in range(3):
        for call, runs in zip(twins, seconds):
            start = time.thread_time()  # CPU seconds: a busy machine holds back either run alike
            call()
            runs.append(time.thread_time() - start)
    assert min(seconds[0]) < 20 * min(seconds[1])


def column_modes():
    """A steel column of four bars along Z, clamped at its foot."""
    m = brasquel.Model()
    nodes = [m.add_node(0.0, 0.0, 1.5 * i) for i in range(5)]
    mat = m.add_material(E=2.1e11, rho=7850.0)
    sec = m.add_section(sx=0.02, ix=2e-4, iy=3e-4, iz=1e-4)
    for p, q in zip(nodes, nodes[1:]):
        m.add_bar(p, q, sec, mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    return m.modal_analysis()


def flat(sa):
    return Spectrum.table([(0.0, sa), (100.0, sa)])


RULES = [("srss", None), ("cqc", None), ("cqc", [0.02, 0.05, 0.1] * 8)]


@pytest.mark.parametrize("rule, xis", RULES)
def test_response_spectra_near_the_ends_of_the_range(rule, xis):
    modes = column_modes()

    def run(sa):
        if xis is None:
            return modes.response_spectrum(0, flat(sa), 0.05, rule)
        return modes.response_spectrum_modal_damping(0, flat(sa), xis[:modes.n_modes()], rule)

    unit = run(1.0)
    assert unit[0] > 0.0
    # A spectrum scaled by a power of two scales every result by it, bit for bit, where squares of
    # the peaks would overflow (2^515, about 1.1e155) or underflow (2^-900).
    for k in (515, -900):
        base, modal, disp = run(math.ldexp(1.0, k))
        assert base == math.ldexp(unit[0], k)
        assert modal == [math.ldexp(v, k) for v in unit[1]]
        assert disp == [math.ldexp(v, k) for v in unit[2]]
    # 1e155 and a subnormal 1e-310: finite, and in proportion to what subnormal peaks can hold.
    for sa in (1e155, 1e-310):
        base, modal, disp = run(sa)
        assert base == pytest.approx(sa * unit[0], rel=1e-12)
        assert modal == pytest.approx([sa * v for v in unit[1]], rel=1e-12, abs=1e-12 * sa * max(unit[1]))
        assert disp == pytest.approx([sa * v for v in unit[2]], rel=1e-4, abs=1e-6 * sa * max(unit[2]))
    # A modal base shear past the largest double is refused, naming the call and the first such mode.
    call = "response_spectrum" if xis is None else "response_spectrum_modal_damping"
    first = next(k for k, v in enumerate(unit[1]) if abs(v) * 1e308 > sys.float_info.max)
    with pytest.raises(ValueError, match=f"^{call}: the base shear of mode {first} exceeds the largest double$"):
        run(1e308)
    # So is an ordinate that is itself past it: 2.5 ag on the plateau of an elastic spectrum.
    with pytest.raises(ValueError, match=rf"^{call}: the spectrum ordinate at the period of mode 0 \(T = [0-9.e-]+ s\) "
                                         "exceeds the largest double$"):
        if xis is None:
            modes.response_spectrum(0, Spectrum.ec8_elastic(1e308, 1.0, 0.0, 100.0, 200.0, 1.0), 0.05, rule)
        else:
            modes.response_spectrum_modal_damping(0, Spectrum.ec8_elastic(1e308, 1.0, 0.0, 100.0, 200.0, 1.0),
                                                  xis[:modes.n_modes()], rule)


# --- Ctrl-C --------------------------------------------------------------------------------------

CQC_CHILD = INTERRUPT_SCRIPT_HEAD + textwrap.dedent(
    """
    import _brasquel_probe as probe

    modes, spectrum = probe.synthetic_modal_result(3600, 4800), probe.modal_bench_spectrum()
    measured_then_stopped(lambda: modes.response_spectrum(1, spectrum, 0.05, "cqc"))
    print(json.dumps(later_interrupts()), flush=True)
    """
)


@pytest.mark.skipif(importlib.util.find_spec("_brasquel_probe") is None,
                    reason="the test companion module is built only with BRQ_TESTS=ON")
def test_ctrl_c_stops_a_cqc_over_thousands_of_modes():
    # The correlations and the products of 3,600 modes on 4,800 DOFs run for a second or two: a
    # CQC that looks for Ctrl-C only at its end answers two thirds of its time after the signal.
    outcome, cpu, cpu_to_answer, later = interrupt_a_third_in([CQC_CHILD], timeout=300)
    assert outcome == "KeyboardInterrupt" and later == 0
    assert cpu_to_answer < cpu / 2
