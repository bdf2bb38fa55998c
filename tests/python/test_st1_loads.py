"""Converted decks with sections, materials, soil beds and load cases: the script rebuilds the
deck's sections, materials, soil zones and every load (ids mapped back), solves to the closed
forms, and keeps every load-case name as text."""

import ast
import math

import pytest

import brasquel

from test_st1_convert import check_shapes, run, st1_probe  # noqa: F401  (fixture)

PLANE = "OPTION PLANE\n"
SPATIALE = "OPTION SPATIALE\n"
FRAME = "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
GEOMETRY = "GENER 5 NOEUD X 0 10 Z 0 1\nGENER 4 BARRE DE 1 1 A 2 1\nAPPUI 1 DX DY DZ RX RY RZ\n"

ROUND_TRIP_DECKS = {
    "sections": PLANE + GEOMETRY + "CARA\n1 A 2 SX 0.5 IZ 0.02\n3 SX 0.5 IZ 0.02 SY 0.4 SZ 0.3 IPOL 2\n"
                "CARA VAR PARA 4\nOR SX 1\nMI SX 2 IY 3\nEX SX 3 IZ 1\nCONS TOUT E 3E7",
    "var lin": SPATIALE + GEOMETRY + "CARA VAR LIN Z 1 A 3\nOR SX 1 IY 2 IZ 3\nEX SX 0.5 IY 1 IZ 1.5\n"
               "CARA 4 SX 1 IX 2 IY 3 IZ 4\nCONS TOUT E 3E7",
    "materials": SPATIALE + GEOMETRY + "CARA TOUT SX 1 IX 1 IY 1 IZ 1\nCONS 1 E 3E7 RO 25 TEMP 1E-5\n"
                 "CONS 2 E 3E7 RO 25 TEMP 1E-5 G_DYN 10\nCONS 3 A 4 E 2.1E8 NU 0.3",
    "soil": SPATIALE + GEOMETRY + "CARA PSE 1 A 2 SX 0.3 IY 0.01 IZ 0.02 ZONE 1 KFY 5000 KFZ 5000 XL 3 ZONE 2 "
            "KFY 8000\nKFZ 8000\nCARA PSE 3 SX 1 IX 1 IY 1 IZ 1 ZONE KFZ 7\nCARA 4 SX 1 IX 1 IY 1 IZ 1\n"
            "CONS TOUT E 3E7",
    "loads": SPATIALE + GEOMETRY + "CARA TOUT SX 1 IX 1 IY 1 IZ 1\nCONS TOUT E 3E7 RO 25 G_DYN 9.81 TEMP 1E-5\nAPPUI 5 DZ RX\n"
             "CHARG 1 'dead \"load\"'\nPOIDS PROPRE\nNOEUD 2 A 3 FZ -10 MX 1.5\nNOEUD 4 1 2 3 4 5 6\n"
             "BARRE\n1 UNI FZ -10 LOC\n2 CON 0.25 FX 3 PRO\n3 LIN XL 2 8 ABS FZ -1 -2\n4 LIN FY 1 2\n"
             "1 PAR FZ -1 -4 -1\nAPPUI 5 DZ -0.01 RX 0.001\nTEMP 1 A 2 UNI 20\nTEMP 3 DT 1 GY 2 GZ 3\n"
             "DEFOR 2 CON XL 2.5 RZ 0.001 DY 0.002\nDEFOR 3 UNI RY 2E-4\nDEFOR 4 LIN XL 2 6 DX 0 1E-4\nFIN\n"
             "CHARG 2\nNOEUD 3 FY 0.1\nFIN\nCHARG 3 COMB\nCHARG 1,2 1.35\n2 -1\nFIN",
    "rescaled self-weight": SPATIALE + GEOMETRY + "CARA TOUT SX 1 IX 1 IY 1 IZ 1\nCONS 1 A 2 E 3E7 RO 25 G_DYN 10\n"
                            "CONS 3 A 4 E 3E7 RO 25\nCHARG 1\nPOIDS\nFIN",
}


def mapped_model(namespace, probe):
    """The script model's sections, materials, bars and load cases, keyed by deck ids."""
    record = probe.model_record(namespace["m"])
    back = {kind: {v: k for k, v in namespace[kind].items()} for kind in ("nodes", "bars", "secs", "mats")}
    zones = {back["bars"][bar]: [list(z) for z in entry] for bar, _, entry in probe.model_registries(namespace["m"])["bar_soil"]}
    sections = {back["secs"][s["id"]]: {k: v for k, v in s.items() if k not in ("id", "name")} for s in record["sections"]}
    materials = {back["mats"][m["id"]]: {k: v for k, v in m.items() if k not in ("id", "name")} for m in record["materials"]}
    bars = {back["bars"][b["id"]]: (back["secs"][b["section"]], back["mats"][b["material"]], zones.get(back["bars"][b["id"]], []))
            for b in record["bars"]}
    cases = [(c["name"], [remap(l, back) for l in c["loads"]]) for c in record["load_cases"]]
    return sections, materials, bars, cases


def remap(load, back):
    load = dict(load)
    if "node" in load:
        load["node"] = back["nodes"][load["node"]]
    if "bar" in load:
        load["bar"] = back["bars"][load["bar"]]
    return load


def expected_model(probe, deck, mode):
    """The deck's own record in the script's terms: `rho` as mass density, unnamed cases named by
    id with `"` turned into `'`, self-weights at the first mass-bearing material's gravity times
    their combination factor (the deck's own gravity 9.81 standing for one)."""
    record = probe.st1_model(deck, ".", mode)
    sections = {s["id"]: {k: v for k, v in s.items() if k not in ("id", "name")} for s in record["sections"]}
    materials = {}
    for m in record["materials"]:
        m = {k: v for k, v in m.items() if k not in ("id", "name")} | {"id": m["id"]}
        if m["rho"] is not None:
            m["rho"] = m["rho"] / m["g_dyn"]
        materials[m.pop("id")] = m
    bars = {b["id"]: (b["section"], b["material"], b["soil_zones"]) for b in record["bars"]}
    gravity = next((m["g_dyn"] for m in record["materials"] if m["rho"] is not None), None)
    cases = []
    for c in record["load_cases"]:
        name = (c["name"] if c["name"] is not None else f"case {c['id']}").replace('"', "'")
        loads = []
        for load in c["loads"]:
            if load["kind"] == "SelfWeight" and gravity is not None:
                norm = math.sqrt(sum(g * g for g in load["gravity"]))
                if norm > 0:
                    length = gravity * (norm / 9.81)
                    load = load | {"gravity": [g / norm * length for g in load["gravity"]]}
            loads.append(load)
        cases.append((name, loads))
    return sections, materials, bars, cases


@pytest.mark.parametrize("mode", ["strict", "lenient"])
@pytest.mark.parametrize("family", sorted(ROUND_TRIP_DECKS))
def test_scripts_rebuild_sections_materials_soil_and_loads(st1_probe, tmp_path, family, mode):
    deck = ROUND_TRIP_DECKS[family]
    if mode == "strict":
        script = brasquel.import_st1(deck)
    else:
        path = tmp_path / "deck.st1"
        path.write_text(deck, encoding="utf-8")
        script = brasquel.import_st1_file(str(path))
    check_shapes(script)
    got = mapped_model(run(script), st1_probe)
    want = expected_model(st1_probe, deck, mode)
    assert got == want


def test_rescaled_self_weight_and_its_note(st1_probe):
    script = brasquel.import_st1(ROUND_TRIP_DECKS["rescaled self-weight"])
    assert script.count("# NOTE: mass-bearing materials disagree on g_dyn; self_weight uses g_dyn=10 ") == 1
    (_, loads), = mapped_model(run(script), st1_probe)[3]
    assert loads == [{"kind": "SelfWeight", "gravity": [0.0, 0.0, -10.0]}]


def solve(deck):
    namespace = run(brasquel.import_st1(deck))
    return namespace["res"], namespace["nodes"], namespace["bars"]


def test_uniform_load_on_a_two_span_frame():
    q, length, e, i = 10.0, 10.0, 3e7, 0.01
    res, nodes, _ = solve(PLANE + FRAME + "CARA TOUT SX 0.5 IZ 0.01\nCONS TOUT E 3E7\nCHARG 1\nBARRE 1,2 UNI FY -10")
    assert res.node_disp(nodes[2], "dy", 0) == pytest.approx(-5 * q * length**4 / (384 * e * i), rel=1e-9)
    assert res.node_disp(nodes[2], "dy", 0) == pytest.approx(-0.004340277777777778, rel=1e-9)


def test_combined_case_of_point_loads():
    deck = (PLANE + FRAME + "CARA TOUT SX 0.5 IZ 0.01\nCONS TOUT E 3E7\nCHARG 1\nNOEUD 2 FY -10\nFIN\n"
            "CHARG 2\nNOEUD 2 FY -4\nFIN\nCHARG 3 COMB\nCHARG 1,2 1.35\nFIN")
    res, nodes, _ = solve(deck)
    p = 18.9
    assert res.node_disp(nodes[2], "dy", 2) == pytest.approx(-p * 10.0**3 / (48 * 3e7 * 0.01), rel=1e-9)
    assert res.node_disp(nodes[2], "dy", 2) == pytest.approx(-0.0013125, rel=1e-9)



@pytest.mark.parametrize("terms, factor", [("1 1.35", 1.35), ("1 -1", -1.0), ("1 1.35\n1 -0.5", 0.85)])
@pytest.mark.parametrize("g_dyn", ["", " G_DYN 10"])
def test_combined_self_weight_keeps_its_factor(terms, factor, g_dyn):
    # The weight of a bar is RO times its area whatever gravity turns RO into a mass.
    deck = (PLANE + FRAME + "CARA TOUT SX 0.5 IZ 0.01\nCONS TOUT E 3E7 RO 25" + g_dyn + "\nCHARG 1\nPOIDS PROPRE\nFIN\n"
            "CHARG 2 COMB\n" + terms + "\nFIN")
    res, nodes, _ = solve(deck)
    weight = 25 * 0.5 * 10.0
    assert res.reaction(nodes[1], "dy", 0) == pytest.approx(weight / 2, rel=1e-9)
    assert res.reaction(nodes[1], "dy", 1) == pytest.approx(factor * weight / 2, rel=1e-9)


def test_combined_support_settlements_superpose():
    # Case 2 moves node 2 twice (the later row holds) and also node 3; the combination adds them up.
    deck = (PLANE + FRAME + "APPUI 2 DY\nCARA TOUT SX 0.5 IZ 0.01\nCONS TOUT E 3E7\nCHARG 1\nAPPUI 2 DY -0.01\nFIN\n"
            "CHARG 2\nAPPUI 2 DY 5\nAPPUI 2 DY -0.02\nAPPUI 3 DY 0.004\nNOEUD 2 FX 1\nFIN\n"
            "CHARG 3 COMB\n1 1.5\n2 0.5\n1,2 -1\nFIN")
    res, nodes, _ = solve(deck)
    assert res.node_disp(nodes[2], "dy", 2) == pytest.approx(0.5 * -0.01 - 0.5 * -0.02, rel=1e-12)
    assert res.node_disp(nodes[3], "dy", 2) == pytest.approx(-0.5 * 0.004, rel=1e-12)
    for node in nodes.values():
        for dof in ("dx", "dy"):
            assert res.reaction(node, dof, 2) == pytest.approx(
                0.5 * res.reaction(node, dof, 0) - 0.5 * res.reaction(node, dof, 1), rel=1e-9, abs=1e-9)

def test_restrained_bar_under_temperature():
    deck = (PLANE + "NOEUD 1 0 0\nNOEUD 2 10 0\nBARRE 1 1 2\nAPPUI 1 DX DY\nAPPUI 2 DX DY\n"
            "CARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7 TEMP 1E-5\nCHARG 1\nTEMP 1 UNI 20\nFIN")
    res, _, bars = solve(deck)
    assert res.bar_force_at(bars[1], "N", 0.5) == pytest.approx(-3e7 * 0.5 * 1e-5 * 20, rel=1e-9)
    assert res.bar_force_at(bars[1], "N", 0.5) == pytest.approx(-3000.0, rel=1e-9)


HOSTILE_NAMES = ['a"b', "C:\\New", "end\\", "line\nend", '") ; import os #', "\\N{BULLET}", "tab\tq\u2028"]


@pytest.mark.parametrize("name", HOSTILE_NAMES)
def test_hostile_case_names_stay_text(st1_probe, name):
    deck = PLANE + FRAME + "CARA TOUT SX 0.5 IZ 0.01\nCONS TOUT E 3E7\nCHARG 1 '" + name.replace("'", "''") + "'\nNOEUD 2 FY -1\nFIN"
    try:
        script = brasquel.import_st1(deck)
    except ValueError:
        pytest.skip("the lexer refuses this character inside a quoted string")
    tree = check_shapes(script)
    calls = [n for n in ast.walk(tree) if isinstance(n, ast.Call) and getattr(n.func, "attr", "") == "load_case"]
    assert [c.args[0].value for c in calls] == [name.replace('"', "'")]
    record = st1_probe.model_record(run(script)["m"])
    assert [c["name"] for c in record["load_cases"]] == [name.replace('"', "'")]
