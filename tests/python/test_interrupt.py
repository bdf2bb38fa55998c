"""Ctrl-C stops a long analysis between two of its steps: SIGINT sent to a child process that runs
one long loop must raise KeyboardInterrupt long before the same loop would end, and leave the model
as it was."""

import importlib.util
import json
import signal
import subprocess
import sys
import textwrap
import time

import pytest

CHILD = textwrap.dedent(
    """
    import json, math, signal, sys, time
    # A runner started in the background may have set SIGINT to be ignored; Python then installs no
    # handler and Ctrl-C could never reach the loop.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    import brasquel as b
    import _brasquel_probe as probe

    SPAN, Q = 10.0, 1e4


    def beam(xs):
        m = b.Model()
        nodes = [m.add_node(x, 0.0, 0.0) for x in xs]
        mat = m.add_material(E=2.0e8)
        sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        bars = [m.add_bar(p, q, sec, mat) for p, q in zip(nodes, nodes[1:])]
        return m, nodes, bars


    def two_cables():
        m = b.Model()
        a, j, c = m.add_node(0.0, 0.0, 0.0), m.add_node(50.0, 0.0, -1.0), m.add_node(100.0, 0.0, 0.0)
        m.support(a, "dx dy dz rx ry rz")
        m.support(c, "dx dy dz rx ry rz")
        m.support(j, "dy rx ry rz")
        m.add_cable_element(a, j, 51.0, 1e5, 1.0)
        m.add_cable_element(j, c, 51.0, 1e5, 1.0)
        m.load_case().nodal_force(j, fz=-10.0)
        return m


    def column():
        m = b.Model("plane")
        nodes = [m.add_node(0.0, i / 8, 0.0) for i in range(9)]
        mat = m.add_material(E=1.0)
        sec = m.add_section(sx=1.0e4, iz=1.0)
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy rz")
        m.load_case().nodal_force(nodes[-1], fx=1e-3, fy=-1.0)
        return m


    def two_spans():
        m, (n1, n2, n3), bars = beam([0.0, SPAN, 2 * SPAN])
        m.support(n1, "dx dy dz rx")
        m.support(n2, "dy dz")
        m.support(n3, "dy dz")
        return m, bars


    def staged():
        m, nodes, bars = beam([k / 2 for k in range(41)])
        supports = [nodes[0], nodes[20], nodes[40]]
        m.support(supports[0], "dx dy dz rx")
        for node in supports[1:]:
            m.support(node, "dy dz")
        stage = b.Stage()
        stage.activate_bars(bars)
        stage.activate_supports(supports)
        stage.bar_uniform(bars[0], wz=-Q)
        return m, lambda: m.solve_staged_construction([stage] * 50_000)


    def phasage():
        m, (b1, b2) = two_spans()
        timeline = b.Timeline()
        timeline.activate(bars=[b1, b2], supports=[1, 2, 3])
        loads = b.PhaseLoads()
        loads.bar_uniform(b1, wz=-Q)
        timeline.charg(loads)
        for k in range(1, 20_000):  # each creep step sums over every earlier one
            timeline.date(28.0 + k / 100)
        return m, lambda: m.solve_phasage(b.Concrete("ec2", 35.0), 28.0, timeline, kernel="volterra")


    def creep_phasing():
        m, (b1, b2) = two_spans()
        m.load_case().bar_uniform(b1, wz=-Q)
        dates = [28.0 + k / 100 for k in range(1, 2_000_000)]
        return m, lambda: m.solve_creep_phasing(b.Concrete("ec2", 35.0), 28.0, dates)


    def tuning():
        m = two_cables()
        # Tolerances no pass can meet: the outer passes go on until stopped.
        return m, lambda: m.solve_reglage([("cable_l0", 1, 1.0, -5.0, 5.0)], [("cable_tension", 1, 0, 0, 123.4567, 123.4567)],
                                          max_outer=10**12, tol_drift_rel=1e-300, tol_feas_rel=1e-300)


    def material_nl():
        m, nodes, bars = beam([0.0, 2.0, 4.0])
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.load_case().nodal_force(nodes[-1], fz=-1e3)
        fibers = [(-0.15 + (i + 0.5) * 0.03, -0.25 + (j + 0.5) * 0.0125, 0.03 * 0.0125, 0)
                  for i in range(10) for j in range(40)]
        m.add_fiber_bar(bars[0], fibers, [probe.make_ambient_law(b.AmbientLaw, 1e30)])
        return m, lambda: m.solve_material_nl(substeps=10**7 // 61)


    def material_nl_past_collapse():
        # Plastic moment about 1900 against 4000: most trials of the line search fail, each on a
        # section of 25600 fibres at 7 stations, for seconds before the residual settles.
        m, nodes, bars = beam([0.0, 4.0])
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.load_case().nodal_force(nodes[-1], fz=-1e3)
        fibers = [(-0.15 + (i + 0.5) * 0.3 / 160, -0.25 + (j + 0.5) * 0.5 / 160, 0.3 * 0.5 / 160**2, 0)
                  for i in range(160) for j in range(160)]
        m.add_fiber_bar(bars[0], fibers, [probe.make_ambient_law(b.AmbientLaw, 1e5)], points=7)
        return m, lambda: m.solve_material_nl(max_backtracks=10**12)


    def fire():
        square = b.fire_section_mesh([(-0.15, -0.15), (0.15, -0.15), (0.15, 0.15), (-0.15, 0.15)], 0.05)
        concrete = b.fire_material("siliceous", 1.5, 2400.0, 30e9, 30e6)
        m = b.Model()
        m.add_node(0.0, 0.0, 0.0)
        m.add_node(3.0, 0.0, 0.0)
        m.add_bar(1, 2, m.add_section(sx=0.09, ix=1e-3, iy=6.75e-4, iz=6.75e-4), m.add_material(30e9))
        m.support(1, "dx dy dz rx ry rz")
        m.load_case().nodal_force(2, fx=-0.5 * concrete.fck(500.0) * square.area())
        bar = b.fire_bar(1, square, concrete, [500.0] * len(square))
        options = b.newton_options(max_iterations=10**12, tol_modulus=1e-300, tol_force=1e-300)
        return m, lambda: b.fire_solve(m, [bar], options)


    CALLS = {
        "cable static": lambda: (lambda m: (m, lambda: m.solve_cable_static(substeps=10**12)))(two_cables()),
        "co-rotational": lambda: (lambda m: (m, lambda: m.solve_nonlinear(substeps=10**12)))(column()),
        "arc length": lambda: (lambda m: (m, lambda: m.arc_length_trace(1e-9, max_steps=10**12)))(column()),
        "ruin": lambda: (lambda m: (m, lambda: m.ruin_load(substeps=10**12)))(column()),
        "staged construction": staged,
        "phasage": phasage,
        "creep phasing": creep_phasing,
        "tuning": tuning,
        "material-NL": material_nl,
        "material-NL line search": material_nl_past_collapse,
        "fire": fire,
    }

    m, call = CALLS[sys.argv[1]]()
    before = probe.model_record(m)
    print("go", flush=True)
    start = time.perf_counter()
    try:
        call()
        outcome = "finished"
    except KeyboardInterrupt:
        outcome = "KeyboardInterrupt"
    except BaseException as e:
        outcome = f"{type(e).__name__}: {e}"
    print(json.dumps([outcome, time.perf_counter() - start, probe.model_record(m) == before]), flush=True)
    """
)

LOOPS = ["cable static", "co-rotational", "arc length", "ruin", "staged construction", "phasage", "creep phasing",
         "tuning", "material-NL", "material-NL line search", "fire"]


def start(loop):
    return subprocess.Popen([sys.executable, "-c", CHILD, loop], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


@pytest.mark.skipif(importlib.util.find_spec("_brasquel_probe") is None,
                    reason="the test companion module is built only with BRQ_TESTS=ON")
@pytest.mark.parametrize("loop", LOOPS)
def test_ctrl_c_stops_a_long_loop_and_changes_nothing(loop):
    # The same loop runs beside the stopped one as the yardstick: it must still be running at
    # twice the time the stopped one took, whatever the load of the machine. A loop that never
    # looks for Ctrl-C either never answers or answers only at its end, with its twin.
    child, twin = start(loop), start(loop)
    try:
        assert child.stdout.readline() == "go\n", child.stderr.read()
        assert twin.stdout.readline() == "go\n", twin.stderr.read()
        twin_started = time.perf_counter()
        time.sleep(1.0)  # well inside the loop
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
        assert child.returncode == 0, err
        outcome, seconds, unchanged = json.loads(out)
        time.sleep(max(0.0, twin_started + 2 * seconds - time.perf_counter()))
        twin_ran_on = twin.poll() is None
    finally:
        for process in (child, twin):
            if process.poll() is None:
                process.kill()
                process.wait()
    assert outcome == "KeyboardInterrupt"
    assert seconds > 0.5 and twin_ran_on
    assert unchanged
