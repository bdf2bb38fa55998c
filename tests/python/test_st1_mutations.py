"""Legacy decks under systematic mutations: each line deleted or doubled, each number zeroed or
negated, the deck cut after each line; and each number replaced by one near the ends of the double
range. Every mutant converts and its script runs to the end, or the conversion or the script stops
with ValueError; no other exception, no crash, no hang, no result printed as nan or inf, and no
refusal of the converter or stop of the script that quotes one.

The decks of st1_decks/ reach between them every definition block, every EXEC variant that writes
a script section and every RESU item, in both modes. The mutants of one deck run in one worker
process (st1_mutant_runner.py) that reports each outcome as it goes, so that a crash or a hang
names its mutant."""

import json
import os
import pathlib
import queue
import re
import subprocess
import sys
import threading

import pytest

import brasquel

DECKS = pathlib.Path(__file__).parent / "st1_decks"
RUNNER = pathlib.Path(__file__).parent / "st1_mutant_runner.py"
# A mutant runs in well under a second; a minute without an outcome is a hang.
HANG_SECONDS = 60.0
# The worker imports the module this process imported.
WORKER_ENV = dict(os.environ, PYTHONPATH=os.pathsep.join(
    [os.path.dirname(brasquel.__file__)] + ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else [])))

NUMBER = re.compile(r"(?<![A-Za-z0-9_$.])(\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)(?![A-Za-z0-9_.])")


def numbers(line):
    """The (start, end) of each number of a deck line outside its quoted texts."""
    spans, quoted, at = [], False, 0
    for part in re.split(r"(')", line):
        if part == "'":
            quoted = not quoted
        elif not quoted:
            spans += [(at + m.start(), at + m.end()) for m in NUMBER.finditer(part)]
        at += len(part)
    return spans


def mutants(deck):
    """(what was done, mutated deck) for every mutation of the deck, in a fixed order."""
    lines = deck.splitlines(keepends=True)
    out = []
    for i, line in enumerate(lines):
        shown = f"line {i + 1} {line.strip()!r}"
        out.append((f"{shown} deleted", "".join(lines[:i] + lines[i + 1:])))
        out.append((f"{shown} doubled", "".join(lines[:i + 1] + lines[i:])))
        if i + 1 < len(lines):
            out.append((f"deck cut after {shown}", "".join(lines[:i + 1])))
        for k, (a, b) in enumerate(numbers(line)):
            zeroed = line[:a] + "0" + line[b:]
            negated = line[:a - 1] + line[a:] if a > 0 and line[a - 1] == "-" else line[:a] + "-" + line[a:]
            for how, changed in (("zeroed", zeroed), ("negated", negated)):
                out.append((f"{shown} number {k + 1} {how}", "".join(lines[:i] + [changed] + lines[i + 1:])))
    return out


# Numbers a deck may write that take a product, a square or a quotient past the largest double.
EXTREMES = ("1E300", "1E155", "1E-310")
NON_FINITE = re.compile(r"(?<![\w])-?(nan|inf)(?![\w])", re.I)


def extreme_mutants(deck, values=EXTREMES):
    """(what was done, mutated deck) for each number of the deck replaced by each of `values`."""
    lines = deck.splitlines(keepends=True)
    out = []
    for i, line in enumerate(lines):
        for k, (a, b) in enumerate(numbers(line)):
            for value in values:
                changed = line[:a] + value + line[b:]
                out.append((f"line {i + 1} {line.strip()!r} number {k + 1} -> {value}",
                            "".join(lines[:i] + [changed] + lines[i + 1:])))
    return out


def fault(result):
    """Why an outcome breaks the rule; None when it keeps it."""
    if result["stage"] == "compile":
        return f"the script does not compile: {result['error']}: {result['message']}"
    if result["error"] not in (None, "ValueError"):
        return f"{result['stage']} stops with {result['error']}: {result['message']}"
    if result["nan"] is not None:
        return f"the script prints a non-finite number: {result['nan']!r}"
    if result["message"] and NON_FINITE.search(result["message"]):
        return f"the {'refusal' if result['stage'] == 'convert' else 'stop'} quotes a non-finite number: {result['message']}"
    return None


def run_mutants(cases, tmp_path):
    """The outcome of each mutant, in order; a worker that dies or hangs gives that mutant the
    outcome "crash" or "hang" and a new worker takes the rest."""
    results = []
    while len(results) < len(cases):
        rest = cases[len(results):]
        todo = tmp_path / f"mutants-{len(results)}.json"
        todo.write_text(json.dumps([{"mode": mode, "deck": deck} for mode, deck in rest]), encoding="utf-8")
        worker = subprocess.Popen([sys.executable, str(RUNNER), str(todo)], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, cwd=tmp_path, env=WORKER_ENV)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(line) for line in worker.stdout] + [lines.put(None)],
                         daemon=True).start()
        while len(results) < len(cases):
            try:
                line = lines.get(timeout=HANG_SECONDS)
            except queue.Empty:
                worker.kill()
                results.append({"stage": "hang", "error": None, "message": None, "nan": None})
                break
            if line is None:
                code = worker.wait()
                results.append({"stage": "crash", "error": f"exit status {code}", "message": None, "nan": None})
                break
            results.append(json.loads(line))
        worker.wait()
    return results


DECK_NAMES = ["dynamics", "staging", "fire", "model", "strict_analyses"]


@pytest.mark.parametrize("make", [mutants, extreme_mutants])
@pytest.mark.parametrize("name", DECK_NAMES)
def test_mutated_decks_convert_and_run_or_stop_with_value_error(tmp_path, name, make):
    deck = (DECKS / f"{name}.st1").read_text(encoding="utf-8")
    mode = "strict" if name.startswith("strict") else "lenient"
    made = make(deck)
    results = run_mutants([(mode, text) for _, text in [("deck as written", deck)] + made], tmp_path)
    assert results[0]["stage"] == "ran" and fault(results[0]) is None, results[0]
    faults = []
    for (what, _), result in zip(made, results[1:]):
        if result["stage"] in ("crash", "hang"):
            stop = "dies, " + result["error"] if result["stage"] == "crash" else f"gives no outcome in {HANG_SECONDS:.0f} s"
            faults.append(f"{what}: the worker {stop}")
        elif fault(result):
            faults.append(f"{what}: {fault(result)}")
    assert not faults, f"{len(faults)} of {len(made)} mutants of {name}.st1 break the rule:\n" + "\n".join(faults)



if __name__ == "__main__":
    # A wider sweep than the suite's: `python3 test_st1_mutations.py 1E308,1E-320,...` replaces each
    # number of the decks by each value and prints the mutants that break the rule, then the counts.
    import collections
    import tempfile

    values = sys.argv[1].split(",") if len(sys.argv) > 1 else EXTREMES
    counts = collections.Counter()
    with tempfile.TemporaryDirectory() as tmp:
        for name in DECK_NAMES:
            deck = (DECKS / f"{name}.st1").read_text(encoding="utf-8")
            made = extreme_mutants(deck, values)
            mode = "strict" if name.startswith("strict") else "lenient"
            for (what, _), result in zip(made, run_mutants([(mode, text) for _, text in made], pathlib.Path(tmp))):
                why = fault(result)
                counts[(name, "breaks the rule" if why else "keeps it")] += 1
                if why:
                    print(f"{name}: {what}: {why}")
    for key, n in sorted(counts.items()):
        print(*key, n)
