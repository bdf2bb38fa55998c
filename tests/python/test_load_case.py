"""Load cases: the handle, its load methods, tendon loads and access from conversion hooks."""

import inspect

import pytest

import brasquel

NONE6 = [None] * 6


def loads_of(probe, model, position=0):
    return probe.model_record(model)["load_cases"][position]["loads"]


def test_ids_and_positions_are_independent(model, probe):
    first = model.load_case()
    second = model.load_case("Q")
    third = model.load_case(name="Q")  # a repeated name is allowed
    assert (first.id, second.id, third.id) == (1, 2, 3)
    cases = probe.model_record(model)["load_cases"]
    assert [(c["id"], c["name"]) for c in cases] == [(1, None), (2, "Q"), (3, "Q")]
    second.nodal_force(5, fz=1.0)
    assert [len(c["loads"]) for c in probe.model_record(model)["load_cases"]] == [0, 1, 0]


def test_load_case_name_must_be_a_string(model, probe):
    with pytest.raises(TypeError) as err:
        model.load_case(3)
    assert err.value.__notes__ == ["while processing 'name'"]
    assert probe.model_record(model)["load_cases"] == []
    assert model.load_case().id == 1  # the failed call drew no id


def test_load_case_has_no_constructor():
    with pytest.raises(TypeError):
        brasquel.LoadCase()


def test_handles_share_one_case_and_keep_the_model_alive(probe):
    model = brasquel.Model()
    handle = model.load_case()
    again = handle
    handle.nodal_force(1, fx=1.0)
    again.nodal_force(2, fx=2.0)
    assert [l["node"] for l in loads_of(probe, model)] == [1, 2]
    del model
    handle.thermal(3, dt=10.0)  # the handle alone keeps the model
    assert handle.id == 1


def test_dropped_handles_release_the_model():
    import sys

    model = brasquel.Model()
    tendon = brasquel.Tendon(1, 0.0, -0.5, 0.0, 10.0)
    before = (sys.getrefcount(model), sys.getrefcount(tendon))
    for _ in range(20):
        handle = model.load_case()
        handle.add_tendon_loads(tendon, 4.0)
        with pytest.raises(TypeError):
            handle.nodal_force(1.5)
        assert handle.id >= 1
    del handle
    assert (sys.getrefcount(model), sys.getrefcount(tendon)) == before


@pytest.mark.parametrize(
    "call, record",
    [
        (lambda lc: lc.nodal_force(2, 1, 2, 3, 4, 5, 6),
         {"kind": "NodalForce", "node": 2, "values": [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]}),
        (lambda lc: lc.nodal_force(2, mz=-1),
         {"kind": "NodalForce", "node": 2, "values": [0.0] * 5 + [-1.0]}),
        (lambda lc: lc.bar_uniform(99, wz=-10.0),  # unknown bar: left to validation
         {"kind": "BarUniform", "bar": 99, "frame": "Global", "w": [0.0, 0.0, -10.0]}),
        (lambda lc: lc.bar_uniform(1, wz=-1.0, local=True, projected=True),
         {"kind": "BarUniform", "bar": 1, "frame": "Projected", "w": [0.0, 0.0, -1.0]}),
        (lambda lc: lc.bar_uniform(1, 1, 2, 3, True),
         {"kind": "BarUniform", "bar": 1, "frame": "Local", "w": [1.0, 2.0, 3.0]}),
        (lambda lc: lc.bar_uniform(1, projected=True),
         {"kind": "BarUniform", "bar": 1, "frame": "Projected", "w": [0.0, 0.0, 0.0]}),
        (lambda lc: lc.bar_linear(1, wz1=-1.0, wz2=-2.0),
         {"kind": "BarLinear", "bar": 1, "frame": "Global", "w1": [0.0, 0.0, -1.0],
          "w2": [0.0, 0.0, -2.0], "x1": 0.0, "x2": 1.0}),
        (lambda lc: lc.bar_linear(1, x1=0.8, x2=0.2, local=True),  # reversed range accepted
         {"kind": "BarLinear", "bar": 1, "frame": "Local", "w1": [0.0] * 3, "w2": [0.0] * 3,
          "x1": 0.8, "x2": 0.2}),
        (lambda lc: lc.bar_parabolic(3, 1, 2, 3, 4, 5, 6, 7, 8, 9, False, True),
         {"kind": "BarParabolic", "bar": 3, "frame": "Projected", "w0": [1.0, 2.0, 3.0],
          "wmid": [4.0, 5.0, 6.0], "w1": [7.0, 8.0, 9.0]}),
        (lambda lc: lc.imposed_strain(4, 1e-4, kappa_z=2e-3),
         {"kind": "ImposedStrain", "bar": 4, "eps_x": 1e-4, "kappa_x": 0.0, "kappa_y": 0.0,
          "kappa_z": 2e-3}),
        (lambda lc: lc.imposed_strain_linear(1, 0.0, 1.0, [1e-4, 0, 0, 0], (0, 0, 0, 2)),
         {"kind": "ImposedStrainLinear", "bar": 1, "x1": 0.0, "x2": 1.0,
          "e1": [1e-4, 0.0, 0.0, 0.0], "e2": [0.0, 0.0, 0.0, 2.0]}),
        (lambda lc: lc.imposed_strain_parabolic(1, [1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12]),
         {"kind": "ImposedStrainParabolic", "bar": 1, "e0": [1.0, 2.0, 3.0, 4.0],
          "emid": [5.0, 6.0, 7.0, 8.0], "e1": [9.0, 10.0, 11.0, 12.0]}),
        (lambda lc: lc.dislocation(2, 1.5, [0, 0, 1, 0]),  # abscissa outside [0, 1] accepted
         {"kind": "Dislocation", "bar": 2, "at": 1.5, "jump": [0.0, 0.0, 1.0, 0.0]}),
        (lambda lc: lc.shear_dislocation(2, 0.5, vz=1.0),
         {"kind": "ShearDislocation", "bar": 2, "at": 0.5, "vy": 0.0, "vz": 1.0}),
        (lambda lc: lc.support_disp(3, dz=-0.01),
         {"kind": "SupportDisp", "node": 3, "disp": [None, None, -0.01, None, None, None]}),
        (lambda lc: lc.support_disp(3, dx=None), {"kind": "SupportDisp", "node": 3, "disp": NONE6}),
        (lambda lc: lc.support_disp(3), {"kind": "SupportDisp", "node": 3, "disp": NONE6}),
        (lambda lc: lc.thermal(5, 20, gz=3.0),
         {"kind": "Thermal", "bar": 5, "dt": 20.0, "gy": 0.0, "gz": 3.0}),
        (lambda lc: lc.self_weight(), {"kind": "SelfWeight", "gravity": [0.0, 0.0, -9.81]}),
        (lambda lc: lc.self_weight(gz=-10), {"kind": "SelfWeight", "gravity": [0.0, 0.0, -10.0]}),
        (lambda lc: lc.self_weight(1.0), {"kind": "SelfWeight", "gravity": [1.0, 0.0, -9.81]}),
        (lambda lc: lc.bar_concentrated(1, 0.25, fz=-5.0, local=True),
         {"kind": "BarConcentrated", "bar": 1, "frame": "Local", "at": 0.25,
          "force": [0.0, 0.0, -5.0]}),
    ],
)
def test_each_load_method_stores_its_record(model, probe, call, record):
    lc = model.load_case()
    assert call(lc) is None
    assert loads_of(probe, model) == [record]


@pytest.mark.parametrize(
    "call, exc, message, note",
    [
        (lambda lc: lc.imposed_strain_linear(1, 0.0, 1.0, [1e-4, 0, 0, 0], [0, 0, 0]),
         ValueError, "expected a sequence of length 4 (got 3)", "e2"),
        (lambda lc: lc.dislocation(1, 0.5, "abcd"), TypeError, None, "jump"),
        (lambda lc: lc.nodal_force(2.0), TypeError, None, "node"),
        (lambda lc: lc.nodal_force(1, fx=None), TypeError, None, "fx"),
        (lambda lc: lc.bar_uniform(1, local=1), TypeError, None, "local"),
        (lambda lc: lc.bar_uniform(1, wz="1"), TypeError, None, "wz"),
        (lambda lc: lc.bar_uniform(2**63), OverflowError, None, "bar"),
        (lambda lc: lc.support_disp(3, dz="x"), TypeError, None, "dz"),
        (lambda lc: lc.add_tendon_loads(1.0, 10.0), TypeError, None, "tendon"),
        (lambda lc: lc.add_cable_trace_loads(brasquel.Tendon(1, 0, 0, 0, 1), 10.0),
         TypeError, "'Tendon' object is not an instance of 'CableTrace'", "trace"),
    ],
)
def test_conversion_errors_write_nothing(model, probe, call, exc, message, note):
    lc = model.load_case()
    with pytest.raises(exc) as err:
        call(lc)
    if message is not None:
        assert str(err.value) == message
    assert err.value.__notes__ == [f"while processing '{note}'"]
    assert loads_of(probe, model) == []
    assert probe.model_record(model)["access"] == 0


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda lc: lc.bar_concentrated(1), "bar_concentrated() missing 1 required argument: 'at'"),
        (lambda lc: lc.nodal_force(1, fw=1.0), "nodal_force() got an unexpected keyword argument 'fw'"),
        (lambda lc: lc.self_weight(0, 0, 0, 0), "self_weight() takes at most 3 positional arguments (4 given)"),
    ],
)
def test_binding_errors(model, call, message):
    with pytest.raises(TypeError) as err:
        call(model.load_case())
    assert str(err.value) == message


@pytest.mark.parametrize(
    "length, wy",
    [(10.0, 40.0), (0.0, 0.0), (-2.0, 0.0), (20.0, 10.0)],
)
def test_tendon_balancing_load(model, probe, length, wy):
    tendon = brasquel.Tendon(bar=4, e_start=0, e_mid=-0.5, e_end=0, force=1000)
    assert tendon.balancing_udl(length) == wy
    model.load_case().add_tendon_loads(tendon, length)
    assert loads_of(probe, model) == [
        {"kind": "BarUniform", "bar": 4, "frame": "Local", "w": [0.0, wy, 0.0]}]


def test_tendon_sag_is_measured_from_the_chord(model, probe):
    # The ends at different eccentricities: only the sag below their mean balances load.
    tendon = brasquel.Tendon(2, 0.2, -0.1, 0.0, 500.0)  # sag = -0.1 - 0.1 = -0.2
    assert tendon.balancing_udl(4.0) == pytest.approx(-8 * 500 * -0.2 / 16)


def test_cable_trace_deviation_forces(model, probe):
    # A V-shaped trace: one interior vertex, deviation P (u_out - u_in).
    trace = brasquel.CableTrace(3, [(0.0, 0.0, 0.0), (5.0, 0.0, -1.0), (10.0, 0.0, 0.0)], 100.0)
    model.load_case().add_cable_trace_loads(trace, 10.0)
    (record,) = loads_of(probe, model)
    s = 1.0 / (26 ** 0.5)
    assert record["kind"] == "BarConcentrated" and record["bar"] == 3
    assert record["frame"] == "Local" and record["at"] == 0.5
    assert record["force"] == pytest.approx([100 * (5 * s - 5 * s), 0.0, 100 * (s + s)])


def test_cable_trace_starting_inside_the_bar_keeps_true_abscissae(model, probe):
    # The trace starts 2 m from the bar's origin: its vertices act at x / L, not (x - x0) / L.
    trace = brasquel.CableTrace(
        1, [(2.0, 0.0, 0.0), (4.0, 0.0, -0.5), (6.0, 0.0, -0.5), (8.0, 0.0, 0.0)], 50.0)
    model.load_case().add_cable_trace_loads(trace, 10.0)
    assert [l["at"] for l in loads_of(probe, model)] == [0.4, 0.6]


def test_cable_trace_loads_moved_by_an_offset_start_change_the_moments():
    # The same deviation forces placed at the true abscissae give the moment of a beam loaded at
    # 0.4 L and 0.6 L; placed from the trace's start they would sit at 0.2 L and 0.4 L.
    m = simply_supported_beam(10.0)
    trace = brasquel.CableTrace(
        1, [(2.0, 0.0, 0.0), (4.0, 0.0, -0.5), (6.0, 0.0, -0.5), (8.0, 0.0, 0.0)], 50.0)
    m.load_case().add_cable_trace_loads(trace, 10.0)
    res = m.solve()
    # Two equal upward deviation forces F at 4 m and 6 m: the moment is F·4 between them.
    f = 50.0 * 0.5 / (4.25 ** 0.5)
    assert abs(res.bar_force_at(1, "My", 0.5)) == pytest.approx(4.0 * f, rel=1e-9)
    assert res.reaction(1, "dz") == pytest.approx(-f, rel=1e-9)


@pytest.mark.parametrize(
    "points, length",
    [([(0.0, 0.0, 0.0), (10.0, 0.0, 1.0)], 10.0),
     ([(0.0, 0.0, 0.0), (5.0, 0.0, -1.0), (10.0, 0.0, 0.0)], 0.0),
     ([], 10.0)],
)
def test_cable_trace_without_loads(model, probe, points, length):
    lc = model.load_case()
    assert lc.add_cable_trace_loads(brasquel.CableTrace(1, points, 1.0), length) is None
    assert loads_of(probe, model) == []


def test_cable_trace_points_are_exact_tuples():
    with pytest.raises(TypeError) as err:
        brasquel.CableTrace(1, [[0.0, 0.0, 0.0]], 1.0)
    assert err.value.__notes__ == ["while processing 'points'"]
    with pytest.raises(ValueError, match="expected tuple of length 3, but got tuple of length 2"):
        brasquel.CableTrace(1, [(0.0, 0.0)], 1.0)


def test_signatures():
    assert str(inspect.signature(brasquel.LoadCase.self_weight)) == "(self, /, gx=0.0, gy=0.0, gz=Ellipsis)"
    assert brasquel.LoadCase.self_weight.__text_signature__ == "($self, gx=0.0, gy=0.0, gz=...)"
    assert brasquel.LoadCase.bar_linear.__text_signature__ == (
        "($self, bar, wx1=0.0, wy1=0.0, wz1=0.0, wx2=0.0, wy2=0.0, wz2=0.0, local=False, "
        "projected=False, x1=0.0, x2=1.0)")
    assert brasquel.Model.load_case.__text_signature__ == "($self, name=None)"
    with pytest.raises(AttributeError):
        brasquel.Model().load_case().id = 3


class Hook:
    """A number whose conversion runs Python code."""

    def __init__(self, action):
        self.action = action

    def __float__(self):
        self.action()
        return 1.0

    def __index__(self):
        self.action()
        return 1


def test_load_methods_convert_before_taking_the_model(model, probe):
    lc = model.load_case()
    lc.nodal_force(1, fx=Hook(lambda: model.add_node(0, 0, 0)))  # the model is free meanwhile
    assert len(probe.model_record(model)["nodes"]) == 1
    assert loads_of(probe, model)[0]["values"][0] == 1.0


@pytest.mark.parametrize(
    "inner, prefix",
    [
        (lambda m, lc: lc.nodal_force(1, fx=1.0), "Already borrowed"),
        (lambda m, lc: m.load_case(), "Already borrowed"),
        (lambda m, lc: lc.id, "Already mutably borrowed"),
    ],
)
def test_reaching_a_held_model_from_a_handle_is_a_fault(model, probe, inner, prefix):
    lc = model.load_case()
    with pytest.raises(BaseException) as err:
        model.add_node(Hook(lambda: inner(model, lc)), 0, 0)
    assert not isinstance(err.value, Exception)
    assert str(err.value).startswith(prefix)
    record = probe.model_record(model)
    assert record["nodes"] == [] and record["access"] == 0
    assert len(record["load_cases"]) == 1 and record["load_cases"][0]["loads"] == []


def test_builder_reentered_from_a_builder_is_refused(model, probe):
    with pytest.raises(RuntimeError) as err:
        model.add_node(Hook(lambda: model.add_node(0, 0, 0)), 0, 0)
    assert str(err.value) == "Already borrowed"
    assert probe.model_record(model)["nodes"] == []


def simply_supported_beam(length):
    m = brasquel.Model()
    a = m.add_node(0.0, 0.0, 0.0)
    b = m.add_node(length, 0.0, 0.0)
    mat = m.add_material(2.0e8)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=1e-4, iz=1e-4)
    m.add_bar(a, b, sec, mat)
    m.support(a, "dx dy dz rx")
    m.support(b, "dy dz")
    return m
