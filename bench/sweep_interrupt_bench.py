"""Ctrl-C in the moving-load sweeps, and what looking for it costs them.

answer: each sweep of 3,000,000 positions with 200, 600 and 2,000 axles is sent SIGINT once its
  child's main thread has run 1 s of CPU; prints the CPU seconds of that thread and of the whole
  process (every worker thread), and the wall seconds, from the signal to KeyboardInterrupt.
throughput: each sweep run to its end without a signal, on one thread and on all of them: axle (or
  wheel) evaluations per second of wall time and per second of the process's CPU time, each the
  best of `repeats` runs.
instructions: the instructions each sweep runs per evaluation on one thread, counted by valgrind's
  callgrind inside the engine call: the cost figure that a busy machine does not move.

Run after `make build`:
    PYTHONPATH=build/python python3 bench/sweep_interrupt_bench.py [answer|throughput|instructions|all] [repeats]
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from conftest import INTERRUPT_SCRIPT_HEAD, send_ctrl_c, wait_for_cpu  # noqa: E402

# Arguments of every child: sweep name, axles, "one" or "all" threads, bars of each girder. The
# mid-span bending-moment line of a beam of that many 0.05 m bars and the grid surface of two such
# girders side by side; `convoy(n)` spreads n axles of 1 kN over 20 m.
SWEEPS = INTERRUPT_SCRIPT_HEAD + textwrap.dedent(
    """
    import math

    name, axles, bars = sys.argv[1], int(sys.argv[2]), int(sys.argv[4])
    if sys.argv[3] == "one":  # before the pool starts, so that it has one thread
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:1])


    def beam(y):
        nodes = [m.add_node(0.05 * i, y, 0.0) for i in range(bars + 1)]
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy dz rx")
        m.support(nodes[-1], "dy dz")
        return nodes


    m = b.Model()
    mat, sec = m.add_material(E=2.0e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    first, second = beam(0.0), beam(3.0)
    line = m.influence_line("bar_force", first, bar=bars // 2, xi=1.0, force_comp="my")
    surface = m.influence_surface("bar_force", [first, second], bar=bars // 2)
    convoy = [(-20.0 * k / axles, 1.0) for k in range(axles)]
    wheels = [(dx, 1.0, load) for dx, load in convoy]

    sweep = {
        "moving_load_extreme": lambda steps: line.moving_load_extreme(convoy, steps),
        "pattern_extreme": lambda steps: line.pattern_extreme(convoy, [], steps),
        "pattern_extreme with a segment": lambda steps: line.pattern_extreme(convoy, [(0.0, 2.0, 1.0)], steps),
        "lm3_with_lm1": lambda steps: line.lm3_with_lm1(convoy, 1.0, 3.0, steps),
        # Two rows of positions.
        "surface place_pattern": lambda steps: surface.place_pattern(wheels, steps // 2, 0),
    }[name]
    """
)

ANSWER = SWEEPS + textwrap.dedent(
    """
    print("go", time.thread_time(), flush=True)
    outcome, _ = outcome_of(lambda: sweep(3_000_000))
    print(json.dumps(outcome), flush=True)
    """
)

THROUGHPUT = SWEEPS + textwrap.dedent(
    """
    steps = 5 * 10**7 // axles
    wall, cpu = math.inf, math.inf
    for _ in range(int(sys.argv[5])):
        t0, c0 = time.perf_counter(), time.process_time()
        sweep(steps)
        wall, cpu = min(wall, time.perf_counter() - t0), min(cpu, time.process_time() - c0)
    print(json.dumps([(steps + 1) * axles / wall, (steps + 1) * axles / cpu]))
    """
)

INSTRUCTIONS = SWEEPS + "sweep(4 * 10**6 // axles)\n"

# The engine call of each sweep, where callgrind counts.
ENGINE = {
    "moving_load_extreme": "brq_analysis::InfluenceLine::moving_load_extreme*",
    "pattern_extreme": "brq_analysis::fascicule61::pattern_extreme*",
    "pattern_extreme with a segment": "brq_analysis::fascicule61::pattern_extreme*",
    "lm3_with_lm1": "brq_analysis::lm3_with_lm1*",
    "surface place_pattern": "brq_analysis::InfluenceSurface::place_pattern_extreme*",
}


def process_cpu(pid):
    """CPU seconds (user and system) of every thread of process `pid`, to the clock tick."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def child_run(script, name, axles, threads, bars, *rest):
    return subprocess.run([sys.executable, "-c", script, name, str(axles), threads, str(bars), *map(str, rest)],
                          capture_output=True, text=True, check=True).stdout


def answer():
    for name in ENGINE:
        for axles in (200, 600, 2000):
            child = subprocess.Popen([sys.executable, "-c", ANSWER, name, str(axles), "all", "2000"],
                                     stdout=subprocess.PIPE, text=True)
            go, cpu_at_go = child.stdout.readline().split()
            assert go == "go"
            wait_for_cpu(child, float(cpu_at_go) + 1.0)
            t0, all_threads = time.perf_counter(), process_cpu(child.pid)
            line, cpu = send_ctrl_c(child, timeout=120.0)
            wall, all_threads = time.perf_counter() - t0, process_cpu(child.pid) - all_threads
            child.kill()
            child.wait()
            print(f"{name:32s} {axles:5d} axles: {line.strip() if line else 'no answer'}, {cpu:.2f} s CPU "
                  f"(main thread), {all_threads:.2f} s CPU (all threads), {wall:.2f} s wall", flush=True)


def throughput(repeats):
    for name in ENGINE:
        for axles in (1, 30, 2000):
            rates = []
            for threads in ("one", "all"):
                rates += [rate / 1e6 for rate in json.loads(child_run(THROUGHPUT, name, axles, threads, 2000, repeats))]
            print(f"{name:32s} {axles:5d} axles, M evaluations per s of wall (of CPU): one thread "
                  f"{rates[0]:7.1f} ({rates[1]:7.1f}), all {rates[2]:7.1f} ({rates[3]:7.1f})", flush=True)


def instructions():
    for name, engine in ENGINE.items():
        for axles in (1, 30, 2000):
            with tempfile.NamedTemporaryFile() as out:
                subprocess.run(["valgrind", "--tool=callgrind", f"--toggle-collect={engine}",
                                f"--callgrind-out-file={out.name}", sys.executable, "-c", INSTRUCTIONS, name,
                                str(axles), "one", "200"], capture_output=True, check=True)
                total = int(re.search(rb"^totals: (\d+)", out.read(), re.MULTILINE).group(1))
            evaluations = (4 * 10**6 // axles + 1) * axles
            print(f"{name:32s} {axles:5d} axles: {total / evaluations:8.2f} instructions per evaluation", flush=True)


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else "all"
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    if what in ("answer", "all"):
        answer()
    if what in ("throughput", "all"):
        throughput(repeats)
    if what in ("instructions", "all"):
        instructions()


if __name__ == "__main__":
    main()
