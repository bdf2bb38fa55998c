"""Refusals with their exact texts: files that have no end to read to, and negative ids named as
given."""

import json
import math
import os
import subprocess
import sys
import textwrap

import pytest

from test_results import two_span_beam

# Reading a device or a FIFO must be refused before any byte is read: the child runs under a
# 2 GiB address-space limit and counts the CPU seconds of each call (reading /dev/zero would spend
# them); a FIFO that is opened blocks until the run's timeout.
FILE_CHILD = textwrap.dedent(
    """
    import json, resource, sys, time
    resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
    import brasquel
    function, path = sys.argv[1], sys.argv[2]
    start = time.process_time()
    try:
        getattr(brasquel, function)(path)
        outcome = "no error"
    except BaseException as e:
        outcome = f"{type(e).__name__}: {e}"
    print(json.dumps([outcome, time.process_time() - start]))
    """
)

FILE_ROWS = [
    ("solve_yaml", "load failed: read error: {}: not a regular file"),
    ("solve_yaml_study", "load failed: read error: {}: not a regular file"),
    ("read_results", "read error: {}: not a regular file"),
    ("read_snapshot", "read_snapshot failed for {0}: read error: {0}: not a regular file"),
]


@pytest.fixture(scope="module")
def fifo(tmp_path_factory):
    path = tmp_path_factory.mktemp("fifo") / "deck.yaml"
    os.mkfifo(path)
    return str(path)


@pytest.mark.parametrize("kind", ["/dev/zero", "fifo"])
@pytest.mark.parametrize("function, message", FILE_ROWS)
def test_a_file_without_an_end_is_refused_at_once(kind, function, message, fifo):
    path = fifo if kind == "fifo" else kind
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    out = subprocess.run([sys.executable, "-c", FILE_CHILD, function, path], capture_output=True, text=True,
                         timeout=20, env=env)
    assert out.returncode == 0, out.stderr
    outcome, cpu_seconds = json.loads(out.stdout)
    assert outcome == "ValueError: " + message.format(path)
    assert cpu_seconds < 1.0


# A FIFO is written in place; with nobody reading it the open must fail at once, not block the
# interpreter (the lock is held for the whole call): an open that blocks never returns, and the run
# ends at its timeout.
WRITE_CHILD = textwrap.dedent(
    """
    import json, sys
    import brasquel
    writer, path = sys.argv[1], sys.argv[2]
    stored = brasquel.results_from_json('{"schema_version": 1, "provenance": ["g", ""], "cases": []}')
    calls = {
        "write_vtp": lambda: brasquel.write_vtp(path, [[0.0, 0.0, 0.0]], []),
        "StoredResults.write": lambda: stored.write(path),
    }
    try:
        calls[writer]()
        outcome = "no error"
    except BaseException as e:
        outcome = f"{type(e).__name__}: {e}"
    print(json.dumps(outcome))
    """
)


@pytest.mark.parametrize("writer", ["write_vtp", "StoredResults.write"])
def test_writing_a_fifo_nobody_reads_fails_at_once(writer, fifo):
    out = subprocess.run([sys.executable, "-c", WRITE_CHILD, writer, fifo], capture_output=True, text=True,
                         timeout=20)
    assert out.returncode == 0, out.stderr
    assert json.loads(out.stdout) == f"ValueError: write error: {fifo}: No such device or address"


def reglage_model():
    """Two spans on three pins and one load case (id 1): every id kind exists, none negative."""
    return two_span_beam(10.0, -1e4)


FREE = (1.0, -math.inf, math.inf)
GOOD_UNKNOWN = ("case", 1) + FREE
GOOD_TARGET = ("disp", 2, 0, 0, 0.0, 0.0)


@pytest.mark.parametrize("unknowns, targets, message", [
    ([("case", -3) + FREE], [GOOD_TARGET], "unknown references missing load case -3"),
    ([("cable_l0", -4) + FREE], [GOOD_TARGET], "unknown references missing cable element -4"),
    ([GOOD_UNKNOWN], [("disp", -7, 2, 0, 0.0, 0.0)], "target references missing node -7"),
    ([GOOD_UNKNOWN], [("reaction", -7, 2, 0, 0.0, 0.0)], "target references missing node -7"),
    ([GOOD_UNKNOWN], [("bar_force", -2, 0, 5, 0.0, 0.0)], "target references missing bar -2"),
    ([GOOD_UNKNOWN], [("cable_tension", -4, 0, 0, 0.0, 0.0)], "target references missing cable element -4"),
    ([GOOD_UNKNOWN], [("disp", 2, -1, 0, 0.0, 0.0)], "target 0: displacement dof must be 0..6"),
    ([GOOD_UNKNOWN], [("bar_force", 1, -1, 5, 0.0, 0.0)], "target 0: bar end must be 0 (origin) or 1 (extremity)"),
    ([("case", -3) + FREE, ("case", -3) + FREE], [GOOD_TARGET], "duplicate unknown at index 1"),
])
def test_reglage_names_negative_ids_as_given(unknowns, targets, message):
    with pytest.raises(ValueError) as info:
        reglage_model().solve_reglage(unknowns, targets)
    assert str(info.value) == "reglage failed: " + message
