"""Ctrl-C in the moving-load sweeps, and what looking for it costs them.

answer: each sweep of 3,000,000 positions with 200, 600 and 2,000 axles is sent SIGINT once its
  child's main thread has run 1 s of CPU; prints the CPU seconds of that thread and of the whole
  process (every worker thread), and the wall seconds, from the signal to KeyboardInterrupt.
throughput: each sweep run to its end without a signal, best of `repeats` wall times, as axle (or
  wheel) evaluations per second, on one thread and on all of them.

Run after `make build`:
    PYTHONPATH=build/python python3 bench/sweep_interrupt_bench.py [answer|throughput|both] [repeats]
"""

import os
import subprocess
import sys
import textwrap
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from conftest import INTERRUPT_SCRIPT_HEAD, send_ctrl_c, wait_for_cpu  # noqa: E402

# The mid-span bending-moment line of a 100 m beam of 2,000 bars (2,001 samples) and the grid surface
# of two such girders side by side; `convoy(n)` spreads n axles of 1 kN over 20 m.
SWEEPS = INTERRUPT_SCRIPT_HEAD + textwrap.dedent(
    """
    import math


    def beam(y):
        nodes = [m.add_node(0.05 * i, y, 0.0) for i in range(2001)]
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy dz rx")
        m.support(nodes[-1], "dy dz")
        return nodes


    m = b.Model()
    mat, sec = m.add_material(E=2.0e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    first, second = beam(0.0), beam(3.0)
    line = m.influence_line("bar_force", first, bar=1000, xi=1.0, force_comp="my")
    surface = m.influence_surface("bar_force", [first, second], bar=1000)


    def convoy(n):
        return [(-20.0 * k / n, 1.0) for k in range(n)]


    SWEEPS = {
        "moving_load_extreme": lambda n, steps: line.moving_load_extreme(convoy(n), steps),
        "pattern_extreme": lambda n, steps: line.pattern_extreme(convoy(n), [], steps),
        "pattern_extreme with a segment": lambda n, steps: line.pattern_extreme(convoy(n), [(0.0, 2.0, 1.0)], steps),
        "lm3_with_lm1": lambda n, steps: line.lm3_with_lm1(convoy(n), 1.0, 3.0, steps),
        "surface place_pattern": lambda n, steps: surface.place_pattern([(x, 1.0, w) for x, w in convoy(n)], steps // 2, 0),
    }
    """
)

ANSWER = SWEEPS + textwrap.dedent(
    """
    sweep = SWEEPS[sys.argv[1]]
    axles = int(sys.argv[2])
    print("go", time.thread_time(), flush=True)
    outcome, _ = outcome_of(lambda: sweep(axles, 3_000_000))
    print(json.dumps(outcome), flush=True)
    """
)

THROUGHPUT = SWEEPS + textwrap.dedent(
    """
    import os

    if sys.argv[3] == "one":
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:1])
    sweep, axles, repeats = SWEEPS[sys.argv[1]], int(sys.argv[2]), int(sys.argv[4])
    steps = 2 * 10**8 // axles
    best = math.inf
    for _ in range(repeats):
        t0 = time.perf_counter()
        sweep(axles, steps)
        best = min(best, time.perf_counter() - t0)
    print(json.dumps((steps + 1) * axles / best))
    """
)

NAMES = ["moving_load_extreme", "pattern_extreme", "pattern_extreme with a segment", "lm3_with_lm1",
         "surface place_pattern"]


def process_cpu(pid):
    """CPU seconds (user and system) of every thread of process `pid`, to the clock tick."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def answer():
    for name in NAMES:
        for axles in (200, 600, 2000):
            child = subprocess.Popen([sys.executable, "-c", ANSWER, name, str(axles)], stdout=subprocess.PIPE,
                                     text=True)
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
    for name in NAMES:
        for axles in (1, 30, 2000):
            rates = []
            for threads in ("one", "all"):
                out = subprocess.run([sys.executable, "-c", THROUGHPUT, name, str(axles), threads, str(repeats)],
                                     capture_output=True, text=True, check=True).stdout
                rates.append(float(out))
            print(f"{name:32s} {axles:5d} axles: {rates[0] / 1e6:8.1f} M evaluations/s on one thread, "
                  f"{rates[1] / 1e6:8.1f} M on all", flush=True)


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else "both"
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    if what in ("answer", "both"):
        answer()
    if what in ("throughput", "both"):
        throughput(repeats)


if __name__ == "__main__":
    main()
