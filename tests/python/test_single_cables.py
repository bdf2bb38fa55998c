"""Single elastic catenaries, tension control, 3-D cable elements and the chord stiffness."""

import math

import pytest

import brasquel as b

DX = 0.1 + 200 * math.asinh(0.5)  # H = 100: inextensible span plus the stretch H L0 / EA


@pytest.fixture(scope="module")
def symmetric():
    return b.cable_catenary(DX, 0.0, 100.0, 1e5, 1.0)


def test_symmetric_catenary(symmetric):
    c = symmetric
    assert c.h == pytest.approx(100.0, rel=1e-10)
    assert c.v1 == pytest.approx(-50.0, rel=1e-10)
    assert c.v2 == pytest.approx(50.0, rel=1e-10)
    assert c.t1 == pytest.approx(math.sqrt(12500.0), rel=1e-10)
    assert c.t2 == pytest.approx(c.t1, rel=1e-10)
    assert (c.l0, c.regime, isinstance(c.iters, int)) == (100.0, "exact", True)
    assert c.force_end1() == (c.h, c.v1)
    assert c.force_end2() == (-c.h, -(c.v1 + 100.0))
    assert c.position_at(0.0) == (0.0, 0.0)
    assert c.position_at(100.0) == pytest.approx((DX, 0.0), abs=1e-9)
    assert c.stretched_length() > 100.0


def test_tension_control_recovers_the_length(symmetric):
    l0, state = b.cable_tension_control(DX, 0.0, 1e5, 1.0, h=100.0)
    assert l0 == pytest.approx(100.0, rel=1e-10) and state.l0 == l0
    l0, state = b.cable_tension_control(DX, 0.0, 1e5, 1.0, h=None, t1=symmetric.t1)
    assert l0 == pytest.approx(100.0, rel=1e-9)
    assert state.t1 == pytest.approx(symmetric.t1, rel=1e-9)
    l0, state = b.cable_tension_control(DX, 0.0, 1e5, 1.0, t2=symmetric.t2)
    assert l0 == pytest.approx(100.0, rel=1e-9)


def test_flexibility_stiffness_and_length_sensitivity(symmetric):
    c = symmetric
    (f11, f12), (f21, f22) = c.flexibility()
    assert f12 == f21
    (k11, k12), (k21, k22) = c.stiffness()
    product = [[k11 * f11 + k12 * f21, k11 * f12 + k12 * f22],
               [k21 * f11 + k22 * f21, k21 * f12 + k22 * f22]]
    assert product == [[pytest.approx(1.0), pytest.approx(0.0, abs=1e-12)],
                       [pytest.approx(0.0, abs=1e-12), pytest.approx(1.0)]]
    dh, dv = c.d_dl0()
    step = 1e-4
    up = b.cable_catenary(DX, 0.0, 100.0 + step, 1e5, 1.0)
    down = b.cable_catenary(DX, 0.0, 100.0 - step, 1e5, 1.0)
    assert dh == pytest.approx((up.h - down.h) / (2 * step), rel=1e-5)
    assert dv == pytest.approx((up.v1 - down.v1) / (2 * step), rel=1e-5)


def test_cable_element_in_space():
    e = b.solve_cable_element((0.0, 0.0, 0.0), (DX * 0.6, DX * 0.8, 0.0), 100.0, 1e5, 1.0)
    h, v1, v2, t1, t2 = e.plane()
    assert (h, v1, v2) == pytest.approx((100.0, -50.0, 50.0), rel=1e-9)
    assert t1 == pytest.approx(math.sqrt(12500.0), rel=1e-9)
    assert e.dxh == pytest.approx(DX)
    assert e.f1 == pytest.approx((60.0, 80.0, -50.0), rel=1e-9)
    assert e.f2 == pytest.approx((-60.0, -80.0, -50.0), rel=1e-9)
    k = e.k_node()
    assert len(k) == 3 and all(len(row) == 3 for row in k)
    pair = e.k_pair()
    assert len(pair) == 6
    for i in range(3):
        assert [a + c for a, c in zip(pair[i], pair[i + 3])] == [0.0] * 6
        assert pair[i][:3] == k[i]


def test_chord_stiffness():
    k, chi, note = b.cable_k_comb(1e5, 100, 1, 100)
    assert k == pytest.approx(1 / (1 / 1000 + 1 / 12), rel=1e-15)
    assert chi == 1.0
    assert note == (
        "NOTE: cable sag parameter w*Lc/H = 1.000000 exceeds 0.1: the linear (Ernst) surrogate "
        "stiffness error bound chi^2/10 = 1.000e-1 exceeds 1e-3 relative; use the exact catenary "
        "regime")
    assert b.cable_k_comb(1e5, 100, 0.0, 100) == (1000.0, 0.0, None)
    assert b.cable_k_comb(1e5, 100, 0.1, 100)[2] is None  # chi exactly 0.1


@pytest.mark.parametrize(
    "call, error, text",
    [(lambda: b.cable_tension_control(DX, 0.0, 1e5, 1.0), ValueError,
      "give exactly one tension target: h=, t1= or t2="),
     (lambda: b.cable_tension_control(DX, 0.0, 1e5, 1.0, h=100.0, t2=120.0), ValueError,
      "give exactly one tension target: h=, t1= or t2="),
     (lambda: b.cable_catenary(DX, 0.0, 100.0, 0.0, 1.0), ValueError, "cable EA must be > 0 (got 0)"),
     (lambda: b.cable_catenary(10.0, 0.0, 20.0, 1e5, 0.0), ValueError,
      "weightless cable with chord 10 <= L0 20: zero tension, indeterminate geometry"),
     (lambda: b.solve_cable_element((0.0, 0.0, 0.0), (0.0, 0.0, 10.0), 12.0, 1e5, 1.0), ValueError,
      "vertical cable chord"),
     (lambda: b.solve_cable_element([0.0, 0.0, 0.0], (1.0, 0.0, 0.0), 1.0, 1e5, 1.0), TypeError,
      "while processing 'p1'"),
     (lambda: b.solve_cable_element((0.0, 0.0, 0.0), (1.0, 0.0), 1.0, 1e5, 1.0), ValueError,
      "expected tuple of length 3, but got tuple of length 2"),
     (lambda: b.cable_tension_control(DX, 0.0, 1e5, 1.0, h=[100.0]), TypeError,
      "while processing 'h'")],
)
def test_cable_refusals(call, error, text):
    with pytest.raises(error) as info:
        call()
    if error is ValueError:
        assert str(info.value).startswith(text)
    else:
        assert info.value.__notes__ == [text]
    for cls in (b.CableEndForces, b.CableElementForces):
        with pytest.raises(TypeError):
            cls()
