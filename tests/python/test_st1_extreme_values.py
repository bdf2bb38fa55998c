"""Finite deck values near the ends of the double range: a converted deck runs to its end with
finite results, or is refused (strict) or noted (lenient) on the line that drives a result past the
largest double (or to 0/0). No OverflowError, and no inf or nan printed or quoted."""

import contextlib
import io
import pathlib
import re

import pytest

from st1_convert_modes import convert

# A plane beam of two 5 m bars, clamped at 1, on a roller at 3, with a mass density.
SPAN = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
        "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7 RO {ro}\nAPPUI 1 DX DY RZ\nAPPUI 3 DY\n")
NON_FINITE = re.compile(r"(?<![\w])-?(nan|inf)(?![\w])", re.I)


def span(ro="25"):
    return SPAN.format(ro=ro)


# A staged beam: a strand released from its bench on bar 1, then a traced cable tensioned over both bars.
STAGING = (pathlib.Path(__file__).parent / "st1_decks" / "staging.st1").read_text(encoding="utf-8")


def outcome(mode, deck, tmp_path):
    """("refused", message), ("stopped", message) or ("ran", printed text), the script's notes."""
    try:
        script = convert(mode, deck, tmp_path)
    except ValueError as e:
        return "refused", str(e), ""
    notes = "\n".join(line for line in script.splitlines() if line.startswith("# NOTE:"))
    out = io.StringIO()
    try:
        with contextlib.redirect_stdout(out):
            exec(compile(script, "converted.py", "exec"), {"__name__": "converted"})
    except ValueError as e:
        return "stopped", str(e), notes
    return "ran", out.getvalue(), notes


def response_deck(ay, pond, rule="SRSS"):
    return span() + (f"SPECTRE 3\nACCELERATION\nPERIODE 0 AY {ay}\nPERIODE 1 AY {ay}\nFIN\nSPECTRE 4 REPONSE\n"
                     f"SPECTRE 3\nPOND Y {pond}\n{rule}\nFIN\nEXEC SPECTRE REPONSE 4\n")


def base_shear(text):
    return float(re.search(r"response 4 base shear \(spectre 3, \w+\): (\S+)", text)[1])


@pytest.mark.parametrize("rule", ["SRSS", "CQC"])
@pytest.mark.parametrize("ay, pond", [("1E150", "1E10"), ("1E155", "1"), ("1E300", "1"), ("1E300", "1E10")])
def test_a_spectral_response_is_its_scaled_answer_or_stops_on_its_exec_line(tmp_path, rule, ay, pond):
    stage, reference, _ = outcome("lenient", response_deck(1, 1, rule), tmp_path)
    assert stage == "ran", reference
    stage, text, _ = outcome("lenient", response_deck(ay, pond, rule), tmp_path)
    assert not NON_FINITE.search(text), text
    if stage == "ran":
        expected = base_shear(reference) * float(ay) * float(pond)
        assert abs(base_shear(text) - expected) <= 1e-12 * expected
    else:
        # The answer passes the largest double (or the modal combination squares past it).
        assert stage == "stopped" and text.startswith("SPECTRE 4 REPONSE (EXEC SPECTRE REPONSE on line 21): "), text


# (name, mode, deck, how it ends, the text that names the line: in the notes of a deck that ran, else in
# the refusal). Where the answer itself is finite the deck may also run to its end with it.
CASES = [
    ("behaviour factor of 1E-310", "strict",
     span() + "EXEC SPECTRE DIR Y AG 0.2 TB 0.15 TC 0.5 TD 2 Q 1E-310\nRESU CHARG 1\nSPECTRE TOUT\nFIN\n",
     "refused", "line 11: malformed exec spectre: the spectrum ordinate at the period of mode 0 "),
    # A base shear near 3e301: the modal combination squared past the largest double.
    ("a ground acceleration of 1E300", "strict",
     span() + "EXEC SPECTRE DIR Y AG 1E300 TB 0.15 TC 0.5 TD 2\nRESU CHARG 1\nSPECTRE TOUT\nFIN\n",
     ("refused", "ran"), "line 11: malformed exec spectre: the base shear passes the largest double"),
    ("thrust of 2.2E-308, strict", "strict", span() + "CHARG 1\nNOEUD 3 FX -2.2E-308\nFIN\nEXEC FLAMBEMENT\n",
     "refused", "line 14: malformed exec flambement: a critical load factor passes the largest double: the loads of "
                "case 1 are too small"),
    ("thrust of 2.2E-308, lenient", "lenient", span() + "CHARG 1\nNOEUD 3 FX -2.2E-308\nFIN\nEXEC FLAMBEMENT\n",
     "stopped", "EXEC FLAMBEMENT on line 14: the deck's values drive this result past the largest double"),
    # Periods near 1e147 s: the modal analysis loses the eigenvalues in rounding today.
    ("a mass that loses the frequencies, strict", "strict", span("1E300") + "EXEC MODE\n",
     ("refused", "ran"), "line 11: malformed exec mode: mode 1 has no finite positive frequency"),
    ("a mass that loses the frequencies, lenient", "lenient", span("1E300") + "EXEC MODE\n",
     ("stopped", "ran"), "EXEC MODE on line 11: the deck's values drive this result past the largest double"),
    ("a combination past the largest double, strict", "strict",
     span() + "CHARG 1\nNOEUD 2 FY -1E300\nFIN\nCHARG 2 COMB\nCHARG 1 1E10\nFIN\n",
     "refused", "line 15: malformed charg comb: case 1 times 10000000000 passes the largest double"),
    ("a combination past the largest double, lenient", "lenient",
     span() + "CHARG 1\nNOEUD 2 FY -1E300\nFIN\nCHARG 2 COMB\nCHARG 1 1E10\nCHARG 1 2\nFIN\n",
     "ran", "# NOTE: line 15: CHARG 2 COMB: case 1 times 10000000000 passes the largest double -- the term is left "
            "out"),
    ("a mass density of RO / G_DYN past the largest double, strict", "strict",
     span() + "CONS 1 A 2 E 3E7 RO 1E300 G_DYN 1E-10\nCHARG 1\nNOEUD 2 FY -1\nFIN\n",
     "refused", "line 11: malformed cara/cons: RO 1"),
    ("a mass density of RO / G_DYN past the largest double, lenient", "lenient",
     span() + "CONS 1 A 2 E 3E7 RO 1E300 G_DYN 1E-10\nCHARG 1\nNOEUD 2 FY -1\nFIN\n",
     "ran", "-- the material has no mass density"),
    # N / A of a section of 1E-310 m2: a strict table holds no inf.
    ("a stress past the largest double", "strict",
     span().replace("SX 0.5 IZ 0.01", "SX 1E-310 IZ 0.01 VY 0.3 WY 0.2") +
     "CHARG 1\nNOEUD 2 FX 3\nFIN\nEXEC CHARG\nRESU CHARG 1\nBARRE TOUT CONTR CONTRG\nFIN\n",
     "refused", "line 17: malformed resu: CONTRG CHARG 1 (N+ = tension): 1 S_VY passes the largest double (or is 0/0)"),
    # The script's staging refuses a tendon whose loads (1E150) or whose change of force (1E155) pass
    # the largest double, naming its bar.
    ("a tendon's loads past the largest double", "lenient", STAGING.replace("X 5 Y -0.2", "X 5 Y -1E150"),
     "stopped", "assembly error: overflow: phasage tendon on bar 1: its equivalent loads"),
    ("a tendon's shortening past the largest double", "lenient", STAGING.replace("X 5 Y -0.2", "X 5 Y -1E155"),
     "stopped", "assembly error: overflow: phasage tendon on bar 1: its force, or a change of it"),
    # 2^53 + 1 rounds to 2^53 and 2^63 to the largest id: the generated nodes would merge.
    ("generated ids past 2^53, strict", "strict", span() + "GENER 3 NOEUD DI 9007199254740991 X 20 1\n",
     "refused", "line 11: malformed gener: the id of node 3 of 3 passes 9007199254740992 (2^53)"),
    ("generated ids past 2^63, lenient", "lenient", span() + "GENER 3 NOEUD DI 9223372036854774784 1024 X 20 1\n",
     "ran", "# NOTE: line 11: GENER the id of node 2 of 3 passes 9007199254740992 (2^53)"),
    ("generated bar ends past 2^53, strict", "strict",
     span() + "NOEUD 9007199254740992 20 0\nGENER 2 BARRE DI 3 DE 9007199254740992 1 A 3\n",
     "refused", "line 12: malformed gener: the id or an end node of bar 2 of 2 passes 9007199254740992 (2^53)"),
    ("generated nodes past the largest double, strict", "strict", span() + "GENER 3 NOEUD DI 10 X 1E308 1E308\n",
     "refused", "line 11: malformed gener: node 11 lies past the largest double"),
    ("generated nodes past the largest double, lenient", "lenient", span() + "GENER 3 NOEUD DI 10 X 1E308 1E308\n",
     "ran", "# NOTE: line 11: GENER node 11 lies past the largest double -- left out"),
]


@pytest.mark.parametrize("name, mode, deck, ends, names_line", CASES, ids=[c[0] for c in CASES])
def test_a_value_past_the_largest_double_is_refused_or_noted_on_its_line(tmp_path, name, mode, deck, ends, names_line):
    stage, text, notes = outcome(mode, deck, tmp_path)
    assert stage in (ends if isinstance(ends, tuple) else (ends,)), text
    assert not NON_FINITE.search(text), text
    if stage == "ran" and isinstance(ends, tuple):
        return
    assert names_line in (notes if stage == "ran" else text), (text, notes)


@pytest.mark.parametrize("mode", ["strict", "lenient"])
def test_a_self_weight_combined_with_1e154_is_that_multiple_of_itself(tmp_path, capsys, mode):
    deck = span() + "CHARG 1\nPOIDS PROPRE\nFIN\nCHARG 2 COMB\nCHARG 1 1E154\nFIN\nEXEC CHARG\nRESU CHARG 2\nNOEUD 2\nFIN\n"
    ns = {"__name__": "converted"}
    exec(compile(convert(mode, deck, tmp_path), "converted.py", "exec"), ns)
    out = capsys.readouterr().out
    assert not NON_FINITE.search(out), out
    own, combined = (ns["res"].node_disp(ns["nodes"][2], "dy", k) for k in (0, 1))
    assert own < 0 and abs(combined - 1e154 * own) <= 1e-12 * abs(1e154 * own)
    if mode == "strict":
        table_dy = float(re.search(r"^ +2 +\S+ +(-?\d\.\d{4}e-?\d+)", out, re.M)[1])
        assert abs(table_dy - combined) <= 1e-4 * abs(combined)


TOP = 9223372036854775807
# The largest block number a deck can write: the double below 2**63 (a number the deck writes is a double).
TOP_BLOCK = 9223372036854774784


@pytest.mark.parametrize("mode", ["strict", "lenient"])
def test_ids_at_the_top_of_the_range_convert(tmp_path, capsys, mode):
    deck = (f"OPTION PLANE\nNOEUD 1 0 0\nNOEUD {TOP} 5 0\nBARRE {TOP} 1 {TOP}\nCARA {TOP} SX 0.5 IZ 0.01\n"
            f"CONS {TOP} E 3E7\nAPPUI 1 DX DY RZ\nCHARG 1\nNOEUD {TOP} FY -10\nFIN\nEXEC CHARG\n"
            f"RESU CHARG 1\nNOEUD {TOP}\nFIN\n")
    if mode == "lenient":
        # A block takes the largest number a deck can write; the material CONS interns after it the next.
        deck = deck.replace("CONS", f"MATERIAU {TOP_BLOCK}\nFCK 30\nFIN\nCONS")
    script = convert(mode, deck, tmp_path)
    ns = {"__name__": "converted"}
    exec(compile(script, "converted.py", "exec"), ns)
    out = capsys.readouterr().out
    tip = -10 * 5**3 / (3 * 3e7 * 0.01)
    assert abs(ns["res"].node_disp(ns["nodes"][TOP], "dy", 0) - tip) <= 1e-9 * abs(tip)
    if mode == "strict":
        assert re.search(rf"^{TOP} +0\.0000e0 +-1\.3889e-3 ", out, re.M), out
    else:
        assert f"material=mats[{TOP_BLOCK + 1}]" in script
        assert f"RESU CHARG 1 NOEUD {TOP} disp:" in out


# A cantilever of 5 m, EI = 3e5, 10 at its tip: the tip deflection is -PL^3/3EI.
TIP = -10 * 5**3 / (3 * 3e7 * 0.01)


def cantilever(props="", load="", reads=""):
    """The cantilever with extra lines among its properties (from line 8), in its load case (after
    the tip load) and after its EXEC; it prints the tip deflection."""
    return ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7\n"
            "APPUI 1 DX DY RZ\n" + props + "CHARG 1\nNOEUD 2 FY -10\n" + load + "FIN\nEXEC CHARG\n" + reads +
            "RESU CHARG 1\nNOEUD 2\nFIN\n")


def in_load(lines, at=0):
    """The cantilever with `lines` in its load case, and the deck line of their line `at`."""
    return cantilever(load=lines), 10 + at


def in_props(lines, at=0):
    """The cantilever with `lines` among its properties, and the deck line of their line `at`."""
    return cantilever(props=lines), 8 + at


def in_reads(lines, at=0):
    """The cantilever with `lines` after its EXEC, and the deck line of their line `at`."""
    return cantilever(reads=lines), 12 + at


BOTH, STRICT, LENIENT = ("strict", "lenient"), ("strict",), ("lenient",)
# Ids past the 64-bit range, in every command and block that names nodes or bars: (what, the deck
# and the line of the id, the context, the id's kind and value as messages write them, the modes).
# The double 2^63 (what 2^63-1 reads as) is the largest id; the next double past it is 2^63 + 2048.
PAST_RANGE = [
    ("NOEUD 1E19", *in_props("NOEUD 1E19 9 0\n"), "noeud", "node 10000000000000000000", BOTH),
    ("NOEUD 1E30 in a list", *in_props("NOEUD 2,1E30 5 0\n"), "noeud", "node 1000000000000000000000000000000", BOTH),
    ("NOEUD below the range", *in_props("NOEUD -1E19 9 0\n"), "noeud", "node -10000000000000000000", BOTH),
    ("NOEUD the double after 2^63", *in_props("NOEUD 9223372036854777856 9 0\n"), "noeud",
     "node 9223372036854778000", BOTH),
    ("NOEUD row", *in_props("NOEUD\n2 5 0\n1E19 9 1\nFIN\n", at=2), "noeud", "node 10000000000000000000", BOTH),
    ("BARRE id", *in_props("BARRE 1E19 1 2\n"), "barre", "bar 10000000000000000000", BOTH),
    ("BARRE end node", *in_props("BARRE 2 1 2E19\n"), "barre", "node 20000000000000000000", BOTH),
    ("CARA", *in_props("CARA 1E19 SX 1 IZ 1\n"), "cara", "bar 10000000000000000000", BOTH),
    ("CARA VAR", *in_props("CARA VAR PARA 1E19\nOR SX 1 IZ 1\nMI SX 2 IZ 1\nEX SX 3 IZ 1\n"), "cara var", "bar 10000000000000000000", BOTH),
    ("CARA PSE", *in_props("CARA PSE 1E19 SX 0.5 IZ 0.01 ZONE KFY 5000\n"), "cara pse", "bar 10000000000000000000",
     BOTH),
    ("CONS", *in_props("CONS 1E19 E 6E7\n"), "cons", "bar 10000000000000000000", BOTH),
    ("BETA", *in_props("BETA 1E19 30\n"), "beta", "bar 10000000000000000000", BOTH),
    ("EXC", *in_props("EXC 1E19 OR 0 1\n"), "exc", "bar 10000000000000000000", BOTH),
    ("ART", *in_props("ART 1E19 OR RZ\n"), "art", "bar 10000000000000000000", BOTH),
    ("APPUI", *in_props("APPUI 1E19 DX\n"), "appui", "node 10000000000000000000", BOTH),
    ("APPUI NOEUD", *in_props("APPUI 3 DX NOEUD 1E19\n"), "appui", "node 10000000000000000000", BOTH),
    ("APPUI EL", *in_props("APPUI 1E19 EL DI 1 1 1 1 1 1\n"), "appui", "node 10000000000000000000", BOTH),
    ("a nodal load", *in_load("NOEUD 1E19 FY -1\n"), "charg", "node 10000000000000000000", BOTH),
    ("a bar load", *in_load("BARRE 1E19 UNI FY -1\n"), "barre-load", "bar 10000000000000000000", BOTH),
    ("a support displacement", *in_load("APPUI 1E19 DY 0.01\n"), "charg appui", "node 10000000000000000000", BOTH),
    ("a temperature", *in_load("TEMP 1E19 UNI 20\n"), "charg", "bar 10000000000000000000", BOTH),
    ("an imposed strain", *in_load("DEFOR 1E19 UNI DX 1E-4\n"), "defor", "bar 10000000000000000000", BOTH),
    ("GET", cantilever(reads="GET DEPLA NOEUD 1E19\n"), 12, "get", "node 10000000000000000000", STRICT),
    ("ACTIVER BARRE", *in_props("ACTIVER BARRE 1,1E19\n"), "activer", "bar 10000000000000000000", STRICT),
    ("ACTIVER APPUI", *in_props("ACTIVER APPUI 1E19\n"), "activer", "node 10000000000000000000", STRICT),
    ("TABLIER", *in_props("TABLIER\nBARRE 1,1E19\nZONE_TRANS\n1 LARG 3.5\nCLASSE TRAFIC 2\nFIN\n", at=1), "tablier",
     "bar 10000000000000000000", LENIENT),
    ("CABLE", *in_props("CABLE 1\nBARRE 1,1E19\nFIN\n", at=1), "cable", "bar 10000000000000000000", LENIENT),
    ("PHASAGE block activation", *in_props("PHASAGE 1\nACTIVER BARRE 1,1E19\nFIN\n", at=1), "phasage",
     "bar 10000000000000000000", LENIENT),
    ("PHASAGE block loads", *in_props("PHASAGE 1\nACTIVER BARRE 1\nCHARG\nNOEUD 1E19 FY -1\nFIN\nFIN\n", at=3), "phasage",
     "node 10000000000000000000", LENIENT),
    # Load cases, sections, materials and the other numbered records a deck names.
    ("CHARG", *in_props("CHARG 1E19\nNOEUD 2 FY -5\nFIN\n"), "charg", "load case 10000000000000000000", BOTH),
    ("CHARG COMB", *in_reads("CHARG -1E19 COMB\nCHARG 1 2\nFIN\n"), "charg", "load case -10000000000000000000", BOTH),
    ("a combined term", *in_reads("CHARG 5 COMB\nCHARG 1,1E19 2\nFIN\n", at=1), "charg comb",
     "load case 10000000000000000000", BOTH),
    ("RESU CHARG", *in_reads("RESU CHARG 1E19\nNOEUD 2\nFIN\n"), "resu", "load case 10000000000000000000", BOTH),
    ("RESU COMB", *in_reads("RESU COMB 1E30\nNOEUD 2\nFIN\n"), "resu", "load case 1000000000000000000000000000000",
     BOTH),
    ("RESU ENV", *in_reads("RESU ENV 1E19\nNOEUD 2\nFIN\n"), "resu", "envelope 10000000000000000000", BOTH),
    ("RESU ETAT", *in_reads("RESU ETAT 1E19\nNOEUD 2\nFIN\n"), "resu", "phase 10000000000000000000", BOTH),
    ("RESU PHASAGE", *in_reads("RESU PHASAGE 1E19\nNOEUD 2\nFIN\n"), "resu", "PHASAGE 10000000000000000000", BOTH),
    ("RESU SURCH", *in_reads("RESU SURCH 1E19\nNOEUD 2\nFIN\n"), "resu", "traffic case 10000000000000000000", LENIENT),
    ("a RESU line's source", *in_reads("RESU\nCHARG 1E19 NOEUD 2\nFIN\n", at=1), "resu",
     "load case 10000000000000000000", LENIENT),
    ("GET CHARG", *in_reads("GET DEPLA NOEUD 2 CHARG 1E19\n"), "get", "load case 10000000000000000000", STRICT),
    ("EXEC FLAMBEMENT CHARG", *in_reads("EXEC FLAMBEMENT CHARG 1E19\n"), "exec flambement",
     "load case 10000000000000000000", BOTH),
    ("EXEC FLAMBEMENT VAR", *in_reads("EXEC FLAMBEMENT CTE CHARG 1 VAR CHARG 1E19\n"), "exec flambement",
     "load case 10000000000000000000", BOTH),
    ("EXEC FLAMBEMENT CTE ETAT", *in_reads("EXEC FLAMBEMENT CTE ETAT 1E19 VAR CHARG 1\n"), "exec flambement",
     "phase 10000000000000000000", BOTH),
    ("EXEC SPECTRE REPONSE", *in_reads("EXEC SPECTRE REPONSE 1E19\n"), "exec spectre", "response 10000000000000000000",
     LENIENT),
    ("EXEC HISTORIQUE", *in_reads("EXEC HISTORIQUE 1,1E19\n"), "exec historique", "accelerogram 10000000000000000000",
     LENIENT),
    ("ETAT", *in_reads("ETAT 1E19\n"), "etat", "phase 10000000000000000000", STRICT),
    ("CARA SECTION", *in_props("CARA 1 SECTION 1E19\n"), "cara", "section 10000000000000000000", BOTH),
    ("CARA SECTION ARMA", *in_props("CARA 1 SECTION 1 ARMA 1E19\n"), "cara", "armature 10000000000000000000", BOTH),
    ("CONS MAT", *in_props("CONS 1 MAT 1E19\n"), "cons", "material 10000000000000000000", BOTH),
    ("PHASAGE block ETAT", *in_props("PHASAGE 1\nETAT 1E19\nFIN\n", at=1), "phasage", "phase 10000000000000000000",
     LENIENT),
    ("PHASAGE block TENDRE", *in_props("PHASAGE 1\nTENDRE CABLE 1,1E19\nFIN\n", at=1), "phasage",
     "cable 10000000000000000000", LENIENT),
    ("INCENDIE CHARG", *in_props("INCENDIE 1\nFEU 1\nCHARG 1E19\nFIN\n", at=2), "incendie",
     "load case 10000000000000000000", LENIENT),
    ("ENV term", *in_reads("ENV 1\nCHARG 1,1E19 1.35\nFIN\n", at=1), "env", "load case 10000000000000000000", LENIENT),
]
OUTSIDE = "lies outside the 64-bit range of ids (-9223372036854775808 to 9223372036854775807)"


PAST_RANGE_RUNS = [(mode, *case[:-1]) for case in PAST_RANGE for mode in case[-1]]


@pytest.mark.parametrize("mode, what, deck, line, context, named", PAST_RANGE_RUNS,
                         ids=[f"{c[1]}, {c[0]}" for c in PAST_RANGE_RUNS])
def test_an_id_past_the_64_bit_range_is_refused_or_left_out_on_its_line(tmp_path, mode, what, deck, line, context,
                                                                        named):
    stage, text, notes = outcome(mode, deck, tmp_path)
    if mode == "strict":
        assert stage == "refused" and f"line {line}: malformed {context}: {named} {OUTSIDE}" in text, text
        return
    # Left out: the cantilever is what it was, and its tip moves as it did.
    assert f"# NOTE: line {line}: {context.upper()} {named} {OUTSIDE} -- left out" in notes, notes
    assert stage == "ran", text
    tip = float(re.search(r"RESU CHARG 1 NOEUD 2 disp: .*\bdy (\S+)", text)[1])
    assert abs(tip - TIP) <= 1e-9 * abs(TIP), text


@pytest.mark.parametrize("mode", ["strict", "lenient"])
@pytest.mark.parametrize("item, named", [("NOEUD 2,1E19", "NOEUD node 10000000000000000000"),
                                         ("APPUI 1E19", "APPUI node 10000000000000000000"),
                                         ("BARRE 1E30", "BARRE bar 1000000000000000000000000000000"),
                                         ("CABLE 1,-1E19", "CABLE cable -10000000000000000000"),
                                         ("MODE 1E19", "MODE id 10000000000000000000"),
                                         ("FLAMBEMENT 2E19", "FLAMBEMENT id 20000000000000000000")])
def test_a_resu_item_naming_an_id_past_the_range_is_refused_or_left_out(tmp_path, mode, item, named):
    stage, text, notes = outcome(mode, cantilever(reads=f"RESU CHARG 1\n{item}\nFIN\n"), tmp_path)
    if mode == "strict":
        assert stage == "refused" and f"line 13: malformed resu: {named} {OUTSIDE}" in text, text
    else:
        assert stage == "ran" and f"# NOTE: line 13: RESU {named} {OUTSIDE} -- the item is left out" in notes, notes


# Two cantilevers whose tips 1E19 and 2E19 both saturated onto the largest id: one clamped-clamped
# frame whose tip moved -1.3846e-4 instead of -1.3889e-3; and two bars 1E19 and 2E19, one bar.
MERGED_TIPS = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 0 1\nNOEUD 1E19 5 0\nNOEUD 2E19 5 1\nBARRE 1 1 1E19\n"
               "BARRE 2 2 2E19\nCARA 1,2 SX 0.5 IZ 0.01\nCONS 1,2 E 3E7\nAPPUI 1,2 DX DY RZ\nCHARG 1\n"
               "NOEUD 1E19 FY -10\nFIN\nEXEC CHARG\nGET DEPLA NOEUD 1E19\nEC 'dy' $dy\n")
MERGED_BARS = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1E19 1 2\nBARRE 2E19 2 3\n"
               "CARA 1E19,2E19 SX 0.5 IZ 0.01\nCONS 1E19,2E19 E 3E7\nAPPUI 1 DX DY RZ\nCHARG 1\nNOEUD 3 FY -10\nFIN\n"
               "EXEC CHARG\n")


@pytest.mark.parametrize("deck, lines", [
    (MERGED_TIPS, [4, 5, 6, 7, 12]),
    (MERGED_TIPS.replace("E19", "E30"), [4, 5, 6, 7, 12]),
    (MERGED_BARS, [5, 6, 7, 8]),
], ids=["tips 1E19", "tips 1E30", "bars 1E19"])
def test_ids_past_the_range_never_merge(tmp_path, deck, lines):
    stage, text, _ = outcome("strict", deck, tmp_path)
    assert stage == "refused" and f"line {lines[0]}: malformed" in text and OUTSIDE in text, text
    stage, text, notes = outcome("lenient", deck, tmp_path)
    assert [int(n) for n in re.findall(r"^# NOTE: line (\d+): .* lies outside the 64-bit range", notes, re.M)] == lines
    assert "-1.3846" not in text and "-0.00013846" not in text, text


@pytest.mark.parametrize("listed, more", [("1E19,2E19", 1), ("1E19 A 1E25 PAS 1E19", 999999)])
def test_a_list_past_the_range_is_left_out_with_one_note(tmp_path, listed, more):
    # A range of a few tokens names a million ids: one note for the line, not one per id.
    stage, text, notes = outcome("lenient", in_props(f"NOEUD 2,{listed} 5 0\n")[0], tmp_path)
    assert stage == "ran", text
    assert notes.count(OUTSIDE) == 1 and (f"# NOTE: line 8: NOEUD node 10000000000000000000 {OUTSIDE} -- left out, "
                                          f"with {more} more ids of its list\n") in notes + "\n", notes[:1000]


def test_a_generation_past_the_range_is_left_out_with_one_note(tmp_path):
    stage, text, notes = outcome("lenient", in_props("GENER 1000000 NOEUD DI 1E19 X 1\n")[0], tmp_path)
    assert stage == "ran", text
    assert notes.count("GENER") == 1 and re.search(r"^# NOTE: line 8: GENER the id of node 1 of 1000000 passes "
                                                   r"9007199254740992 \(2\^53\), .* -- left out, with 999999 more of "
                                                   r"its nodes$", notes, re.M), notes[:1000]


def three_cases(first, second):
    """The cantilever under 10, 20 and 30 at its tip in cases `first`, `second` and 3 (lines 8, 11 and
    14), with a RESU block for each (lines 18, 21, 24) and a GET of case `second` (line 27)."""
    return ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7\n"
            f"APPUI 1 DX DY RZ\nCHARG {first}\nNOEUD 2 FY -10\nFIN\nCHARG {second}\nNOEUD 2 FY -20\nFIN\n"
            "CHARG 3\nNOEUD 2 FY -30\nFIN\nEXEC CHARG\n" +
            "".join(f"RESU CHARG {n}\nNOEUD 2\nFIN\n" for n in (first, second, 3)) +
            f"GET DEPLA NOEUD 2 CHARG {second}\nEC 'dy' $dy\n")


def tip_deflections(mode, text):
    """The tip deflections the strict tables (and the GET) or the lenient prints show, in order."""
    if mode == "strict":
        rows = re.findall(r"^ +2 +\S+ +(\S+) ", text, re.M) + re.findall(r"^dy (\S+)$", text, re.M)
    else:
        rows = re.findall(r"^RESU CHARG \S+ NOEUD 2 disp: .*\bdy (\S+)", text, re.M)
    return [float(v) for v in rows]


@pytest.mark.parametrize("mode", ["strict", "lenient"])
@pytest.mark.parametrize("first, second", [("1", "2"), ("9223372036854775807", "-9223372036854775808")])
def test_cases_at_the_ends_of_the_range_print_each_its_own_value(tmp_path, mode, first, second):
    stage, text, _ = outcome(mode, three_cases(first, second), tmp_path)
    assert stage == "ran", text
    expected = [TIP, 2 * TIP, 3 * TIP] + ([2 * TIP] if mode == "strict" else [])
    shown = tip_deflections(mode, text)
    assert len(shown) == len(expected), text
    assert all(abs(s - e) <= 1e-4 * abs(e) for s, e in zip(shown, expected)), text


@pytest.mark.parametrize("first, second", [("1E19", "2E19"), ("-1E19", "1E30")])
def test_cases_past_the_range_never_merge(tmp_path, first, second):
    # Both numbers saturated onto the largest id: RESU CHARG and GET of the second case showed the first.
    stage, text, _ = outcome("strict", three_cases(first, second), tmp_path)
    assert stage == "refused" and f"line 8: malformed charg: load case {float(first):.0f} {OUTSIDE}" in text, text
    stage, text, notes = outcome("lenient", three_cases(first, second), tmp_path)
    assert stage == "ran", text
    assert [int(n) for n in re.findall(r"^# NOTE: line (\d+): .* lies outside the 64-bit range", notes, re.M)] == \
        [8, 11, 18, 21], notes
    # Only case 3 is solved and printed.
    assert "solved 1 load case(s)" in text
    shown = tip_deflections("lenient", text)
    assert len(shown) == 1 and abs(shown[0] - 3 * TIP) <= 1e-9 * abs(3 * TIP), text


# Intervals near 2^53, past which not every whole number is a double: one whose values round would
# name a node, bar or case twice and skip its neighbour (NOEUD 2^53 A 2^53+4 loaded node 2^53 twice).
B = 2**53
# Ids a deck can write (each one a double): nodes, bars and load cases of the base deck.
NEAR_2_53 = [B - 4, B - 3, B - 2, B - 1, B, B + 2, B + 4, B + 6, B + 8, 2 * B, 2 * B + 4, 2 * B + 8]


def near_2_53(props="", load="", reads=""):
    """Nodes, bars and cases numbered NEAR_2_53, case i loading node 3 by -(i+1); then `props`, a case 1
    with `load` and `reads`. Returns the deck and the line of the first line of the three."""
    lines = ["OPTION PLANE", "NOEUD 1 0 0", "NOEUD 2 5 0", "NOEUD 3 10 0", "BARRE 1 1 2"]
    for four in range(0, len(NEAR_2_53), 4):
        ids = ",".join(map(str, NEAR_2_53[four:four + 4]))
        lines += [f"NOEUD {ids} 5 0", f"BARRE {ids} 1 2"]
    lines += ["CARA TOUT SX 0.5 IZ 0.01", "CONS TOUT E 3E7", "APPUI 1 DX DY RZ"]
    for i, case in enumerate(NEAR_2_53):
        lines += [f"CHARG {case}", f"NOEUD 3 FY -{i + 1}", "FIN"]
    first = len(lines) + 1
    if props:
        return "\n".join(lines + [props]) + "\n", first
    if load:
        return "\n".join(lines + ["CHARG 1", load, "FIN"]) + "\n", first + 1
    return "\n".join(lines + [reads]) + "\n", first


def term_of_case_5(interval):
    """Case 5 combining the cases of `interval`; the line of that term."""
    deck, line = near_2_53(reads=f"CHARG 5 COMB\nCHARG {interval} 1\nFIN")
    return deck, line + 1


def combined_cases(script):
    """The cases the combined case 5 takes, by the loads it copies from them."""
    lc = re.search(r'^(lc\d+) = m\.load_case\("case 5"\)$', script, re.M)
    if not lc:
        return []
    return [NEAR_2_53[int(i) - 1] for i in re.findall(rf"^{lc[1]}\.nodal_force\(nodes\[3\], fx=0, fy=-(\d+),", script,
                                                       re.M)]


def ids_named(pattern):
    return lambda script: [int(i) for i in re.findall(pattern, script, re.M)]


def faire(interval):
    """The bounds of the FAIRE loop that takes the values of `interval` (start A end [PAS step])."""
    start, _, rest = interval.partition(" A ")
    end, _, step = rest.partition(" PAS ")
    return f"{start}, {end}, {step or (1 if int(end) >= int(start) else -1)}"


# (what, the deck with `{r}` for the interval and its line, the ids the script gives that line, left out as,
# how messages name the interval)
INTERVAL_USERS = [
    ("NOEUD", lambda r: near_2_53(props=f"NOEUD {r} 7 0"), ids_named(r"^nodes\[(\d+)\] = m\.add_node\(7, 0, 0\)"),
     "left out", "interval "),
    ("APPUI", lambda r: near_2_53(props=f"APPUI {r} DX DY"), ids_named(r'^m\.support\(nodes\[(\d+)\], dofs="dx dy"\)'),
     "left out", "interval "),
    ("a nodal load", lambda r: near_2_53(load=f"NOEUD {r} FY -70"),
     ids_named(r"\.nodal_force\(nodes\[(\d+)\], fx=0, fy=-70,"), "left out", "interval "),
    ("BARRE", lambda r: near_2_53(props=f"BARRE {r} 1 3"),
     ids_named(r"^bars\[(\d+)\] = m\.add_bar\(nodes\[1\], nodes\[3\]"), "left out", "interval "),
    ("a bar load", lambda r: near_2_53(load=f"BARRE {r} UNI FY -70"),
     ids_named(r"\.bar_uniform\(bars\[(\d+)\], wx=0, wy=-70,"), "left out", "interval "),
    ("a combined term", term_of_case_5, combined_cases, "left out", "interval "),
    ("POUR", lambda r: near_2_53(props=f"POUR I = {r} <<\nNOEUD I 7 0\n>>"),
     ids_named(r"^nodes\[(\d+)\] = m\.add_node\(7, 0, 0\)"), "left out with its block", "interval "),
    # A counted loop takes deb + pas * j: the same values, judged whole before its first pass.
    ("FAIRE", lambda r: near_2_53(props=f"FAIRE I = {faire(r)} <<\nNOEUD I 7 0\n>>"),
     ids_named(r"^nodes\[(\d+)\] = m\.add_node\(7, 0, 0\)"), "left out with its block", "FAIRE I = "),
    ("FAIRE in a load case", lambda r: near_2_53(load=f"FAIRE I = {faire(r)} << NOEUD I FY -70 >>"),
     ids_named(r"\.nodal_force\(nodes\[(\d+)\], fx=0, fy=-70,"), "left out with its block", "FAIRE I = "),
]
# (what, the interval, the ids it names, or the value that rounds and the count, as the message writes them)
INTERVALS = [
    ("below 2^53", f"{B - 4} A {B - 1}", [B - 4, B - 3, B - 2, B - 1]),
    ("up to 2^53", f"{B - 2} A {B}", [B - 2, B - 1, B]),
    ("past 2^53 by twos", f"{B} A {B + 8} PAS 2", [B, B + 2, B + 4, B + 6, B + 8]),
    ("past 2^54 by fours, downward", f"{2 * B + 8} A {2 * B} PAS -4", [2 * B + 8, 2 * B + 4, 2 * B]),
    ("past 2^53 by ones", f"{B} A {B + 4}", (2, 5)),
    ("across 2^53", f"{B - 2} A {B + 2}", (4, 5)),
    ("past 2^53 by ones, downward", f"{B + 4} A {B}", (2, 5)),
    ("past 2^54 by twos", f"{2 * B} A {2 * B + 8} PAS 2", (2, 5)),
    ("past 2^53 by halves", f"{B} A {B + 2} PAS 0.5", (2, 5)),
]
INTERVAL_RUNS = [(mode, user, interval) for user in INTERVAL_USERS for interval in INTERVALS
                 for mode in ("strict", "lenient")]


@pytest.mark.parametrize("mode, user, interval", INTERVAL_RUNS,
                         ids=[f"{m}, {u[0]}, {i[0]}" for m, u, i in INTERVAL_RUNS])
def test_an_interval_names_each_id_once_or_its_line_is_refused_or_left_out(tmp_path, mode, user, interval):
    _, make_deck, named, left_out, series = user
    _, written, expected = interval
    deck, line = make_deck(written)
    try:
        script = convert(mode, deck, tmp_path)
    except ValueError as e:
        script, refusal = "", str(e)
    if isinstance(expected, list):
        assert script, refusal
        # Each id of the interval once, none twice, none skipped.
        assert sorted(named(script)) == sorted(expected), script
        return
    rounds = f"its value {expected[0]} of {expected[1]} passes 9007199254740992 (2^53)"
    if mode == "strict":
        assert not script and f"line {line}: {series}" in refusal and rounds in refusal, refusal
        return
    notes = [n for n in script.splitlines() if n.startswith("# NOTE:") and rounds in n]
    assert len(notes) == 1 and notes[0].startswith(f"# NOTE: line {line}: {series}"), notes
    assert notes[0].endswith(f"would repeat or skip -- {left_out}"), notes
    assert named(script) == [], script


@pytest.mark.parametrize("written, expected", [(f"{B} A {B + 8} PAS 4", [B, B + 4, B + 8]), (f"{B} A {B + 8}", None)])
def test_a_lenient_resu_item_prints_each_node_of_its_interval_once_or_is_left_out(tmp_path, written, expected):
    deck, line = near_2_53(reads=f"EXEC CHARG\nRESU CHARG {B}\nNOEUD {written}\nFIN")
    script = convert("lenient", deck, tmp_path)
    printed = [int(i) for i in re.findall(rf'^print\("RESU CHARG {B} NOEUD (\d+) disp:', script, re.M)]
    if expected:
        assert printed == expected, script
        return
    assert printed == [], script
    assert re.search(rf"^# NOTE: line {line + 2}: interval .* its value 2 of 9 passes .* -- left out$", script, re.M)
