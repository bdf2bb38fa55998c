"""Exposure curves, edge conditions and protection resistances from Python."""
import math

import pytest

import brasquel as b


def iso(t):
    return 20.0 + 345.0 * math.log10(8.0 * t + 1.0)


def hydrocarbon(t, rise):
    return 20.0 + rise * (1.0 - 0.325 * math.exp(-0.167 * t) - 0.675 * math.exp(-2.5 * t))


def external(t):
    return 20.0 + 660.0 * (1.0 - 0.687 * math.exp(-0.32 * t) - 0.313 * math.exp(-3.8 * t))


TABLE = b.exposure_curve_table([(0.0, 20.0), (30.0, 800.0)], 35.0)

CURVES = [
    (b.exposure_curve_standard, iso, 25.0),
    (b.exposure_curve_external, external, 25.0),
    (b.exposure_curve_hydrocarbon, lambda t: hydrocarbon(t, 1080.0), 50.0),
    (b.exposure_curve_modified_hydrocarbon, lambda t: hydrocarbon(t, 1280.0), 50.0),
    (lambda: b.exposure_curve_constant(500.0), lambda t: 500.0, 25.0),
]


@pytest.mark.parametrize("make, formula, alpha", CURVES)
def test_curves_follow_their_formulas(make, formula, alpha):
    curve = make()
    for t in (0.0, 5.0, 30.0, 60.0, 90.0, 120.0):
        assert curve.gas_temperature_c(t) == pytest.approx(formula(t), rel=1e-12)
    for before_start in (-5.0, math.nan, -math.inf):
        assert curve.gas_temperature_c(before_start) == curve.gas_temperature_c(0.0)
    assert curve.alpha_conv() == alpha


def test_published_values():
    assert b.exposure_curve_standard().gas_temperature_c(0.0) == 20.0
    assert round(b.exposure_curve_standard().gas_temperature_c(60.0), 2) == 945.34
    assert round(b.exposure_curve_standard().gas_temperature_c(30.0), 2) == 841.80
    assert round(b.exposure_curve_hydrocarbon().gas_temperature_c(60.0), 2) == 1099.98
    assert round(b.exposure_curve_modified_hydrocarbon().gas_temperature_c(60.0), 2) == 1299.98


def test_table_interpolates_and_holds_its_ends():
    assert [TABLE.gas_temperature_c(t) for t in (-1.0, math.nan, 0.0, 15.0, 30.0, 60.0)] == [
        20.0, 20.0, 20.0, 410.0, 800.0, 800.0]
    assert TABLE.alpha_conv() == 35.0
    late = b.exposure_curve_table([(10.0, 300.0), (20.0, 100.0), (40.0, 500.0)], 0.0)
    assert [late.gas_temperature_c(t) for t in (0.0, 15.0, 30.0, 99.0)] == [300.0, 200.0, 300.0, 500.0]
    assert b.exposure_curve_table([(5.0, 700.0)], 10.0).gas_temperature_c(1.0) == 700.0
    # Knots from any sequence of exact pairs; their numbers may be ints.
    assert b.exposure_curve_table(((0, 20), (30, 800)), 35).gas_temperature_c(15.0) == 410.0


def test_edge_bc_tuple_feeds_edge_bc_gas_unchecked():
    curve = b.exposure_curve_hydrocarbon()
    t_gas, alpha, emissivity, resistance = curve.edge_bc(10.0, 1.5, -1.0)
    assert (t_gas, alpha, emissivity, resistance) == (curve.gas_temperature_c(10.0), 50.0, 1.5, -1.0)
    assert isinstance(b.edge_bc_gas(*curve.edge_bc(10.0, 0.7, 0.0)), b.EdgeBc)
    assert isinstance(b.edge_bc_wall(math.nan, resistance=-5.0), b.EdgeBc)
    assert isinstance(b.edge_bc_adiabatic(), b.EdgeBc)


def test_protection_layer_resistance():
    assert b.protection_layer_resistance(0.05, 0.5) == pytest.approx(0.1, rel=1e-15)
    assert b.protection_layer_resistance(0.0, 0.5) == 0.0
    assert b.protection_layer_resistance(-0.0, 0.5) == 0.0


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: b.exposure_curve_constant(-273.0), "constant temperature -273 must be finite and above absolute zero"),
        (lambda: b.exposure_curve_constant(math.nan),
         "constant temperature NaN must be finite and above absolute zero"),
        (lambda: b.exposure_curve_constant(math.inf),
         "constant temperature inf must be finite and above absolute zero"),
        (lambda: b.exposure_curve_table([], 25.0), "a user exposure table needs at least one knot"),
        (lambda: b.exposure_curve_table([], -1.0), "a user exposure table needs at least one knot"),
        (lambda: b.exposure_curve_table([(0.0, 20.0)], -0.5), "convection coefficient -0.5 must be finite and >= 0"),
        (lambda: b.exposure_curve_table([(0.0, math.nan)], math.inf),
         "convection coefficient inf must be finite and >= 0"),
        (lambda: b.exposure_curve_table([(0.0, 20.0), (0.0, 30.0)], 25.0),
         "exposure table time at knot 1 is not strictly increasing"),
        (lambda: b.exposure_curve_table([(0.0, 20.0), (1.0, 30.0), (2.0, -300.0)], 25.0),
         "exposure table knot 2 is non-finite"),
        (lambda: b.exposure_curve_table([(math.nan, 20.0)], 25.0), "exposure table knot 0 is non-finite"),
        (lambda: b.exposure_curve_table([(0.0, 20.0), (-1.0, math.inf)], 25.0), "exposure table knot 1 is non-finite"),
        (lambda: b.protection_layer_resistance(0.05, 0.0), "convection coefficient 0 must be finite and >= 0"),
        (lambda: b.protection_layer_resistance(-0.01, 0.5), "convection coefficient -0.01 must be finite and >= 0"),
        (lambda: b.protection_layer_resistance(math.nan, -1.0), "convection coefficient NaN must be finite and >= 0"),
        (lambda: b.protection_layer_resistance(0.05, math.inf), "convection coefficient inf must be finite and >= 0"),
    ],
)
def test_curve_refusals(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


def test_constant_just_above_absolute_zero():
    assert b.exposure_curve_constant(-272.9).gas_temperature_c(3.0) == -272.9


@pytest.mark.parametrize("knots", [[[0.0, 20.0]], [(0.0, 20.0, 1.0)], [(0.0, "hot")], "abc", [None]])
def test_knots_must_be_pairs_of_numbers(knots):
    with pytest.raises((TypeError, ValueError)) as error:
        b.exposure_curve_table(knots, 25.0)
    assert "while processing 'knots'" in getattr(error.value, "__notes__", [])


def test_classes_have_no_constructor():
    for cls in (b.ExposureCurve, b.EdgeBc):
        with pytest.raises(TypeError):
            cls()
