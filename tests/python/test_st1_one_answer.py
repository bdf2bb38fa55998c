"""One converted script, one answer: a strict table or GET prints the analysis of the model as it
stood at its EXEC, while the script's own sections and the lenient prints analyse the model as it
stands at the end of the deck. A strict deck that reads an analysis after a change to what it
analysed (and before the EXEC is repeated) is refused naming both lines; a lenient script whose
prints cannot show an analysis's model state notes it; a deck that reads each analysis before the
next change prints each state's own values."""

import re
import time

import pytest

import brasquel

# A plane beam of two 5 m bars on a pin and a roller, EI = 3e5, 10 at midspan.
BEAM = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
        "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7 RO 25\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
        "CHARG 1\nNOEUD 2 FY -10\nFIN\n")
EXEC_LINE = 14
READ = "RESU CHARG 1\nNOEUD 2\nFIN"


def deck(*parts):
    return BEAM + "".join(p + "\n" for p in parts)


def refusal(text):
    with pytest.raises(ValueError) as e:
        brasquel.import_st1(text)
    return str(e.value)


def lenient_script(tmp_path, text):
    path = tmp_path / "deck.st1"
    path.write_text(text)
    return brasquel.import_st1_file(str(path))


def run(script, capsys):
    exec(compile(script, "converted.py", "exec"), {"__name__": "converted"})
    return capsys.readouterr().out


# (what changes, the deck after the beam, the EXEC's verb and line, the line that changes the model,
# the line the strict refusal is raised on)
CHANGED = [
    ("a material", deck("EXEC CHARG", "CONS 1 A 2 E 6E7", READ), "EXEC CHARG", EXEC_LINE, 15, 18),
    ("a node moved", deck("EXEC CHARG", "NOEUD 2 5 1", READ), "EXEC CHARG", EXEC_LINE, 15, 18),
    ("a support added", deck("EXEC CHARG", "APPUI 2 DY", READ), "EXEC CHARG", EXEC_LINE, 15, 18),
    ("a bar redefined", deck("EXEC CHARG", "BARRE 2 1 3", READ), "EXEC CHARG", EXEC_LINE, 15, 18),
    ("the option", deck("EXEC CHARG", "OPTION GRILL", READ), "EXEC CHARG", EXEC_LINE, 15, 18),
    # A CARA group is completed by the next command; the change is the CARA line's.
    ("a section", deck("EXEC CHARG", "CARA 2 SX 0.5 IZ 0.02", READ), "EXEC CHARG", EXEC_LINE, 15, 18),
    # The script's MODE and FLAMBEMENT sections read their last EXEC, without any table.
    ("a mode's bar", deck("EXEC MODE", "BARRE 2 1 3"), "EXEC MODE", EXEC_LINE, 15, 15),
    ("a buckled support", deck("EXEC FLAMBEMENT", "APPUI 2 DY"), "EXEC FLAMBEMENT", EXEC_LINE, 15, 15),
]


@pytest.mark.parametrize("what, text, verb, exec_line, change_line, raised_on", CHANGED, ids=[c[0] for c in CHANGED])
def test_a_read_analysis_whose_model_changes_is_refused_or_noted(tmp_path, what, text, verb, exec_line, change_line,
                                                                 raised_on):
    message = refusal(text)
    assert message.startswith(f"ST1 parse failed: parse error: line {raised_on}: malformed exec: {verb} on line "
                              f"{exec_line} analyses the model as it stands there, and line {change_line} changes what "
                              f"it analysed;"), message
    note = (f"# NOTE: {verb} on line {exec_line} analyses the model as it stands there, but line {change_line} changes "
            f"what it analysed; the script analyses the model as it stands at the end of the deck")
    assert note in lenient_script(tmp_path, text)


def test_a_get_reads_its_exec():
    assert "line 15 changes what it analysed" in refusal(deck("EXEC CHARG", "CONS 1 A 2 E 6E7", "GET DEPLA NOEUD 2"))


def test_a_read_before_the_change_keeps_its_state_strict_and_is_noted_lenient(tmp_path, capsys):
    # The table and the GET come before the change: strict prints the values of the model they read;
    # the lenient print comes from the script's solve of the changed model.
    text = deck("EXEC CHARG", READ, "GET DEPLA NOEUD 2", "EC 'dy' $dy", "CONS 1 A 2 E 6E7")
    out = run(brasquel.import_st1(text), capsys)
    table_dy = float(re.search(r"^ +2 +\S+ +(-?\d\.\d{4}e-?\d+)", out, re.M)[1])
    get_dy = float(re.search(r"^dy (\S+)", out, re.M)[1])
    script_dy = float(re.search(r"node 2 dy=(\S+)", out)[1])
    assert abs(table_dy - 2 * script_dy) <= 1e-4 * abs(table_dy) and abs(get_dy - table_dy) <= 1e-4 * abs(table_dy)
    assert ("# NOTE: EXEC CHARG on line 14 analyses the model as it stands there, but line 18 changes what it "
            "analysed;") in lenient_script(tmp_path, deck("EXEC CHARG", READ, "CONS 1 A 2 E 6E7"))


# Decks that change nothing an analysis read, or read only an analysis run after the change.
UNCHANGED = [
    ("a load case added", deck("EXEC CHARG", "CHARG 2", "NOEUD 3 FX -1", "FIN", READ)),
    ("a RESU added", deck("EXEC CHARG", READ, READ)),
    ("the same material again", deck("EXEC CHARG", "CONS 1 A 2 E 3E7 RO 25", READ)),
    ("the EXEC repeated after the change", deck("EXEC CHARG", "CONS 1 A 2 E 6E7", "EXEC CHARG", READ)),
    ("a change no table reads", deck("EXEC CHARG", "CONS 1 A 2 E 6E7")),
    ("a mode repeated after the change", deck("EXEC MODE", "BARRE 2 1 3", "EXEC MODE", "EXEC CHARG", READ)),
]


@pytest.mark.parametrize("what, text", UNCHANGED, ids=[c[0] for c in UNCHANGED])
def test_the_strict_tables_print_the_script_s_own_answer(tmp_path, capsys, what, text):
    out = run(brasquel.import_st1(text), capsys)
    script_dy = float(re.search(r"node 2 dy=(\S+)", out)[1])
    tables = re.findall(r"^ +2 +\S+ +(-?\d\.\d{4}e-?\d+)", out, re.M)
    assert len(tables) == text.count(READ)
    for table_dy in tables:
        assert abs(float(table_dy) - script_dy) <= 1e-4 * abs(script_dy), (table_dy, script_dy)
    assert "analyses the model as it stands there" not in lenient_script(tmp_path, text)


def test_a_staging_phase_reads_only_its_active_part(capsys):
    # The bar added after the phase is not active in it.
    text = deck("ACTIVER BARRE 1,2", "ACTIVER APPUI TOUT", "PHASAGE", "NOEUD 4 10 2", "BARRE 3 3 4",
                "CARA 3 SX 0.5 IZ 0.01", "CONS 3 E 3E7", "ETAT 1", READ)
    out = run(brasquel.import_st1(text), capsys)
    table_dy = float(re.search(r"^ +2 +\S+ +(-?\d\.\d{4}e-?\d+)", out, re.M)[1])
    assert abs(table_dy - float(re.search(r"node 2 dy=(\S+)", out)[1])) <= 1e-4 * abs(table_dy)


PHASE = ("ACTIVER BARRE 1,2", "ACTIVER APPUI TOUT", "PHASAGE")
# (what the lines after the phase do, the lines, the line that changes its part or None)
PHASE_EDITS = [
    ("a node moved", ["NOEUD 2 5 1"], 17),
    ("a node given again", ["NOEUD 2 5 0"], None),
    ("a part bar's section", ["CARA 2 SX 0.5 IZ 0.02"], 17),
    ("a part bar's section given again", ["CARA 2 SX 0.5 IZ 0.01"], None),
    ("a part bar's material", ["CONS 2 E 6E7 RO 25"], 17),
    ("a part bar's end release", ["ART 2 OR RZ"], 17),
    ("a part bar redefined", ["BARRE 2 1 3"], 17),
    ("the option", ["OPTION GRILL"], 17),
    # A support the phase did not activate, and a bar of its own section and material elsewhere.
    ("a support outside the part", ["APPUI 2 DY"], None),
    ("a bar outside the part", ["NOEUD 4 10 2", "BARRE 3 3 4", "CARA 3 SX 0.7 IZ 0.03", "CONS 3 E 4E7"], None),
    # The self-weight gravity of the script is the first mass-bearing material's, noted when another disagrees.
    ("a material of another gravity", ["NOEUD 4 10 2", "BARRE 3 3 4", "CARA 3 SX 0.5 IZ 0.01",
                                       "CONS 3 E 3E7 RO 25 G_DYN 10"], 19),
]


@pytest.mark.parametrize("what, lines, change_line", PHASE_EDITS, ids=[c[0] for c in PHASE_EDITS])
def test_a_phase_is_changed_by_what_changes_its_part(what, lines, change_line):
    text = deck(*PHASE, *lines, "ETAT 1", READ)
    if change_line is None:
        brasquel.import_st1(text)
    else:
        assert f"PHASAGE on line 16 analyses the model as it stands there, and line {change_line} changes" in refusal(text)


def staged_deck(segments, bars, interleaved):
    """A beam built and staged segment by segment: each phase activates the bars built so far. The
    twin builds the whole beam first, then runs the same phases."""
    geometry, phases = [], []
    for k in range(segments):
        first, last = k * bars + 1, (k + 1) * bars
        part = [f"NOEUD {i + 1} {i + 1} 0" for i in range(first, last + 1)]
        part += [f"BARRE {i} {i} {i + 1}" for i in range(first, last + 1)]
        part += [f"CARA {first} A {last} SX 0.5 IZ 0.01", f"CONS {first} A {last} E 3E7", f"APPUI {first + 1} A {last + 1} DY"]
        phase = [f"ACTIVER BARRE 1 A {last}", "PHASAGE"]
        geometry.append(part)
        phases.append(phase)
    head = ["OPTION PLANE", "NOEUD 1 0 0", "APPUI 1 DX DY RZ", "CHARG 1", "NOEUD 2 FY -1", "FIN"]
    if interleaved:
        body = [line for part, phase in zip(geometry, phases) for line in part + phase]
    else:
        body = [line for part in geometry for line in part] + [line for phase in phases for line in phase]
    return "\n".join(head + body) + "\n"


def test_watching_the_phases_costs_what_the_edits_do():
    # Each phase stays watched while later segments are built beside it; comparing its part after
    # every command made the interleaved deck cost the segments times the bars over again.
    decks = [staged_deck(10, 200, interleaved) for interleaved in (True, False)]
    best = [float("inf")] * 2
    for _ in range(3):
        for k, text in enumerate(decks):
            start = time.process_time()
            brasquel.import_st1(text)
            best[k] = min(best[k], time.process_time() - start)
    assert best[0] <= 3.0 * best[1], best
