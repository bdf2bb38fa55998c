"""Friction, anchorage set-back, elastic, deferred, thermal and relaxation losses of a tendon."""

import inspect
import math

import pytest

import brasquel as b

DRAW_IN = (
    "anchorage set-back: draw-in delta = {} requested on a tendon of non-positive length l = {} "
    "(no geometry to absorb the slip)"
)
ENDS = 'unknown tensioning ends {} (expected one of "or", "ex", "or_ex", "ex_or")'
RELAX = "unknown relaxation class '{}' (expected 1/2/3)"


def relaxation_loss(k1, c, sigma_pi, fpk, hours):
    mu = min(sigma_pi / fpk, 1.0)
    return sigma_pi * (hours / 1000.0) ** (0.75 * (1.0 - mu)) * (c * math.exp(k1 * mu)) * 1e-5


def test_friction_is_curvature_plus_wobble_per_length():
    # EC2 P0 e^(-mu (theta + k x)) with k = 0.005/m is the per-length wobble 0.19 * 0.005.
    assert b.friction_force(1000, 0.19, 0.24, 0.00095, 10) == pytest.approx(
        1000 * math.exp(-0.0551), rel=1e-15)
    assert b.friction_force(1000, 0.2, -0.5, 0.001, 20) == pytest.approx(1000 * math.exp(-0.12))
    assert b.friction_force(1000, 0.2, 0.5, 0.001, -5) == pytest.approx(1000 * math.exp(-0.1))
    assert b.friction_force(1000, 0.2, 0.5, 0.001, math.nan) == pytest.approx(1000 * math.exp(-0.1))


def test_anchorage_setback_wedge_and_bounded_regimes():
    omega = math.sqrt(234.0)
    assert b.anchorage_setback(195000, 6e-3, 5) == pytest.approx((omega, 10 * omega))
    assert b.anchorage_setback(195000, 6e-3, 0.0) == (0.0, 0.0)
    regime, w, ds = b.anchorage_setback_bounded(195000, 6e-3, 5.0, 100)
    assert (regime, w, ds) == ("wedge", pytest.approx(omega), pytest.approx(10 * omega))
    assert b.anchorage_setback_bounded(195000, 6e-3, 5.0, 10) == (
        "full_length", 10, pytest.approx(167.0))
    assert b.anchorage_setback_bounded(195000, 6e-3, 0.0, 100) == (
        "full_length", 100, pytest.approx(11.7))
    assert b.anchorage_setback_bounded(195000, 6e-3, math.nan, 100)[0] == "full_length"
    # No draw-in: a negative length is not refused.
    assert b.anchorage_setback_bounded(195000, 0.0, 5.0, -1) == ("wedge", 0.0, 0.0)


def test_double_end_setback():
    omega = math.sqrt(234.0)
    single = b.anchorage_setback_double_end(195000, 6e-3, 5.0, 100, "or")
    assert single == (pytest.approx(10 * omega), pytest.approx(omega), 0.0, 0.0, False)
    ex = b.anchorage_setback_double_end(195000, 6e-3, 5.0, 100, "ex")
    assert ex == (0.0, 0.0, pytest.approx(10 * omega), pytest.approx(omega), False)
    long_or_ex = b.anchorage_setback_double_end(195000, 6e-3, 5.0, 100, "or_ex")
    assert long_or_ex == b.anchorage_setback_double_end(195000, 6e-3, 5.0, 100, "ex_or")
    assert long_or_ex[4] is False and long_or_ex[0] == long_or_ex[2]
    short_or_ex = b.anchorage_setback_double_end(195000, 6e-3, 5.0, 20, "or_ex")
    short_ex_or = b.anchorage_setback_double_end(195000, 6e-3, 5.0, 20, "ex_or")
    assert short_or_ex[4] is True and short_ex_or[4] is True
    assert short_or_ex[:2] == short_ex_or[2:4] and short_or_ex[2:4] == short_ex_or[:2]
    assert short_or_ex[0] != short_or_ex[2]


def test_elastic_deferred_thermal_losses():
    assert b.elastic_shortening_loss(195000, 35000, 10) == pytest.approx(195000 / 35000 * 10)
    assert b.elastic_shortening_loss(195000, 0, 10) == 0.0
    # cf scales relaxation only; shrinkage and creep count in full.
    got = b.deferred_loss(195000, 35000, 3e-4, 2.0, 10, 60, 5 / 6)
    assert got == pytest.approx(50 + 195000 * 3e-4 + 195000 / 35000 * 2.0 * 10)
    assert b.deferred_loss(195000, 0, 3e-4, 2.0, 10, 60, 1) == pytest.approx(60 + 58.5)
    assert b.thermal_prestress_loss(195000, 1e-5, 20, 1) == 0.0
    assert b.thermal_prestress_loss(195000, 1e-5, 20, 0.25) == pytest.approx(29.25)
    assert b.thermal_prestress_loss(**{"ep": 1, "alpha_b": 1, "dtheta": 2, "lambda": 0.5}) == 1.0
    assert b.thermal_prestress_loss(ep=1, alpha_b=1, dtheta=2, lambda_=0.5) == 1.0
    assert str(inspect.signature(b.thermal_prestress_loss)) == "(ep, alpha_b, dtheta, lambda_)"
    with pytest.raises(TypeError, match="multiple values for argument"):
        b.thermal_prestress_loss(1, 1, 2, lambda_=0.5, **{"lambda": 0.5})


@pytest.mark.parametrize(
    "word, k1, c",
    [("1", 6.7, 43.12), ("Ordinary", 6.7, 43.12), ("2", 9.1, 1.65), ("Low_Relaxation", 9.1, 1.65),
     ("low", 9.1, 1.65), ("CLASS3", 8.0, 7.92), ("bars", 8.0, 7.92)],
)
def test_ec2_relaxation_per_class(word, k1, c):
    # The loss is evaluated in the order written, so the value is identical, not close.
    for hours in (1.0, 10.0, 1000.0, 3333.0, 500000.0):
        for sigma_pi in (1000.0, 1400.0, 1700.0):
            assert b.ec2_relaxation(word, hours, sigma_pi, 1860) == relaxation_loss(
                k1, c, sigma_pi, 1860, hours), (hours, sigma_pi)


def test_ec2_relaxation_edges():
    assert b.ec2_relaxation("2", 0, 1400, 1860) == 0.0
    assert b.ec2_relaxation("2", 1000, -1, 1860) == 0.0
    assert b.ec2_relaxation("2", 1000, 1400, 0) == 0.0
    assert b.ec2_relaxation("2", 1000, 2000, 1860) == pytest.approx(
        relaxation_loss(9.1, 1.65, 2000, 2000, 1000))  # mu capped at 1


def test_relaxation_increments_add_up_to_the_total():
    total = b.ec2_relaxation("2", 500000, 1400, 1860)
    cum = 0.0
    for _ in range(10):
        cum += b.relaxation_increment("2", 1400, 1860, cum, 50000)
    assert cum == pytest.approx(total, rel=1e-9)
    assert b.relaxation_increment("1", 1400, 1860, 0.0, 3000) == b.ec2_relaxation("1", 3000, 1400, 1860)


def test_relaxation_increment_threshold():
    capped = b.ec2_relaxation("2", 1000, 1400, 1860)
    assert b.relaxation_increment("2", 1400, 1860, 0.0, 5000, seuil_relax=1000) == capped
    assert b.relaxation_increment("2", 1400, 1860, capped, 5000, seuil_relax=1000) == 0.0
    assert b.relaxation_increment("2", 1400, 1860, 0.0, 1e6, seuil_relax=0) == pytest.approx(
        b.ec2_relaxation("2", 500000, 1400, 1860))
    assert b.relaxation_increment("2", 1400, 1860, 0.0, math.nan) == 0.0
    assert b.relaxation_increment("2", 0.0, 1860, 0.0, 100) == 0.0


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: b.anchorage_setback_bounded(195000, 6e-3, 5.0, 0), ValueError,
         DRAW_IN.format("0.006", "0")),
        (lambda: b.anchorage_setback_bounded(195000, 6e-3, 5.0, math.nan), ValueError,
         DRAW_IN.format("0.006", "NaN")),
        (lambda: b.anchorage_setback_double_end(195000, 6e-3, 5.0, -2.5, "or"), ValueError,
         DRAW_IN.format("0.006", "-2.5")),
        (lambda: b.anchorage_setback_double_end(195000, 6e-3, 5.0, 10, "OR"), ValueError,
         ENDS.format('"OR"')),
        # the ends word is checked before the length
        (lambda: b.anchorage_setback_double_end(195000, 6e-3, 5.0, 0, 'a"b\\c'), ValueError,
         ENDS.format('"a\\"b\\\\c"')),
        (lambda: b.anchorage_setback_double_end(1, 1, 1, 1, "o\tr\n\r\x01\x7f"), ValueError,
         ENDS.format('"o\\tr\\n\\r\\u{1}\\u{7f}"')),
        (lambda: b.ec2_relaxation("4", 1, 1, 1), ValueError, RELAX.format("4")),
        (lambda: b.ec2_relaxation("", 1, 1, 1), ValueError, RELAX.format("")),
        (lambda: b.relaxation_increment("Class4", 1, 1, 0, 1), ValueError, RELAX.format("class4")),
    ],
)
def test_refusals(call, error, message):
    with pytest.raises(error) as info:
        call()
    assert str(info.value) == message


def test_conversions_come_before_the_class_word():
    with pytest.raises(TypeError) as info:
        b.ec2_relaxation("9", "x", 1, 1)
    assert info.value.__notes__ == ["while processing 't_hours'"]
    with pytest.raises(TypeError) as info:
        b.relaxation_increment("2", 1, 1, 0, 1, seuil_relax="x")
    assert info.value.__notes__ == ["while processing 'seuil_relax'"]
