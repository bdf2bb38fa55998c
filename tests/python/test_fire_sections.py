"""Hot steel laws, the composite hot section and the fire-solve inputs from Python."""
import math

import pytest

import brasquel as b


def test_steel_factories_and_their_laws():
    strand = b.steel_fire_prestressing(195e9, 1.86e9, 0.9, "cw_B")
    assert strand.f_y(20.0) == pytest.approx(1.674e9, rel=1e-15)
    assert strand.reduction_factors(100.0) == pytest.approx((0.99, 0.68, 0.98), abs=1e-15)
    s355 = b.steel_fire_structural(210e9, 355e6)
    assert s355.e_modulus(500.0) == pytest.approx(126e9, rel=1e-15)
    assert s355.f_y(500.0) == pytest.approx(276.9e6, rel=1e-15)
    assert s355.stress(500.0, 0.01) / 1e6 == pytest.approx(253.1, abs=0.05)
    assert s355.stress(500.0, -0.01) == -s355.stress(500.0, 0.01)
    assert s355.secant(500.0, 0.0) == s355.e_modulus(500.0)
    assert s355.tangent(500.0, 0.175) < 0.0
    assert s355.stress(500.0, 0.2) == 0.0
    assert (s355.f_y(1200.0), s355.f_p(1200.0), s355.e_modulus(1200.0)) == (0.0, 0.0, 0.0)
    rebar = b.steel_fire_reinforcing(200e9, 500e6, "N_hot_rolled")
    assert rebar.thermal_strain(800.0) == 0.011
    assert rebar.thermal_strain(900.0) == pytest.approx(0.0118, abs=1e-15)
    assert rebar.thermal_strain(20.0) == pytest.approx(0.0, abs=1e-18)
    assert b.fire_rebar_reduction_factors("N_hot", 550.0) == pytest.approx((0.625, 0.27, 0.455), abs=1e-15)
    assert b.fire_carbon_reduction_factors(700.0) == pytest.approx((0.23, 0.075, 0.13), abs=1e-15)
    with pytest.raises(TypeError):
        b.SteelFireMaterial()


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: b.steel_fire_reinforcing(200e9, 500e6, "x"), "unknown rebar kind 'x' (use 'N_hot', 'N_cold', or 'X')"),
        (lambda: b.steel_fire_reinforcing(-1.0, math.nan, "bad"), "unknown rebar kind 'bad' (use 'N_hot', 'N_cold', or 'X')"),
        (lambda: b.fire_rebar_reduction_factors("n_hot", 20.0), "unknown rebar kind 'n_hot' (use 'N_hot', 'N_cold', or 'X')"),
        (lambda: b.steel_fire_prestressing(1.0, 1.0, 1.0, "CW_A"), "unknown prestress kind 'CW_A' (use 'cw_A', 'cw_B', or 'qt')"),
        (lambda: b.steel_fire_structural(-1.0, 355e6), "e_20 must be > 0"),
        (lambda: b.steel_fire_structural(210e9, math.inf), "f_y must be finite"),
        (lambda: b.steel_fire_reinforcing(200e9, 0.0, "X"), "f_yk must be > 0"),
        (lambda: b.steel_fire_prestressing(1.0, 1.0, math.nan, "qt"), "beta must be finite"),
        (lambda: b.steel_fire_prestressing(1.0, 1.0, 0.0, "qt"), "prestressing beta = 0 must lie in (0, 1]"),
        (lambda: b.steel_fire_prestressing(1.0, 1.0, 1.01, "qt"), "prestressing beta = 1.01 must lie in (0, 1]"),
    ],
)
def test_steel_factories_refuse(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


def test_steel_kind_must_be_a_string():
    with pytest.raises(TypeError):
        b.steel_fire_reinforcing(200e9, 500e6, 2)


def test_composite_section_and_its_relations():
    fibers = [(-1.0, 0.0, 1.0, 2.0, 0.001), (1.0, 0.0, 1.0, 2.0, 0.003), (0.5, 1.0, 2.0, 1.0, 0.0)]
    s = b.composite_section(fibers)
    assert s.as_tuple() == b.composite_section_integrate(fibers)
    assert s.es == 6.0
    assert s.normal_force(0.0) == -s.n_th
    assert s.moment_z(0.0, 0.0) == -s.m_th_z
    assert s.strain(s.yc, s.zc, 0.25, 3.0, -7.0) == 0.25
    # The plane's resultants equal the fibre sums.
    eps_xx, ty, tz = 1e-3, 2e-4, -3e-4
    n = my = mz = 0.0
    for y, z, a, e, th in fibers:
        sigma = e * (s.strain(y, z, eps_xx, ty, tz) - th)
        n += sigma * a
        mz += sigma * a * (y - s.yc)
        my += sigma * a * (z - s.zc)
    assert s.normal_force(eps_xx) == pytest.approx(n, abs=1e-15)
    assert s.moment_z(ty, tz) == pytest.approx(mz, abs=1e-15)
    assert s.moment_y(ty, tz) == pytest.approx(my, abs=1e-15)
    pair = b.composite_section([(-1.0, 0.0, 1.0, 5.0, 0.0), (1.0, 0.0, 1.0, 5.0, 0.0)])
    assert (pair.yc, pair.zc, pair.ei_zz, pair.ei_yy, pair.ei_yz, pair.beta) == (0.0, 0.0, 10.0, 0.0, 0.0, 0.0)
    with pytest.raises(AttributeError):
        pair.es = 1.0
    with pytest.raises(TypeError):
        b.CompositeSection()


@pytest.mark.parametrize(
    "fibers, message",
    [
        ([], "composite section needs at least one fiber"),
        ([(0.0, 0.0, 1.0, 0.0, 0.0)], "ES <= 0: every fiber is dead, the neutral fiber is undefined"),
        ([(0.0, 0.0, 1.0, 1.0, 0.0), (0.0, 0.0, 1.0, 1.0, math.nan)],
         "fiber 1 has a non-finite input or a temperature at or below absolute zero"),
        ([(0.0, 0.0, -1.0, -1.0, 0.0)], "fiber 0 has a negative area"),
        ([(0.0, 0.0, 1.0, -1.0, 0.0)], "fiber 0 has a negative modulus"),
    ],
)
def test_composite_section_refuses(fibers, message):
    for build in (b.composite_section, b.composite_section_integrate):
        with pytest.raises(ValueError) as error:
            build(fibers)
        assert str(error.value) == message


@pytest.mark.parametrize("fibers", ["abc", [[0.0, 0.0, 1.0, 1.0, 0.0]]])
def test_composite_section_takes_tuples_of_five(fibers):
    with pytest.raises(TypeError):
        b.composite_section(fibers)
    with pytest.raises(ValueError, match="expected tuple of length 5, but got tuple of length 4"):
        b.composite_section([(0.0, 0.0, 1.0, 1.0)])


def test_principal_axis_angle():
    assert b.principal_axis_angle(1.0, 0.0, 2.0) == 0.0
    assert b.principal_axis_angle(2.0, 1.0, 2.0) == math.pi / 4
    assert b.principal_axis_angle(1.0, -0.0, 1.0) == 0.0


def test_fire_inputs():
    options = b.newton_options()
    assert (options.periode, options.max_iterations, options.recovery_xi) == (5, 200, 0.5)
    custom = b.newton_options(periode=0, max_iterations=3, recovery_xi=2.0)
    assert (custom.periode, custom.max_iterations, custom.recovery_xi) == (0, 3, 2.0)
    with pytest.raises(OverflowError):
        b.newton_options(periode=-1)
    with pytest.raises(AttributeError):
        options.periode = 1
    assert not hasattr(options, "tol_force")
    steel = b.steel_fire_reinforcing(200e9, 500e6, "X")
    assert type(b.rebar_fiber(0.1, -0.1, 1e-3, steel, 500.0)).__name__ == "RebarFiber"
    with pytest.raises(TypeError) as error:
        b.rebar_fiber(0.1, -0.1, 1e-3, options, 500.0)
    assert "while processing 'material'" in getattr(error.value, "__notes__", [])
    for cls in (b.RebarFiber, b.NewtonOptions):
        with pytest.raises(TypeError):
            cls()
