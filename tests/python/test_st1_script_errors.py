"""A converted script speaks in the deck's terms: its own solve's error names the deck's nodes and
bars (the keys of `nodes` and `bars`), not the numbers the module gave them in the order the script
made them; and its buckling section finds the factor its table prints, whatever the loads' scale."""

import contextlib
import io
import re

import pytest

from st1_convert_modes import convert


def run(script):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(script, "converted.py", "exec"), {"__name__": "converted"})
    return out.getvalue()


# A plane beam on a pin and a roller, loaded at midspan; `extra` adds what the solve stops on.
BEAM = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\n{extra}BARRE 1 1 2\nBARRE 2 2 3\n"
        "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7 RO 25\nAPPUI 1 DX DY\nAPPUI 3 DY\nCHARG 1\nNOEUD 2 FY -10\nFIN\n")
STAGE = "ACTIVER BARRE 1,2\nACTIVER APPUI TOUT\nPHASAGE\nETAT 1\nRESU CHARG 1\nNOEUD 2\nFIN\n"
# (what, the lines before the bars, the lines after the load case, what the error names, what it must not)
FAULTS = [
    # The staged part holds bars 1 and 2 only: the strict deck converts, the whole model's solve stops.
    ("a node no bar holds", "NOEUD 9 20 0\n", STAGE, "of node 9)", "node 4"),
    ("a free node at the top of the range", "NOEUD 9223372036854775807 20 0\n", STAGE,
     "of node 9223372036854775807)", "node 4"),
    ("a bar of no length", "NOEUD 6 10 0\nBARRE 7 3 6\nCARA 7 SX 0.5 IZ 0.01\nCONS 7 E 3E7\n", "",
     "bar 7 has zero length", "bar 1 has"),
]


@pytest.mark.parametrize("mode", ["strict", "lenient"])
@pytest.mark.parametrize("what, extra, after, named, not_named", FAULTS, ids=[f[0] for f in FAULTS])
def test_the_script_s_solve_error_names_the_deck_s_ids(tmp_path, mode, what, extra, after, named, not_named):
    script = convert(mode, BEAM.format(extra=extra) + after, tmp_path)
    with pytest.raises(ValueError) as stopped:
        run(script)
    assert named in str(stopped.value) and not_named not in str(stopped.value), str(stopped.value)


# Deck nodes 11-13 and bars 21-22, which the module numbers 1-3 and 1-2, with a concrete for the
# staging; each later section's own call stops at the rotation node 12 leaves free.
FRAME = ("OPTION PLANE\nNOEUD 11 0 0\nNOEUD 12 5 0\nNOEUD 13 10 0\nBARRE 21 11 12\nBARRE 22 12 13\n"
         "CARA 21,22 A 2 SX 0.5 IZ 0.01\nMATERIAU 1\nFCK 30\nFIN\nCONS 21,22 A 2 MAT 1\nAPPUI 11 DX DY\n")
# (what, the section's lines): the static model is sound or solves nothing, the section's call is not.
SECTIONS = [
    # A staged part of bar 21 alone, pinned at node 11 and loaded at its free end 12.
    ("solve_phasage", "APPUI 13 DY\nCHARG 1\nNOEUD 12 FY -10\nFIN\nPHASAGE 1\nACTIVER BARRE 21\n"
                      "ACTIVER APPUI 11\nCHARG\nNOEUD 12 FY -10\nFIN\nETAT S1\nFIN\n"),
    # No load case, so no static solve: the reaction influence line meets the free rotation first.
    ("influence_line", "TABLIER\nBARRE 21,22\nZONE_TRANS\n1 LARG 3.5\nCLASSE TRAFIC 2\nFIN\nEXEC SURCH\n"),
]


@pytest.mark.parametrize("what, lines", SECTIONS, ids=[s[0] for s in SECTIONS])
def test_a_later_section_s_error_names_the_deck_s_ids(tmp_path, what, lines):
    with pytest.raises(ValueError) as stopped:
        run(convert("lenient", FRAME + lines, tmp_path))
    assert "at rz of node 12)" in str(stopped.value), str(stopped.value)


# A 10 m cantilever of two bars: a constant transverse load, a variable compression at its tip.
COLUMN = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nCARA 1,2 SX 0.5 IZ 0.01\n"
          "CONS 1,2 E 3E7\nAPPUI 1 DX DY RZ\nCHARG 1\nNOEUD 3 FY -1\nFIN\nCHARG 2\nNOEUD 3 FX {f}\nFIN\n"
          "EXEC FLAMBEMENT CTE CHARG 1 VAR CHARG 2\nRESU CHARG 1\nFLAMBEMENT 1\nFIN\n")


@pytest.mark.parametrize("f", [-1.0, -1e-8, -1e-14, -1e6])
def test_the_buckling_section_finds_the_factor_its_table_prints(tmp_path, f):
    # A bisection capped at a fixed 1e12 stopped "no inertia flip" below a load of about 1e-8.
    out = run(convert("strict", COLUMN.format(f=f), tmp_path))
    table = float(re.search(r"^ +1 +(\S+)$", out, re.M)[1])
    script = float(re.search(r"critical buckling factor lambda_1 = (\S+)", out)[1])
    assert abs(script - table) <= 1e-4 * table, out
    # The factor scales as 1 / F: 7405.99 at a unit load.
    assert abs(script * -f - 7405.994) <= 1e-5 * 7405.994, out
