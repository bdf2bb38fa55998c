"""Deck ids are the whole numbers their digits write, up to 2^63-1: two ids past 2^53 that round to
one double stay two nodes, bars or load cases. A value that holds no id exactly (computed from a
number a double rounds) is refused on its line (strict) or left out with a note naming it (lenient)."""

import contextlib
import io
import re

import pytest

import brasquel
from st1_convert_modes import convert

E, I, L, P = 3e7, 0.01, 5.0, 10.0
TIP = -P * L**3 / (3 * E * I)


def run(script):
    """What the script prints and its namespace."""
    out = io.StringIO()
    namespace = {"__name__": "converted"}
    with contextlib.redirect_stdout(out):
        exec(compile(script, "converted.py", "exec"), namespace)
    return out.getvalue(), namespace


def two_cantilevers(a, b, extra=""):
    """Two 5 m cantilevers clamped at nodes 1 and 2, their tips `a` and `b` 1 m apart; `a` is loaded."""
    return (f"OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 0 1\nNOEUD {a} 5 0\nNOEUD {b} 5 1\nBARRE 1 1 {a}\n"
            f"BARRE 2 2 {b}\nCARA 1,2 SX 0.5 IZ 0.01\nCONS 1,2 E 3E7\nAPPUI 1,2 DX DY RZ\n{extra}CHARG 1\n"
            f"NOEUD {a} FY -10\nFIN\nEXEC CHARG\nGET DEPLA NOEUD {a}\nEC 'dy' $dy\n")


# Pairs of ids one double apart or on the same double; written as integers, with an exponent, signed.
# (what, the two ids as written, the whole number of the first)
PAIRS = [
    ("2^53+1 and 2^53", "9007199254740993", "9007199254740992", 2**53 + 1),
    ("2^63-1 and 2^63-2", "9223372036854775807", "9223372036854775806", 2**63 - 1),
    ("-2^53-1 and -2^53", "-9007199254740993", "-9007199254740992", -2**53 - 1),
    ("an exponent's digits", "9.007199254740993E15", "9007199254740992", 2**53 + 1),
    ("a point and zeros", "9007199254740993.000", "9007199254740992", 2**53 + 1),
]


@pytest.mark.parametrize("mode", ["strict", "lenient"])
@pytest.mark.parametrize("what, a, b, whole", PAIRS, ids=[p[0] for p in PAIRS])
def test_two_tips_one_double_apart_stay_two_cantilevers(tmp_path, mode, what, a, b, whole):
    out, ns = run(convert(mode, two_cantilevers(a, b), tmp_path))
    assert sorted(ns["nodes"]) == sorted([1, 2, whole, int(b)])
    # Merged, the two cantilevers were one clamped beam: -1.736e-4 instead of -PL^3/3EI.
    tip = ns["res"].node_disp(ns["nodes"][whole], "dy", 0)
    assert abs(tip - TIP) <= 1e-9 * abs(TIP)
    assert ns["res"].node_disp(ns["nodes"][int(b)], "dy", 0) == 0.0
    if mode == "strict":
        assert abs(float(re.search(r"^dy (\S+)$", out, re.M)[1]) - TIP) <= 1e-6 * abs(TIP), out


@pytest.mark.parametrize("mode", ["strict", "lenient"])
def test_tout_names_each_id_past_2_53(tmp_path, mode):
    # TOUT gave every id as a double: bars 2^63-1 and 2^63-2 were one, and one of them had no section.
    deck = two_cantilevers("9", "8", extra="").replace("BARRE 1 1 9\nBARRE 2 2 8\nCARA 1,2 SX 0.5 IZ 0.01\nCONS 1,2",
                                                        "BARRE 9223372036854775807 1 9\nBARRE 9223372036854775806 2 8\n"
                                                        "CARA TOUT SX 0.5 IZ 0.01\nCONS TOUT")
    deck = deck.replace("NOEUD 9 FY -10", "NOEUD 9,8 FY -10")
    script = convert(mode, deck, tmp_path)
    assert "placeholder" not in script
    _, ns = run(script)
    for tip in (9, 8):
        assert abs(ns["res"].node_disp(ns["nodes"][tip], "dy", 0) - TIP) <= 1e-9 * abs(TIP)


def two_cases(first, second):
    """The cantilever under 10 in case `first` and 4.375 in case `second`, a RESU table for each."""
    return ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7\n"
            f"APPUI 1 DX DY RZ\nCHARG {first}\nNOEUD 2 FY -10\nFIN\nCHARG {second}\nNOEUD 2 FY -4.375\nFIN\n"
            "EXEC CHARG\n" + "".join(f"RESU CHARG {n}\nNOEUD 2\nFIN\n" for n in (first, second)))


@pytest.mark.parametrize("mode", ["strict", "lenient"])
@pytest.mark.parametrize("first, second", [("9223372036854775807", "9223372036854775806"),
                                           ("9007199254740993", "9007199254740992")])
def test_two_cases_one_double_apart_print_each_its_own_values(tmp_path, mode, first, second):
    out, _ = run(convert(mode, two_cases(first, second), tmp_path))
    assert "solved 2 load case(s)" in out
    if mode == "strict":
        shown = [float(v) for v in re.findall(r"^ +2 +\S+ +(\S+) ", out, re.M)]
    else:
        shown = [float(v) for v in re.findall(r"^RESU CHARG \d+ NOEUD 2 disp: .*\bdy (\S+)", out, re.M)]
    expected = [TIP, 0.4375 * TIP]  # the second: -6.0764e-4
    assert len(shown) == 2 and all(abs(s - e) <= 1e-4 * abs(e) for s, e in zip(shown, expected)), out


ROUNDED = "is computed from a number past 2^53 that a double does not hold, so it names no exact id"
UNHELD = "is, or is computed from, a number past 2^53 that a double does not hold, so the values would not be the deck's"
# Ids computed from a number a double rounds: (what, the lines after node 1 (line 3 on), the line
# refused, what the refusal says, what the lenient note says goes). An id is refused where it is
# used; a series (an interval, a loop) where it is written, whole, as one whose values round.
COMPUTED = [
    ("a scalar variable", "n = 9007199254740993\nNOEUD n 5 0\n", 4, f"node 9007199254740992 {ROUNDED}", "left out"),
    ("a list variable", "l = 9007199254740993, 7\nNOEUD l 5 0\n", 4, f"node 9007199254740992 {ROUNDED}",
     "left out, with 1 more ids of its list"),
    ("an array element", "DIM v(2)\nv(1) = 9007199254740993\nNOEUD v(1) 5 0\n", 5, f"node 9007199254740992 {ROUNDED}",
     "left out"),
    ("an expression", "NOEUD 9007199254740993+0 5 0\n", 3, f"node 9007199254740992 {ROUNDED}", "left out"),
    # Past 2^53 a double holds no fraction: 2^53+1.5 read as 2^53+2, 2^53+0.5 as 2^53.
    ("a literal with a fraction", "NOEUD 9007199254740993.5 5 0\n", 3, f"node 9007199254740994 {ROUNDED}",
     "left out"),
    ("a load case with a fraction", "CHARG -9007199254740992.5\nNOEUD 1 FX 1\nFIN\n", 3,
     f"load case -9007199254740992 {ROUNDED}", "left out"),
    # Small, but still off by the rounding of the number it is computed from.
    ("a difference", "NOEUD 9007199254740993-9007199254740990 5 0\n", 3, f"node 2 {ROUNDED}", "left out"),
    ("a bar's end node", "n = 9007199254740993\nBARRE 1 1 n\n", 4, f"node 9007199254740992 {ROUNDED}", "left out"),
    ("a load case", "n = 9007199254740993\nCHARG n\nNOEUD 1 FX 1\nFIN\n", 4,
     f"load case 9007199254740992 {ROUNDED}", "left out"),
    ("an interval's end", "NOEUD 9007199254740993 A 9007199254740995 PAS 2 5 0\n", 3,
     f"interval 9007199254740993 A 9007199254740995 PAS 2: a bound {UNHELD}", "left out"),
    ("a POUR value", "POUR I = 7, 9007199254740993 <<\nNOEUD I 5 0\n>>\n", 3, f"POUR I: its value 2 of 2 {UNHELD}",
     "left out with its block"),
    ("a FAIRE bound", "FAIRE I = 9007199254740993, 9007199254740995, 2 <<\nNOEUD I 5 0\n>>\n", 3,
     f"FAIRE I: a bound {UNHELD}", "left out with its block"),
]


@pytest.mark.parametrize("what, lines, line, says, left_out", COMPUTED, ids=[c[0] for c in COMPUTED])
def test_an_id_computed_from_a_rounded_number_is_refused_or_left_out(tmp_path, what, lines, line, says, left_out):
    deck = "OPTION PLANE\nNOEUD 1 0 0\n" + lines
    with pytest.raises(ValueError) as refused:
        brasquel.import_st1(deck)
    assert f"line {line}: " in str(refused.value) and says in str(refused.value), str(refused.value)
    script = convert("lenient", deck, tmp_path)
    notes = [n for n in script.splitlines() if n.startswith("# NOTE:") and "past 2^53" in n]
    assert len(notes) == 1 and notes[0].startswith(f"# NOTE: line {line}: ") and says in notes[0], notes
    assert notes[0].endswith(f"-- {left_out}"), notes
    # Nothing of the line is made: node 1 stands alone.
    assert re.findall(r"^nodes\[(-?\d+)\]", script, re.M) == ["1"], script


@pytest.mark.parametrize("deck", [
    "OPTION PLANE\nNOEUD 1 0 0\nn = 9007199254740993\nn = 4\nNOEUD n 5 0\n",
    "OPTION PLANE\nNOEUD 1 0 0\nn = 9007199254740992\nNOEUD n 5 0\n",
    "OPTION PLANE\nNOEUD 1 0 0\nPOUR I = 9007199254740992, 4 <<\nNOEUD I 5 0\n>>\n",
], ids=["a variable given a held value again", "a variable holding 2^53", "a POUR over held values"])
def test_a_value_a_double_holds_names_its_id(deck):
    assert re.search(r"^nodes\[(4|9007199254740992)\] = m\.add_node\(5, 0, 0\)$", brasquel.import_st1(deck), re.M)


def test_generation_from_a_start_a_double_does_not_hold_is_refused():
    with pytest.raises(ValueError, match=r"line 3: malformed gener: the id of node 1 of 2 passes 9007199254740992"):
        brasquel.import_st1("OPTION PLANE\nNOEUD 1 0 0\nGENER 2 NOEUD DI 9007199254740993 2 X 0 1\n")


def test_2_to_the_63_lies_past_the_range():
    # It saturated onto 2^63-1 and merged with it.
    with pytest.raises(ValueError, match=r"line 3: malformed noeud: node \S+ lies outside the 64-bit range"):
        brasquel.import_st1("OPTION PLANE\nNOEUD 9223372036854775807 0 0\nNOEUD 9223372036854775808 5 0\n")


def test_two_blocks_one_double_apart_stay_two(tmp_path):
    # Both MATERIAU blocks were numbered 2^53: the second replaced the first.
    deck = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nBARRE 1 1 2\nCARA 1 SX 0.5 IZ 0.01\nCONS 1 E 3E7\n"
            "MATERIAU 9007199254740993\nFCK 30\nFIN\nMATERIAU 9007199254740992\nFCK 40\nFIN\n")
    script = convert("lenient", deck, tmp_path)
    assert "defined a second time" not in script
    assert re.search(r'^concretes\[9007199254740993\] = brasquel\.Concrete\("ec2", 30,', script, re.M), script
    assert re.search(r'^concretes\[9007199254740992\] = brasquel\.Concrete\("ec2", 40,', script, re.M), script
