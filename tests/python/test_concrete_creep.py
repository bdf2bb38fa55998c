"""Concrete laws, Kelvin chains, Volterra creep, date grids and maturity."""

import math

import numpy as np
import pytest

import brasquel as b

CODE = ("unknown concrete code '{}' (expected "
        "ec2/bpel91/ceb90/bpel_bl/fib2010/aci_b3/bhp1/bhp2/ec2_bhp1/ec2_bhp2)")
CEMENT = "unknown cement class '{}' (expected slow/normal/rapid)"


@pytest.fixture(scope="module")
def ec2():
    return b.Concrete("ec2", 30, rh=50, h0=200)


def test_ec2_strength_and_modulus(ec2):
    assert ec2.fcm() == 38.0
    assert ec2.strength(28) == 38.0
    assert ec2.strength(7) == pytest.approx(38 * math.exp(-0.25), rel=1e-15)
    assert ec2.modulus(28) == pytest.approx(22000 * 3.8 ** 0.3, rel=1e-15)
    assert ec2.strength(0.0) == ec2.strength(-3.0) == ec2.strength(1e-6)


@pytest.mark.parametrize(
    "code, fck, t, expected",
    [("bpel91", 30, 28, 30.0), ("BPEL", 50, 28, 50.0), ("bpel", 30, 7, 30 * 7 / (4.76 + 0.83 * 7)),
     ("bhp1", 60, 7, 60 * 7 / (1.40 + 0.95 * 7)), ("aci_b3", 30, 7, 7 / (4.0 + 0.85 * 7) * (30 + 8.3)),
     ("aci_b3", 50, 1000, 1000 / (4.0 + 0.85 * 1000) * (50 + 8.3)),
     ("fib2010", 55, 7, 63 * math.exp(0.2 * (1 - 2)))],
)
def test_strength_by_code(code, fck, t, expected):
    # The growth law is evaluated in the order written, so the value is identical, not close.
    assert b.Concrete(code, fck, cement="slow").strength(t) == expected


def test_creep_ratio_compliance_and_nonlinear_creep(ec2):
    assert ec2.creep_strain_ratio() == pytest.approx(1 / 1.05, rel=1e-15)
    for code in ("aci_b3", "bpel91", "ceb90"):
        assert b.Concrete(code, 30).creep_strain_ratio() == 1.0
    ec = 1.05 * 22000 * 3.8 ** 0.3
    phi = ec2.creep_coefficient(1000, 28)
    assert phi > 0 and ec2.creep_coefficient(28, 28) == 0.0
    assert ec2.compliance(1000, 28) == pytest.approx(1 / ec2.modulus(28) + phi / ec, rel=1e-15)
    assert ec2.creep_coefficient_nl(1000, 28, 30) == phi
    nl = b.Concrete("ec2", 30, rh=50, linear_creep=False)
    factor = b.Concrete.nonlinear_creep_factor(30, nl.strength(28))
    assert nl.creep_coefficient_nl(1000, 28, 30) == pytest.approx(phi * factor)
    assert b.Concrete.nonlinear_creep_factor(10.0, 40.0) == 1.0
    assert b.Concrete.nonlinear_creep_factor(30.0, 40.0) == pytest.approx(math.exp(0.45))
    assert b.Concrete.nonlinear_creep_factor(30.0, 0.0) == 1.0
    dphi = ec2.creep_coefficient(200, 28) - ec2.creep_coefficient(100, 28)
    assert ec2.creep_strain_increment(100, 200, 28, 10) == pytest.approx(10 * dphi / ec)
    no_tension = b.Concrete("ec2", 30, tensile_creep=False)
    assert no_tension.creep_strain_increment(100, 200, 28, -1) == 0.0
    assert ec2.shrinkage(1000) > ec2.shrinkage(100) > 0


@pytest.mark.parametrize(
    "kwargs, error, message, note",
    [
        (dict(code="ec3", fck=30.0, cement="medium"), ValueError, CODE.format("ec3"), None),
        (dict(code="ec2", fck=30.0, cement="Medium"), ValueError, CEMENT.format("medium"), None),
        (dict(code="EC2", fck="x"), TypeError, None, "while processing 'fck'"),
        (dict(code="ec2", fck=30.0, material=1.5), TypeError, None, "while processing 'material'"),
        (dict(code="ec2", fck=30.0, linear_creep=1), TypeError, None,
         "while processing 'linear_creep'"),
        # a degenerate law is refused when built, with the engine's text
        (dict(code="ec2", fck=30.0, rh=math.inf), ValueError,
         "concrete parameter rh must be", None),
    ],
)
def test_concrete_refusals(kwargs, error, message, note):
    with pytest.raises(error) as info:
        b.Concrete(**kwargs)
    if message is not None:
        assert str(info.value).startswith(message)
    if note is not None:
        assert info.value.__notes__ == [note]


def test_kelvin_fit_is_the_least_squares_solution(ec2):
    taus, durations = [1.0, 10.0], [1.0, 10.0, 100.0]
    chain = b.KelvinChain.fit(ec2, [28.0], taus, durations)
    assert chain.taus() == taus
    w = chain.coeffs_at(28.0)
    assert all(x > 0 for x in w)
    a = np.array([[1 - math.exp(-d / t) for t in taus] for d in durations])
    phi = np.array([ec2.creep_coefficient(28 + d, 28) for d in durations])
    ref = np.linalg.lstsq(a, phi, rcond=None)[0]
    assert w == pytest.approx(list(ref), rel=1e-9)
    assert chain.coeffs_at(7.0) == w == chain.coeffs_at(365.0)


def test_kelvin_state_steps(ec2):
    chain = b.KelvinChain.fit_default(ec2)
    w = chain.coeffs_at(28.0)
    one, two = chain.state(), chain.state()
    assert one.creep() == 0.0
    one.advance(-1.0)
    one.advance(0.0)
    assert one.creep() == 0.0
    one.add_stress(w, 1.0)
    two.add_stress(w + [5.0, 6.0], 1.0)  # surplus coefficients are ignored
    one.advance(10.0)
    two.advance(5.0)
    two.advance(5.0)
    assert two.creep() == pytest.approx(one.creep(), rel=1e-14)
    one.advance(1e12)
    assert one.creep() == pytest.approx(sum(w), rel=1e-12)
    three = chain.state()
    three.add_stress(w, 1.0)
    three.advance(math.nan)
    assert math.isnan(three.creep())


def test_default_chain_tracks_the_creep_law(ec2):
    chain = b.KelvinChain.fit_default(ec2)
    worst = 0.0
    for d in np.geomspace(10, 10000, 40):
        st = chain.state()
        st.add_stress(chain.coeffs_at(28.0), 1.0)
        st.advance(float(d))
        ref = ec2.creep_coefficient(28 + d, 28)
        worst = max(worst, abs(st.creep() - ref) / ref)
    print(f"largest relative deviation of the default chain: {worst:.3e}")
    assert worst < 0.02


@pytest.mark.parametrize(
    "ages, taus, message",
    [([28.0, 7.0], [1.0], "ages grid must be non-empty and strictly ascending"),
     ([28.0], [], "taus grid must be non-empty and strictly ascending"),
     ([0.0, 7.0], [1.0], "ages must be strictly positive, got 0")],
)
def test_kelvin_fit_refusals(ec2, ages, taus, message):
    with pytest.raises(ValueError) as info:
        b.KelvinChain.fit(ec2, ages, taus, [1.0, 10.0])
    assert str(info.value) == message


def test_kelvin_classes_have_no_constructor(ec2):
    for cls in (b.KelvinChain, b.KelvinState):
        with pytest.raises(TypeError):
            cls()
    with pytest.raises(TypeError) as info:
        b.KelvinChain.fit_default(object())
    assert info.value.__notes__ == ["while processing 'concrete'"]


def test_volterra_sums(ec2):
    steps = [(28.0, 2.0), (60.0, -1.0), (2000.0, 5.0)]
    expect = 2.0 * ec2.creep_coefficient(1000, 28) - ec2.creep_coefficient(1000, 60)
    assert b.volterra_creep(ec2, steps, 1000.0) == pytest.approx(expect, rel=1e-15)
    assert b.volterra_creep(ec2, [], 1000.0) == 0.0
    assert b.volterra_creep_increment(ec2, steps, 500.0, 500.0) == 0.0
    inc = b.volterra_creep_increment(ec2, steps, 500.0, 1000.0)
    assert inc == pytest.approx(expect - b.volterra_creep(ec2, steps, 500.0))
    with pytest.raises(TypeError) as info:
        b.volterra_creep(ec2, [[28.0, 1.0]], 10.0)
    assert info.value.__notes__ == ["while processing 'steps'"]


def test_date_grids():
    dates = b.aging_dates(0, 100, 1)
    assert dates[:13] == [1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 28, 36]
    assert dates[-2:] == [92, 100]
    assert b.aging_dates(3, 3, 1) == []
    assert b.construction_dates(0, 20) == pytest.approx([20 / 3, 40 / 3, 20])
    assert b.construction_dates(10, 13) == [13.0]
    assert b.construction_dates(5, 5) == []


@pytest.mark.parametrize(
    "call, message",
    [(lambda: b.construction_dates(5, 4), "date generator span goes backward: end 4 < start 5 (days)"),
     (lambda: b.aging_dates(0, 10, 0), "aging seed increment d0 must be strictly positive, got 0"),
     (lambda: b.construction_dates(0, math.inf), "date generator end must be finite, got inf"),
     (lambda: b.aging_dates(0, 1e9, 1e-6),
      "aging seed increment d0 (span/d0 ratio overflows the generator) must be strictly positive, "
      "got 0.000001")],
)
def test_date_grid_refusals(call, message):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value) == message


def test_maturity():
    assert b.arrhenius_equiv_age([(20.0, 1.0)]) == pytest.approx(math.exp(13.65 - 4000 / 293))
    empty = b.arrhenius_equiv_age([])
    assert empty == 0.0 and math.copysign(1.0, empty) == -1.0
    assert b.arrhenius_equiv_age([(20.0, 1.0), (40.0, -2.0), (10.0, math.nan)]) == \
        b.arrhenius_equiv_age([(20.0, 1.0)])
    assert b.equivalent_maturity(3.0, 20.0, 1.08) == 3.0
    assert b.equivalent_maturity(3.0, 60.0, b.MATURITY_BASE_CREEP) == pytest.approx(3 * 1.08 ** 40)
    assert (b.THETA_REF, b.MATURITY_BASE_RELAXATION) == (20.0, 1.14)


@pytest.mark.parametrize("theta, shown", [(-273.0, "-273"), (-300.0, "-300"), (math.inf, "inf"),
                                          (math.nan, "NaN")])
def test_arrhenius_refuses_temperatures_without_an_age(theta, shown):
    with pytest.raises(ValueError) as info:
        b.arrhenius_equiv_age([(20.0, 1.0), (theta, 1.0)])
    assert str(info.value) == (
        "arrhenius_equiv_age: temperature of profile entry 1 must be finite and above -273 degC "
        f"(got {shown})")


@pytest.mark.parametrize("base, shown", [(-1.08, "-1.08"), (0.0, "0"), (math.inf, "inf"), (math.nan, "NaN")])
def test_maturity_refuses_a_base_without_an_age(base, shown):
    # A negative base gave NaN, a zero base an age of zero or infinity.
    with pytest.raises(ValueError) as info:
        b.equivalent_maturity(3.0, 60.0, base)
    assert str(info.value) == f"equivalent_maturity: base must be finite and > 0 (got {shown})"
