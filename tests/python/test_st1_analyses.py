"""Strict analyses of converted decks read back through GET and ECRIRE, the script's ECRIRE print,
and the analysis and staging records of the deck."""

import importlib.util
import re

import pytest

import brasquel

SPAN = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
        "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7 {}\nAPPUI 1 DX DY\nAPPUI 3 DY\n")


@pytest.fixture(scope="module")
def st1_probe():
    if importlib.util.find_spec("_brasquel_probe") is None:
        pytest.skip("the test companion module is built only with BRQ_TESTS=ON")
    import _brasquel_probe

    return _brasquel_probe


def printed(script, capsys):
    exec(compile(script, "converted.py", "exec"), {"__name__": "converted"})
    return capsys.readouterr().out


def ecrire_values(out):
    """The numbers the ECRIRE lines printed, by the label before each."""
    return {m[0]: float(m[1]) for m in re.findall(r"(\w+) (-?\d\.\d{6}e-?\d+)", out)}


@pytest.mark.parametrize("material, load, expected", [
    ("", "CHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN", {"dy": -4.340278e-3, "r": 50.0, "mz": 125.0}),
    # RO is a weight density: the strict self-weight is the script's, whatever G_DYN.
    ("RO 25", "CHARG 1\nPOIDS PROPRE\nFIN", {"dy": -5.425347e-3}),
    ("RO 25 G_DYN 10", "CHARG 1\nPOIDS PROPRE\nFIN", {"dy": -5.425347e-3}),
])
def test_get_reads_the_strict_solve(capsys, material, load, expected):
    deck = (SPAN.format(material) + load + "\nEXEC\nGET DEPLA NOEUD 2\nEC 'dy' $dy\nGET REAC APPUI 1\nEC 'r' $dy\n"
            "GET EFFORT BARRE 2\nEC 'mz' $mz 'err' $err\n")
    out = printed(brasquel.import_st1(deck), capsys)
    values = ecrire_values(out)
    for key, value in expected.items():
        assert abs(abs(values[key]) - abs(value)) <= 1e-6 * abs(value), (key, values)
    assert values["dy"] < 0 and values["err"] == 0
    script_dy = float(re.search(r"node 2 dy=(\S+)", out)[1])
    assert abs(script_dy - values["dy"]) <= 1e-6 * abs(script_dy)


def test_ecrire_prints_its_text_exactly(capsys):
    texts = ['a """ b', 'ends with "', "\\N{BULLET} and \\n", "é \u2028", "  lead"]
    deck = "\n".join("EC '" + t.replace("'", "''") + "'" for t in texts) + "\nECRIRE\nEC 1234.5 0.001 0 -2\nECRIRE\n"
    script = brasquel.import_st1(deck)
    assert script.rstrip("\n").splitlines()[-1].startswith("print(")
    assert printed(script, capsys) == "\n".join(texts) + "\n\n1.234500e3 1.000000e-3 0.000000e0 -2.000000e0\n"


def test_staging_and_requests_reach_the_deck(st1_probe):
    strict = st1_probe.st1_deck(SPAN.format("RO 25") + "ACTIVER BARRE 2,1,2\nDESACTIVER BARRE 1\nACTIVER APPUI TOUT\n"
                                "CHARG 1\nNOEUD 3 FX -1\nFIN\nEXEC MODE 2.5\nEXEC FLAMBEMENT 3", ".", "strict")
    assert strict["active_bars"] == [2] and strict["active_supports"] == [1, 3]
    assert strict["mode_request"] == {"count": 3}
    assert strict["flambement_request"] == {"modes": 3, "cte_case": None, "var_case": 0}
    lenient = st1_probe.st1_deck(
        "GENER 3 NOEUD X 0 1\nGENER 2 BARRE DE 1 1 A 2 1\nEXEC HISTORIQUE\nEXEC DYNAM\nPHASAGE 3 'Launch'\nDATE 28\nACTIVER BARRE TOUT\nCHARG\n"
        "NOEUD 2 FZ -100\nBARRE 1,2 UNI FZ -10\nBARRE 1 LIN FZ 1 2\nFIN\nETAT S1\nCHARG\nNOEUD 3 FX 1\n"
        "EXEC HISTORIQUE\nEXEC DYNAM", ".", "lenient")
    assert lenient["active_bars"] == [] and lenient["historique_accels"] == []
    (block,) = lenient["phasage_defs"]
    assert (block["id"], block["title"]) == (3, "Launch")
    assert [e["kind"] for e in block["events"]] == ["Date", "ActiverBarres", "Charg", "Etat", "Charg"]
    rows = block["events"][2]["loads"]
    assert [r["kind"] for r in rows] == ["Noeud", "Barre"] and rows[1]["bars"] == [1, 2] and rows[1]["fz"] == -10
    # The inner CHARG left open at the end of the deck keeps its row.
    assert block["events"][4]["loads"][0]["node"] == 3
    assert any(n.startswith("PHASAGE inner CHARG: a non-UNI bar load") for n in lenient["notes"])
    assert any(n.startswith("EXEC DYNAM is not run by the converter") for n in lenient["notes"])


@pytest.mark.parametrize("deck, message", [
    ("ETAT 1", "line 1: malformed etat: phase 1 out of range (1..=0)"),
    ("GET DEPLA BARRE 1", "line 1: malformed get: entity 'barre' does not match kind 'depla'"),
    ("EXEC HISTORIQUE", "line 1: malformed exec: EXEC HISTORIQUE (direct time integration) is not wired"),
])
def test_strict_refusals(deck, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        brasquel.import_st1(deck)
