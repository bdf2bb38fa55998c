"""Model methods for soil beds, soil registries, cable elements, fibre promotions, carriageways."""

import inspect
import math

import pytest

import brasquel


@pytest.fixture
def frame(model):
    """Nodes 1..3 and bars 1, 2 along x; bar ids 1 and 2 exist."""
    for x in (0.0, 5.0, 10.0):
        model.add_node(x, 0.0, 0.0)
    mat = model.add_material(3.0e7)
    sec = model.add_section(sx=0.5, ix=0.01, iy=0.02, iz=0.03)
    model.add_bar(1, 2, sec, mat)
    model.add_bar(2, 3, sec, mat)
    return model


def soil_of(probe, model, bar):
    return next(entry for entry in probe.model_registries(model)["bar_soil"] if entry[0] == bar)


def test_bar_soil_and_zones_replace_each_other(frame, probe):
    assert frame.bar_soil(2, kfz=5e4) is None
    assert soil_of(probe, frame, 2) == (2, (0.0, 0.0, 50000.0, 0.0), [])
    frame.bar_soil_zones(2, [[0, 0, 5e4, 0, 2.0], (0, 0, 8e4, 0, 5.0)])
    assert soil_of(probe, frame, 2) == (
        2, (0.0, 0.0, 50000.0, 0.0), [(0.0, 0.0, 5e4, 0.0, 2.0), (0.0, 0.0, 8e4, 0.0, 5.0)])
    frame.bar_soil(2, 1, 2, 3, 4)
    assert soil_of(probe, frame, 2) == (2, (1.0, 2.0, 3.0, 4.0), [])
    frame.bar_soil_zones(2, [[0, 0, 1, 0, 5.0]])
    frame.bar_soil_zones(2, [])  # an empty list empties the zones
    assert soil_of(probe, frame, 2)[2] == []
    assert soil_of(probe, frame, 1) == (1, None, [])


def test_bar_soil_changes_the_linear_answer(frame):
    frame.support(1, "dx dy dz rx ry rz")
    frame.load_case().nodal_force(3, fz=-100.0)
    free = frame.solve().node_disp(3, "dz")
    frame.bar_soil(2, kfz=1.0e5)
    bedded = frame.solve().node_disp(3, "dz")
    assert free < bedded < 0.0


@pytest.mark.parametrize(
    "call, exc, message, note",
    [
        (lambda m: m.bar_soil(7, kfz=5e4), ValueError, "unknown bar 7", None),
        (lambda m: m.bar_soil_zones(7, [[0, 0, 5e4, 0, 2.0]]), ValueError, "unknown bar 7", None),
        (lambda m: m.bar_soil_zones(1, [[0, 0, 5e4, 0]]), ValueError,
         "expected a sequence of length 5 (got 4)", "zones"),
        (lambda m: m.bar_soil_zones(7, [[0, 0, 5e4, 0]]), ValueError,  # conversion first
         "expected a sequence of length 5 (got 4)", "zones"),
        (lambda m: m.bar_soil_zones(1, "abcde"), TypeError, "Can't extract `str` to `Vec`", "zones"),
        (lambda m: m.bar_soil_zones(1, [5.0]), TypeError, None, "zones"),
        (lambda m: m.bar_soil(1, kfz=None), TypeError, None, "kfz"),
        (lambda m: m.soil_spring(3, "ux"), ValueError, "unknown DOF 'ux'", None),
        (lambda m: m.soil_spring(3, f_hi="x"), TypeError, None, "f_hi"),
        (lambda m: m.bar_soil_plastic(5, "Z"), ValueError,
         "unknown soil axis 'z' (expected fx/fy/fz/mx)", None),
        (lambda m: m.bar_soil_plastic(5, pos=1), TypeError, None, "pos"),
        (lambda m: m.add_cable_element(1, 2, "l", 1e6), TypeError, None, "l0"),
        (lambda m: m.add_cable_element(1, 2.0, 10.0, 1e6), TypeError, None, "n2"),
        (lambda m: m.add_fiber_bar(1, [[0.0, 0.1, 0.01, 0]], []), TypeError, None, "fibers"),
        (lambda m: m.add_fiber_bar(1, [(0.0, 0.1, 0.01, -1)], []), OverflowError, None, "fibers"),
        (lambda m: m.add_fiber_bar(1, [(0.0, 0.1, 0.01)], []), ValueError,
         "expected tuple of length 4, but got tuple of length 3", "fibers"),
        (lambda m: m.add_fiber_bar(1, [], [1.0]), TypeError,
         "'float' object is not an instance of 'AmbientLaw'", "laws"),
        (lambda m: m.add_fiber_bar(1, [], [], points=-1), OverflowError, None, "points"),
        (lambda m: m.add_fiber_hinge(1, [], []), TypeError,
         "add_fiber_hinge() missing 1 required argument: 'hinge_length'", None),
    ],
)
def test_argument_errors_change_nothing(frame, probe, call, exc, message, note):
    before = probe.model_registries(frame)
    with pytest.raises(exc) as err:
        call(frame)
    if message is not None:
        assert str(err.value) == message
    if note is None:
        assert not hasattr(err.value, "__notes__")
    else:
        assert err.value.__notes__ == [f"while processing '{note}'"]
    assert probe.model_registries(frame) == before
    assert probe.model_record(frame)["cable_elements"] == []
    assert probe.model_record(frame)["access"] == 0


def test_soil_springs_and_caps_accumulate(model, probe):
    model.soil_spring(3)
    model.soil_spring(3, "DX", -10, 10)
    model.soil_spring(node=4, dof="rz", f_lo=5.0, f_hi=-5.0)  # bounds not checked
    model.bar_soil_plastic(5, "FZ", 120.0, neg=False)
    model.bar_soil_plastic(5)
    model.bar_soil_plastic(6, "Mx", -1, False, True)
    registries = probe.model_registries(model)
    assert registries["soil_springs"] == [
        (3, 2, 0.0, math.inf), (3, 0, -10.0, 10.0), (4, 5, 5.0, -5.0)]
    assert registries["soil_caps"] == [
        (5, 120.0, 2, True, False), (5, 0.0, 2, True, True), (6, -1.0, 3, False, True)]


def test_registries_do_not_change_the_linear_solve(frame, probe):
    frame.support(1, "dx dy dz rx ry rz")
    frame.load_case().nodal_force(3, fz=-100.0)
    before = frame.solve().node_disp(3, "dz")
    law = probe.make_ambient_law(brasquel.AmbientLaw, 3.55e8)
    frame.soil_spring(3)
    frame.bar_soil_plastic(2, p_lim=10.0)
    frame.add_fiber_bar(2, [(0.0, 0.1, 0.01, 0)], [law])
    assert frame.solve().node_disp(3, "dz") == before


def test_cable_element_ids_are_their_own_sequence(frame, probe):
    assert frame.add_cable_element(1, 2, 10.0, 1e6) == 1
    with pytest.raises(TypeError):
        frame.add_cable_element(1, 2, 10.0, None)  # a failed call consumes no id
    assert frame.add_cable_element(n1=2, n2=3, l0=5.5, ea=2e6, w=0.3) == 2
    assert probe.model_record(frame)["cable_elements"] == [
        {"id": 1, "n1": 1, "n2": 2, "l0": 10.0, "ea": 1e6, "w": 0.0},
        {"id": 2, "n1": 2, "n2": 3, "l0": 5.5, "ea": 2e6, "w": 0.3}]
    assert frame.add_bar(1, 3, 1, 1) == 3  # bars count on their own


def test_fibre_promotions(model, probe):
    steel = probe.make_ambient_law(brasquel.AmbientLaw, 3.55e8)
    other = probe.make_ambient_law(brasquel.AmbientLaw, 5.0e8)
    fibers = [(0.0, 0.1, 0.01, 0), (0.0, -0.1, 0.01, 1)]
    model.add_fiber_bar(4, fibers[:1], [steel])
    model.add_fiber_bar(4, fibers, (steel, other), points=9)  # range checked by the solve
    model.add_fiber_hinge(4, fibers, [steel], 0.3)
    model.add_fiber_hinge(5, [], [], hinge_length=-1.0, xi=2.0)
    rows = probe.model_registries(model)["fiber_bars"]
    assert rows[0] == (4, [(0.0, 0.1, 0.01, 0)], [(1, 2.0e11, 3.55e8)], ("GaussLobatto", 5))
    assert rows[1][2] == [(1, 2.0e11, 3.55e8), (1, 2.0e11, 5.0e8)] and rows[1][3] == ("GaussLobatto", 9)
    assert rows[2][3] == ("Concentrated", 0.5, 0.3)
    assert rows[3] == (5, [], [], ("Concentrated", 2.0, -1.0))


@pytest.mark.parametrize(
    "width, lanes",
    [
        (10.5, [(0, 3.5, -3.5), (1, 3.5, 0.0), (2, 3.5, 3.5)]),
        (5.5, [(0, 2.75, -1.375), (1, 2.75, 1.375)]),
        (6.0, [(0, 3.0, -1.5), (1, 3.0, 1.5)]),
        (5.0, [(0, 2.5, -1.25), (1, 2.5, 1.25)]),
        (4.9, [(0, 4.9, 0.0)]),
        (2.9, []),
    ],
)
def test_carriageway_lanes(model, probe, width, lanes):
    cw = model.add_carriageway([1, 2, 3], width)
    assert type(cw) is brasquel.Carriageway
    bars, got, stored_width, bridge_class = probe.carriageway_record(cw)
    assert (bars, stored_width, bridge_class) == ([1, 2, 3], width, 0)
    assert [(i, w, c) for i, w, c in got] == [
        (i, pytest.approx(w), pytest.approx(c)) for i, w, c in lanes]


@pytest.mark.parametrize(
    "args, kwargs, exc, message",
    [
        (([1], 10.0, 0), {}, ValueError, "bridge class must be 1, 2 or 3 (got 0)"),
        (([1], 10.0), {"class": 4}, ValueError, "bridge class must be 1, 2 or 3 (got 4)"),
        (([1], 10.0), {"class": 300}, OverflowError, None),
        (([1], 10.0), {"class": 2.0}, TypeError, None),
        (([1], 0.0), {}, ValueError,
         "carriageway chargeable width = 0 m must be finite and > 0 (Fascicule 61 Titre II Art. 2.1)"),
        (([1], float("nan")), {}, ValueError,
         "carriageway chargeable width = NaN m must be finite and > 0 (Fascicule 61 Titre II Art. 2.1)"),
        (([1], -2.5), {}, ValueError,
         "carriageway chargeable width = -2.5 m must be finite and > 0 (Fascicule 61 Titre II Art. 2.1)"),
        (([1], float("inf")), {}, ValueError,
         "carriageway chargeable width = inf m must be finite and > 0 (Fascicule 61 Titre II Art. 2.1)"),
        (([1], 1e300), {}, ValueError,
         "carriageway chargeable width = " + "1" + "0" * 300 + " m gives more than 100000 lanes"
         " (Fascicule 61 Titre II Art. 2.2)"),
        (("ab", 10.0), {}, TypeError, "Can't extract `str` to `Vec`"),
        (([-1], 10.0), {}, OverflowError, None),
    ],
)
def test_carriageway_refusals(model, args, kwargs, exc, message):
    with pytest.raises(exc) as err:
        model.add_carriageway(*args, **kwargs)
    if message is not None:
        assert str(err.value) == message


def test_carriageway_class_by_keyword_and_position(model, probe):
    assert probe.carriageway_record(model.add_carriageway([7], 9.0, **{"class": 3}))[3] == 2
    assert probe.carriageway_record(model.add_carriageway([7], 9.0, 2))[3] == 1
    assert probe.carriageway_record(model.add_carriageway([7], 9.0, class_=3))[3] == 2
    assert brasquel.Model.add_carriageway.__text_signature__ == "($self, bars, chargeable_width, class_=1)"
    assert list(inspect.signature(brasquel.Model.add_carriageway).parameters) == [
        "self", "bars", "chargeable_width", "class_"]
    with pytest.raises(TypeError, match="multiple values for argument"):
        model.add_carriageway([7], 9.0, class_=3, **{"class": 3})
    with pytest.raises(TypeError, match="multiple values for argument"):
        model.add_carriageway([7], 9.0, 2, class_=3)
    with pytest.raises(TypeError):
        brasquel.Carriageway()


def test_carriageway_takes_shared_access(model, probe):
    # It may be called while another reader holds the model, not while a builder does.
    class Width:
        def __init__(self, action):
            self.action = action

        def __float__(self):
            self.action()
            return 9.0

    model.add_carriageway([1], Width(lambda: model.add_carriageway([2], 6.0)))
    with pytest.raises(RuntimeError) as err:
        model.add_node(Width(lambda: model.add_carriageway([2], 6.0)), 0, 0)
    assert str(err.value) == "Already mutably borrowed"
    with pytest.raises(RuntimeError) as err:
        model.add_carriageway([1], Width(lambda: model.soil_spring(1)))
    assert str(err.value) == "Already borrowed"
    assert probe.model_registries(model)["soil_springs"] == []


def test_signatures():
    sig = {name: getattr(brasquel.Model, name).__text_signature__ for name in (
        "bar_soil", "bar_soil_zones", "soil_spring", "bar_soil_plastic", "add_cable_element",
        "add_fiber_bar", "add_fiber_hinge")}
    assert sig == {
        "bar_soil": "($self, bar, kfx=0.0, kfy=0.0, kfz=0.0, kmx=0.0)",
        "bar_soil_zones": "($self, bar, zones)",
        "soil_spring": '($self, node, dof="dz", f_lo=0.0, f_hi=...)',
        "bar_soil_plastic": '($self, bar, axis="fz", p_lim=0.0, pos=True, neg=True)',
        "add_cable_element": "($self, n1, n2, l0, ea, w=0.0)",
        "add_fiber_bar": "($self, bar, fibers, laws, points=5)",
        "add_fiber_hinge": "($self, bar, fibers, laws, hinge_length, xi=0.5)",
    }
    with pytest.raises(TypeError):
        brasquel.AmbientLaw()
