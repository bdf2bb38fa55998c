"""A NaN or an infinity in the model's own numbers (a bar's roll angle, offsets or soil, a load's
values) is refused when the model is checked, naming the bar or the load with the words of the
method that took it, instead of surfacing as a near-singular or non-positive-definite system."""

import math

import pytest

import brasquel as b

NAN, INF = math.nan, math.inf


def frame(bar_kwargs=None, edit=None, load=None):
    """Two bars 1-2-3 along X, clamped at node 1; `edit(model, bar)` and `load(case, bar)` add the
    fault to bar 1 and to case 1."""
    m = b.Model()
    for x in (0.0, 4.0, 8.0):
        m.add_node(x, 0.0, 0.0)
    mat = m.add_material(2e8, 0.2, rho=2.5, alpha_temp=1e-5)
    sec = m.add_section(sx=0.01, ix=1e-4, iy=1e-4, iz=1e-4)
    bar = m.add_bar(1, 2, sec, mat, **(bar_kwargs or {}))
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    if edit:
        edit(m, bar)
    case = m.load_case()
    case.nodal_force(3, fz=-1.0)
    if load:
        load(case, bar)
    return m


CASES = [
    ("roll angle", frame({"beta": NAN}), "bar 1: beta must be finite (got NaN)"),
    ("end offset", frame({"ecc_ex": (0.0, INF, 0.0)}), "bar 1: ecc_ex must be finite (got x=0, y=inf, z=0)"),
    ("soil", frame(edit=lambda m, bar: m.bar_soil(bar, kfz=NAN)), "bar 1: soil kfz must be finite (got NaN)"),
    ("soil zone", frame(edit=lambda m, bar: m.bar_soil_zones(bar, [(1.0, 1.0, 1.0, 1.0, 2.0), (1.0, -INF, 1.0, 1.0, 4.0)])),
     "bar 1: soil_zones zone 1 kfy must be finite (got -inf)"),
    ("nodal force", frame(load=lambda c, bar: c.nodal_force(2, my=INF)),
     "nodal_force on node 2 (case 1) has a non-finite my (inf)"),
    ("linear load", frame(load=lambda c, bar: c.bar_linear(bar, wz2=NAN)),
     "bar_linear on bar 1 (case 1) has a non-finite wz2 (NaN)"),
    ("parabolic load", frame(load=lambda c, bar: c.bar_parabolic(bar, wym=NAN)),
     "bar_parabolic on bar 1 (case 1) has a non-finite wym (NaN)"),
    ("linear strain", frame(load=lambda c, bar: c.imposed_strain_linear(bar, 0.0, 0.5, (0, 0, NAN, 0), (0, 0, 0, 0))),
     "imposed_strain_linear on bar 1 (case 1) has a non-finite e1[2] (NaN)"),
    ("dislocation", frame(load=lambda c, bar: c.dislocation(bar, 0.5, (0, INF, 0, 0))),
     "dislocation on bar 1 (case 1) has a non-finite jump[1] (inf)"),
    ("settlement", frame(load=lambda c, bar: c.support_disp(1, dz=NAN)),
     "support_disp on node 1 (case 1) has a non-finite dz (NaN)"),
    ("gravity", frame(load=lambda c, bar: c.self_weight(0.0, 0.0, NAN)), "self_weight (case 1) has a non-finite gz (NaN)"),
]


@pytest.mark.parametrize("model, message", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_refused_where_it_is_born(model, message):
    with pytest.raises(ValueError) as info:
        model.solve()
    assert str(info.value) == "analysis failed: model error: " + message


def test_unread_values_keep_their_models():
    # Zones take precedence over `soil`, an empty segment carries nothing, an absent settlement
    # component is not prescribed: these models solve as without the unread values.
    def unread(m, bar):
        m.bar_soil(bar, kfz=NAN)
        m.bar_soil_zones(bar, [(0.0, 0.0, 10.0, 0.0, 4.0)])

    plain = frame(edit=lambda m, bar: m.bar_soil_zones(bar, [(0.0, 0.0, 10.0, 0.0, 4.0)])).solve()
    assert frame(edit=unread).solve().node_disp(3, "dz") == plain.node_disp(3, "dz")
    empty = frame(load=lambda c, bar: (c.bar_linear(bar, wz1=NAN, x1=0.5, x2=0.5), c.support_disp(1, dx=0.0))).solve()
    assert empty.node_disp(3, "dz") == frame().solve().node_disp(3, "dz")
