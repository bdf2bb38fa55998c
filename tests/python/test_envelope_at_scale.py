"""`Results.envelope` over many combinations: it holds the two cases of the envelope, not one case
per combination, and Ctrl-C stops it between two combinations. Each check runs in a child process
of its own, so that its peak memory and its signals are its own."""

import json
import subprocess
import sys
import textwrap
import time

from conftest import INTERRUPT_SCRIPT_HEAD, send_ctrl_c

CHILD = INTERRUPT_SCRIPT_HEAD + textwrap.dedent(
    """
    import random, resource

    CASES = 8
    m = b.Model()
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(201)]
    mat, sec = m.add_material(E=2.0e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    bars = [m.add_bar(p, q, sec, mat) for p, q in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy dz rx ry rz")
    for node in nodes[20::20]:
        m.support(node, "dy dz")
    for k in range(CASES):
        case = m.load_case()
        for bar in bars[k::CASES]:
            case.bar_uniform(bar, wz=-1.0 - k, wy=0.5 * k)
        case.nodal_force(nodes[-1], mx=10.0 * (k + 1))
    res = m.solve()
    rng = random.Random(3)


    def reads():
        return [res.node_disp(n, "dz", c) for n in nodes[::25] for c in range(CASES)] + \\
               [res.bar_force_at(bar, "My", 0.5, c) for bar in bars[::25] for c in range(CASES)]


    def peak_mb():
        return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


    if sys.argv[1] == "memory":
        combos = [[(k, rng.uniform(-1.5, 1.5)) for k in range(CASES)] for _ in range(6000)]
        before = peak_mb()
        env = res.envelope(combos)
        print(json.dumps(peak_mb() - before), flush=True)
    else:
        # One combination costs tens of microseconds: 400,000 run for half a minute, far past the
        # signal.
        combos = [[(k, rng.uniform(-1.5, 1.5)) for k in range(CASES)] for _ in range(2)] * 200_000
        before = reads()
        print("go", flush=True)
        outcome, _ = outcome_of(lambda: res.envelope(combos))
        print(json.dumps([outcome, reads() == before]), flush=True)
        # A second KeyboardInterrupt from the same Ctrl-C would arrive here.
        print(json.dumps(later_interrupts()), flush=True)
    """
)


def child(what):
    return subprocess.Popen([sys.executable, "-c", CHILD, what], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


def test_envelope_memory_is_that_of_the_envelope():
    # 6,000 combinations of a 200-bar girder: one combined case each (about 90 kB) would need some
    # 500 MB; folded into the running extremes they need the two cases and the converted list.
    process = child("memory")
    out, err = process.communicate(timeout=300)
    assert process.returncode == 0, err
    grown_mb = json.loads(out)
    assert grown_mb < 64.0


def test_ctrl_c_stops_an_envelope_within_a_second_and_changes_nothing():
    process = child("interrupt")
    try:
        assert process.stdout.readline() == "go\n", process.stderr.read()
        time.sleep(1.0)  # well inside the loop, or still converting the combinations on a busy machine
        # An envelope that never looks at the signal answers only at its end: wait a bounded time.
        line, cpu_to_answer = send_ctrl_c(process, timeout=20.0)
        if line is None:
            process.kill()
        out, err = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    outcome, unchanged = json.loads(line) if line else ["no answer", None]
    assert outcome == "KeyboardInterrupt", err
    # The seconds the call ran after the signal, counted on its own thread: a loaded machine that
    # holds it back stretches the wall clock, not these.
    assert cpu_to_answer < 1.0
    assert unchanged
    assert process.returncode == 0, err
    assert json.loads(out) == 0  # no second KeyboardInterrupt
