import importlib.util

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
