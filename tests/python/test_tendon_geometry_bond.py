"""Tendons, passage-point profiles, polyline traces, pretension bond and loss inputs."""

import math

import pytest

import brasquel as b

SLOPE = ("passage-point profile slope |e'| = {} exceeds the small-slope limit (0.4); use a full "
         "curvilinear CableTrace for a steep duct")


def test_parabolic_tendon():
    t = b.Tendon(1, 0.0, -0.3, 0.0, 1000.0)
    assert t.sag() == -0.3
    assert t.balancing_udl(10.0) == pytest.approx(24.0)
    assert t.balancing_udl(0.0) == 0.0
    assert t.anchor_tangents(-1.0) == (0.0, 0.0)
    assert t.anchor_tangents(10.0) == pytest.approx((-0.12, 0.12))
    assert t.axial_force() == 1000.0
    u = b.Tendon(2, 0.1, -0.2, 0.3, 500.0)
    assert u.end_moments() == (50.0, 150.0)
    assert u.e_at(0.0) == 0.1 and u.e_at(1.0) == pytest.approx(0.3)
    assert u.e_at(0.5) == pytest.approx(-0.2)
    assert u.e_at(2.0) == pytest.approx(0.1 + 2 * (-0.8 - 0.3 - 0.3) + 4 * 2 * (0.4 + 0.4))


def test_three_point_profile():
    p = b.PassageProfile([(0.0, 0.0), (5.0, -0.3), (10.0, 0.0)])
    assert p.slope(0.0) == pytest.approx(-0.12)
    assert p.alpha(10.0) == pytest.approx(0.24)
    assert p.alpha(10.0) == pytest.approx(abs(p.slope(10.0) - p.slope(0.0)))
    assert p.alpha(-2.0) == pytest.approx(0.048)  # left of the first point, curved
    assert p.e(5.0) == pytest.approx(-0.3)
    assert p.x_range() == (0.0, 10.0)
    t = p.to_tendon(7, 100.0)
    assert (t.e_at(0.0), t.e_at(0.5), t.balancing_udl(10.0)) == (
        0.0, pytest.approx(-0.3), pytest.approx(2.4))


def test_four_point_profile_is_tangent_continuous_and_alpha_additive():
    p = b.PassageProfile([(0.0, 0.0), (5.0, -0.3), (10.0, 0.0), (14.0, 0.2)])
    assert p.slope(10.0 - 1e-9) == pytest.approx(p.slope(10.0 + 1e-9), abs=1e-8)
    first = abs(p.slope(10.0) - p.slope(0.0))
    second = abs(p.slope(14.0) - p.slope(10.0 + 1e-12))
    assert p.alpha(14.0) == pytest.approx(first + second)
    assert p.alpha(20.0) == p.alpha(14.0)
    t = b.Tendon.from_passage_points(3, [(0.0, 0.0), (5.0, -0.3), (10.0, 0.0), (14.0, 0.2)], 1.0)
    assert (t.e_at(0.0), t.e_at(0.5), t.e_at(1.0)) == pytest.approx((0.0, p.e(7.0), 0.2))


@pytest.mark.parametrize(
    "points, error, message",
    [([(0.0, 0.0), (1.0, 0.0)], ValueError, "a passage-point profile needs at least 3 points (a parabola)"),
     ([(0.0, 0.0), (1.0, 0.0), (1.0, 0.1)], ValueError,
      "passage-point abscissae must be strictly increasing along the bar"),
     ([(0.0, 0.0), (1.0, 0.41), (2.0, 0.82)], ValueError, SLOPE.format("0.41")),
     ([(0.0, 0.0), (1.0, math.nan), (2.0, 0.0)], ValueError, SLOPE.format("NaN")),
     ([(0.0, 0.0), (math.nan, 0.0), (2.0, 0.0)], ValueError,
      "passage-point abscissae must be strictly increasing along the bar"),
     ([(0.0, 0.0), (1.0, math.inf), (2.0, 0.0)], ValueError, SLOPE.format("NaN")),
     ([(0.0, 0.0), [1.0, 0.0], (2.0, 0.0)], TypeError, None)],
)
def test_profile_refusals(points, error, message):
    with pytest.raises(error) as info:
        b.PassageProfile(points)
    if message is not None:
        assert str(info.value) == message
    else:
        assert info.value.__notes__ == ["while processing 'points'"]
    with pytest.raises(error):
        b.Tendon.from_passage_points(1, points, 1.0)


def test_profile_at_the_slope_limit_is_accepted():
    assert b.PassageProfile([(0.0, 0.0), (1.0, 0.4), (2.0, 0.8)]).slope(1.0) == pytest.approx(0.4)


def test_cable_trace_deviations():
    trace = b.CableTrace(1, [(0.0, 0.0, 0.0), (5.0, -0.3, 0.0), (10.0, 0.0, 0.0)], 100.0)
    (pos, force), = trace.deviation_forces()
    u = 1 / math.hypot(5.0, 0.3)
    assert pos == (5.0, -0.3, 0.0)
    assert force == pytest.approx((0.0, 100 * 0.6 * u, 0.0))
    assert trace.total_deviation() == pytest.approx(force)
    assert b.CableTrace(1, [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)], 1.0).deviation_forces() == []
    assert b.CableTrace(1, [(0.0, 0.0, 0.0)], 1.0).total_deviation() == (0.0, 0.0, 0.0)
    repeated = b.CableTrace(1, [(0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (1.0, 0.0, 0.0)], 2.0)
    assert repeated.deviation_forces() == [((0.0, 0.0, 0.0), (2.0, 0.0, 0.0))]


def test_bond_laws():
    assert b.BondLaw.parabol().developed_fraction(0.25, 1.0) == 7 / 16
    assert b.BondLaw.parabol().developed_fraction(1.5, 1.0) == 1.0
    assert b.BondLaw.lineaire().developed_fraction(0.0, 1.0) == 0.0
    bi = b.BondLaw.bilineaire(0.2, 0.6)
    assert [bi.developed_fraction(s, 1.0) for s in (0.1, 0.2, 0.6)] == pytest.approx([0.3, 0.6, 0.8])
    assert [bi.shear_density(s, 1.0) for s in (0.1, 0.5)] == pytest.approx([3.0, 0.5])
    assert b.BondLaw.lineaire().shear_density(0.0, 2.0) == 0.0
    assert b.BondLaw.lineaire().shear_density(2.0, 2.0) == 0.0
    assert [law.name() for law in (b.BondLaw.lineaire(), b.BondLaw.parabol(), bi)] == [
        "lineaire", "parabol", "bilineaire"]
    assert b.BondLaw.parabol().validate(1.0) is None


@pytest.mark.parametrize(
    "law, l_bt, message",
    [(b.BondLaw.lineaire, 0.0, "pretension transmission length l_bt = 0 is not strictly positive"),
     (b.BondLaw.lineaire, math.inf, "pretension transmission length l_bt = inf is not strictly positive"),
     (lambda: b.BondLaw.bilineaire(1.2, 0.5), 1.0,
      "bilinear bond breakpoint lg1 = 1.2 must lie in (0, l_bt = 1)"),
     (lambda: b.BondLaw.bilineaire(0.5, 1.5), 1.0, "bilinear bond ratio alpha = 1.5 must lie in [0, 1]"),
     (lambda: b.BondLaw.bilineaire(0.5, math.nan), 1.0,
      "bilinear bond ratio alpha = NaN must lie in [0, 1]")],
)
def test_bond_validation(law, l_bt, message):
    with pytest.raises(ValueError) as info:
        law().validate(l_bt)
    assert str(info.value) == message
    with pytest.raises(ValueError) as info:
        b.PretensionBond(law(), l_bt).validate()
    assert str(info.value) == message


def test_bench_state_and_bond_profile():
    assert repr(b.BenchState.on_bench()) == "BenchState.on_bench"
    assert b.BenchState.transferred().name() == "transferred"
    assert b.BenchState.on_bench().is_on_bench() is True
    free = b.PretensionBond(b.BondLaw.lineaire(), 0.5)
    assert free.state.is_on_bench() is False
    assert free.fraction_at(0.1, 1.0) == 1.0
    both = b.PretensionBond(b.BondLaw.lineaire(), 0.8, state=b.BenchState.on_bench(),
                            origin_transfer=True, extremity_transfer=True)
    assert both.fraction_at(0.5, 1.0) == pytest.approx(5 / 8)
    assert both.shear_density_at(0.2, 1.0) == pytest.approx(1.25)
    assert both.shear_density_at(0.8, 1.0) == pytest.approx(-1.25)
    assert both.state.is_on_bench() and both.law.name() == "lineaire"
    assert (both.l_bt, both.origin_transfer, both.origin_offset) == (0.8, True, 0.0)
    with pytest.raises(AttributeError):
        both.l_bt = 1.0
    for cls in (b.BondLaw, b.BenchState):
        with pytest.raises(TypeError):
            cls()


@pytest.mark.parametrize(
    "kwargs, note",
    [(dict(law="lineaire", l_bt=1.0), "while processing 'law'"),
     (dict(law=b.BondLaw.lineaire(), l_bt=1.0, state="on_bench"), "while processing 'state'"),
     (dict(law=b.BondLaw.lineaire(), l_bt=1.0, origin_transfer=1), "while processing 'origin_transfer'")],
)
def test_bond_profile_conversions(kwargs, note):
    with pytest.raises(TypeError) as info:
        b.PretensionBond(**kwargs)
    assert info.value.__notes__ == [note]


def test_tendon_losses_defaults_and_helpers():
    none = b.TendonLosses()
    assert [getattr(none, f) for f in ("p0", "mu", "alpha", "k", "s", "delta", "ep", "ap",
                                        "sigma_pi", "fpk")] == [0.0] * 10
    assert (none.bonded, none.relaxation, none.pretension) == (True, None, None)
    assert none.jacking_force(1500.0) == 1500.0
    assert b.TendonLosses(p0=-5.0).jacking_force(100.0) == 100.0
    assert b.TendonLosses(p0=5.0).jacking_force(100.0) == 5.0
    slope = b.TendonLosses(mu=0.2, alpha=-0.5, k=0.001, s=20.0).anchor_stress_slope(1400.0)
    assert slope == pytest.approx(8.4)
    assert b.TendonLosses(mu=0.2, alpha=-0.5).anchor_stress_slope(1400.0) == 0.0
    assert b.TendonLosses(relaxation="Low_Relaxation").relaxation == "2"
    assert b.TendonLosses(relaxation="CLASS3").relaxation == "3"
    bond = b.PretensionBond(b.BondLaw.bilineaire(0.2, 0.6), 1.0, origin_transfer=True)
    held = b.TendonLosses(pretension=bond, bonded=False)
    one, two = held.pretension, held.pretension
    assert one is not two and one.origin_transfer and two.law.name() == "bilineaire"
    assert held.bonded is False


@pytest.mark.parametrize(
    "kwargs, error, text",
    [(dict(relaxation="4"), ValueError, "unknown relaxation class '4' (expected 1/2/3)"),
     (dict(relaxation=""), ValueError, "unknown relaxation class '' (expected 1/2/3)"),
     (dict(relaxation=2), TypeError, "while processing 'relaxation'"),
     (dict(bonded=1), TypeError, "while processing 'bonded'"),
     (dict(pretension=b.BondLaw.lineaire()), TypeError, "while processing 'pretension'"),
     # the word is read only after every conversion succeeded
     (dict(relaxation="9", fpk="x"), TypeError, "while processing 'fpk'")],
)
def test_tendon_losses_refusals(kwargs, error, text):
    with pytest.raises(error) as info:
        b.TendonLosses(**kwargs)
    if error is ValueError:
        assert str(info.value) == text
    else:
        assert info.value.__notes__ == [text]
