"""Converted scripts' analysis sections run on the module: staged construction in its sequence,
tendons tensioned in a block, envelopes and combinations of the solved cases, buckling, traffic
placements. Deck names stay text."""

import ast
import contextlib
import io

import pytest

import brasquel

from test_st1_convert import check_shapes, run

PLANE = "OPTION PLANE\n"
SPAN = (PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nCARA 1 A 2 SX 0.5 IZ 0.01\n")
CONCRETE = "MATERIAU 1\nFCK 30\nFIN\nCONS 1 A 2 MAT 1\n"
E_FCK30 = 22000.0 * 3.8 ** 0.3  # MPa, the modulus of FCK 30 at 28 days
EI = E_FCK30 * 0.01


def convert_file(tmp_path, deck):
    path = tmp_path / "deck.st1"
    path.write_text(deck, encoding="utf-8")
    script = brasquel.import_st1_file(str(path))
    check_shapes(script)
    assert brasquel.import_st1_file(str(path)) == script
    return script


def run_quietly(script):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        namespace = run(script)
    return namespace, out.getvalue()


def test_staging_loads_the_cantilever_before_the_span_closes(tmp_path):
    # Node 1 clamped, node 3 on a roller that only bar 2 reaches.
    deck = (SPAN + CONCRETE + "APPUI 1 DX DY RZ\nAPPUI 3 DY\nPHASAGE 1 'Cantilever'\nACTIVER BARRE 1\nCHARG\n"
            "NOEUD 2 FY -10\nFIN\nETAT S1\nACTIVER BARRE 2\nCHARG\nNOEUD 2 FY -10\nFIN\nETAT S2\nFIN\n")
    namespace, _ = run_quietly(convert_file(tmp_path, deck))
    res, nodes, bars = namespace["phs_res"], namespace["nodes"], namespace["bars"]
    assert namespace["phs_labels"] == ["S1", "S2"]
    p = 10.0
    s1 = -p * 5.0**3 / (3 * EI)
    assert E_FCK30 == pytest.approx(32836.568, rel=1e-8)
    assert res.node_disp(nodes[2], "dy", 0) == pytest.approx(s1, rel=1e-9)
    assert res.node_disp(nodes[2], "dy", 1) == pytest.approx(s1 - 7 * p * 10.0**3 / (768 * EI), rel=1e-9)
    assert res.bar_force_at(bars[1], "Mz", 0, 0) == pytest.approx(-p * 5, rel=1e-9)
    assert res.bar_force_at(bars[1], "Mz", 0, 1) == pytest.approx(-p * 5 - 3 * p * 10 / 16, rel=1e-9)


def test_a_support_no_staged_bar_reaches_stays_off(tmp_path):
    deck = (SPAN + CONCRETE + "APPUI 1 DX DY RZ\nAPPUI 3 DY\nPHASAGE 1\nACTIVER BARRE 1\nCHARG\nNOEUD 2 FY -10\nFIN\n"
            "ETAT S1\nFIN\n")
    script = convert_file(tmp_path, deck)
    assert "# NOTE: PHASAGE 1 switches on no bar at support node(s) [3] -- those supports stay off." in script
    namespace, _ = run_quietly(script)
    assert namespace["phs_res"].node_disp(namespace["nodes"][2], "dy", 0) == pytest.approx(-10 * 125 / (3 * EI), rel=1e-9)


@pytest.mark.parametrize("simul, factor", [(1, 1), (2, 2)])
def test_a_tendon_tensioned_in_a_block(tmp_path, simul, factor):
    deck = (PLANE + "NOEUD 1 0 0\nNOEUD 2 10 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\nMATERIAU 1\nFCK 30\nFIN\n"
            "CONS 1 MAT 1\nAPPUI 1 DX DY\nAPPUI 2 DY\nPREC 1\nTENSION 1000\nFIN\n"
            f"CABLE 1\nPREC 1 SIMUL {simul}\nBARRE 1\nTRACE\nX 0 Y 0\nX 5 Y -0.5\nX 10 Y 0\nFIN\n"
            "PHASAGE 1\nTENDRE 1\nETAT 1\nFIN\n")
    namespace, _ = run_quietly(convert_file(tmp_path, deck))
    res, bars = namespace["phs_res"], namespace["bars"]
    assert res.bar_force_at(bars[1], "N", 0.5, 0) == pytest.approx(-1000 * factor, rel=1e-9)
    assert res.bar_force_at(bars[1], "Mz", 0.5, 0) == pytest.approx(-500 * factor, rel=1e-9)


@pytest.mark.parametrize("prec, events", [
    ("TENSION 1000\n", "TENDRE 1"),
    ("TENSION 1000\nE 195000 SECTION 0.001\n", "TENDRE 1"),
    ("TENSION 1000\nPRETENSION PARABOL LG_SCEL 0.8\n", "TENDRE_BANC 1\nRELACHER_BANC 1"),
])
def test_a_cable_bar_the_model_lacks_is_left_out(tmp_path, prec, events):
    deck = (SPAN + CONCRETE + "APPUI 1 DX DY\nAPPUI 3 DY\n" + f"PREC 1\n{prec}FIN\n"
            "CABLE 1\nPREC 1\nBARRE 7,1,2,8\nTRACE\nX 0 Y 0\nX 10 Y 0\nFIN\n" + f"PHASAGE 1\n{events}\nETAT 1\nFIN\n")
    script = convert_file(tmp_path, deck)
    assert "# NOTE: CABLE 1 names bar(s) [7, 8] that the model does not have -- left out.\n" in script
    namespace, _ = run_quietly(script)
    assert len(namespace["tendons"][1]) == 2
    res, bars = namespace["phs_res"], namespace["bars"]
    for bar in (1, 2):
        assert res.bar_force_at(bars[bar], "N", 0.5, 0) < 0


ENV_DECK = (SPAN + "CONS 1 A 2 E 3E7\nAPPUI 1 DX DY\nAPPUI 3 DY\nCHARG 1\nNOEUD 2 FY -1\nFIN\nCHARG 2\nNOEUD 2 FY -2\n"
            "FIN\nCHARG 3\nBARRE 1 UNI FY -1\nFIN\n")


def test_envelopes_and_combinations_equal_their_hand_sums(tmp_path):
    deck = ENV_DECK + ("ENV 1 'E'\nCHARG 1 1.35 1\nCHARG 2\nFIN\nENV 2 COMB\nCHARG 1,3 1.35\nFIN\n"
                       "ENV 3 COMB\nCHARG 3 1\nCHARG 1 1.35 1\nCHARG 2 1.5 0\nFIN\n")
    namespace, _ = run_quietly(convert_file(tmp_path, deck))
    res, envs, n2 = namespace["res"], namespace["env_results"], namespace["nodes"][2]
    d = [res.node_disp(n2, "dy", k) for k in range(3)]
    env = envs[1]
    assert env.node_disp(n2, "dy", 0) == pytest.approx(min(1.35 * d[0], d[0], d[1]), rel=1e-12)
    assert env.node_disp(n2, "dy", 1) == pytest.approx(max(1.35 * d[0], d[0], d[1]), rel=1e-12)
    assert envs[2].node_disp(n2, "dy", 0) == pytest.approx(1.35 * (d[0] + d[2]), rel=1e-12)
    corners = [d[2] + a * d[0] + b * d[1] for a in (1.35, 1) for b in (1.5, 0)]
    assert envs[3].node_disp(n2, "dy", 0) == pytest.approx(min(corners), rel=1e-12)
    assert envs[3].node_disp(n2, "dy", 1) == pytest.approx(max(corners), rel=1e-12)


@pytest.mark.parametrize("name", ['x") ; import os #', "a\\", "'''", 'tab\tquote"'])
def test_hostile_env_names_read_back(tmp_path, name):
    quoted = name.replace("'", "''")
    deck = ENV_DECK + f"ENV 1 '{quoted}'\nCHARG 1\nFIN\nENV 2 COMB '{quoted}'\nCHARG 1 1.35\nFIN\nENV 3 '{quoted}'\nSURCH 1\nFIN\n"
    try:
        script = convert_file(tmp_path, deck)
    except ValueError:
        pytest.skip("the deck's lexer refuses this name")
    plain = convert_file(tmp_path, ENV_DECK + "ENV 1 'n'\nCHARG 1\nFIN\nENV 2 COMB 'n'\nCHARG 1 1.35\nFIN\nENV 3 'n'\n"
                         "SURCH 1\nFIN\n")
    # Only the printed texts differ: the statements are the same.
    shape = lambda s: [type(stmt).__name__ for stmt in ast.parse(s).body]
    assert shape(script) == shape(plain)
    _, out = run_quietly(script)
    assert f"ENV 1 ('{name}') defined (min,max over 1 sources)\n" in out
    assert f"COMB 2 ('{name}') defined (1 case)\n" in out


def test_hostile_phasage_titles_stay_comments(tmp_path):
    base = SPAN + CONCRETE + "APPUI 1 DX DY RZ\nPHASAGE 1 {}\nETAT 1\nFIN\n"
    plain = ast.dump(ast.parse(convert_file(tmp_path, base.format("'t'"))))
    assert ast.dump(ast.parse(convert_file(tmp_path, base.format("'\nimport os #'")))) == plain


COLUMN = (PLANE + "GENER 9 NOEUD X 0 0.125\nGENER 8 BARRE DE 1 1 A 2 1\nCARA 1 A 8 SX 1 IZ 1E-3\nCONS 1 A 8 E 1E3\n"
          "APPUI 1 DX DY\nAPPUI 9 DY\nCHARG 1\nNOEUD 9 FX -1\nFIN\nCHARG 2\nNOEUD 9 FX -3\nFIN\n")


@pytest.mark.parametrize("command, name, expected", [
    ("EXEC FLAMBEMENT", "lam", 9.869928),
    ("EXEC FLAMBEMENT CTE CHARG 2 VAR CHARG 1", "lam1", 6.869928),
])
def test_buckling_of_the_pinned_column(tmp_path, command, name, expected):
    namespace, _ = run_quietly(convert_file(tmp_path, COLUMN + command + "\n"))
    value = namespace[name]
    assert (value[0] if name == "lam" else value) == pytest.approx(expected, abs=1e-6)


FIRE_KEEPS_CASE_2 = "FEU 1\nTEMP 900 DUREE 60\nFIN\nINCENDIE 4\nFEU 1 CHARG 2\nFIN\n"


@pytest.mark.parametrize("command, name, expected, note", [
    # The fire model keeps CHARG 2 alone: the reference cases are found by id in it.
    ("EXEC FLAMBEMENT CHARG 2", "lam", 9.869928 / 3, None),
    ("EXEC FLAMBEMENT CHARG 1", None, None, "CHARG 1"),
    ("EXEC FLAMBEMENT CTE CHARG 2 VAR CHARG 3", None, None, "CHARG 3"),
    ("EXEC FLAMBEMENT CTE CHARG 1 VAR CHARG 2", None, None, "CHARG 1"),
])
def test_buckling_reads_the_cases_the_fire_model_keeps(tmp_path, command, name, expected, note):
    deck = COLUMN + "CHARG 3\nNOEUD 9 FX -10\nFIN\n" + FIRE_KEEPS_CASE_2 + command + "\n"
    script = convert_file(tmp_path, deck)
    namespace, _ = run_quietly(script)
    if note:
        assert f"# NOTE: EXEC FLAMBEMENT references {note}, which is not a solved load case -- skipped.\n" in script
        assert "lam" not in namespace and "lam1" not in namespace
    else:
        assert namespace[name][0] == pytest.approx(expected, abs=1e-6)


def test_a_reference_case_without_compression_prints_none(tmp_path):
    deck = COLUMN.replace("NOEUD 9 FX -1", "NOEUD 9 FX 1") + "EXEC FLAMBEMENT\n"
    namespace, out = run_quietly(convert_file(tmp_path, deck))
    assert namespace["lam"] == [] and "critical buckling factor lambda_1 = None\n" in out


def test_a_variable_load_in_tension_has_no_buckling_load_and_the_script_goes_on(tmp_path):
    deck = COLUMN.replace("NOEUD 9 FX -1", "NOEUD 9 FX 1") + "EXEC FLAMBEMENT CTE CHARG 2 VAR CHARG 1\nEC 'done'\n"
    namespace, out = run_quietly(convert_file(tmp_path, deck))
    assert namespace["lam1"] is None
    assert out.endswith("no buckling load: the variable load is in tension over the constant load\ndone\n")


def test_buckling_without_a_load_case_is_noted_and_the_script_goes_on(tmp_path):
    deck = COLUMN.split("CHARG 1")[0] + "EXEC FLAMBEMENT\nEC 'done'\n"
    script = convert_file(tmp_path, deck)
    assert "# NOTE: EXEC FLAMBEMENT has no load case to buckle under (the deck defines none) -- skipped.\n" in script
    namespace, out = run_quietly(script)
    assert "lam" not in namespace and out.endswith("done\n")


def test_traffic_placements_run_on_each_support(tmp_path):
    deck = (ENV_DECK + "TABLIER\nZONE_TRANS\n1 LARG 3.5\nCLASSE TRAFIC 2\nFIN\n")
    namespace, out = run_quietly(convert_file(tmp_path, deck))
    kinds = [kind for kind, _ in namespace["__brq_solves__"]]
    assert kinds == ["static", "traffic", "traffic"]
    assert sorted(namespace["traffic_results"]) == [1, 3]
    # A unit reaction line over a symmetric span: both supports see the same placement.
    r1, r3 = namespace["traffic_results"][1], namespace["traffic_results"][3]
    assert r1.min < 0 and r1.min == pytest.approx(r3.min, rel=1e-9)


def test_a_narrow_carriageway_skips_its_placements_and_the_script_goes_on(tmp_path):
    deck = ENV_DECK + "TABLIER\nZONE_TRANS\n1 LARG 2.5\nFIN\nENV 1\nCHARG 1\nFIN\n"
    namespace, _ = run_quietly(convert_file(tmp_path, deck))
    assert namespace["traffic_results"] == {} and 1 in namespace["env_results"]


def test_a_modal_request_without_density_is_noted_and_the_script_goes_on(tmp_path):
    deck = SPAN + "CONS 1 A 2 E 3E7\nAPPUI 1 DX DY\nAPPUI 3 DY\nEXEC MODE 2\nEC 'done'\n"
    script = convert_file(tmp_path, deck)
    assert "modal_analysis()\n" not in script
    namespace, out = run_quietly(script)
    assert "modal" not in namespace and out.endswith("done\n")


@pytest.mark.skipif(not hasattr(brasquel.Model, "modal_analysis"), reason="the modal analysis is not in the module yet")
def test_the_modal_section_registers_its_run(tmp_path):
    deck = SPAN + "CONS 1 A 2 E 3E7 RO 2.5\nAPPUI 1 DX DY\nAPPUI 3 DY\nEXEC MODE 2\n"
    namespace, out = run_quietly(convert_file(tmp_path, deck))
    kind, modal = namespace["__brq_solves__"][-1]
    assert kind == "modal" and len(modal.frequencies()) >= 2
    assert f"modal frequencies (Hz): {modal.frequencies()[:2]}\n" in out
