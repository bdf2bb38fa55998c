import importlib.util
import os
import subprocess
import sys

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


@pytest.fixture
def one_and_all_cpus():
    """Runs a script in two fresh interpreters, with argv[1] "one" (the script pins itself to one
    CPU before importing brasquel) and "all"; the script prints its CPU count, a blank and its
    values. Checks the CPU counts and returns the two printed values. Skips where the process
    affinity cannot give both."""
    if not hasattr(os, "sched_setaffinity") or len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs a process CPU affinity of at least two CPUs")

    def run(script):
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
        runs = {}
        for mode in ("one", "all"):
            done = subprocess.run([sys.executable, "-c", script, mode], env=env,
                                  capture_output=True, text=True, check=True, timeout=300)
            cpus, values = done.stdout.split(" ", 1)
            runs[mode] = (int(cpus), values)
        assert runs["one"][0] == 1 and runs["all"][0] > 1
        return runs["one"][1], runs["all"][1]

    return run
