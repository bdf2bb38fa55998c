"""Ctrl-C stops a sweep over positions or steps, however many it was asked for and however many axles
each position sums: SIGINT sent to a child process in the middle of one sweep must end it within a
second of its own CPU time with one KeyboardInterrupt, and no second one must follow."""

import json
import subprocess
import sys
import textwrap

import pytest

from conftest import INTERRUPT_SCRIPT_HEAD, main_thread_cpu, send_ctrl_c, wait_for_cpu

CHILD = INTERRUPT_SCRIPT_HEAD + textwrap.dedent(
    """
    on_two_cpus()
    m = b.Model()
    mat, sec = m.add_material(E=2.0e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)


    def girder(y):
        nodes = [m.add_node(float(i), y, 0.0) for i in range(11)]
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy dz rx")
        m.support(nodes[-1], "dy dz")
        return nodes


    nodes = girder(0.0)
    line = m.influence_line("bar_force", nodes, bar=5, xi=1.0, force_comp="my")
    modes = 60_000
    omegas, vals = [1.0 + k / 100 for k in range(modes)], [1.0] * modes
    # 2,000 axles over 3,000,000 positions: tens of seconds on the two threads, which a look every
    # so many positions, whatever their axles, left running for seconds after the signal.
    convoy = [(-20.0 * k / 2000, 1.0) for k in range(2000)]
    wheels = [(dx, 3.0 * (k % 2), load) for k, (dx, load) in enumerate(convoy)]
    surface = m.influence_surface("bar_force", [nodes, girder(3.0)], bar=5)

    CALLS = {
        # Parallel positions: 2^32 + 1 intervals run about 16 s unchecked.
        "lm1": lambda: line.lm1(9.0, 1.0, 300.0, 1.0, 1.2, steps=2**32 + 1),
        "moving load": lambda: line.moving_load_extreme([(0.0, 1.0)], 2**62),
        # Positions on the calling thread.
        "pattern with segments": lambda: line.pattern_extreme([(0.0, 1.0)], [(0.0, 2.0, 1.0)], 2**62),
        "lm71": lambda: line.lm71(1.0, 2**62),
        "lm3 with lm1": lambda: line.lm3_with_lm1([(0.0, 100.0), (1.5, 100.0)], 1.0, 3.0, 2**62),
        # Long convoys: the looks follow the axles as well as the positions.
        "moving load, 2000 axles": lambda: line.moving_load_extreme(convoy, 3_000_000),
        "pattern, 2000 axles": lambda: line.pattern_extreme(convoy, [], 3_000_000),
        "pattern with segments, 2000 axles": lambda: line.pattern_extreme(convoy, [(0.0, 2.0, 1.0)], 3_000_000),
        "lm3 with lm1, 2000 axles": lambda: line.lm3_with_lm1(convoy, 1.0, 3.0, 3_000_000),
        "surface convoy, 2000 wheels": lambda: surface.convoy(wheels, 1_500_000, 1),
        # Pairs of modes.
        "cqc": lambda: b.cqc(vals, omegas, 0.05),
        "double sum": lambda: b.combine_double_sum(vals, omegas, [0.05] * modes, 10.0),
    }

    print("go", flush=True)
    outcome, _ = outcome_of(CALLS[sys.argv[1]])
    print(json.dumps(outcome), flush=True)
    print(json.dumps(later_interrupts()), flush=True)
    """
)


@pytest.mark.parametrize("sweep", ["lm1", "moving load", "pattern with segments", "lm71", "lm3 with lm1",
                                   "moving load, 2000 axles", "pattern, 2000 axles",
                                   "pattern with segments, 2000 axles", "lm3 with lm1, 2000 axles",
                                   "surface convoy, 2000 wheels", "cqc", "double sum"])
def test_ctrl_c_stops_a_sweep_within_a_second_with_one_interrupt(sweep):
    child = subprocess.Popen([sys.executable, "-c", CHILD, sweep], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
    try:
        assert child.stdout.readline() == "go\n", child.stderr.read()
        # A second of the calling thread's CPU: well inside the sweep, however busy the machine.
        wait_for_cpu(child, main_thread_cpu(child.pid) + 1.0)
        # A sweep that never looks at the signal never answers: wait a bounded time.
        line, cpu_to_answer = send_ctrl_c(child, timeout=20.0)
        if line is None:
            child.kill()
        out, err = child.communicate(timeout=30)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert line and json.loads(line) == "KeyboardInterrupt", err
    assert cpu_to_answer < 1.0
    assert child.returncode == 0, err
    assert json.loads(out) == 0  # no second KeyboardInterrupt
