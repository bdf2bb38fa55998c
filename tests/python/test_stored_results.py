"""Stored static results: Model.results_to_json, StoredResults, read_results, results_from_json."""

import json
import struct
import subprocess
import sys
import textwrap

import pytest

import brasquel

E = 2.0e8
IY = 2.0e-4
ORDER = {
    "root": ["schema_version", "provenance", "sign_convention", "cases"],
    "provenance": ["generator", "note"],
    "case": ["case_id", "displacements", "reactions", "bar_forces"],
    "node": ["node", "values"],
    "bar": ["bar", "origin", "extremity"],
}


def cantilever(length, load=None):
    """Clamped at node 1, a downward tip load `load` at node 2 (bending about local y); no load
    case without a load."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(length, 0.0, 0.0)
    mat = m.add_material(E)
    sec = m.add_section(sx=0.01, ix=3.0e-4, iy=IY, iz=1.0e-4)
    m.add_bar(1, 2, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    if load is not None:
        m.load_case().nodal_force(2, fz=-load)
    return m


def bits(x):
    return struct.pack("<d", x)


def document(values, schema_version=1, extra=None):
    """A stored-results document as Python's json module writes it, one case with one node."""
    doc = {
        "schema_version": schema_version,
        "provenance": {"generator": "py", "note": "n"},
        "cases": [{"case_id": 3, "displacements": [{"node": 1, "values": values}],
                   "reactions": [], "bar_forces": []}],
    }
    doc.update(extra or {})
    return json.dumps(doc, indent=2, allow_nan=False)


def test_cantilever_closed_form_and_bit_equal_readback():
    length, load = 3.0, 12.0
    m = cantilever(length, load)
    results = m.solve()
    text = m.results_to_json(results)
    stored = brasquel.results_from_json(text)
    assert stored.schema_version == brasquel.RESULTS_SCHEMA_VERSION == 1
    assert stored.case_ids() == [1]
    assert stored.to_json() == text
    for node in (1, 2):
        for dof in ("dx", "dy", "dz", "rx", "ry", "rz"):
            assert bits(stored.node_disp(1, node, dof)) == bits(results.node_disp(node, dof))
    assert stored.node_disp(1, 2, "dz") == pytest.approx(-load * length**3 / (3 * E * IY), rel=1e-10)

    case = json.loads(text)["cases"][0]
    assert [r["node"] for r in case["reactions"]] == [1, 2]
    root = case["reactions"][0]["values"]
    assert root[2] == pytest.approx(load, rel=1e-10)
    assert abs(root[4]) == pytest.approx(load * length, rel=1e-10)
    bar = case["bar_forces"][0]
    assert bar["bar"] == 1
    assert abs(bar["origin"][2]) == pytest.approx(load, rel=1e-10)
    assert abs(bar["origin"][4]) == pytest.approx(load * length, rel=1e-10)
    assert bar["extremity"][4] == pytest.approx(0.0, abs=1e-9 * load * length)
    for k in range(6):
        assert bits(bar["origin"][k]) == bits(results.bar_force_at(1, "N Ty Tz Mx My Mz".split()[k], 0.0))


def test_member_order_and_no_repeats():
    m = cantilever(2.0, 1.0)
    m.load_case().nodal_force(2, fx=3.0)
    text = m.results_to_json(m.solve(), generator="me", note="two cases")
    seen = []

    def hook(pairs):
        keys = [k for k, _ in pairs]
        assert len(keys) == len(set(keys))
        seen.append(keys)
        return dict(pairs)

    doc = json.loads(text, object_pairs_hook=hook)
    assert doc["provenance"] == {"generator": "me", "note": "two cases"}
    assert doc["sign_convention"] == brasquel.BAR_FORCE_SIGN_CONVENTION
    assert [c["case_id"] for c in doc["cases"]] == [1, 2]
    assert set(map(tuple, seen)) == set(map(tuple, ORDER.values()))
    assert seen[-1] == ORDER["root"]
    assert not text.endswith("\n")


def test_floats_survive_python_json_both_ways():
    values = [-0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.1 + 0.2, 1e-5]
    more = [1e-6, 1e15, 1e16, -1.5e300, 123456.789, 1.0]
    text = document(values, extra={"cases": [
        {"case_id": 3, "displacements": [{"node": 1, "values": values}, {"node": 2, "values": more}],
         "reactions": [], "bar_forces": []}]})
    stored = brasquel.results_from_json(text)
    for k, dof in enumerate(("dx", "dy", "dz", "rx", "ry", "rz")):
        assert bits(stored.node_disp(3, 1, dof)) == bits(values[k])
        assert bits(stored.node_disp(3, 2, dof)) == bits(more[k])
    written = stored.to_json()
    back = json.loads(written)["cases"][0]["displacements"]
    assert [bits(v) for v in back[0]["values"]] == [bits(v) for v in values]
    assert [bits(v) for v in back[1]["values"]] == [bits(v) for v in more]
    for form in ("-0.0,", "5e-324,", "0.00001\n", "1e-6,", "1000000000000000.0,", "1e+16,"):
        assert form in written
    assert brasquel.results_from_json(written).to_json() == written


def test_node_disp_lookup():
    doc = {
        "schema_version": 1, "provenance": ["g", ""],
        "cases": [
            {"case_id": 4, "displacements": [{"node": 1, "values": [1, 2, 3, 4, 5, 6]}],
             "reactions": [], "bar_forces": []},
            {"case_id": 4, "displacements": [{"node": 2, "values": [0, 0, 9, 0, 0, 0]}],
             "reactions": [], "bar_forces": []},
        ],
    }
    stored = brasquel.results_from_json(json.dumps(doc))
    assert stored.case_ids() == [4, 4]
    assert stored.node_disp(4, 1, "DZ") == 3.0
    assert stored.node_disp(case_id=4, node=1, dof="rZ") == 6.0
    with pytest.raises(ValueError, match=r"^unknown DOF 'ux'$"):
        stored.node_disp(4, 1, "UX")
    # Only the first case with the id is searched.
    with pytest.raises(ValueError, match=r"^no stored result for node 2 case 4$"):
        stored.node_disp(4, 2, "dz")
    with pytest.raises(ValueError, match=r"^no stored result for node 1 case 5$"):
        stored.node_disp(5, 1, "dz")


def test_each_case_reads_its_own_node_records():
    # Cases whose records list the nodes in another order, or more than once, or other nodes: each
    # read goes to the first record of the node in the case asked for.
    def case(case_id, nodes):
        return {"case_id": case_id, "reactions": [], "bar_forces": [],
                "displacements": [{"node": n, "values": [case_id, k, 0, 0, 0, 0]} for k, n in enumerate(nodes)]}
    layouts = {1: [1, 2, 3], 2: [1, 2, 3], 3: [3, 2, 1], 4: [2, 2, 1], 5: [1, 2], 6: [4, 5, 6]}
    doc = {"schema_version": 1, "provenance": ["g", ""],
           "cases": [case(case_id, nodes) for case_id, nodes in layouts.items()]}
    stored = brasquel.results_from_json(json.dumps(doc))
    for _ in range(2):  # the second pass reads through the indexes the first one made
        for case_id, nodes in layouts.items():
            for node in range(1, 7):
                if node in nodes:
                    assert stored.node_disp(case_id, node, "dx") == case_id
                    assert stored.node_disp(case_id, node, "dy") == nodes.index(node)
                else:
                    with pytest.raises(ValueError, match=rf"^no stored result for node {node} case {case_id}$"):
                        stored.node_disp(case_id, node, "dx")


@pytest.mark.parametrize("text, message", [
    (document([0, 0, 0, 0, 0, 0], schema_version=2), "model error: results schema version 2 is newer than supported 1"),
    (document([0, 0, 0, 0, 0, 0], schema_version=2**32),
     "JSON error: field `schema_version`: expected an integer from 0 to 2^32 - 1, found the number 4294967296 "
     "at line 2, column 21"),
    (document([0, 0, 0, 0, 0, None]), "JSON error: field `values`: expected a number, found null at line 19, column 13"),
    ('{"schema_version": 1, "provenance": ["g", "n"]}', "JSON error: missing field `cases` at line 1, column 47"),
])
def test_refused_texts(text, message):
    with pytest.raises(ValueError) as info:
        brasquel.results_from_json(text)
    assert str(info.value) == message


def test_versions_and_unknown_members():
    v0 = brasquel.results_from_json(document([0, 0, 0, 0, 0, 0], schema_version=0,
                                             extra={"comment": {"deep": [[{}]]}}))
    assert v0.schema_version == 0
    written = json.loads(v0.to_json())
    assert written["schema_version"] == 0 and "comment" not in written
    assert written["sign_convention"] == brasquel.BAR_FORCE_SIGN_CONVENTION
    kept = brasquel.results_from_json(document([0] * 6, extra={"sign_convention": "mine"}))
    assert json.loads(kept.to_json())["sign_convention"] == "mine"


def test_results_of_another_model_are_refused():
    m = cantilever(2.0, 1.0)
    results = m.solve()
    m.add_node(4.0, 0.0, 0.0)
    with pytest.raises(ValueError) as info:
        m.results_to_json(results)
    assert str(info.value) == "model error: results do not match the model: case 1 has no result for node 3"

    m = cantilever(2.0, 1.0)
    results = m.solve()
    m.add_bar(2, 1, 1, 1)
    with pytest.raises(ValueError) as info:
        m.results_to_json(results)
    assert str(info.value) == "model error: results do not match the model: case 1 has no forces for bar 2"

    # A model without nodes or bars, and results without cases, still write.
    empty = json.loads(brasquel.Model().results_to_json(results))
    assert empty["cases"][0]["displacements"] == [] and empty["cases"][0]["bar_forces"] == []
    unloaded = cantilever(2.0)
    text = unloaded.results_to_json(unloaded.solve())
    assert json.loads(text)["cases"] == []
    assert brasquel.results_from_json(text).case_ids() == []


def test_read_and_write_files(tmp_path):
    m = cantilever(2.0, 1.0)
    text = m.results_to_json(m.solve(), note="file")
    path = tmp_path / "r.json"
    path.write_text(text + "\n", encoding="utf-8")  # a final line feed is white space
    stored = brasquel.read_results(str(path))
    out = tmp_path / "out.json"
    out.write_text("old content that is longer than nothing" * 1000)
    assert stored.write(str(out)) is None
    assert out.read_text(encoding="utf-8") == text

    missing = tmp_path / "missing.json"
    with pytest.raises(ValueError, match=r"^read error: .*missing\.json: No such file or directory$"):
        brasquel.read_results(str(missing))
    bad = tmp_path / "bad.json"
    bad.write_bytes(b'{"a": "\xff"}')
    with pytest.raises(ValueError, match=r"^read error: .*bad\.json:1:8: invalid UTF-8$"):
        brasquel.read_results(str(bad))
    for target, reason in ((tmp_path / "no" / "dir.json", "No such file or directory"), (tmp_path, "Is a directory")):
        with pytest.raises(ValueError) as info:
            stored.write(str(target))
        assert str(info.value) == f"write error: {target}: {reason}"


def test_failed_write_keeps_the_old_file(tmp_path):
    """A write cut short (here by the file-size limit) must not destroy the file it replaces."""
    target = tmp_path / "kept.json"
    target.write_text("old")
    script = textwrap.dedent(f"""
        import resource, signal, brasquel
        m = brasquel.Model()
        for k in range(200):
            m.add_node(float(k), 0.0, 0.0)
        mat = m.add_material(2.0e8)
        sec = m.add_section(sx=0.01, ix=1e-4, iy=1e-4, iz=1e-4)
        for k in range(1, 200):
            m.add_bar(k, k + 1, sec, mat)
        m.support(1, "dx dy dz rx ry rz")
        m.load_case()
        stored = brasquel.results_from_json(m.results_to_json(m.solve()))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        try:
            stored.write({str(target)!r})
        except ValueError as e:
            print(e)
    """)
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
    assert out.stdout == f"write error: {target}: File too large\n"
    assert target.read_text() == "old"


def test_binding_surface():
    m = cantilever(2.0, 1.0)
    with pytest.raises(TypeError, match="is not an instance of 'Results'") as info:
        m.results_to_json(m)
    assert "while processing 'results'" in info.value.__notes__
    with pytest.raises(TypeError):
        brasquel.StoredResults()
    with pytest.raises(TypeError) as info:
        m.results_to_json(m.solve(), generator=None)
    assert "while processing 'generator'" in info.value.__notes__
    stored = brasquel.results_from_json(m.results_to_json(m.solve()))
    with pytest.raises(AttributeError):
        stored.schema_version = 2
    assert brasquel.read_results.__doc__.endswith("Read a `StoredResults` set back from a JSON file path.")
    assert brasquel.results_from_json.__doc__.endswith("Read a `StoredResults` set back from a JSON string.")
    assert brasquel.StoredResults.schema_version.__doc__ == "Schema version of the stored file."
    assert brasquel.StoredResults.write.__doc__ == "Write to a file path."
    assert brasquel.StoredResults.node_disp.__text_signature__ == "($self, case_id, node, dof)"
    assert brasquel.Model.results_to_json.__text_signature__ == '($self, results, generator="brasquel", note="")'


def test_non_finite_results_are_refused():
    """Writing them as null would report success for a file that can never be read back. A combination
    that would make them is refused itself, so none reaches the writer (whose own refusal of them is
    checked on the engine side)."""
    m = cantilever(2.0, 1.0)
    with pytest.raises(ValueError) as info:
        m.results_to_json(m.solve().combine([(0, 1e308), (0, 1e308)]))  # the tip reaction overflows
    assert str(info.value) == "combine: the reaction fz at node 1 passes the largest finite number"
