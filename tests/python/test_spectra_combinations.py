"""Response spectra (table, EN 1998-1, PS-92) and the modal and directional combination rules."""

import math

import pytest

import brasquel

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
