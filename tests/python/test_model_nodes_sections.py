"""Model construction and the building methods for nodes, materials, sections and warping."""

import inspect

import pytest

import brasquel


@pytest.mark.parametrize(
    "args, option",
    [((), "Spatiale"), (("PLANE",), "Plane"), (("grill",), "Grill"), (("Spatiale",), "Spatiale")],
)
def test_constructor_option_words(probe, args, option):
    assert probe.model_record(brasquel.Model(*args))["option"] == option


def test_constructor_refusals():
    with pytest.raises(ValueError) as err:
        brasquel.Model("PLAN")
    assert str(err.value) == "unknown option 'plan'"
    with pytest.raises(TypeError) as err:
        brasquel.Model(None)
    assert err.value.__notes__ == ["while processing 'option'"]
    with pytest.raises(TypeError):
        brasquel.Model(option="plane", extra=1)


def test_node_ids_count_per_kind_and_survive_failed_calls(model, probe):
    assert model.add_node(0, 0, 0) == 1
    assert model.add_node(1.5, y=2, z=-3) == 2
    with pytest.raises(TypeError) as err:
        model.add_node("a", 0, 0)
    assert err.value.__notes__ == ["while processing 'x'"]
    assert model.add_node(4, 5, 6) == 3
    assert model.add_section() == 1
    assert model.add_material(30e9) == 1
    assert model.add_section(1.0) == 2
    assert model.add_section_var_lin({}, {}, "y") == 3
    assert model.add_section_var_para({}, {}, {}) == 4
    rec = probe.model_record(model)
    assert [n["id"] for n in rec["nodes"]] == [1, 2, 3]
    assert rec["nodes"][1]["pos"] == [1.5, 2.0, -3.0]
    assert [s["id"] for s in rec["sections"]] == [1, 2, 3, 4]


def test_material_defaults_and_explicit_none(model, probe):
    with pytest.raises(TypeError) as err:
        model.add_material(30.0, nu=None)
    assert err.value.__notes__ == ["while processing 'nu'"]
    assert model.add_material(30.0, rho=None) == 1
    assert model.add_material(31.0, 0.3, 2.5, 10.0, 1e-5, "C30") == 2
    first, second = probe.model_record(model)["materials"]
    assert first == {"id": 1, "name": None, "e": 30.0, "nu": 0.2, "rho": None, "g_dyn": 9.81,
                     "alpha_temp": None}
    assert second == {"id": 2, "name": "C30", "e": 31.0, "nu": 0.3, "rho": 2.5, "g_dyn": 10.0,
                      "alpha_temp": 1e-5}


def test_constant_section_fields(model, probe):
    model.add_section()
    model.add_section(sx=2.0, sy=1.5, ix=3.0, iy=4.0, iz=5.0, ipol=6.0, vy=0.1, wy=0.2,
                      vz=0.3, wz=0.4, name="box")
    empty, full = probe.model_record(model)["sections"]
    assert empty["kind"] == "Constant" and empty["name"] is None
    assert empty["props"] == {"sx": 0.0, "sy": None, "sz": None, "ix": 0.0, "iy": 0.0, "iz": 0.0,
                              "ipol": None, "vy": None, "wy": None, "vz": None, "wz": None,
                              "exty": None, "extz": None}
    assert full["name"] == "box"
    assert full["props"] == {"sx": 2.0, "sy": 1.5, "sz": None, "ix": 3.0, "iy": 4.0, "iz": 5.0,
                             "ipol": 6.0, "vy": 0.1, "wy": 0.2, "vz": 0.3, "wz": 0.4,
                             "exty": None, "extz": None}


def test_varying_section_stations(model, probe):
    model.add_section_var_lin({"SX": 1.0, "vy": 9.0, "sy": 0.5}, {"sx": 2.0, "iz": 8.0}, "x")
    model.add_section_var_para({"sx": 1.0}, {"sx": 2.0, "ipol": 3.0}, {"sx": 3.0}, name="haunch")
    lin, para = probe.model_record(model)["sections"]
    assert lin["kind"] == "VarLin" and lin["axis"] == "x"
    assert lin["or"]["sx"] == 0.0 and lin["or"]["sy"] == 0.5 and lin["or"]["vy"] is None
    assert lin["ex"]["sx"] == 2.0 and lin["ex"]["iz"] == 8.0
    assert para["kind"] == "VarPara" and para["name"] == "haunch"
    assert [para[k]["sx"] for k in ("or", "mi", "ex")] == [1.0, 2.0, 3.0]
    assert para["mi"]["ipol"] == 3.0


@pytest.mark.parametrize(
    "call, exc, message, note",
    [
        (lambda m: m.add_section_var_lin({}, {}, "yz"), ValueError,
         "expected a string of length 1", "axis"),
        (lambda m: m.add_section_var_lin({}, {}, ""), ValueError,
         "expected a string of length 1", "axis"),
        (lambda m: m.add_section_var_lin({}, {}, 1), TypeError, None, "axis"),
        (lambda m: m.add_section_var_lin([], {}, "y"), TypeError, None, "origin"),
        (lambda m: m.add_section_var_lin({1: 2.0}, {}, "y"), TypeError, None, "origin"),
        # every value of a station must convert, even under an ignored key
        (lambda m: m.add_section_var_lin({}, {"note": "x"}, "y"), TypeError, None, "extremity"),
        (lambda m: m.add_section_var_para({}, {}, {}, name=3), TypeError, None, "name"),
        (lambda m: m.add_section(sx=None), TypeError, None, "sx"),
        (lambda m: m.add_warping_section(1.0, 1e-6), TypeError, None, "section"),
        (lambda m: m.add_warping_section(2**63, 1e-6), OverflowError, None, "section"),
    ],
)
def test_section_argument_errors_change_nothing(model, probe, call, exc, message, note):
    with pytest.raises(exc) as err:
        call(model)
    if message is not None:
        assert str(err.value) == message
    assert err.value.__notes__ == [f"while processing '{note}'"]
    rec = probe.model_record(model)
    assert rec["sections"] == [] and rec["warping_sections"] == [] and rec["access"] == 0
    assert model.add_section() == 1


def test_non_ascii_axis_is_refused_not_truncated(model, probe):
    with pytest.raises(ValueError) as err:
        model.add_section_var_lin({}, {}, "\u00fd")
    assert str(err.value) == "axis must be an ASCII character (got '\u00fd')"
    assert probe.model_record(model)["sections"] == []


def test_warping_entries_are_appended_unchecked(model, probe):
    assert model.add_warping_section(99, 1e-6) is None
    assert model.add_warping_section(99, 2e-6, beta_x=0.5) is None
    assert probe.model_record(model)["warping_sections"] == [
        {"section": 99, "iw": 1e-6, "beta_x": 0.0},
        {"section": 99, "iw": 2e-6, "beta_x": 0.5},
    ]


def test_reentrant_float_conversion_sees_already_borrowed(model, probe):
    seen = []

    class Sneaky:
        def __float__(self):
            try:
                model.add_node(9, 9, 9)
            except RuntimeError as exc:
                seen.append(str(exc))
            return 7.0

    assert model.add_node(Sneaky(), 0, 0) == 1
    assert seen == ["Already borrowed"]
    nodes = probe.model_record(model)["nodes"]
    assert nodes == [{"id": 1, "pos": [7.0, 0.0, 0.0]}]
    assert model.add_node(0, 0, 0) == 2


def test_reentrant_error_propagates_with_note(model, probe):
    class Raising:
        def __float__(self):
            return float(model.add_node(1, 1, 1))

    with pytest.raises(RuntimeError) as err:
        model.add_material(Raising())
    assert str(err.value) == "Already borrowed"
    assert err.value.__notes__ == ["while processing 'E'"]
    rec = probe.model_record(model)
    assert rec["nodes"] == [] and rec["materials"] == [] and rec["access"] == 0


@pytest.mark.parametrize(
    "method, signature",
    [
        ("add_node", "(self, /, x, y, z)"),
        ("add_material", "(self, /, E, nu=0.2, rho=None, g_dyn=9.81, alpha_temp=None, name=None)"),
        ("add_section", "(self, /, sx=0.0, sy=None, sz=None, ix=0.0, iy=0.0, iz=0.0, ipol=None, "
                        "vy=None, wy=None, vz=None, wz=None, name=None)"),
        ("add_section_var_lin", "(self, /, origin, extremity, axis, name=None)"),
        ("add_section_var_para", "(self, /, origin, mid, extremity, name=None)"),
        ("add_warping_section", "(self, /, section, iw, beta_x=0.0)"),
    ],
)
def test_method_signatures(method, signature):
    assert str(inspect.signature(getattr(brasquel.Model, method))) == signature


def test_constructor_signature():
    assert inspect.signature(brasquel.Model) == inspect.Signature(
        [inspect.Parameter("option", inspect.Parameter.POSITIONAL_OR_KEYWORD, default="spatiale")])
