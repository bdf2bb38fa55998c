"""One converted script, one answer: a strict table or GET prints the analysis of the model as it
stood at its EXEC, while the script's own sections and the lenient prints analyse the model as it
stands at the end of the deck. A strict deck that reads an analysis after a change to what it
analysed (and before an EXEC of its kind is repeated) is refused naming both lines; a lenient
script whose prints cannot show the model state they read notes it; a deck that reads each analysis
before the next change prints each state's own values, whatever the EXEC kinds."""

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


# A CARA group enters the model when the next command ends it: a GET that ends it, or that follows
# an assignment after it, reads after the change.
PENDING_GROUPS = [
    ("a section group", ["CARA 2 SX 0.5 IZ 0.02"]),
    ("a varying section", ["CARA VAR LIN Y 2", "OR SX 0.5 IZ 0.01", "EX SX 0.7 IZ 0.02"]),
    ("a soil bed", ["CARA PSE 1 SX 0.5 IZ 0.01 ZONE 1 KFY 5000"]),
]


@pytest.mark.parametrize("what, lines", PENDING_GROUPS, ids=[c[0] for c in PENDING_GROUPS])
@pytest.mark.parametrize("between", [[], ["X = 1"]], ids=["directly", "after an assignment"])
def test_a_get_that_ends_a_pending_group_reads_after_the_change(capsys, what, lines, between):
    text = deck("EXEC CHARG", *lines, *between, "GET DEPLA NOEUD 2", "EC 'dy' $dy")
    read_on = EXEC_LINE + len(lines) + len(between) + 1
    assert refusal(text).startswith(f"ST1 parse failed: parse error: line {read_on}: malformed exec: EXEC CHARG on "
                                    f"line {EXEC_LINE} analyses the model as it stands there, and line 15 changes")
    # Analysed again after the group, the GET reads the changed model.
    text = deck("EXEC CHARG", *lines, "EXEC CHARG", "GET DEPLA NOEUD 2", "EC 'dy' $dy")
    out = run(brasquel.import_st1(text), capsys)
    get_dy, script_dy = float(re.search(r"^dy (\S+)$", out, re.M)[1]), float(re.search(r"node 2 dy=(\S+)", out)[1])
    assert abs(get_dy - script_dy) <= 1e-6 * abs(script_dy), (get_dy, script_dy)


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
                                       "CONS 3 E 3E7 RO 25 G_DYN 10"], 20),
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


def test_a_support_added_between_two_execs(capsys):
    # Midspan deflection PL^3/48EI, then none; the first mode drops out and the antisymmetric one is left.
    get = ("GET DEPLA NOEUD 2", "EC 'dy' $dy")
    out = run(brasquel.import_st1(deck("EXEC CHARG", *get, "APPUI 2 DY", "EXEC CHARG", *get)), capsys)
    assert re.findall(r"^dy (\S+)$", out, re.M) == ["-6.944444e-4", "0.000000e0"]
    modes = ("EXEC MODE", "RESU CHARG 1", "MODE TOUT", "FIN")
    out = run(brasquel.import_st1(deck(*modes, "APPUI 2 DY", *modes)), capsys)
    frequencies = [float(f) for f in re.findall(r"^  MODE +FREQ.*\n +1 +(\S+)", out, re.M)]
    assert frequencies == pytest.approx([7.6468, 33.704], rel=1e-4)


# Sequential decks: the beam analysed, read, changed, analysed and read again. Each read must print
# the values of the model as it stood at its own EXEC, which the module gives by analysing that
# model directly. A node 2 load with an axial part, so that bar 1 buckles too.
SEQ_BEAM = BEAM.replace("NOEUD 2 FY -10\n", "NOEUD 2 FY -10 FX -100\n")
SPECTRUM = (2, 1, 0.15, 0.5, 2, 1)  # AG, S, TB, TC, TD, Q


def first_mode(m, case):
    return m.modal_analysis().frequencies()[0]


# kind: (the EXEC lines for load case {case}, the verb its messages name, the reads, the printed
# values as (pattern, relative precision of the print), the value analysed directly, whether it
# depends on the load case, whether a lenient script prints it from its own analysis)
STATIC_READ = ("GET DEPLA NOEUD 2 CHARG {case}\nEC 'dy' $dy\nRESU CHARG {case}\nNOEUD 2\nFIN",
               [(r"^dy (\S+)$", 1e-6), (r"^NOEUD CHARG \d+\n.*\n +2 +\S+ +(\S+)", 1e-4)])
MODE_READ = ("RESU CHARG 1\nMODE TOUT\nFIN", [(r"^  MODE +FREQ.*\n +1 +(\S+)", 1e-4)])
KINDS = {
    "charg": ("EXEC CHARG", "EXEC CHARG", *STATIC_READ, lambda m, case: m.solve().node_disp(2, "dy", case), True, True),
    "phasage": ("ACTIVER BARRE TOUT\nPHASAGE", "PHASAGE", *STATIC_READ,
                lambda m, case: m.solve().node_disp(2, "dy", case), True, False),
    "mode": ("EXEC MODE", "EXEC MODE", *MODE_READ, first_mode, False, True),
    "dynam": ("EXEC DYNAM", "EXEC DYNAM", *MODE_READ, first_mode, False, False),
    "masse": ("EXEC MASSE", "EXEC MASSE", *MODE_READ, first_mode, False, False),
    "spectre": ("EXEC SPECTRE DIR Y AG {} S {} TB {} TC {} TD {} Q {}".format(*SPECTRUM), "EXEC SPECTRE DIR",
                "RESU CHARG 1\nSPECTRE TOUT\nFIN", [(r"^ +ALL +(\S+)", 1e-4)],
                lambda m, case: m.modal_analysis().response_spectrum(1, brasquel.Spectrum.ec8_design(*SPECTRUM))[0],
                False, False),
    "flambement": ("EXEC FLAMBEMENT CHARG {case}", "EXEC FLAMBEMENT", "RESU CHARG 1\nFLAMBEMENT TOUT\nFIN",
                   [(r"^  MODE +LAMBDA\n +1 +(\S+)", 1e-4)], lambda m, case: m.buckling_loads(case)[0], True, True),
}

# (what changes, its lines, the load case read after it, which of its lines changes the whole
# model and which the phase of bars 1 and 2 (None: neither changes what they analysed))
CHANGES = [
    ("a support added", ["APPUI 2 DY"], 1, 0, 0),
    ("a section changed", ["CARA 1 A 2 SX 0.5 IZ 0.02"], 1, 0, 0),
    ("a material changed", ["CONS 1 A 2 E 6E7 RO 25"], 1, 0, 0),
    ("a load case added", ["CHARG 2", "NOEUD 2 FY -20 FX -300", "FIN"], 2, None, None),
    ("a node moved", ["NOEUD 2 5 1"], 1, 0, 0),
    ("a strut added", ["NOEUD 4 5 -5", "APPUI 4 DX DY", "BARRE 3 2 4", "CARA 3 SX 0.01 IZ 0.0001",
                       "CONS 3 E 3E7 RO 25"], 1, 0, None),
]
SEQUENCES = [(kind, *change) for kind in KINDS for change in CHANGES]
SEQUENCE_IDS = [f"{kind}, {change[0]}" for kind, *change in SEQUENCES]


def analysed_directly(capsys, kind, change_lines, case):
    """The value the module gives for the beam with `change_lines`, through the model the strict
    script builds."""
    namespace = {"__name__": "converted"}
    exec(compile(brasquel.import_st1(SEQ_BEAM + "".join(line + "\n" for line in change_lines)), "state.py", "exec"),
         namespace)
    capsys.readouterr()
    return KINDS[kind][4](namespace["m"], case - 1)


def state(kind, case):
    exec_lines, _, read = KINDS[kind][:3]
    return [exec_lines.format(case=case), read.format(case=case)]


@pytest.mark.parametrize("kind, what, lines, case, model_change, phase_change", SEQUENCES, ids=SEQUENCE_IDS)
def test_each_analysis_of_a_sequential_deck_prints_its_own_state(tmp_path, capsys, kind, what, lines, case,
                                                                  model_change, phase_change):
    _, verb, _, prints, _, by_case, lenient_prints = KINDS[kind]
    text = SEQ_BEAM + "\n".join(state(kind, 1) + lines + state(kind, case)) + "\n"
    out = run(brasquel.import_st1(text), capsys)
    direct = [analysed_directly(capsys, kind, [], 1), analysed_directly(capsys, kind, lines, case)]
    scale = max(abs(v) for v in direct)
    if model_change is not None or by_case:
        # The deck is one that tells the states apart.
        assert abs(direct[1] - direct[0]) > 1e-3 * scale, direct
    for pattern, precision in prints:
        printed = [float(v) for v in re.findall(pattern, out, re.M)]
        assert len(printed) == 2, (pattern, out)
        for value, expected in zip(printed, direct):
            assert abs(value - expected) <= precision * max(abs(expected), 1e-9 * scale), (printed, direct)
    if lenient_prints and model_change is not None:
        # The lenient script prints both reads from its analysis of the changed model.
        exec_line = SEQ_BEAM.count("\n") + 1
        change_line = exec_line + "\n".join(state(kind, 1)).count("\n") + 1 + model_change
        assert (f"# NOTE: {verb} on line {exec_line} analyses the model as it stands there, but line {change_line} "
                f"changes what it analysed;") in lenient_script(tmp_path, text)


@pytest.mark.parametrize("kind, what, lines, case, model_change, phase_change",
                         [s for s in SEQUENCES if s[4] is not None], ids=[i for s, i in zip(SEQUENCES, SEQUENCE_IDS)
                                                                            if s[4] is not None])
def test_a_read_after_a_change_and_before_the_next_exec_is_refused(tmp_path, kind, what, lines, case, model_change,
                                                                   phase_change):
    _, verb, read = KINDS[kind][:3]
    first = state(kind, 1)
    text = SEQ_BEAM + "\n".join(first + lines + [read.format(case=1)]) + "\n"
    exec_line = SEQ_BEAM.count("\n") + first[0].count("\n") + 1
    changed = phase_change if kind == "phasage" else model_change
    if changed is None:
        brasquel.import_st1(text)
        return
    change_line = SEQ_BEAM.count("\n") + "\n".join(first).count("\n") + 2 + changed
    assert (f"malformed exec: {verb} on line {exec_line} analyses the model as it stands there, and line "
            f"{change_line} changes what it analysed;") in refusal(text)
    if KINDS[kind][6]:
        assert (f"# NOTE: {verb} on line {exec_line} analyses the model as it stands there, but line {change_line} "
                f"changes what it analysed;") in lenient_script(tmp_path, text)


# The script has one buckling section, for the last EXEC FLAMBEMENT; a lenient print after an
# earlier one with other reference loads prints the later loads' factors.
TWO_CASES = SEQ_BEAM + "CHARG 2\nNOEUD 3 FX -300\nFIN\n"
BUCKLING_PRINT = "RESU CHARG 1\nFLAMBEMENT TOUT\nFIN"
REPLACED = [
    ("another case, printed between", ["EXEC FLAMBEMENT CHARG 1", BUCKLING_PRINT, "EXEC FLAMBEMENT CHARG 2"],
     "CHARG 1", "CHARG 2"),
    ("another constant case, printed between",
     ["EXEC FLAMBEMENT VAR CHARG 2", BUCKLING_PRINT, "EXEC FLAMBEMENT VAR CHARG 2 CTE CHARG 1"],
     "CHARG 2", "CHARG 2 over CHARG 1"),
    ("the same case again", ["EXEC FLAMBEMENT CHARG 1", BUCKLING_PRINT, "EXEC FLAMBEMENT 4 CHARG 1"], None, None),
    ("printed after the last", ["EXEC FLAMBEMENT CHARG 1", "EXEC FLAMBEMENT CHARG 2", BUCKLING_PRINT], None, None),
]


@pytest.mark.parametrize("what, lines, earlier, later", REPLACED, ids=[c[0] for c in REPLACED])
def test_a_buckling_print_before_another_reference_load_is_noted(tmp_path, what, lines, earlier, later):
    script = lenient_script(tmp_path, TWO_CASES + "".join(line + "\n" for line in lines))
    first = TWO_CASES.count("\n") + 1
    replaced_by = first + 1 + lines[1].count("\n") + 1
    note = (f"# NOTE: EXEC FLAMBEMENT on line {first} buckles under {earlier}, and EXEC FLAMBEMENT on line "
            f"{replaced_by} under {later}; the script runs the last one only, so the factors it prints for line "
            f"{first} are those of {later}\n")
    if earlier is None:
        assert "buckles under" not in script
    else:
        assert note in script


# Sequential decks of two EXEC kinds: the first analysed and read, the beam stiffened, the second
# analysed and read. Each read prints its own state's values; the script's MODE and FLAMBEMENT
# sections, which analyse the stiffened beam, print only for an EXEC of that beam.
STIFFENED = ["CARA 1 A 2 SX 0.5 IZ 0.02"]
MIXED = [(first, second) for first in KINDS for second in KINDS if first != second]
MIXED_IDS = [f"{first} then {second}" for first, second in MIXED]
# The strict results each kind's EXEC replaces, and the one its read prints.
REPLACES = {"charg": {"static"}, "phasage": {"static"}, "mode": {"modal"}, "dynam": {"modal"}, "masse": {"modal"},
            "spectre": {"modal", "spectral"}, "flambement": {"buckling"}}
READS = {"charg": "static", "phasage": "static", "mode": "modal", "dynam": "modal", "masse": "modal",
         "spectre": "spectral", "flambement": "buckling"}
SECTION_PRINTS = {"mode": r"^modal frequencies \(Hz\): \[([^,\]]+)",
                  "flambement": r"^critical buckling factor lambda_1 = (\S+)$"}


def exec_line(kind):
    return SEQ_BEAM.count("\n") + KINDS[kind][0].count("\n") + 1


@pytest.mark.parametrize("first, second", MIXED, ids=MIXED_IDS)
def test_each_state_of_a_deck_of_two_exec_kinds_prints_its_own_values(capsys, first, second):
    text = SEQ_BEAM + "\n".join(state(first, 1) + STIFFENED + state(second, 1)) + "\n"
    out = run(brasquel.import_st1(text), capsys)
    own = {first: analysed_directly(capsys, first, [], 1), second: analysed_directly(capsys, second, STIFFENED, 1)}
    stiffened_first = analysed_directly(capsys, first, STIFFENED, 1)
    assert abs(stiffened_first - own[first]) > 1e-3 * abs(own[first]), (stiffened_first, own[first])
    expected = {}
    for kind in (first, second):
        for pattern, precision in KINDS[kind][3]:
            expected.setdefault(pattern, (precision, []))[1].append(own[kind])
    for pattern, (precision, values) in expected.items():
        printed = [float(v) for v in re.findall(pattern, out, re.M)]
        assert printed == pytest.approx(values, rel=precision), (pattern, out)
    # A section reproduces the last EXEC of its kind: it prints that EXEC's state or nothing.
    for kind, pattern in SECTION_PRINTS.items():
        for value in re.findall(pattern, out, re.M):
            assert kind in own and float(value) == pytest.approx(own[kind], rel=1e-6), (kind, value, own)


@pytest.mark.parametrize("first, second", MIXED, ids=MIXED_IDS)
def test_a_read_after_a_change_and_another_kind_s_exec_reads_that_exec_or_is_refused(capsys, first, second):
    read = KINDS[first][2].format(case=1)
    text = SEQ_BEAM + "\n".join(state(first, 1) + STIFFENED + [KINDS[second][0].format(case=1), read]) + "\n"
    if READS[first] not in REPLACES[second]:
        change_line = SEQ_BEAM.count("\n") + "\n".join(state(first, 1)).count("\n") + 2
        assert (f"malformed exec: {KINDS[first][1]} on line {exec_line(first)} analyses the model as it stands there, "
                f"and line {change_line} changes what it analysed;") in refusal(text)
        return
    # The second read prints the results of the later EXEC, which analysed the stiffened beam.
    out = run(brasquel.import_st1(text), capsys)
    states = [analysed_directly(capsys, first, lines, 1) for lines in ([], STIFFENED)]
    for pattern, precision in KINDS[first][3]:
        assert [float(v) for v in re.findall(pattern, out, re.M)] == pytest.approx(states, rel=precision)


def test_a_section_whose_exec_a_later_line_changes_is_left_out_after_its_table(capsys):
    # The table printed the modes before the change; the script's beam is the stiffened one.
    text = SEQ_BEAM + "\n".join(state("mode", 1) + STIFFENED + state("mode", 1) + ["APPUI 2 DY"]) + "\n"
    script = brasquel.import_st1(text)
    assert "modal = m.modal_analysis()" not in script
    assert (f"# NOTE: EXEC MODE on line {exec_line('mode') + 5} analyses the model as it stands there, and line "
            f"{exec_line('mode') + 9} changes what it analysed; the script builds the model as it stands at the end "
            f"of the deck, so it leaves that analysis out") in script
    out = run(script, capsys)
    printed = [float(v) for v in re.findall(KINDS["mode"][3][0][0], out, re.M)]
    assert printed == pytest.approx([analysed_directly(capsys, "mode", [], 1),
                                     analysed_directly(capsys, "mode", STIFFENED, 1)], rel=1e-4)


# A table shows an analysis when its line asks for every mode or factor or lists one the analysis
# has (a later modal verb of the same structure has the modes of the EXEC MODE before it); a line
# listing none of them prints an empty table, and the section would be the only print of that EXEC.
# (what, the lines up to the table, its item, whether the section is left out, the line of the
# change its note or refusal names)
SECTION_TABLES = [
    ("every mode", ["EXEC MODE"], "MODE TOUT", True, 18),
    ("one mode", ["EXEC MODE"], "MODE 2", True, 18),
    ("no mode it has", ["EXEC MODE"], "MODE 99", False, 18),
    ("every factor", ["EXEC FLAMBEMENT CHARG 1"], "FLAMBEMENT TOUT", True, 18),
    ("one factor", ["EXEC FLAMBEMENT CHARG 1"], "FLAMBEMENT 2", True, 18),
    ("no factor it has", ["EXEC FLAMBEMENT CHARG 1"], "FLAMBEMENT 99", False, 18),
    ("the modes of a later DYNAM", ["EXEC MODE", "EXEC DYNAM"], "MODE TOUT", True, 19),
    ("the modes of a later spectrum", ["EXEC MODE", "EXEC CHARG", KINDS["spectre"][0]], "MODE TOUT", True, 20),
    ("the modes of a DYNAM after a change", ["EXEC MODE", "CONS 1 A 2 E 6E7 RO 25", "EXEC DYNAM"], "MODE TOUT", False,
     15),
]


@pytest.mark.parametrize("what, head, item, left_out, change_line", SECTION_TABLES, ids=[c[0] for c in SECTION_TABLES])
def test_a_section_is_left_out_only_after_a_table_showed_its_exec(what, head, item, left_out, change_line):
    lines = head + ["RESU CHARG 1", item, "FIN"] + STIFFENED + state("charg", 1)
    text = SEQ_BEAM + "\n".join(lines) + "\n"
    verb = head[0].removesuffix(" CHARG 1")
    both = f"{verb} on line {exec_line('mode')} analyses the model as it stands there, and line {change_line} changes"
    if left_out:
        assert f"# NOTE: {both}" in brasquel.import_st1(text)
    else:
        assert f"malformed exec: {both}" in refusal(text)


# Lenient reads made before the beam is stiffened, by what came before them (the EXEC lines, or
# none); the analyses after the change give every print something to show. A view: its lines, its
# print in the script, the kind whose direct analysis it shows.
STATIC_VIEW = ("RESU CHARG 1\nNOEUD 2\nFIN", r"^RESU CHARG 1 NOEUD 2 disp: .* dy (\S+)", "charg")
MODE_VIEW = ("RESU CHARG 1\nMODE TOUT\nFIN", r"^RESU MODE frequencies \(Hz\): \[([^,\]]+)", "mode")
BUCKLING_VIEW = ("RESU CHARG 1\nFLAMBEMENT TOUT\nFIN", r"^RESU FLAMBEMENT lambda: \[([^,\]]+)", "flambement")
LENIENT_READS = [
    ("EXEC CHARG", ["EXEC CHARG"], STATIC_VIEW),
    ("PHASAGE", ["ACTIVER BARRE TOUT", "PHASAGE"], STATIC_VIEW),
    ("a PHASAGE block", ["PHASAGE 1", "FIN"], STATIC_VIEW),
    ("no EXEC", [], STATIC_VIEW),
    ("EXEC MODE", ["EXEC MODE"], MODE_VIEW),
    ("EXEC DYNAM", ["EXEC DYNAM"], MODE_VIEW),
    ("EXEC MASSE", ["EXEC MASSE PROPRE"], MODE_VIEW),
    ("EXEC SPECTRE DIR", [KINDS["spectre"][0]], MODE_VIEW),
    ("no modal EXEC", ["EXEC CHARG"], MODE_VIEW),
    ("EXEC FLAMBEMENT", ["EXEC FLAMBEMENT CHARG 1"], BUCKLING_VIEW),
    ("no EXEC FLAMBEMENT", [], BUCKLING_VIEW),
]
AFTER_THE_CHANGE = ["EXEC CHARG", "EXEC MODE", "EXEC FLAMBEMENT CHARG 1"]


@pytest.mark.parametrize("what, head, view", LENIENT_READS, ids=[r[0] for r in LENIENT_READS])
def test_a_lenient_read_before_a_change_prints_its_state_or_says_it_does_not(tmp_path, capsys, what, head, view):
    read, pattern, kind = view

    def converted(change):
        script = lenient_script(tmp_path, SEQ_BEAM + "\n".join(head + [read] + change + AFTER_THE_CHANGE) + "\n")
        printed = [float(v) for v in re.findall(pattern, run(script, capsys), re.M)]
        assert len(printed) == 1, script
        return printed[0], set(re.findall(r"^# NOTE: .*$", script, re.M))

    own = analysed_directly(capsys, kind, [], 1)
    # Without the change the print shows the state it reads.
    value, notes = converted([])
    assert value == pytest.approx(own, rel=1e-6)
    # The script analyses the stiffened beam: the print shows another state, which a note says.
    value, stiffened_notes = converted(STIFFENED)
    assert abs(value - own) > 1e-3 * abs(own), (value, own)
    change_line = SEQ_BEAM.count("\n") + len(head) + read.count("\n") + 2
    assert [n for n in stiffened_notes - notes if f"line {change_line} changes" in n], stiffened_notes - notes


ETATS = [
    ("the first phase", "ETAT 1", True),
    ("the second phase", "ETAT 2", False),
    ("no ETAT", "", False),
    ("the first phase by a variable", "NPH = 1\nETAT NPH", True),
    ("the second phase by a variable", "NPH = 2\nETAT NPH", False),
    # An ETAT that names no phase leaves the last one selected.
    ("an undefined variable", "ETAT NPH", False),
]


@pytest.mark.parametrize("what, selected, noted", ETATS, ids=[e[0] for e in ETATS])
def test_a_lenient_etat_selects_the_phase_its_reads_see(tmp_path, what, selected, noted):
    # The material changes between the two phases: only the first one's state is gone.
    lines = ["PHASAGE", "CONS 1 A 2 E 6E7 RO 25", "PHASAGE", selected, STATIC_VIEW[0]]
    script = lenient_script(tmp_path, SEQ_BEAM + "\n".join(lines) + "\n")
    assert ("# NOTE: PHASAGE on line 14 analyses the model as it stands there, but line 15 changes what it "
            "analysed;" in script) == noted
