import importlib.util
import json
import os
import select
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import brasquel


@pytest.fixture
def model():
    return brasquel.Model()


@pytest.fixture
def probe():
    """The test companion module that reads a Model's record (built with the C++ tests)."""
    if importlib.util.find_spec("_brasquel_probe") is None:
        pytest.skip("the test companion module is built only with BRQ_TESTS=ON")
    import _brasquel_probe

    return _brasquel_probe


@pytest.fixture(scope="session")
def bar_line():
    """Makes a deck of nodes along X at the given abscissae, one bar between each pair of
    neighbours (E = 2e8, Sx = 0.02, Ix = 1e-4, Iy = 2e-4, Iz = 3e-4), clamped at the first node.
    Returns (model, nodes, bars)."""

    def make(xs):
        m = brasquel.Model()
        nodes = [m.add_node(x, 0.0, 0.0) for x in xs]
        mat = m.add_material(E=2.0e8)
        sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
        m.support(nodes[0], "dx dy dz rx ry rz")
        return m, nodes, bars

    return make


@pytest.fixture(scope="session")
def deck_line():
    """Makes a 20 m simple span of 20 unit bars along X at plan offset `y` (nodes at
    x = 0 … 20, "dx dy dz rx" at the first, "dy dz" at the last), into `m` or a new model. Its
    mid-span moment line (bar 10, xi 1, "my") is the triangle 0 -> 5 -> 0. Returns
    (model, nodes, bars)."""

    def make(y=0.0, m=None):
        m = m or brasquel.Model()
        nodes = [m.add_node(float(i), y, 0.0) for i in range(21)]
        mat = m.add_material(E=2.0e8)
        sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
        m.support(nodes[0], "dx dy dz rx")
        m.support(nodes[-1], "dy dz")
        return m, nodes, bars

    return make


@pytest.fixture(scope="session")
def on_the_line():
    """pytest.approx for an effect read on the deck_line's moment line (peak 5). OpenBLAS kernels
    move that line by about 1e-12 of its peak, so 1e-10 of the effect passes on any CPU while a
    line off by 1e-9 of its peak still fails; a zero entry gets 1e-10 of the row's largest value
    (at least the peak), the magnitude that cancels there."""

    def near(expected):
        values = expected if isinstance(expected, (tuple, list)) else [expected]
        scale = max([abs(v) for v in values] + [5.0])
        return pytest.approx(expected, rel=1e-10, abs=1e-10 * scale)

    return near


# Prefix of the thread-count scripts: pins the process when asked, then imports brasquel. The
# chain is a wavy line of bars (nodes at z = 0.1·(i mod 3), so every bar bends in both planes),
# pinned at every `every`-th node.
THREAD_SCRIPT_HEAD = textwrap.dedent(
    """
    import os, sys
    if sys.argv[1] == "one":
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    import brasquel as b


    def chain_model(n, every):
        m = b.Model()
        for i in range(n + 1):
            m.add_node(float(i), 0.0, 0.1 * (i % 3))
        mat = m.add_material(3.0e7)
        sec = m.add_section(sx=0.3, ix=0.01, iy=0.02, iz=0.015)
        for i in range(n):
            m.add_bar(i + 1, i + 2, sec, mat)
        supported = [i + 1 for i in range(0, n + 1, every)]
        for node in supported:
            m.support(node, "dx dy dz rx" if node == 1 else "dy dz")
        return m, supported


    def report(values):
        print(len(os.sched_getaffinity(0)), " ".join(values))
    """
)


# Prefix of the Ctrl-C scripts, which the tests stop with SIGINT: restores the default SIGINT
# handler (a runner started in the background may have set SIGINT to be ignored; Python then
# installs no handler and Ctrl-C could never reach the call), imports brasquel as `b`, and gives
# `outcome_of(call)` (what the call ended with, and its seconds), `later_interrupts()` (how many
# KeyboardInterrupt arrive in the next half second: a second one from the same Ctrl-C would) and
# `measured_then_stopped(call)` (the protocol of interrupt_a_third_in).
INTERRUPT_SCRIPT_HEAD = textwrap.dedent(
    """
    import json, os, signal, sys, time
    signal.signal(signal.SIGINT, signal.default_int_handler)
    import brasquel as b


    def on_two_cpus():
        # Before the pool starts: a parallel call then runs on two threads whatever the machine, so
        # that its length and the calling thread's share of it do not follow the core count.
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:2])


    def outcome_of(call):
        start = time.perf_counter()
        try:
            call()
            outcome = "finished"
        except KeyboardInterrupt:
            outcome = "KeyboardInterrupt"
        except BaseException as e:
            outcome = f"{type(e).__name__}: {e}"
        return outcome, time.perf_counter() - start


    def later_interrupts():
        later = 0
        end = time.perf_counter() + 0.5
        while time.perf_counter() < end:
            try:
                time.sleep(0.01)
            except KeyboardInterrupt:
                later += 1
        return later


    def measured_then_stopped(call):
        def cpu_of_a_run():
            start = time.thread_time()
            outcome, _ = outcome_of(call)
            assert outcome == "finished", outcome
            return time.thread_time() - start

        # The faster of two runs: the first may also pay for fresh pages of memory.
        print(json.dumps(min(cpu_of_a_run() for _ in range(2))), flush=True)
        print("go", time.thread_time(), flush=True)
        outcome, _ = outcome_of(call)
        print(json.dumps(outcome), flush=True)
    """
)


def main_thread_cpu(pid):
    """CPU seconds (user and system) that the main thread of process `pid` has run, to the clock
    tick. A busy machine stretches a call's wall-clock time, not this."""
    with open(f"/proc/{pid}/task/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()  # the name in parentheses may hold spaces
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_for_cpu(process, cpu_seconds, timeout=120.0):
    """Waits until the main thread of `process` has run `cpu_seconds` (main_thread_cpu), or until it
    prints a line or ends: a point inside a call that a busy machine does not move."""
    end = time.monotonic() + timeout
    while time.monotonic() < end and main_thread_cpu(process.pid) < cpu_seconds:
        if select.select([process.stdout], [], [], 0.002)[0] or process.poll() is not None:
            return


def send_ctrl_c(process, timeout):
    """Sends SIGINT to `process` and reads the next line it prints. Returns the line (None when
    none came within `timeout` seconds: a call that never looks for Ctrl-C) and the CPU seconds its
    main thread ran from the signal to that line: the time it took to answer, on any load."""
    before = main_thread_cpu(process.pid)
    process.send_signal(signal.SIGINT)
    ready, _, _ = select.select([process.stdout], [], [], timeout)
    line = process.stdout.readline() if ready else None
    return line, main_thread_cpu(process.pid) - before


def stop_and_collect(child, timeout):
    """Sends SIGINT to `child` and waits for its answer (see send_ctrl_c); a child that does not
    answer within `timeout` is killed and fails the test. Returns the answer line, the CPU seconds
    to it and what the child printed after it."""
    line, cpu_to_answer = send_ctrl_c(child, timeout)
    if line is None:
        child.kill()
    out, err = child.communicate(timeout=timeout)
    assert line, f"no answer within {timeout} s: {err}"
    assert child.returncode == 0, err
    return line, cpu_to_answer, out


def interrupt_a_third_in(argv, timeout):
    """Runs a Ctrl-C script (`python -c argv...`) for a call that ends on its own in a second or
    two: the script calls `measured_then_stopped(call)`, which runs the call to its end twice and
    prints the least CPU time of its thread, then prints "go", runs it again and prints what that
    run ended with. SIGINT is sent once the child's main thread is a third of the way into that CPU
    time, a point inside the call that no load of the machine moves. Returns what the run ended
    with, the call's CPU seconds, the CPU seconds the child ran from the signal to its answer (see
    send_ctrl_c; a call that looks for Ctrl-C answers in a small part of the two thirds left) and
    the JSON line the script prints after it."""
    child = subprocess.Popen([sys.executable, "-c", *argv], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        first = child.stdout.readline()
        assert first, child.stderr.read()
        cpu = json.loads(first)
        go, cpu_at_go = child.stdout.readline().split()
        assert go == "go", child.stderr.read()
        wait_for_cpu(child, float(cpu_at_go) + cpu / 3)
        line, cpu_to_answer, out = stop_and_collect(child, timeout)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    return json.loads(line), cpu, cpu_to_answer, json.loads(out)


def interrupt_one_of_twins(argv, timeout):
    """Runs a Ctrl-C script (`python -c argv...`) twice side by side; each prints "go" as its long
    call starts and ends with one JSON line whose second item is the seconds that call took. One
    is sent SIGINT 1 s after both started. Returns the stopped one's JSON line, whether its twin
    was still running at twice those seconds (the yardstick that the stop came from Ctrl-C and not
    from the end of the call, whatever the load of the machine), and the CPU seconds the stopped
    one's main thread ran from the signal to its answer (see send_ctrl_c)."""
    child, twin = (subprocess.Popen([sys.executable, "-c", *argv], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True) for _ in range(2))
    try:
        assert child.stdout.readline() == "go\n", child.stderr.read()
        assert twin.stdout.readline() == "go\n", twin.stderr.read()
        twin_started = time.perf_counter()
        time.sleep(1.0)  # well inside the call
        line, cpu_to_answer, out = stop_and_collect(child, timeout)
        assert not out, out
        report = json.loads(line)
        time.sleep(max(0.0, twin_started + 2 * report[1] - time.perf_counter()))
        twin_ran_on = twin.poll() is None
    finally:
        for process in (child, twin):
            if process.poll() is None:
                process.kill()
                process.wait()
    return report, twin_ran_on, cpu_to_answer


@pytest.fixture
def one_and_all_cpus():
    """Runs a script in two fresh interpreters, one pinned to a single CPU before brasquel is
    imported, one on every CPU. The script gets `b` (brasquel), `chain_model(n, every)` and
    `report(values)`, which it calls once with the strings to compare. Checks the CPU counts and
    returns the two reports. Skips where the process affinity cannot give both."""
    if not hasattr(os, "sched_setaffinity") or len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs a process CPU affinity of at least two CPUs")

    def run(script):
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
        runs = {}
        for mode in ("one", "all"):
            done = subprocess.run([sys.executable, "-c", THREAD_SCRIPT_HEAD + script, mode],
                                  env=env, capture_output=True, text=True, check=True, timeout=300)
            cpus, values = done.stdout.split(" ", 1)
            runs[mode] = (int(cpus), values)
        assert runs["one"][0] == 1 and runs["all"][0] > 1
        return runs["one"][1], runs["all"][1]

    return run
