"""Legacy decks converted to scripts: the scripts run against the module and rebuild the deck's
model; every script compiles, calls only what a converted script may call (the module, the model,
its results and its load-case handles), and is the same text on every conversion; deck text never
becomes code."""

import ast
import importlib.util
import re

import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

import brasquel

DOCSTRING = "Auto-generated from a legacy deck by brq-st1::emit. Title: {}\nRun: PYTHONPATH=<dir-with-brasquel.so> python3 model.py"
CALL_ROOTS = {"brasquel", "m", "res", "tl", "phs", "modal", "resp_base", "math", "re", "nodes", "bars", "named"}
HANDLE_ROOTS = r"lc\d+|ld_\d+|il_rm?\d+|_(mesh|reb|hist)_m?\d+|_firebars"
PLAIN_CALLS = {"print", "repr", "float", "range", "max", "abs", "len", "sum", "zip", "int", "round", "_temp_at_y",
               "_finite", "all", "isinstance", "ValueError", "_deck_ids", "call", "str"}


@pytest.fixture(scope="module")
def st1_probe():
    if importlib.util.find_spec("_brasquel_probe") is None:
        pytest.skip("the test companion module is built only with BRQ_TESTS=ON")
    import _brasquel_probe

    return _brasquel_probe


def run(script):
    namespace = {"__name__": "converted"}
    exec(compile(script, "converted.py", "exec"), namespace)
    return namespace


def check_shapes(script):
    """The script compiles and holds only the statements and calls a converted script may have."""
    tree = ast.parse(script)
    body = tree.body
    assert isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant)
    assert isinstance(body[1], ast.Import) and [a.name for a in body[1].names] == ["brasquel"]
    for stmt in body[2:]:
        # The fire section's helper (the temperature of the germ nearest a height), the analyses'
        # (a result the deck's values drive past the largest double stops the script) and the static
        # solve's (its error names the deck's ids).
        if isinstance(stmt, ast.FunctionDef):
            assert stmt.name in ("_temp_at_y", "_finite", "_deck_ids"), ast.dump(stmt)
            continue
        if isinstance(stmt, ast.Import):
            assert [a.name for a in stmt.names] in (["math"], ["re"]), ast.dump(stmt)
            continue
        assert isinstance(stmt, (ast.Assign, ast.Expr, ast.For)), ast.dump(stmt)
    for node in ast.walk(ast.Module(body=body[1:], type_ignores=[])):
        if isinstance(node, ast.Call):
            func = node.func
            if isinstance(func, ast.Name):
                assert func.id in PLAIN_CALLS, ast.dump(node)
            elif isinstance(func, ast.Attribute) and isinstance(func.value, ast.Subscript):
                # A concrete's modulus: concretes[n].modulus(28).
                assert (func.attr == "modulus" and isinstance(func.value.value, ast.Name)
                        and func.value.value.id == "concretes"), ast.dump(node)
            elif isinstance(func, ast.Attribute) and isinstance(func.value, ast.Constant):
                assert func.attr == "format" and isinstance(func.value.value, str), ast.dump(node)
            elif isinstance(func, ast.Attribute) and isinstance(func.value, ast.Attribute):
                # A spectrum factory: brasquel.Spectrum.table(...) and the like.
                assert (isinstance(func.value.value, ast.Name) and func.value.value.id == "brasquel"
                        and func.value.attr == "Spectrum"), ast.dump(node)
            else:
                assert isinstance(func, ast.Attribute) and isinstance(func.value, ast.Name), ast.dump(node)
                root = func.value.id
                assert (root in CALL_ROOTS or re.fullmatch(HANDLE_ROOTS, root)
                        or (root == "__brq_solves__" and func.attr == "append")), ast.dump(node)
    check_analyses_name_deck_ids(tree)
    return tree


ANALYSES = {"solve", "solve_phasage", "modal_analysis", "buckling_loads", "buckling_modes_two_state",
            "buckling_lambda_bisection", "time_history", "influence_line", "fire_solve"}


def check_analyses_name_deck_ids(tree):
    """Every analysis the script runs goes through `_deck_ids`, so its error names the deck's ids."""
    wrapped = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id == "_deck_ids":
            wrapped.update(id(inner) for inner in ast.walk(node.args[0]))
    for node in ast.walk(tree):
        if isinstance(node, ast.Attribute) and node.attr in ANALYSES and isinstance(node.value, ast.Name):
            assert node.value.id not in ("m", "brasquel") or id(node) in wrapped, ast.unparse(node)


def model_of(namespace, probe):
    """The script model's record keyed by deck ids: ids mapped back through the script's dicts."""
    record = probe.model_record(namespace["m"])
    back = {kind: {v: k for k, v in namespace[kind].items()} for kind in ("nodes", "bars", "secs", "mats")}
    nodes = {back["nodes"][n["id"]]: n["pos"] for n in record["nodes"]}
    bars = {}
    for b in record["bars"]:
        bars[back["bars"][b["id"]]] = (back["nodes"][b["n1"]], back["nodes"][b["n2"]], b["beta"], b["releases"],
                                       b["ecc_or"], b["ecc_ex"])
    return nodes, bars, supports_by_node(record["supports"], back["nodes"])


def supports_by_node(supports, node_id=lambda n: n):
    """Per node: the union of the blocked flags, the springs and the frame angle."""
    out = {}
    for s in supports:
        node = node_id[s["node"]] if isinstance(node_id, dict) else node_id(s["node"])
        blocked, springs, rot = out.get(node, ([False] * 6, None, None))
        blocked = [a or b for a, b in zip(blocked, s["blocked"])]
        if s["kind"] == "ElasticDiag":
            springs = s["stiffness"]
        elif s["kind"] == "ElasticFull":
            springs = s["packed"]
        rot = rot if s["rot_alpha"] in (None, 0.0) else s["rot_alpha"]
        out[node] = (blocked, springs, rot)
    return out


def deck_model(probe, deck, mode="strict"):
    record = probe.st1_model(deck, ".", mode)
    nodes = {n["id"]: n["pos"] for n in record["nodes"]}
    bars = {b["id"]: (b["n1"], b["n2"], b["beta"], b["releases"], b["ecc_or"], b["ecc_ex"]) for b in record["bars"]}
    return nodes, bars, supports_by_node(record["supports"])


ROUND_TRIP_DECKS = {
    "nodes": "NOEUD 1 0 0\nNOEUD 2 0.1 1e-7\nNOEUD 3 X 1.5 Y -2\nNOEUD\n4 3 4\n5 -0.3 7",
    "bars": "NOEUD 1 0 0\nNOEUD 2 10 0\nNOEUD 3 10 5\nBARRE 1 1 2\nBARRE 2 DE 2 A 3\nBARRE 7 1 3",
    "gener": "GENER 4 NOEUD DI 1 0.5 X 0 1 Y 2 0.25\nGENER 2 BARRE DI 10 DE 1 1 A 2 1",
    "bar ends": "OPTION SPATIALE\nGENER 3 NOEUD X 0 4 Z 0 1\nGENER 2 BARRE DE 1 1 A 2 1\nBETA 1 0.3\n"
                "ART 2 OR RY EX RZ\nEXC 1 OR 0 0.5 0.25 EX X 1",
    "supports": "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 9 0\nBARRE 1 1 2\nBARRE 2 2 3\nAPPUI 1 DX DY RZ\n"
                "APPUI 2 DY ROT 0.5\nAPPUI 3 DX EL DI 0 1E4 0 0 0 0",
    "full elastic": "OPTION SPATIALE\nNOEUD 1 0 0 0\nNOEUD 2 5 0 0\nBARRE 1 1 2\nAPPUI 1 DX DY DZ RX RY RZ\n"
                    "APPUI 2 DZ EL\n" + " ".join(str(k) for k in [9, 0, 8, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 0, 5])
                    + "\n0 0 0 0 0 4",
    "loops": "FAIRE I = 0, 0.7, 0.1 << NOEUD I*10+1 I 0 >>\nPOUR K = 1 A 7 << SI K > 1 << BARRE K-1 K-1 K >> >>",
}


@pytest.mark.parametrize("family", sorted(ROUND_TRIP_DECKS))
def test_converted_scripts_rebuild_the_deck_model(st1_probe, family):
    deck = ROUND_TRIP_DECKS[family]
    script = brasquel.import_st1(deck)
    check_shapes(script)
    assert brasquel.import_st1(deck) == script
    namespace = run(script)
    assert model_of(namespace, st1_probe) == deck_model(st1_probe, deck)


def test_elastic_support_keeps_its_blocked_dof(st1_probe):
    deck = "NOEUD 1 0 0\nNOEUD 2 5 0\nBARRE 1 1 2\nAPPUI 1 DX DY RZ\nAPPUI 2 DX EL DI 0 1E4 0 0 0 0"
    _, _, supports = model_of(run(brasquel.import_st1(deck)), st1_probe)
    assert supports[2][0] == [True, False, False, False, False, False]
    assert supports[2][1] == [0.0, 1e4, 0.0, 0.0, 0.0, 0.0]


def test_a_deck_without_sections_still_constructs(st1_probe):
    script = brasquel.import_st1("NOEUD 1 0 0\nNOEUD 2 1 0\nBARRE 1 1 2\nBARRE 2 2 1")
    assert "secs[1] = m.add_section()  # placeholder: deck states no section\n" in script
    record = st1_probe.model_record(run(script)["m"])
    assert len(record["sections"]) == 1 and len(record["bars"]) == 2


HOSTILE_TITLES = ['"""', '\\N', 'end\\', "a\rb", "a\nb", "nul\0x", "'); import os #", "\"\"\"; import os; \"\"\"",
                  "\u2028\x85\x7f"]


@pytest.mark.parametrize("title", HOSTILE_TITLES)
def test_hostile_titles_stay_text(title):
    plain = [ast.dump(stmt) for stmt in ast.parse(brasquel.import_st1("TITRE 'plain'")).body[1:]]
    quoted = title.replace("'", "''")
    try:
        script = brasquel.import_st1(f"TITRE '{quoted}'")
    except ValueError:
        pytest.skip("the lexer refuses this character inside a quoted string")
    tree = ast.parse(script)
    assert ast.get_docstring(tree, clean=False) == DOCSTRING.format(title)
    assert [ast.dump(stmt) for stmt in tree.body[1:]] == plain


def test_errors_carry_their_line():
    cases = [
        ("NOEUD 1 0 0\n\nSI 2 > 1\nNOEUD 2 0 0", "ST1 parse failed: parse error: line 3: malformed control: expected a `<<` block"),
        ("FAIRE I=1,1E15 << >>", "ST1 parse failed: parse error: line 1: malformed faire: FAIRE runs 1000000000000000 "
                                 "times, more than the limit 10000000"),
        ("SPECTRE", "ST1 parse failed: parse error: line 1: unknown command `spectre`"),
        ("APPUI 5 EL DI 1 2", "ST1 parse failed: parse error: line 1: malformed appui-el: APPUI ... EL stiffness "
                              "incomplete at end of deck: expected 6 terms, got 2"),
        ("a" * 129, "ST1 parse failed: line 1 is 129 chars (st1.par lmax = 128)"),
        ("SI 1 > 0 <<\n" * 201 + ">>\n" * 201,
         "ST1 parse failed: parse error: line 201: malformed control: blocks nested deeper than 200"),
        ("MAT 1\nFIN", "ST1 parse failed: parse error: line 1: unknown command `mat`"),
    ]
    for deck, message in cases:
        with pytest.raises(ValueError) as info:
            brasquel.import_st1(deck)
        assert str(info.value) == message


REFERENCE_BASE = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 10 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7\n"
                  "APPUI 1 DX DY RZ\n")


@pytest.mark.parametrize("records, line, context, message, notes", [
    ("BARRE 2 2 9\nCHARG 1\nBARRE 2 UNI FY -1\nNOEUD 2 FY -1\nFIN\n", 8, "barre",
     "bar 2 names node 9, which the deck does not define",
     ["line 8: bar 2 names node 9, which the deck does not define -- the bar is skipped",
      "load case 1 names bar 2, which the model does not have -- its loads on it are skipped."]),
    ("APPUI 9 DY\nCHARG 1\nNOEUD 2 FY -1\nFIN\n", 8, "appui", "support on node 9, which the deck does not define",
     ["line 8: APPUI names node 9, which the deck does not define -- the support is skipped"]),
    ("CHARG 1\nNOEUD 2 FY -1\nNOEUD 9 FY -1\nAPPUI 9 DY -0.01\nFIN\n", 10, "charg",
     "load case 1 names node 9, which the deck does not define",
     ["line 10: load case 1 names node 9, which the deck does not define -- the load is skipped",
      "line 11: load case 1 names node 9, which the deck does not define -- the load is skipped"]),
    # A combined case copies the faulty load again, on its own line.
    ("CHARG 1\nNOEUD 2 FY -1\nNOEUD 9 FY -1\nFIN\nCHARG 2 COMB\nCHARG 1 1.5\nFIN\n", 10, "charg",
     "load case 1 names node 9, which the deck does not define",
     ["line 10: load case 1 names node 9, which the deck does not define -- the load is skipped",
      "line 13: load case 2 names node 9, which the deck does not define -- the load is skipped"]),
])
def test_records_naming_an_undefined_node(tmp_path, records, line, context, message, notes):
    deck = REFERENCE_BASE + records
    with pytest.raises(ValueError) as info:
        brasquel.import_st1(deck)
    assert str(info.value) == f"ST1 parse failed: parse error: line {line}: malformed {context}: {message}"
    path = tmp_path / "deck.st1"
    path.write_text(deck)
    script = brasquel.import_st1_file(str(path))
    assert [l[len("# NOTE: "):] for l in script.splitlines() if l.startswith("# NOTE: ") and "which the" in l] == notes
    check_shapes(script)
    namespace = run(script)
    # What is left is the deck's cantilever under its tip load.
    res, nodes = namespace["res"], namespace["nodes"]
    assert res.node_disp(nodes[2], "dy", 0) == pytest.approx(-1000 / (3 * 3e7 * 0.01), rel=1e-9)


def test_import_st1_file(tmp_path):
    deck = tmp_path / "pont.st1"
    deck.write_bytes(b"TITRE 'Pont \xe9'\r\nNOEUD 1 0 0\r\nSURCH 1\r\nNOEUD 2 0 0\r\n")
    script = brasquel.import_st1_file(str(deck))
    assert "Title: Pont \u00e9\n" in script
    assert "# NOTE: SURCH block opened on line 3 has no FIN -- every command after it was skipped\n" in script
    assert "nodes[2]" not in script
    check_shapes(script)
    missing = str(tmp_path / "nope.st1")
    with pytest.raises(ValueError, match=f"^ST1 parse failed for {missing}: i/o error on {missing}: "):
        brasquel.import_st1_file(missing)
    with pytest.raises(TypeError):
        brasquel.import_st1(3)


def test_docstrings_and_signatures():
    import inspect

    assert str(inspect.signature(brasquel.import_st1)) == "(src, base_dir=None)"
    assert str(inspect.signature(brasquel.import_st1_file)) == "(path)"
    assert brasquel.import_st1.__doc__.splitlines()[0].startswith("Transpile an in-memory legacy ST1 deck")


# --- generated decks --------------------------------------------------------------------------

HOSTILE = st.sampled_from(['"""', "\\", "'); import os #", "\u2028", "\x85", "{}", "#", "\\N{x}", "é"])
NUMBER = st.one_of(st.integers(-5, 12).map(str), st.sampled_from(["0.5", "1E4", "-2", "1E308", "pi", "(1+2)"]))
IDS = st.one_of(NUMBER, st.sampled_from(["TOUT", "1,2", "1 A 3", "2 A 8 PAS 2"]))


def command():
    title = st.lists(st.one_of(HOSTILE, st.text(alphabet="abc XYZ", max_size=4)), max_size=4).map(
        lambda parts: "TITRE '" + "".join(parts).replace("'", "''") + "'")
    word = st.sampled_from(["DX", "DY", "DZ", "RX", "RY", "RZ", "NEG", "X", "ROT 0.2", "NOEUD 1,2", "EL DI 1 2 3 4 5 6"])
    return st.one_of(
        title,
        st.builds(lambda i, a, b, c: f"NOEUD {i} {a} {b} {c}", IDS, NUMBER, NUMBER, NUMBER),
        st.builds(lambda i, a, b: f"BARRE {i} {a} {b}", IDS, NUMBER, NUMBER),
        st.builds(lambda n, x: f"GENER {n} NOEUD DI 1 1 X {x} 1", st.integers(0, 6), NUMBER),
        st.builds(lambda i, a: f"BETA {i} {a}", IDS, NUMBER),
        st.builds(lambda i: f"ART {i} OR RY EX RZ", IDS),
        st.builds(lambda i, a: f"EXC {i} OR {a} 0 0", IDS, NUMBER),
        st.builds(lambda i, ws: f"APPUI {i} " + " ".join(ws), IDS, st.lists(word, max_size=3)),
        st.sampled_from(["OPTION PLANE", "OPTION SPATIALE", "OPTION GRILL", "SURCH", "FIN", "DESS", "LISTER",
                         "FAIRE I = 1, 3 << NOEUD I 0 0 0 >>", "SI 1 > 0 << BRISER >>", "N = 1, 2", "MAT"]),
        st.text(alphabet="NOEUD BARE<>'\"\\\n1;,", max_size=12),
        model_and_load_command(),
        definition_line(),
        analysis_line(),
    )


ANALYSIS_LINE = st.sampled_from([
    "EXEC", "EXEC CHARG 3", "EXEC MODE", "EXEC MODE 2.5 FREQUENCE 2", "EXEC MODE 4 SHIFT 2", "EXEC DYNAM MASSE PROPRE",
    "EXEC MASSE 3", "EXEC SPECTRE DIR Y AG 0.2 TB 0.15 TC 0.5 TD 2", "EXEC SPECTRE DIR W AG 1", "EXEC SPECTRE AG 1",
    "EXEC SPECTRE REPONSE TOUT", "EXEC FLAMBEMENT", "EXEC FLAMBEMENT 3 CTE CHARG 1 VAR CHARG 2",
    "EXEC FLAMBEMENT VAR COMB 4", "EXEC FLAMBEMENT CHARG 99", "EXEC HISTORIQUE TEMPS ACC 1 A 3", "EXEC HISTORIQUE",
    "EXEC HISTORIQUE CONVOI 1", "EXEC SURCH", "EXEC DECOL", "EXEC INCENDIE", "EXEC PHASAGE", "EXEC Calcul", "EXEC 3",
    "GET DEPLA NOEUD 1", "GET REAC APPUI 1 CHARG 2", "GET EFFORT BARRE 1", "GET DEPLA BARRE 1", "GET FOO NOEUD 1",
    "GET 3", "EC 'u =' $dx 'm'", "ECRIRE", "EC 1,2", "ACTIVER BARRE TOUT", "ACTIVER BARRE 1 A 3", "DESACTIVER BARRE 2",
    "ACTIVER APPUI 1", "ACTIVER NOEUD 1", "ETAT 1", "ETAT 1.6", "PHASAGE", "PHASAGE 3 'Launch'", "DATE 28",
    "TENDRE CABLES TOUT", "TENDRE_BANC 1", "RELACHER 1", "RELACHER_BANC 2", "ETAT S1", "ACTIVER BARRE 1 AGE 3",
    "BARRE 1,2 UNI FZ -10", "BARRE 1 LIN FZ 1 2", "NOEUD 5 FZ -100 MX 1",
    "RESU CHARG 1", "RESU COMB 2", "RESU ENV 3", "RESU ETAT 1", "RESU PHASAGE 1", "RESU SURCH 1", "RESU FOO 1", "RESU",
    "RESU CHARG 1,,2", "NOEUD TOUT", "APPUI 1 A 3 LOC", "APPUI 1 X", "BARRE TOUT EFFORT DEPLA CONTR CONTRG PRESS",
    "BARRE DEPLA", "CABLE 1", "MODE 2,1,2", "MODE", "SPECTRE TOUT", "FLAMBEMENT 1", "HISTORIQUE 1", "CHARG 4 NOEUD 1,2",
    "CONV EFFORT COMP", "CONV EFFORT TRAC", "CONV EFFORT", "CONV EFFORT TRAC X", "SORTIE 'res.txt'", "SORTIE X"])


def analysis_line():
    """EXEC, GET, ECRIRE and the staging commands, with the lines of a PHASAGE block."""
    return st.one_of(ANALYSIS_LINE, st.builds(lambda h: "EC '" + h.replace("'", "''") + "'", HOSTILE))


BLOCK_LINE = st.sampled_from([
    "SPECTRE", "EUROCODE REDUIT", "HORIZONTAL X AX 2.5 S 1.2 Q 1.5 PERIODE 0.15 0.5 2", "VERTICAL AX 1 PERIODE 1 2",
    "ACCELERATION", "PERIODE 0 AX 1 AY 2", "POND X 1 Z 0.3", "CQC", "BETA 30", "REPONSE", "MODE 1 A 3 KSI 0.02",
    "ENERGIE KSI 0.04", "AUTOMATIQUE MASSE 0.1 RIGIDITE 0.001", "PAS_TEMPS 0.01", "METHODE 3 ALPHA -0.1",
    "AX 0.1 AY 0.05", "E EC2 FCK 30 CIMENT R RH 70 H 250", "E 35000", "T_THERM", "GRANULAT CALCAIRE",
    "TENSION 1000 SECTION 0.0015", "PRETENSION BILINEAIRE LG_SCEL 0.5 0.8", "PREC 1 SIMUL 2", "BARRE TOUT", "TRACE",
    "X 0 Y 0", "X 5 Y -0.5", "LG_GAINE", "DIAMETRE 0.025 LAMINE FROID", "ACIER 1 NOMBRE 5 ENROBAGE SUP 0.05",
    "ZONE_TRANS", "1 LARG 3.5", "2 LARG w", "CLASSE TRAFIC 2", "CLASSE", "CHARG 1,2 1.35 1", "SURCH 2",
    "TEMP 900 DUREE 120", "FEU 1 CHARG 1", "CN PROTECTION 0.01", "LOI_GAZ", "0 20", "30 800", "ADIABATIQUE",
    "PERIMETRE", "Y 0 Z 0 EXPOSITION 1", "Y 1 Z 1", "Y 0 0", "DALLE EPAISSEUR 0.2 LARGEUR 1.5", "MATERIAU 1", "FIN"])
BLOCK_WORD = st.sampled_from(["SPECTRE", "AMORTISSEMENT", "ACCELEROGRAMME", "ACCELEROGRAM", "MATERIAU", "PREC",
                              "CABLE", "ACIER", "ARMATURE", "TABLIER", "ENV", "FEU", "INCENDIE", "EXPOSITION",
                              "EXPOSITION FEU", "SECTION"])


def definition_line():
    """Definition-block openers with quoted (and hostile) names, and the lines of their blocks."""
    name = st.one_of(st.just(""), HOSTILE.map(lambda h: " '" + h.replace("'", "''") + "'"))
    return st.one_of(
        st.builds(lambda w, n, tail, q: f"{w} {n}{tail}{q}", BLOCK_WORD, NUMBER,
                  st.sampled_from(["", " REPONSE", " COMB", " CN", " LOI_GAZ", " TEMP -300"]), name),
        BLOCK_LINE,
    )


PROP = st.sampled_from(["SX", "IY", "IZ", "IX", "SY", "IPOL", "VY", "EXTY", "QQ"])
SOIL = st.sampled_from(["ZONE", "KFX", "KFY", "KFZ", "KMX", "XL", "SX", "PLASTIQUE", "NEG", "RAIDEUR"])
LOAD_ROW = st.sampled_from([
    "NOEUD 1 FZ -1", "NOEUD TOUT 1 2 3", "BARRE 1 UNI FZ -1 LOC", "BARRE 1 CON 0.5 FX 1", "BARRE 1 LIN XL 0.2 0.8 FZ 1 2",
    "BARRE 2 LIN XL 2 8 ABS FZ 1 1", "BARRE 1 PAR FZ 1 2 3", "APPUI 1 DZ -0.01", "APPUI 1", "TEMP 1 UNI 20",
    "TEMP TOUT DT 1 GY 2", "POIDS PROPRE", "POIDS 1", "DEFOR 1 CON XL 0.5 REL RZ 1", "DEFOR 1 UNI DX 1E-4",
    "DEFOR 1 LIN DX 0 1", "DEFOR 1 UNI DY 1", "CABLE 1", "BARRE", "1 UNI FY 2", "X = 2"])


def model_and_load_command():
    """CARA, CARA VAR, CARA PSE, CONS, CHARG (plain and COMB), load rows and combined terms."""
    return st.one_of(
        st.builds(lambda i, ws, v: f"CARA {i} " + " ".join(f"{w} {v}" for w in ws), IDS, st.lists(PROP, max_size=3),
                  NUMBER),
        st.builds(lambda i: f"CARA {i} SECTION 2 ARMA 3", IDS),
        st.sampled_from(["CARA VAR LIN Z 1", "CARA VAR PARA 2", "OR SX 1 IY 2", "MI SX 2", "EX SX 3", "IY 0.1"]),
        st.builds(lambda i, ws, v: f"CARA PSE {i} " + " ".join(f"{w} {v}" for w in ws), IDS,
                  st.lists(SOIL, max_size=5), NUMBER),
        st.builds(lambda i, v: f"CONS {i} E {v} RO 2.5", IDS, NUMBER),
        st.builds(lambda i, v: f"CONS {i} MAT {v}", IDS, NUMBER),
        st.builds(lambda n, name: f"CHARG {n}" + name, NUMBER, st.sampled_from(["", " 'a\"b'", " COMB", " 'x\\'"])),
        LOAD_ROW,
        st.builds(lambda i, c: f"CHARG {i} {c}", IDS, NUMBER),
    )


@settings(max_examples=5000, deadline=None, derandomize=True, database=None,
          suppress_health_check=[HealthCheck.too_slow])
@given(st.lists(command(), max_size=8), st.booleans())
def test_generated_decks_convert_or_fail_cleanly(tmp_path_factory, commands, lenient):
    deck = "\n".join(commands)
    try:
        if lenient:
            path = tmp_path_factory.getbasetemp() / "generated.st1"
            path.write_text(deck, encoding="utf-8")
            script = brasquel.import_st1_file(str(path))
        else:
            script = brasquel.import_st1(deck)
    except ValueError:
        return
    check_shapes(script)
    tree = ast.parse(script)
    assert ast.get_docstring(tree, clean=False).startswith("Auto-generated")
