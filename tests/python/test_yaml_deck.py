"""YAML model decks from Python: solving files, study sections, located failures, and the deck's
JSON Schema checked with jsonschema (a test dependency only)."""

import json
import math
import pathlib

import pytest

import brasquel

GOLDEN_SCHEMA = pathlib.Path(__file__).resolve().parents[2] / "brq-io" / "tests" / "data" / "model_schema.json"

BEAM = """\
option: Plane
materials:
  - {id: 1, E: 2.0e11}
sections:
  - {id: 1, kind: constant, props: {sx: 0.01, iz: 1.0e-4}}
nodes:
  - {id: 1, x: 0, y: 0, z: 0}
  - {id: 2, x: 4, y: 0, z: 0}
bars:
  - {id: 1, n1: 1, n2: 2, section: 1, material: 1}
supports:
  - {node: 1, fixed: [dx, dy]}
  - {node: 2, fixed: [dy]}
load_cases:
  - id: 1
    loads:
      - {type: bar_uniform, bar: 1, fy: -10}
"""


@pytest.fixture
def deck(tmp_path):
    """Writes a deck text to a file and returns its path as a str."""
    count = iter(range(1000))

    def write(text, binary=False):
        path = tmp_path / f"deck{next(count)}.yaml"
        if binary:
            path.write_bytes(text)
        else:
            path.write_text(text, encoding="utf-8")
        return str(path)

    return write


def test_simply_supported_beam_deck(deck):
    q, span, ei = 10.0, 4.0, 2.0e11 * 1.0e-4
    res, rows = brasquel.solve_yaml_study(deck(BEAM + "study:\n  - {bar: 1, name: span, divisions: 4}\n"))
    assert res.reaction(1, "dy") == pytest.approx(q * span / 2, rel=1e-12)
    assert res.reaction(2, "dy") == pytest.approx(q * span / 2, rel=1e-12)
    assert len(rows) == 1 and len(rows[0]) == 5
    assert [r.xi for r in rows[0]] == [0.0, 0.25, 0.5, 0.75, 1.0]
    assert {r.name for r in rows[0]} == {"span"}
    for row, factor in zip(rows[0], (0.0, 3 / 32, 1 / 8, 3 / 32, 0.0)):
        assert abs(row.forces[5]) == pytest.approx(factor * q * span**2, rel=1e-10, abs=1e-10 * q * span**2)
    assert abs(rows[0][2].disp_local[1]) == pytest.approx(5 * q * span**4 / (384 * ei), rel=1e-12)


def test_study_rows_per_case_and_entry(deck):
    text = BEAM + "  - id: 2\n    loads: []\nstudy:\n  - {bar: 1, divisions: 0}\n  - {bar: 1, rel: [1.0, 0.5]}\n"
    res, rows = brasquel.solve_yaml_study(deck(text))
    assert len(rows) == 2
    assert [r.xi for r in rows[1]] == [0.0, 1.0, 0.5, 1.0]
    _, no_study = brasquel.solve_yaml_study(deck(BEAM))
    assert no_study == [[]]
    _, no_cases = brasquel.solve_yaml_study(deck(BEAM.split("load_cases:")[0]))
    assert no_cases == []


def test_solve_yaml_drops_the_study_block(deck):
    path = deck(BEAM + "study:\n  - {bar: 9, divisions: 2, rel: [0.5]}\n")
    assert brasquel.solve_yaml(path).node_disp(1, "rz") == brasquel.solve_yaml(deck(BEAM)).node_disp(1, "rz")
    with pytest.raises(ValueError) as err:
        brasquel.solve_yaml_study(path)
    assert str(err.value).endswith("(found 2)")


def test_crlf_and_byte_order_mark(deck):
    plain = brasquel.solve_yaml(deck(BEAM))
    crlf = brasquel.solve_yaml(deck(b"\xef\xbb\xbf" + BEAM.replace("\n", "\r\n").encode(), binary=True))
    assert crlf.node_disp(2, "rz") == plain.node_disp(2, "rz")


FRAME = """\
option: spatiale
materials:
  - {id: 1, E: 3.0e10, alpha_temp: 1.0e-5, rho: 2500}
sections:
  - {id: 1, kind: constant, props: {sx: 0.2, ix: 0.003, iy: 0.002, iz: 0.004, sy: 0.15}}
nodes:
  - {id: 1, x: 0, y: 0, z: 0}
  - {id: 2, x: 3, y: 1, z: 2}
  - {id: 3, x: 6, y: 0, z: 1}
bars:
  - {id: 1, n1: 1, n2: 2, section: 1, material: 1}
  - {id: 2, n1: 2, n2: 3, section: 1, material: 1, beta: 0.3}
supports:
  - {node: 1, fixed: [dx, dy, dz, rx, ry, rz]}
  - {node: 3, fixed: [dx, dy, dz, rx]}
"""

# A deck load and the same load added through LoadCase.
LOADS = [
    ("{type: nodal_force, node: 2, fx: 1, fy: 2, fz: 3, mx: 4, my: 5, mz: 6}",
     lambda lc: lc.nodal_force(2, fx=1, fy=2, fz=3, mx=4, my=5, mz=6)),
    ("{type: bar_uniform, bar: 1, fx: 1, fy: -2, fz: 3}", lambda lc: lc.bar_uniform(1, wx=1, wy=-2, wz=3)),
    ("{type: bar_uniform, bar: 1, fy: -2, frame: GLO}", lambda lc: lc.bar_uniform(1, wy=-2)),
    ("{type: bar_uniform, bar: 2, fz: -2, frame: local}", lambda lc: lc.bar_uniform(2, wz=-2, local=True)),
    ("{type: bar_uniform, bar: 2, fz: -2, frame: loc}", lambda lc: lc.bar_uniform(2, wz=-2, local=True)),
    ("{type: bar_uniform, bar: 2, fz: -2, frame: projected}", lambda lc: lc.bar_uniform(2, wz=-2, projected=True)),
    ("{type: bar_uniform, bar: 2, fz: -2, frame: pro}", lambda lc: lc.bar_uniform(2, wz=-2, projected=True)),
    ("{type: bar_linear, bar: 1, w1: [0, 0, -1], w2: [0, 0, -3], x1: 0.2, x2: 0.7, frame: loc}",
     lambda lc: lc.bar_linear(1, wz1=-1, wz2=-3, x1=0.2, x2=0.7, local=True)),
    ("{type: bar_parabolic, bar: 2, w1: [0, -1, 0], wmid: [0, -4, 0], w2: [0, -2, 0]}",
     lambda lc: lc.bar_parabolic(2, wy0=-1, wym=-4, wy1=-2)),
    ("{type: bar_concentrated, bar: 1, at: 0.3, fx: 1, fz: -5, frame: pro}",
     lambda lc: lc.bar_concentrated(1, 0.3, fx=1, fz=-5, projected=True)),
    ("{type: imposed_strain, bar: 1, eps_x: 1e-4, kappa_y: 1e-3}",
     lambda lc: lc.imposed_strain(1, eps_x=1e-4, kappa_y=1e-3)),
    ("{type: defor, bar: 2, kappa_z: 2e-3}", lambda lc: lc.imposed_strain(2, kappa_z=2e-3)),
    ("{type: DEFOR_UNI, bar: 2, kappa_x: 1e-3}", lambda lc: lc.imposed_strain(2, kappa_x=1e-3)),
    ("{type: imposed_strain_linear, bar: 1, x1: 0.1, x2: 0.9, e1: [1e-4, 0, 0, 1e-3], e2: [0, 0, 2e-3, 0]}",
     lambda lc: lc.imposed_strain_linear(1, 0.1, 0.9, (1e-4, 0, 0, 1e-3), (0, 0, 2e-3, 0))),
    ("{type: defor_lin, bar: 2, e2: [1e-4, 0, 0, 0]}",
     lambda lc: lc.imposed_strain_linear(2, 0.0, 1.0, (0, 0, 0, 0), (1e-4, 0, 0, 0))),
    ("{type: dislocation, bar: 1, at: 0.4, jump: [1e-3, 0, 2e-3, 0]}",
     lambda lc: lc.dislocation(1, 0.4, (1e-3, 0, 2e-3, 0))),
    ("{type: defor_con, bar: 2, at: 0.5, jump: [0, 1e-3, 0, 0]}", lambda lc: lc.dislocation(2, 0.5, (0, 1e-3, 0, 0))),
    ("{type: shear_dislocation, bar: 1, at: 0.6, vy: 1e-3, vz: 2e-3}",
     lambda lc: lc.shear_dislocation(1, 0.6, vy=1e-3, vz=2e-3)),
    ("{type: defor_dy_dz, bar: 2, at: 0.5, vz: 1e-3}", lambda lc: lc.shear_dislocation(2, 0.5, vz=1e-3)),
    ("{type: support_disp, node: 3, dz: -0.01, rx: 0.001}", lambda lc: lc.support_disp(3, dz=-0.01, rx=0.001)),
    ("{type: thermal, bar: 1, dt: 20, gz: 5}", lambda lc: lc.thermal(1, dt=20, gz=5)),
    ("{type: thermal_uniform, bar: 2, dt: -10}", lambda lc: lc.thermal(2, dt=-10)),
    ("{type: thermal_gradient, bar: 2, gy: 3}", lambda lc: lc.thermal(2, gy=3)),
    ("{type: self_weight, gx: 1, gy: -2, gz: -9.81}", lambda lc: lc.self_weight(gx=1, gy=-2, gz=-9.81)),
    ("{type: self_weight, gz: -9.81}", lambda lc: lc.self_weight(gz=-9.81)),
]


def frame_by_script():
    m = brasquel.Model(option="spatiale")
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(3.0, 1.0, 2.0)
    m.add_node(6.0, 0.0, 1.0)
    mat = m.add_material(3.0e10, alpha_temp=1.0e-5, rho=2500.0)
    sec = m.add_section(sx=0.2, sy=0.15, ix=0.003, iy=0.002, iz=0.004)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat, beta=0.3)
    m.support(1, "dx dy dz rx ry rz")
    m.support(3, "dx dy dz rx")
    for _, add in LOADS:
        add(m.load_case())
    return m


def test_deck_and_script_give_bit_identical_results(deck):
    text = FRAME + "load_cases:\n" + "".join(
        f"  - id: {k + 1}\n    loads:\n      - {load}\n" for k, (load, _) in enumerate(LOADS))
    from_deck = brasquel.solve_yaml(deck(text))
    from_script = frame_by_script().solve()
    for case, (load, _) in enumerate(LOADS):
        for node in (1, 2, 3):
            for dof in ("dx", "dy", "dz", "rx", "ry", "rz"):
                assert from_deck.node_disp(node, dof, case) == from_script.node_disp(node, dof, case), load
                assert from_deck.reaction(node, dof, case) == from_script.reaction(node, dof, case), load


READ_FAILURES = [
    ("nodes: []\n", "1:1: (root): missing required key `option`"),
    ("option: plane\nmaterials:\n  - {id: 1, E: 2, nu: null}\n", "3:23: materials[0].nu: expected a number, found null"),
    ("option: plane\nbars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1, ecc_or: [0.0, 0.1]}\n",
     "3:60: bars[0].ecc_or: expected a sequence of 3 numbers, found 2"),
    ("option: plane\nstudy:\n  - {bar: 1, divisions: -1}\n",
     "3:25: study[0].divisions: a count cannot be negative, found '-1'"),
    ("option: plane\nnodes:\n  - {id: 1, x: 1e309, y: 0, z: 0}\n", "3:16: nodes[0].x: number out of range: '1e309'"),
    ("option: plane\nunits: &a [*a]\n", "2:12: units[0]: alias *a refers to a value that is not finished"),
    ("option: plane\n---\noption: plane\n", "2:1: (root): more than one YAML document"),
    ("option: plane\nnodes: [\n", "3:1: nodes[0]: end of sequence flow not found"),
    ("nodes:\n  - {id: 1, x: 0, y: 0, z: 0}\nOption: plane\n",
     "3:1: Option: unknown key `Option` (expected one of: option, units, materials, sections, nodes, bars, "
     "supports, cable_elements, load_cases, study, combinations, envelopes)"),
]


@pytest.mark.parametrize("text, located", READ_FAILURES)
@pytest.mark.parametrize("solve", [brasquel.solve_yaml, brasquel.solve_yaml_study])
def test_reader_failures_name_file_line_and_column(deck, solve, text, located):
    path = deck(text)
    with pytest.raises(ValueError) as err:
        solve(path)
    assert str(err.value) == f"load failed: YAML parse error: {path}:{located}"
    assert not hasattr(err.value, "__notes__")


MODEL_FAILURES = [
    ("option: planar\n", "unknown option 'planar'", "1:1: (root)"),
    ("option: plane\ncombinations: [1]\n",
     "`combinations` is present in the YAML deck but the YAML front-end does not lower declarative COMB/ENV "
     "(use the programmatic API or a legacy deck); remove the block or leave it empty", "2:15: combinations"),
    ("option: plane\nsupports:\n  - {node: 1}\n  - {node: 5, elastic_diag: [1, 2, 3, 4, 5]}\n",
     "support node 5 elastic_diag needs 6 entries (dx,dy,dz,rx,ry,rz), got 5", "4:5: supports[1]"),
    ("option: plane\nload_cases:\n  - id: 1\n    loads:\n      - {type: defor}\n",
     "imposed_strain requires 'bar'", "5:9: load_cases[0].loads[0]"),
    ("option: plane\nsections:\n  - {id: 3, kind: var_lin, props_or: {}, props_ex: {}, axis: \"éz\"}\n",
     "section 3 VAR LIN axis 'é' (must be 'y' or 'z')", "3:5: sections[0]"),
]


@pytest.mark.parametrize("text, message, located", MODEL_FAILURES)
@pytest.mark.parametrize("solve", [brasquel.solve_yaml, brasquel.solve_yaml_study])
def test_lowering_failures_carry_a_located_note(deck, solve, text, message, located):
    path = deck(text)
    with pytest.raises(ValueError) as err:
        solve(path)
    assert str(err.value) == f"load failed: model error: {message}"
    assert err.value.__notes__ == [f"{path}:{located}"]


@pytest.mark.parametrize("study, message, located", [
    ("  - {bar: 1, divisions: 2, rel: [0.5]}\n",
     "study section on bar 1 must set exactly one of `divisions`, `rel`, `abs` (found 2)", "19:5: study[0]"),
    ("  - {bar: 1}\n", "study section on bar 1 must set exactly one of `divisions`, `rel`, `abs` (found 0)",
     "19:5: study[0]"),
    ("  - {bar: 1, rel: []}\n  - {bar: 7, abs: [1.0]}\n", "study section references unknown bar 7", "20:5: study[1]"),
    ("  - {bar: 1, divisions: 100001}\n", "study section divisions must be at most 100000 (got 100001)",
     "19:5: study[0]"),
    ("  - {bar: 1, abs: [.nan]}\n",
     "study section abscissa 0 (counted from 0) is NaN: a section needs a position on the bar", "19:5: study[0]"),
])
def test_study_failures(deck, study, message, located):
    path = deck(BEAM + "study:\n" + study)
    with pytest.raises(ValueError) as err:
        brasquel.solve_yaml_study(path)
    assert str(err.value) == f"load failed: model error: {message}"
    assert err.value.__notes__ == [f"{path}:{located}"]
    brasquel.solve_yaml(path)


def test_analysis_failures(deck):
    cable = FRAME + "cable_elements:\n  - {id: 1, n1: 1, n2: 3, l0: 7, ea: 1e6}\n"
    for solve in (brasquel.solve_yaml, brasquel.solve_yaml_study):
        with pytest.raises(ValueError, match=r"^analysis failed: "):
            solve(deck(cable))
        with pytest.raises(ValueError, match=r"^analysis failed: model error: duplicate node id 2$"):
            solve(deck(FRAME.replace("bars:\n", "  - {id: 2, x: 9, y: 9, z: 9}\nbars:\n")))


def test_file_failures(tmp_path, deck):
    missing = str(tmp_path / "missing.yaml")
    for solve in (brasquel.solve_yaml, brasquel.solve_yaml_study):
        with pytest.raises(ValueError) as err:
            solve(missing)
        assert str(err.value) == f"load failed: read error: {missing}: No such file or directory"
        bad = deck(b"option: plane\n# \xff\n", binary=True)
        with pytest.raises(ValueError) as err:
            solve(bad)
        assert str(err.value) == f"load failed: read error: {bad}:2:3: invalid UTF-8"
        with pytest.raises(ValueError, match="Is a directory"):
            solve(str(tmp_path))
        # the OS would read the path only up to the NUL, i.e. another file
        good = deck(BEAM)
        with pytest.raises(ValueError) as err:
            solve(good + "\0.bak")
        assert str(err.value) == f"load failed: read error: {good}\\x00.bak: embedded null byte"


@pytest.mark.parametrize("solve", [brasquel.solve_yaml, brasquel.solve_yaml_study])
@pytest.mark.parametrize("path", [b"deck.yaml", pathlib.Path("deck.yaml"), None])
def test_path_must_be_a_str(solve, path):
    with pytest.raises(TypeError) as err:
        solve(path)
    assert err.value.__notes__ == ["while processing 'path'"]


def test_docstrings_and_signatures():
    assert brasquel.solve_yaml.__doc__.startswith("Load a YAML model deck and return a solved [`PyResults`]")
    for function in (brasquel.solve_yaml, brasquel.solve_yaml_study):
        assert function.__text_signature__ == "(path)"
    assert brasquel.model_schema_json.__text_signature__ == "()"
    assert brasquel.model_schema_json.__doc__.endswith("Useful for editor validation / tooling.")


# ---- schema ----------------------------------------------------------------------------------------

jsonschema = pytest.importorskip("jsonschema")


def schema():
    return json.loads(brasquel.model_schema_json())


def test_schema_text_is_stable_valid_and_golden():
    text = brasquel.model_schema_json()
    assert text == brasquel.model_schema_json()
    assert text.endswith("}\n")
    assert text == GOLDEN_SCHEMA.read_text(encoding="utf-8")
    jsonschema.Draft202012Validator.check_schema(json.loads(text))
    root = json.loads(text)
    assert list(root) == ["$schema", "title", "description", "type", "properties", "additionalProperties",
                          "required", "$defs"]
    assert list(root["$defs"])[0] == "BarDto" and list(root["$defs"])[-1] == "SupportDto"


SOUND = {
    "option": "spatiale",
    "units": {"length": "m"},
    "materials": [{"id": 1, "E": 3.0e10, "rho": None, "alpha_temp": 1e-5}],
    "sections": [{"id": 1, "kind": "constant", "props": {"sx": 0.2, "ix": 0.003, "iy": 0.002, "iz": 0.004}}],
    "nodes": [{"id": 1, "x": 0, "y": 0, "z": 0}, {"id": 2, "x": 3, "y": 1, "z": 2}],
    "bars": [{"id": 1, "n1": 1, "n2": 2, "section": 1, "material": 1, "releases": ["ry_ex"]}],
    # The tip's rotations are held: with the bar's end rotation released it would turn freely.
    "supports": [{"node": 1, "fixed": ["dx", "dy", "dz", "rx", "ry", "rz"]}, {"node": 2, "fixed": ["rx", "ry", "rz"]}],
    "load_cases": [{"id": 1, "name": "tip", "loads": [{"type": "nodal_force", "node": 2, "fz": -1.0},
                                                      {"type": "bar_uniform", "bar": 1, "frame": "loc", "fz": -2}]}],
    "study": [{"bar": 1, "divisions": 4}],
    "combinations": [],
    "envelopes": None,
}


def with_change(change):
    deck_value = json.loads(json.dumps(SOUND))
    change(deck_value)
    return deck_value


def schema_accepts(value):
    return jsonschema.Draft202012Validator(schema()).is_valid(value)


def loader_accepts(deck, value):
    try:
        brasquel.solve_yaml_study(deck(json.dumps(value)))
    except ValueError:
        return False
    return True


def test_sound_decks_pass_both(deck):
    for value in (SOUND, json.loads(json.dumps(SOUND).replace('"loc"', '"projected"'))):
        assert schema_accepts(value)
        assert loader_accepts(deck, value)


REFUSED_BY_BOTH = {
    "no option": lambda d: d.pop("option"),
    "unknown key": lambda d: d["nodes"][0].update(w=1),
    "two-number ecc_or": lambda d: d["bars"][0].update(ecc_or=[0.0, 0.1]),
    "negative divisions": lambda d: d["study"][0].update(divisions=-1),
    "null nu": lambda d: d["materials"][0].update(nu=None),
}


@pytest.mark.parametrize("name", REFUSED_BY_BOTH)
def test_refused_by_both(deck, name):
    value = with_change(REFUSED_BY_BOTH[name])
    assert not schema_accepts(value)
    assert not loader_accepts(deck, value)


# The schema states the canonical deck; the loader is more lenient in some places and stricter in
# others. (schema accepts, loader accepts)
DIVERGENCES = {
    "uppercase words": (lambda d: d.update(option="SPATIALE"), False, True),
    "frame word on a nodal force": (lambda d: d["load_cases"][0]["loads"][0].update(frame="sideways"), False, True),
    "real written id": (lambda d: d["nodes"][0].update(id=1.0), True, False),
    "number as name": (lambda d: d["load_cases"][0].update(name=12), False, True),
    "five-entry elastic_diag": (lambda d: d["supports"][0].update(elastic_diag=[1, 2, 3, 4, 5]), False, False),
    "combinations with content": (lambda d: d.update(combinations=[{"a": 1}]), True, False),
}


@pytest.mark.parametrize("name", DIVERGENCES)
def test_documented_divergences(deck, name):
    change, by_schema, by_loader = DIVERGENCES[name]
    value = with_change(change)
    assert schema_accepts(value) is by_schema
    assert loader_accepts(deck, value) is by_loader


def test_five_entry_elastic_diag_is_refused_by_the_lowering_not_the_reader(deck):
    value = with_change(DIVERGENCES["five-entry elastic_diag"][0])
    with pytest.raises(ValueError, match=r"^load failed: model error: support node 1 elastic_diag needs 6"):
        brasquel.solve_yaml(deck(json.dumps(value)))


def test_ids_at_the_top_of_the_range(deck):
    # The largest int64 as node, bar and load-case id: taken like any other, never stepped past.
    top = str(2**63 - 1)
    text = (BEAM.replace("id: 2, x: 4", f"id: {top}, x: 4").replace("n2: 2", f"n2: {top}")
            .replace("{node: 2,", f"{{node: {top},").replace("- {id: 1, n1", f"- {{id: {top}, n1")
            .replace("  - id: 1\n", f"  - id: {top}\n").replace("bar: 1, fy", f"bar: {top}, fy"))
    assert text.count(top) == 6
    res = brasquel.solve_yaml(deck(text))
    assert res.reaction(1, "dy") == pytest.approx(20.0, rel=1e-12)
    assert res.reaction(2**63 - 1, "dy") == pytest.approx(20.0, rel=1e-12)
    assert res.bar_force_at(2**63 - 1, "Mz", 0.5) == pytest.approx(20.0, rel=1e-12)  # qL^2/8
