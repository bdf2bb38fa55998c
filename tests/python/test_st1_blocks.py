"""Converted lenient decks with definition blocks: concretes and their materials, tendons with
eccentricities along the bar's local y, and a fire case that keeps one load case."""

import ast

import pytest

import brasquel

from test_st1_convert import check_shapes, run

PLANE = "OPTION PLANE\n"


def convert_file(tmp_path, deck):
    path = tmp_path / "deck.st1"
    path.write_text(deck, encoding="utf-8")
    script = brasquel.import_st1_file(str(path))
    check_shapes(script)
    return script


def test_concretes_and_their_materials(tmp_path):
    deck = (PLANE + "NOEUD 1 0 0\nNOEUD 2 10 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\nMATERIAU 1 'C30'\n"
            "FCK 30 RH 70 H 250 CIMENT R\nFIN\nCONS 1 MAT 1\nMATERIAU 2\nE BPEL FCK 40\nFIN\n")
    script = convert_file(tmp_path, deck)
    namespace = run(script)
    concretes, mats, m = namespace["concretes"], namespace["mats"], namespace["m"]
    assert sorted(concretes) == [1, 2]
    assert all(isinstance(c, brasquel.Concrete) for c in concretes.values())
    assert sorted(mats) == [1, 2]
    assert "mats[1] = m.add_material(E=concretes[1].modulus(28), nu=0.2)" in script
    assert concretes[1].modulus(28) > 0 and concretes[1].modulus(28) != concretes[2].modulus(28)
    assert m is not None


@pytest.mark.parametrize("word", ["ACI", "B3", "ACIB3"])
def test_an_accepted_creep_code_gets_no_note_and_runs(tmp_path, word):
    script = convert_file(tmp_path, PLANE + f"MATERIAU 3\nE {word} FCK 30\nFIN\n")
    assert "creep code" not in script
    same = run(convert_file(tmp_path, PLANE + "MATERIAU 3\nE ACI_B3 FCK 30\nFIN\n"))["concretes"][3]
    assert run(script)["concretes"][3].creep_coefficient(1000.0, 10.0) == same.creep_coefficient(1000.0, 10.0)


def test_a_refused_creep_code_stops_at_its_concrete_line(tmp_path):
    script = convert_file(tmp_path, PLANE + "MATERIAU 3\nE ACI318 FCK 30\nFIN\n")
    assert ("# NOTE: MATERIAU 3 creep code 'aci318' is not accepted by brasquel.Concrete -- the script stops at its "
            "Concrete line") in script
    with pytest.raises(ValueError):
        run(script)


@pytest.mark.parametrize("origin, extremity, udl", [(10, 0, -40.0), (0, 10, 40.0)])
def test_tendon_balancing_load_follows_the_bar_direction(tmp_path, origin, extremity, udl):
    deck = (PLANE + f"NOEUD 1 {origin} 0\nNOEUD 2 {extremity} 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\n"
            "CONS 1 E 3E7\nPREC 1\nTENSION 1000\nFIN\nCABLE 1\nPREC 1\nBARRE 1\nTRACE\nX 0 Y 0\nX 5 Y -0.5\n"
            "X 10 Y 0\nFIN\n")
    namespace = run(convert_file(tmp_path, deck))
    tendon = namespace["tendons"][1][0]
    # The sagging trace pushes up either way: local y is +Y along +X and -Y toward -X.
    assert tendon.balancing_udl(10) == pytest.approx(udl, rel=1e-12)


def test_a_fire_case_keeps_its_load_case(tmp_path):
    deck = (PLANE + "NOEUD 1 0 0\nNOEUD 2 10 0\nBARRE 1 1 2\nAPPUI 1 DX DY RZ\nCARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7\n"
            "CHARG 1\nNOEUD 2 FY -1\nFIN\nCHARG 2\nNOEUD 2 FY -2\nFIN\nCHARG 3\nNOEUD 2 FY -3\nFIN\n"
            "FEU 1\nTEMP 900 DUREE 60\nFIN\nINCENDIE 4\nFEU 1 CHARG 2\nFIN\n")
    script = convert_file(tmp_path, deck)
    assert ("# NOTE: INCENDIE 4 keeps only load case 2 in this script (the fire solve needs a one-case model); "
            "load case(s) [1, 3] of the deck are not emitted.") in script
    namespace = run(script)
    res, nodes = namespace["res"], namespace["nodes"]
    assert res.node_disp(nodes[2], "dy", 0) == pytest.approx(-2 * 10.0**3 / (3 * 3e7 * 0.01), rel=1e-9)


@pytest.mark.parametrize("reference, note", [
    ("SPECTRE 1\n", None),
    ("", "# NOTE: SPECTRE 4 REPONSE is still open at the end of the deck without a SPECTRE reference -- discarded"),
])
def test_a_response_still_open_at_the_end_of_the_deck(tmp_path, reference, note):
    deck = (PLANE + "NOEUD 1 0 0\nNOEUD 2 1 0\nBARRE 1 1 2\nAPPUI 1 DX DY RZ\nCARA 1 SX 1 IZ 1E-6\n"
            "CONS 1 E 1E6 RO 10 G_DYN 10\nSPECTRE 1\nEUROCODE\nHORIZONTAL AX 2.5 PERIODE 0.15 0.5 2\nFIN\n"
            "EXEC SPECTRE REPONSE 4\nSPECTRE 4 REPONSE\nPOND X 1\n" + reference)
    script = convert_file(tmp_path, deck)
    namespace = run(script)
    if note:
        assert note in script and namespace["resp_base"] == {}
    else:
        assert "REPONSE is still open" not in script and namespace["resp_base"][4] > 0


BLOCK_DECKS = {
    "dynamics": "SPECTRE 1\nEUROCODE\nHORIZONTAL AX 2.5 PERIODE 0.15 0.5 2\nFIN\nSPECTRE 4 REPONSE\nSPECTRE 1\nFIN\n"
                "AMORTISSEMENT 1\nMODE KSI 0.02\nFIN\nACCELEROGRAMME 2 'x'\nACCELERATION\nAX 1\n",
    "fire": "ACIER 1 'HA \"25\"'\nDIAMETRE 0.025\nFIN\nARMATURE 2 '\\'\nACIER 1\nFIN\nEXPOSITION 1 CN\n"
            "SECTION 3 '\"\"\"'\nEPAISSEUR 0.2\nFIN\nFEU 1 'a'\nINCENDIE 2\nFEU 1\n",
    "traffic": "TABLIER\nBARRE 1\nZONE_TRANS\n1 LARG q\nCLASSE x\nFIN\nENV 1 COMB 'E'\nCHARG 1 1.35\nSURCH 1\n",
}


@pytest.mark.parametrize("family", sorted(BLOCK_DECKS))
def test_block_decks_give_scripts_that_run(tmp_path, family):
    deck = PLANE + "NOEUD 1 0 0\nNOEUD 2 10 0\nBARRE 1 1 2\nAPPUI 1 DX DY RZ\nCARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7\n"
    script = convert_file(tmp_path, deck + BLOCK_DECKS[family])
    tree = ast.parse(script)
    assert ast.get_docstring(tree, clean=False).startswith("Auto-generated")
    run(script)
