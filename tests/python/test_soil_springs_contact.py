"""No-tension soil springs under a beam that lifts off: stiff springs make the correction passes
crawl, and the solve ends on the set of springs in contact, checked against an independent
active-set solve of the same beam in numpy."""

import numpy as np
import pytest

import brasquel

BARS, SPACING, EI = 6, 1.0, 1.0
LOADS = ((1, -1.0), (4, -0.3))  # (node, force along Y)


def beam_on_springs(k, f_lo=0.0, f_hi=float("inf")):
    m = brasquel.Model("plane")
    nodes = [m.add_node(i * SPACING, 0.0, 0.0) for i in range(BARS + 1)]
    mat = m.add_material(E=EI)
    sec = m.add_section(sx=1.0, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx")
    for n in nodes:
        m.elastic_support(n, ky=k)
        m.soil_spring(n, "dy", f_lo, f_hi)
    case = m.load_case()
    for node, f in LOADS:
        case.nodal_force(node, fy=f)
    return m


def active_set_reference(k):
    """Euler-Bernoulli beam (v, θ per node) on springs that act only while pressed (v ≤ 0)."""
    n = BARS + 1
    stiffness = np.zeros((2 * n, 2 * n))
    h = SPACING
    element = EI / h**3 * np.array([[12, 6 * h, -12, 6 * h], [6 * h, 4 * h * h, -6 * h, 2 * h * h],
                                    [-12, -6 * h, 12, -6 * h], [6 * h, 2 * h * h, -6 * h, 4 * h * h]])
    for e in range(BARS):
        stiffness[2 * e:2 * e + 4, 2 * e:2 * e + 4] += element
    load = np.zeros(2 * n)
    for node, f in LOADS:
        load[2 * (node - 1)] += f
    contact = np.ones(n, dtype=bool)
    seen = set()
    while True:
        seen.add(contact.tobytes())
        system = stiffness.copy()
        system[2 * np.arange(n), 2 * np.arange(n)] += k * contact
        u = np.linalg.solve(system, load)
        pressed = u[0::2] <= 0.0
        if np.array_equal(pressed, contact):
            return u, np.where(contact, -k * u[0::2], 0.0)
        assert pressed.tobytes() not in seen, "the reference set cycles"
        contact = pressed


@pytest.mark.parametrize("k", [5.0, 20.0, 50.0])
def test_stiff_no_tension_springs_settle_on_the_contact_set(k):
    res = beam_on_springs(k).solve_plastic_soil()
    u, reactions = active_set_reference(k)
    assert 0 < np.count_nonzero(reactions) < BARS + 1  # some springs lifted off
    scale = np.abs(u).max()
    for node in range(1, BARS + 2):
        assert res.node_disp(node, "dy") == pytest.approx(u[2 * node - 2], rel=1e-9, abs=1e-9 * scale)
        assert res.node_disp(node, "rz") == pytest.approx(u[2 * node - 1], rel=1e-9, abs=1e-9 * scale)
        assert res.reaction(node, "dy") == pytest.approx(reactions[node - 1], rel=1e-9, abs=1e-9)


def test_a_pass_cap_still_bounds_the_solve():
    """The finish counts its solves as passes: a cap below the passes it needs still fails."""
    m = beam_on_springs(20.0)
    with pytest.raises(ValueError, match="nonlinear Winkler soil did not converge within 51 iterations"):
        m.solve_plastic_soil_capped(51)
    assert m.solve_plastic_soil_capped(60).node_disp(1, "dy") == pytest.approx(m.solve_plastic_soil().node_disp(1, "dy"),
                                                                               rel=1e-12)
