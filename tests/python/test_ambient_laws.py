"""AmbientLaw built by the five fiber_law_* factories: the code values each kind must reproduce,
the strain bounds and the sup-tangent by kind, and the Sargin law refused where its stress has a
pole."""

import inspect
import math

import pytest

import brasquel


def table_31(f):
    """EN 1992-1-1 Table 3.1 above 50 MPa: (eps_c2, eps_cu2, n) for f in MPa."""
    lever = ((90.0 - f) / 100.0) ** 4
    return (2.0 + 0.085 * (f - 50.0) ** 0.53) / 1000, (2.6 + 35.0 * lever) / 1000, 1.4 + 23.4 * lever


def test_parabola_rectangle_values():
    law = brasquel.fiber_law_ec2_parabola_rectangle(30e6, 20e6)
    assert law.stress(-0.001) == pytest.approx(-15e6, rel=1e-12)
    assert law.stress(-0.0035) == -20e6
    assert law.stress(-0.0036) == 0.0
    assert law.stress(0.001) == 0.0
    assert law.tangent(-0.001) == pytest.approx(20e6 * 2 * 0.5 / 0.002, rel=1e-12)
    assert law.tangent(-0.003) == 0.0
    assert (law.eps_min(), law.eps_max()) == (-0.0035, None)
    assert law.tangent_sup() == pytest.approx(20e6 * 2 / 0.002, rel=1e-15)
    # 50 MPa still takes the low-grade row
    assert brasquel.fiber_law_ec2_parabola_rectangle(50e6, 30e6).tangent_sup() == pytest.approx(3e10, rel=1e-15)


@pytest.mark.parametrize("fck", [70e6, 90e6])
def test_parabola_rectangle_high_grades_follow_table_31(fck):
    eps_c2, eps_cu2, n = table_31(fck / 1e6)
    law = brasquel.fiber_law_ec2_parabola_rectangle(fck, 40e6)
    assert law.eps_min() == pytest.approx(-eps_cu2, rel=1e-14)
    assert law.tangent_sup() == pytest.approx(40e6 * n / eps_c2, rel=1e-14)
    # the parabola scales the caller's fcd
    assert law.stress(-eps_c2 / 2) == pytest.approx(-40e6 * (1 - 0.5**n), rel=1e-12)


def test_bilinear_bounds():
    free = brasquel.fiber_law_ec3_bilinear(2e11, 5e8)
    assert (free.eps_min(), free.eps_max(), free.tangent_sup()) == (None, None, 2e11)
    assert brasquel.fiber_law_ec3_bilinear(2e11, 5e8, None).eps_max() is None
    bounded = brasquel.fiber_law_ec3_bilinear(2e11, 5e8, eps_u=0.01)
    assert (bounded.eps_min(), bounded.eps_max()) == (-0.01, 0.01)
    assert (bounded.stress(1e-3), bounded.stress(-0.02), bounded.tangent(0.02)) == (2e8, -5e8, 0.0)
    assert brasquel.fiber_law_ec3_bilinear(200_000_000_000, 500_000_000).stress(1) == 5e8


def test_strain_hardening_slope():
    e, fy, k, eps_uk, eps_ud = 2e11, 5e8, 1.08, 0.05, 0.045
    law = brasquel.fiber_law_ec2_strain_hardening(e, fy, k, eps_uk, eps_ud)
    e_h = (k - 1) * fy / (eps_uk - fy / e)
    assert law.tangent(0.01) == pytest.approx(e_h, rel=1e-12)
    assert law.stress(-0.01) == pytest.approx(-(fy + e_h * (0.01 - fy / e)), rel=1e-12)
    assert (law.eps_min(), law.eps_max(), law.tangent_sup()) == (-eps_ud, eps_ud, e)
    assert brasquel.fiber_law_ec2_strain_hardening(e, fy, k, eps_uk, eps_uk).eps_max() == eps_uk


def test_tension_softening_branch():
    fcd, e_ct, ft, gf, lc = 20e6, 3e10, 2e6, 100.0, 0.1
    law = brasquel.fiber_law_tension_softening(fcd, 0.002, 0.0035, 2.0, e_ct, ft, gf, lc)
    eps_cr = ft / e_ct
    eps_tu = eps_cr + 2 * gf / (ft * lc)
    assert law.stress(eps_cr / 2) == pytest.approx(ft / 2, rel=1e-12)
    assert law.tangent((eps_cr + eps_tu) / 2) == pytest.approx(-ft / (eps_tu - eps_cr), rel=1e-12)
    assert law.stress(eps_tu * 1.01) == 0.0
    assert law.stress(-0.001) == pytest.approx(-15e6, rel=1e-12)
    assert (law.eps_min(), law.eps_max()) == (-0.0035, None)
    assert law.tangent_sup() == pytest.approx(max(fcd * 2 / 0.002, e_ct), rel=1e-15)


def test_sargin_peak_and_sup_tangent():
    fcm, ecm, eps_c1, eps_cu1 = 38e6, 33e9, 0.0022, 0.0035
    law = brasquel.fiber_law_ec2_sargin(fcm, ecm, eps_c1, eps_cu1)
    assert law.stress(-eps_c1) == pytest.approx(-fcm, rel=1e-12)
    assert law.tangent(-eps_c1) == pytest.approx(0.0, abs=1e-6 * ecm)
    assert law.tangent(-0.003) < 0.0
    assert law.tangent_sup() == pytest.approx(1.05 * ecm, rel=1e-12)
    assert (law.eps_min(), law.eps_max()) == (-eps_cu1, None)
    assert brasquel.fiber_law_ec2_sargin(fcm, ecm, eps_c1, eps_c1).eps_min() == -eps_c1


def test_sargin_pole_is_refused_not_built():
    # k = 1.05*10e9*0.0022/38e6 ~ 0.61: 1 + (k - 2)*eta vanishes at eps ~ -1.58e-3, inside eps_cu1
    with pytest.raises(ValueError) as info:
        brasquel.fiber_law_ec2_sargin(38e6, 10e9, 0.0022, 0.0035)
    k = 1.05 * 10e9 * 0.0022 / 38e6
    message = str(info.value)
    assert message.startswith("Sargin denominator 1 + (k - 2)*eps_cu1/eps_c1 = ")
    value = float(message.split(" = ")[1].split(" must")[0])
    assert value == pytest.approx(1 + (k - 2) * 0.0035 / 0.0022, rel=1e-12)
    # a modulus that keeps the denominator positive up to eps_cu1 gives finite stresses throughout
    law = brasquel.fiber_law_ec2_sargin(38e6, 25e9, 0.0022, 0.0035)
    assert all(math.isfinite(law.stress(-i * 0.0035 / 50)) for i in range(51))


def test_methods_take_any_strain():
    law = brasquel.fiber_law_ec3_bilinear(2e11, 5e8)
    assert law.stress(float("inf")) == 5e8
    assert math.isnan(law.stress(float("nan")))
    with pytest.raises(TypeError) as info:
        law.stress("0.1")
    assert info.value.__notes__ == ["while processing 'eps'"]


def test_class_and_signatures():
    with pytest.raises(TypeError):
        brasquel.AmbientLaw()
    assert str(inspect.signature(brasquel.fiber_law_ec3_bilinear)) == "(e, fy, eps_u=None)"
    assert str(inspect.signature(brasquel.fiber_law_tension_softening)) == (
        "(fcd, eps_c2, eps_cu2, n, e_ct, ft, gf, lc)")
    assert str(inspect.signature(brasquel.AmbientLaw.stress)) == "(self, /, eps)"
