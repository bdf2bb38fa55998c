"""DECOL uplift, support yield caps and the capped soil solves from Python, on two-span beams
with closed-form answers."""

import pytest

import brasquel

Q, L, EI = 2.0, 4.0, 1.0e4


def two_span_beam(end_support, loaded_bars=(1, 2)):
    """A 'plane' beam over three supports along X (vertical = Y): pinned at node 1, rigid 'dy' at
    node 2, node 3 by `end_support(model, node)`."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(i * L, 0.0, 0.0) for i in range(3)]
    mat = m.add_material(E=EI)
    sec = m.add_section(sx=1.0, iz=1.0)
    bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy")
    m.support(nodes[1], "dy")
    end_support(m, nodes[2])
    case = m.load_case()
    for bar in loaded_bars:
        case.bar_uniform(bar, wy=-Q)
    return m


def unilateral_end(m, node):
    m.unilateral_support(node, "dy")


def rigid_end(m, node):
    m.support(node, "dy")


def test_unilateral_end_lifts_off_under_one_loaded_span():
    bilateral = two_span_beam(rigid_end, loaded_bars=(1,)).solve()
    assert bilateral.reaction(3, "dy") == pytest.approx(-Q * L / 16, rel=1e-9)

    m = two_span_beam(unilateral_end, loaded_bars=(1,))
    res = m.solve_uplift()
    assert res.node_disp(3, "dy") == pytest.approx(Q * L**4 / (24 * EI), rel=1e-9)
    assert [res.reaction(n, "dy") for n in (1, 2)] == pytest.approx([Q * L / 2, Q * L / 2], rel=1e-9)
    assert res.reaction(3, "dy") == pytest.approx(0.0, abs=1e-9)
    for same in (m.solve_uplift_capped(), m.solve_uplift_capped(None)):
        assert same.node_disp(3, "dy") == res.node_disp(3, "dy")
    plastic, offsets = m.solve_uplift_plastic([])
    assert offsets == [] and plastic.node_disp(3, "dy") == res.node_disp(3, "dy")


def test_without_constraints_uplift_is_the_linear_solve():
    m = two_span_beam(rigid_end)
    assert m.solve_uplift().node_disp(2, "rz") == m.solve().node_disp(2, "rz")
    assert m.solve_plastic_soil().node_disp(2, "rz") == m.solve().node_disp(2, "rz")


def test_yield_cap_on_the_middle_support():
    m = two_span_beam(rigid_end)
    cap = brasquel.SupportYieldCap(2, "DY", Q * L)
    res, offsets = m.solve_uplift_plastic([cap])
    assert [res.reaction(n, "dy") for n in (1, 2, 3)] == pytest.approx([Q * L / 2, Q * L, Q * L / 2], rel=1e-9)
    assert offsets == pytest.approx([-Q * L**4 / (24 * EI)], rel=1e-9)
    res2, offsets2 = m.solve_uplift_plastic_capped([cap], cap=None)
    assert offsets2 == offsets and res2.reaction(2, "dy") == res.reaction(2, "dy")


def test_support_yield_cap_value():
    cap = brasquel.SupportYieldCap(4, "DZ", 50.0)
    assert (cap.node, cap.dof, cap.f_y) == (4, 2, 50.0)
    assert repr(cap) == "SupportYieldCap(node=4, dof=2, f_y=50)"
    assert repr(brasquel.SupportYieldCap(-1, "rz", 0.5)) == "SupportYieldCap(node=-1, dof=5, f_y=0.5)"
    assert type(cap).__name__ == "SupportYieldCap"
    assert type(cap).__module__ == "brasquel"
    with pytest.raises(AttributeError):
        cap.f_y = 1.0
    with pytest.raises(ValueError, match="^unknown DOF 'ux'$"):
        brasquel.SupportYieldCap(4, "UX", 1.0)


def test_cap_validation_comes_from_the_driver():
    m = two_span_beam(rigid_end)
    with pytest.raises(ValueError) as info:
        m.solve_uplift_plastic([brasquel.SupportYieldCap(2, "dz", -1.0)])
    text = str(info.value)
    assert text.startswith("plastic-uplift analysis failed: ")
    assert text.endswith("support yield cap 0 (node 2, dof 2): f_y = -1 must be finite and > 0")


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda m: m.solve_uplift_capped(cap=0),
         "uplift (capped) analysis failed: DECOL active-set did not converge within 0 iterations"),
        (lambda m: m.solve_uplift_plastic_capped([], cap=0),
         "plastic-uplift (capped) analysis failed: DECOL active-set did not converge within 0 iterations"),
    ],
)
def test_a_zero_cap_reaches_the_driver(call, message):
    m = two_span_beam(unilateral_end, loaded_bars=(1,))
    with pytest.raises(ValueError) as info:
        call(m)
    assert str(info.value).startswith(message)


def test_soil_spring_registry_is_read():
    m = brasquel.Model("plane")
    nodes = [m.add_node(i * L, 0.0, 0.0) for i in range(2)]
    mat = m.add_material(E=EI)
    sec = m.add_section(sx=1.0, iz=1.0)
    m.add_bar(nodes[0], nodes[1], sec, mat)
    m.support(nodes[0], "dx dy rz")
    m.elastic_support(nodes[1], ky=1.0e3)
    m.load_case().nodal_force(nodes[1], fy=-10.0)
    linear = m.solve_plastic_soil().node_disp(nodes[1], "dy")
    m.soil_spring(nodes[1], "dy", f_lo=0.0, f_hi=2.0)
    capped = m.solve_plastic_soil()
    assert capped.node_disp(nodes[1], "dy") < linear < 0.0
    # the spring reports its clamped reaction, the clamp carries the rest
    assert capped.reaction(nodes[1], "dy") == pytest.approx(2.0, rel=1e-8)
    assert capped.reaction(nodes[0], "dy") == pytest.approx(8.0, rel=1e-8)
    with pytest.raises(ValueError) as info:
        m.solve_plastic_soil_capped(cap=0)
    assert str(info.value).startswith(
        "plastic-soil (capped) analysis failed: nonlinear Winkler soil did not converge within 0 iterations")
    assert m.solve_plastic_soil_capped(None).node_disp(nodes[1], "dy") == capped.node_disp(nodes[1], "dy")


def test_bar_soil_caps_are_read():
    m = brasquel.Model("plane")
    nodes = [m.add_node(i * 1.0, 0.0, 0.0) for i in range(5)]
    mat = m.add_material(E=EI)
    sec = m.add_section(sx=1.0, iz=1.0)
    bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx")
    for bar in bars:
        m.bar_soil(bar, kfy=1.0e3)
    m.load_case().nodal_force(nodes[2], fy=-100.0)
    linear = m.solve_plastic_soil_bars().node_disp(nodes[2], "dy")
    for bar in bars:
        m.bar_soil_plastic(bar, "fy", p_lim=26.0)  # the inner bars carry a mean above 26
    capped = m.solve_plastic_soil_bars()
    assert capped.node_disp(nodes[2], "dy") < linear < 0.0
    with pytest.raises(ValueError) as info:
        m.solve_plastic_soil_bars_capped(cap=0)
    assert str(info.value).startswith("distributed plastic-soil (capped) analysis failed: distributed plastic soil "
                                      "did not converge within 0 iterations")


def settled_two_span_beam(settlement):
    """Two 10 m spans (EI 6e8) under q = 10 kN/m, ends pinned, the middle support compression-only
    and settled by `settlement`."""
    m = brasquel.Model("plane")
    for i in range(3):
        m.add_node(10.0 * i, 0.0, 0.0)
    mat, sec = m.add_material(E=6.0e8), m.add_section(sx=1.0, iz=1.0)
    case = m.load_case()
    for a in (1, 2):
        case.bar_uniform(m.add_bar(a, a + 1, sec, mat), wy=-1.0e4)
    m.support(1, "dx dy")
    m.support(3, "dy")
    m.unilateral_support(2, "dy")
    case.support_disp(2, dy=-settlement)
    return m


@pytest.mark.parametrize("settlement", [0.0, 0.02, 0.034, 0.035, 0.5])
def test_a_settled_unilateral_support_lifts_off_once_the_beam_no_longer_reaches_it(settlement):
    q, span, ei = 1.0e4, 20.0, 6.0e8
    free_sag = 5 * q * span**4 / (384 * ei)  # 0.034722 m
    res = settled_two_span_beam(settlement).solve_uplift()
    if settlement < free_sag:
        assert res.reaction(2, "dy") == pytest.approx(1.25 * q * 10.0 - 48 * ei * settlement / span**3, rel=1e-9)
        assert res.node_disp(2, "dy") == pytest.approx(-settlement, rel=1e-12, abs=1e-15)
    else:
        assert res.reaction(2, "dy") == pytest.approx(0.0, abs=1e-6)
        assert res.node_disp(2, "dy") == pytest.approx(-free_sag, rel=1e-9)
