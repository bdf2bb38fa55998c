"""Converted decks whose blocks carry numbers the script cannot use: the block is left out with a
note on its deck line, and the script compiles and runs to its end (or stops with a ValueError
that names what is missing)."""

import contextlib
import io
import re

import pytest

import brasquel
from test_st1_convert import check_shapes, run
from test_st1_sections import convert_file

PLANE = "OPTION PLANE\n"
FRAME = PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
# A portal with mass, for the spectral and time-history sections.
PORTAL = (PLANE + "NOEUD 1 0 0\nNOEUD 2 0 3\nNOEUD 3 4 3\nNOEUD 4 4 0\nBARRE 1 1 2\nBARRE 2 2 3\nBARRE 3 3 4\n"
          "APPUI 1 DX DY RZ\nAPPUI 4 DX DY RZ\nCARA 1 A 3 SX 0.1 IZ 0.001\nCONS 1 A 3 E 3E7 RO 25 G_DYN 10\n"
          "CHARG 1\nNOEUD 2 FX 10\nFIN\n")


def fire_slab(acier=1, materiau=1, section=1):
    return (FRAME + f"ACIER {acier}\nDIAMETRE 0.025\nFIN\nARMATURE 2\nACIER {acier} NOMBRE 5 ENROBAGE INF 0.05\nFIN\n"
            f"EXPOSITION 1 CN\nMATERIAU {materiau}\nFCK 30\nFIN\n"
            f"SECTION {section}\nEPAISSEUR 0.3 INF 1 MAILLE 0.05 MATERIAU {materiau}\nFIN\n"
            f"CARA 1,2 SECTION {section} ARMA 2\nCONS 1,2 E 3E4\nCHARG 1\nNOEUD 2 FY -0.01\nNOEUD 3 FX -0.5\nFIN\n"
            "FEU 1\nDUREE 30\nFIN\nINCENDIE 4\nFEU 1 CHARG 1\nFIN\n")


USABLE = "is not a usable block number (a whole number from 0 to 9223372036854774784, the largest double below 2^63) -- the block is left out"
FIRE_PART = ("is not a usable block number (a whole number from 0 to 9223372036854774784, the largest double below 2^63) -- the fire section is left "
             "out; its bars keep the section's properties")

# (deck, a note the script must carry): each of these used to put the number into a Python name.
DECKS = {
    "accelerogram": (PORTAL + "ACCELEROGRAMME -1\nPAS_TEMPS 0.01\nACCELERATION\nAX 0.1\nAX 0.2\nFIN\nEXEC HISTORIQUE\n",
                     f"line 16: ACCELEROGRAMME -1 {USABLE}"),
    "spectrum": (PORTAL + "SPECTRE -1\nEUROCODE\nHORIZONTAL AX 2.5 PERIODE 0.15 0.5 2\nFIN\n"
                 "SPECTRE 4 REPONSE\nSPECTRE -1\nPOND X 1\nFIN\nEXEC SPECTRE REPONSE 4\n",
                 f"line 21: SPECTRE 4 REPONSE names SPECTRE -1, which {USABLE}"),
    "fire material": (fire_slab(materiau=-1), f"line 20: SECTION 1 names MATERIAU -1, which {FIRE_PART}"),
    "fire section": (fire_slab(section=-1), f"line 19: SECTION -1 {USABLE}"),
    "steel grade": (fire_slab(acier=-1), f"line 13: ARMATURE 2 names ACIER -1, which {USABLE}"),
}


@pytest.mark.parametrize("name", sorted(DECKS))
def test_a_block_numbered_below_zero_is_left_out_and_the_script_compiles(tmp_path, name):
    deck, note = DECKS[name]
    script = convert_file(tmp_path, deck)
    check_shapes(script)
    assert f"# NOTE: {note}\n" in script
    # No name made of a number: force_-1, spectrum_-1_0, _fmat_-1, _ep_-1, _steel_-1.
    assert not re.search(r"\b[A-Za-z_]\w*_-\d", script)
    try:
        with contextlib.redirect_stdout(io.StringIO()):
            run(script)
    except ValueError as e:
        # The section left out leaves its bars without one: the model says so.
        assert name == "fire section" and "sx must be > 0" in str(e)


# A beam whose fixed end is node -1 and first bar is bar -1.
NEGATIVE_FRAME = (PLANE + "NOEUD -1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE -1 -1 2\nBARRE 2 2 3\nAPPUI -1 DX DY\n"
                  "APPUI 3 DY\nCARA -1,2 SX 0.5 IZ 0.01\nCONS -1,2 E 3E7\nCHARG 1\nNOEUD 2 FY -1\nFIN\n")
BAR_ENDS = ("effort @origin", "effort @end")

# (item, the ids the strict tables print, the lenient script's RESU prints), or (item, the refusal).
NEGATIVE_IDS = [
    ("NOEUD -1", [-1], ["NOEUD -1 disp"]),
    ("NOEUD 3,-1,3", [3, -1], ["NOEUD 3 disp", "NOEUD -1 disp"]),
    ("APPUI -1", [-1], ["APPUI -1 reaction"]),
    ("BARRE 2,-1", [2, 2, -1, -1], [f"BARRE {b} {end}" for b in (2, -1) for end in BAR_ENDS]),
    ("NOEUD -2", "NOEUD -2 names no node of the model"),
    ("NOEUD 3,-1,-2", "NOEUD -2 names no node of the model"),
    ("BARRE 2,-3", "BARRE -3 names no bar of the model"),
]


def printed_ids(text):
    """The first column of each table row printed: the ids of the rows."""
    return [int(line.split()[0]) for line in text.splitlines() if re.fullmatch(r"-?\d+", (line.split() or [""])[0])]


@pytest.mark.parametrize("case", NEGATIVE_IDS, ids=[c[0] for c in NEGATIVE_IDS])
def test_a_negative_resu_id_selects_what_it_names_and_is_refused_or_left_out_otherwise(tmp_path, case):
    item = case[0]
    script = convert_file(tmp_path, NEGATIVE_FRAME + f"RESU CHARG 1\n{item}\nFIN\n")
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        run(script)
    prints = [line.split(":")[0].removeprefix("RESU CHARG 1 ") for line in out.getvalue().splitlines()
              if line.startswith("RESU")]
    strict = NEGATIVE_FRAME + f"EXEC CHARG\nRESU CHARG 1\n{item}\nFIN\n"
    if len(case) == 3:
        assert prints == case[2]
        assert "# NOTE: line" not in script
        with contextlib.redirect_stdout(io.StringIO()) as tables:
            run(brasquel.import_st1(strict))
        assert printed_ids(tables.getvalue()) == case[1]
    else:
        assert prints == []
        assert f"# NOTE: line 15: RESU {case[1]} -- the item is left out\n" in script
        with pytest.raises(ValueError, match=f"^ST1 parse failed: parse error: line 16: malformed resu: {case[1]}$"):
            brasquel.import_st1(strict)


def staged_cables(cables):
    return (PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nCARA 1 A 2 SX 0.5 IZ 0.01\n"
            "MATERIAU 1\nFCK 30\nFIN\nCONS 1 A 2 MAT 1\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
            "PREC 1\nTENSION 1000 E 195000 SECTION 0.001\nFIN\n" + cables + "PHASAGE 1\nTENDRE 1\nETAT S1\nFIN\n")


@pytest.mark.parametrize("earlier, later", [("1,2", "1"), ("1", "1,2")])
def test_a_cable_defined_twice_is_the_later_block_in_every_line(tmp_path, earlier, later):
    cable = "CABLE 1\nPREC 1\nBARRE {}\nTRACE\nX 0 Y 0\nX 10 Y 0\nFIN\n"
    script = convert_file(tmp_path, staged_cables(cable.format(earlier) + cable.format(later)))
    assert "# NOTE: line 24: CABLE 1 is defined a second time -- this block replaces the earlier one\n" in script
    alone = convert_file(tmp_path, staged_cables(cable.format(later)))
    with contextlib.redirect_stdout(io.StringIO()):
        twice, once = run(script), run(alone)
    assert len(twice["tendons"][1]) == len(later.split(","))
    assert script.count("tl.prestress_losses(tendons[1]") == len(later.split(","))
    forces = [[ns["phs_res"].bar_force_at(ns["bars"][b], "N", 0.5, 0) for b in (1, 2)] for ns in (twice, once)]
    assert forces[0] == forces[1]


SPECTRAL = (PORTAL + "SPECTRE 1\nEUROCODE {}\nHORIZONTAL AX 2.5 Q {} PERIODE 0.15 0.5 2\nFIN\n"
            "SPECTRE 4 REPONSE\nSPECTRE 1\nPOND X 1\nCQC\nFIN\nAMORTISSEMENT 1\nMODE KSI {}\nPOND {}\nFIN\n"
            "EXEC MODE\nEXEC SPECTRE REPONSE 4\n")

# (deck, the note): each of these divided by zero or printed nan (or inf) as its answer.
VALUES = {
    "slab mesh of zero": (fire_slab().replace("MAILLE 0.05", "MAILLE 0"),
                          "line 20: SECTION 1 MAILLE 0 must be greater than 0 (the size of the fire mesh) -- the fire "
                          "section is left out; its bars keep the section's properties"),
    "negative damping ratio": (SPECTRAL.format("", 1, -0.05, 1),
                               "line 26: AMORTISSEMENT 1 KSI -0.05 must be at least 0 and below 1 (a ratio of the "
                               "critical damping) -- the block is left out"),
    "negative damping weight": (SPECTRAL.format("", 1, 0.05, -1),
                                "line 27: AMORTISSEMENT 1 POND -1 must be at least 0 (it scales the damping) -- the "
                                "block is left out"),
    "behaviour factor of zero": (SPECTRAL.format("REDUIT", 0, 0.05, 1),
                                 "line 18: SPECTRE 1 Q 0 must be greater than 0 (the behaviour factor divides the "
                                 "design spectrum) -- the block is left out"),
}


@pytest.mark.parametrize("name", sorted(VALUES))
def test_a_value_the_script_divides_by_is_checked_where_the_block_is_read(tmp_path, name):
    deck, note = VALUES[name]
    script = convert_file(tmp_path, deck)
    assert f"# NOTE: {note}\n" in script
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        run(script)
    words = set(re.findall(r"[a-z]+", out.getvalue().lower()))
    assert not words & {"nan", "inf"}, out.getvalue()
