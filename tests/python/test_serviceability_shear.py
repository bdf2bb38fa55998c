"""BPEL serviceability limit on the shear stress of prestressed concrete."""

import math

import pytest

import brasquel as b


def row_line(row):
    section = b.Section("S")
    section.add_row(row)
    report = b.Report("T")
    report.add_section(section)
    return report.render().splitlines()[-1]


def test_admissible_shear_at_zero_normal_stress():
    lim = b.BpelElsLimits(2.4, 40.0)
    assert lim.tau_admissible(0.0) == pytest.approx(math.sqrt(0.96 * 2.4), rel=1e-15)
    # longitudinal tension is checked as a zero longitudinal stress
    assert lim.tau_admissible(-1.0, 0.0) == lim.tau_admissible(0.0, 0.0)
    assert lim.tau_admissible(30.0) is None
    assert lim.tau_admissible(math.nan) is None


def test_tension_never_raises_the_limit():
    lim = b.BpelElsLimits(2.4, 40.0)
    for sigma_t in [-3.6, -2.0, 0.0, 5.0, 10.0, 20.0, 23.9, 24.0, 30.0]:
        at_zero = lim.tau_admissible(0.0, sigma_t)
        in_tension = lim.tau_admissible(-0.001, sigma_t)
        assert in_tension == at_zero, sigma_t
    assert lim.tau_admissible(-0.001, 20.0) == pytest.approx(2.748, abs=1e-3)
    assert lim.tau_admissible(-0.001, 30.0) is None  # outside the domain at sigma_x = 0


def test_shear_check_and_report_row():
    lim = b.BpelElsLimits(2.4, 40.0, k=0.8)
    tau_max = lim.tau_admissible(0.0)
    edge = lim.shear_check(0.8 * tau_max, 0.0)
    assert (edge.delta_tau, edge.passed, edge.tau_admissible) == (0.0, True, tau_max)
    neg = lim.shear_check(-0.8 * tau_max - 0.1, 0.0)
    assert neg.passed is False and neg.delta_tau == pytest.approx(-0.1)
    out = lim.shear_check(1.0, 30.0)
    assert (out.tau_admissible, out.tau, out.delta_tau, out.passed) == (None, 1.0, -1e40, False)
    assert row_line(edge.report_row("bar 3 at x = 0.5")) == (
        "  delta_tau (BPEL ELS adm. shear) = 0.0 MPa  [bar 3 at x = 0.5]  (BPEL 91 art. 7.2.2)"
        "  -> OK (margin 0.0)")
    failed = row_line(out.report_row("node 1", unit="kPa"))
    assert failed.startswith("  delta_tau (BPEL ELS adm. shear) = -1")
    assert " kPa  [node 1]  (BPEL 91 art. 7.2.2)  -> NOT OK (margin -1" in failed


@pytest.mark.parametrize(
    "args, message",
    [((2.1, 8.4), "TAULIMITE BPELELS: compression strength f_cj = 8.4 must exceed 4*f_tj = 8.4 "
                  "(manual §12.9: v2 > 4*v1)"),
     ((0.0, 8.4), "TAULIMITE BPELELS: tension strength f_tj = 0 must be > 0"),
     ((math.nan, 8.4), "TAULIMITE BPELELS: tension strength f_tj = NaN must be > 0"),
     ((2.1, 8.5, 0.0), "TAULIMITE BPELELS: reduction coefficient k = 0 must be > 0")],
)
def test_limit_refusals(args, message):
    with pytest.raises(ValueError) as info:
        b.BpelElsLimits(*args)
    assert str(info.value) == message
    assert b.BpelElsLimits(2.1, 8.5).tau_admissible(0.0) > 0
    with pytest.raises(TypeError):
        b.ShearLimitCheck()
