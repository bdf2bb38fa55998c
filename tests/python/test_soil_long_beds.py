"""Long beds on no-tension springs whose unloaded end a force turns up off its springs: a 0.5 m
bar beam (E 3e10, I 0.1) on springs of 2.5e7 at every node, 1e5 down on the first 70 % of its
nodes and 2e5 up at its free end. The whole unloaded end lifts, a cantilever a thousand lengths
out at 8,000 bars whose bending terms round to some 1e-5 of the loads; the set of springs in
contact is found in a bounded number of linear solves, and the answer is in balance to that
rounding."""

import numpy as np
import pytest

import brasquel
from test_soil_springs_contact import bending_forces

H, E = 0.5, 3e10


def long_bed(bars, inertia=0.1, kz=2.5e7, tip=2e5, lateral=False, metre=1.0, newton=1.0):
    """The bed along X in a 'spatiale' model, node 0 held in dx dy rx rz. Unless `lateral`, every
    node is also held in dy rx rz: the bed's answer does not depend on it. Free sideways, the
    unloaded lateral plane of a long bed is a cantilever of no digits that no load case touches.
    `metre` and `newton`: the units' sizes of a metre and a newton (N-mm: 1e3 and 1)."""
    m = brasquel.Model("spatiale")
    nodes = [m.add_node(H * metre * i, 0.0, 0.0) for i in range(bars + 1)]
    mat = m.add_material(E=E * newton / metre**2)
    sec = m.add_section(sx=metre**2, ix=inertia * metre**4, iy=inertia * metre**4, iz=inertia * metre**4)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy rx rz")
    if not lateral:
        for n in nodes[1:]:
            m.support(n, "dy rx rz")
    loaded = int(0.7 * len(nodes))
    loads = np.zeros(len(nodes))
    loads[:loaded] = -1e5
    loads[-1] += tip
    case = m.load_case()
    for n, f in zip(nodes, loads):
        m.elastic_support(n, kz=kz * newton / metre)
        m.soil_spring(n, "dz", 0.0, float("inf"))
        if f:
            case.nodal_force(n, fz=float(f) * newton)
    return m, nodes, loads


def bending_sizes(ei, u):
    """|K|·|u| of the beam in (w, dw/dx) per node: the size of the terms each equation sums."""
    c = ei / H**3
    w0, t0, w1, t1 = (np.abs(v) for v in (u[0:-2:2], u[1:-2:2], u[2::2], u[3::2]))
    shear = c * (12 * w0 + 6 * H * t0 + 12 * w1 + 6 * H * t1)
    out = np.zeros_like(u)
    out[0:-2:2] += shear
    out[2::2] += shear
    out[1:-2:2] += c * (6 * H * w0 + 4 * H * H * t0 + 6 * H * w1 + 2 * H * H * t1)
    out[3::2] += c * (6 * H * w0 + 2 * H * H * t0 + 6 * H * w1 + 4 * H * H * t1)
    return out


def assert_bed_in_balance(res, nodes, inertia, kz, loads):
    """Every node in balance under the springs' law r = max(0, −kz·w) to the rounding of the terms
    its equations sum, and every lifted spring's reported reaction zero to that rounding."""
    w = np.array([res.node_disp(n, "dz") for n in nodes])
    u = np.ravel(np.column_stack([w, [-res.node_disp(n, "ry") for n in nodes]]))
    xs = H * np.arange(len(nodes))
    springs = np.maximum(0.0, -kz * w)
    f = np.zeros_like(u)
    f[0::2] = loads
    out_of_balance = bending_forces(xs, E * inertia, u) - f
    out_of_balance[0::2] -= springs
    forces = max(np.abs(loads).max(), springs.max())
    rounding = 1e-14 * (bending_sizes(E * inertia, u) + np.abs(f))
    rounding[0::2] += 1e-14 * springs
    assert np.all(np.abs(out_of_balance) <= 1e-12 * forces + rounding)
    lifted = w > 0.0
    reactions = np.array([res.reaction(n, "dz") for n in nodes])
    assert np.all(np.abs(reactions[lifted]) <= 1e-12 * forces + rounding[0::2][lifted])
    return lifted


def solves_needed(m, limit=2000):
    """The least pass cap under which the solve succeeds: the linear solves it takes."""
    def carried(cap):
        try:
            m.solve_plastic_soil_capped(cap)
        except ValueError as e:
            assert "did not converge" in str(e)
            return False
        return True

    low, high = 0, 1
    while not carried(high):
        low, high = high, 2 * high
        assert high <= limit
    while high - low > 1:
        mid = (low + high) // 2
        low, high = (low, mid) if carried(mid) else (mid, high)
    return high


def test_the_reported_bed_solves_at_1200_bars():
    """As reported (free in its lateral plane), it was refused at 1,200 bars: 'did not converge
    within 2000 iterations'. Its answer is in balance and lifts the whole unloaded end."""
    m, nodes, loads = long_bed(1200, lateral=True)
    lifted = assert_bed_in_balance(m.solve_plastic_soil(), nodes, 0.1, 2.5e7, loads)
    assert lifted[int(0.7 * len(nodes)):].all()


VARIANTS = [  # (name, keywords of long_bed)
    ("as reported", {}),
    ("stiffer beam", dict(inertia=10.0)),
    ("stiffer springs", dict(kz=2.5e8)),
    ("ten times the end force", dict(tip=2e6)),
    ("free sideways", dict(lateral=True)),
]


@pytest.mark.parametrize("name, options", VARIANTS, ids=[v[0] for v in VARIANTS])
def test_an_8000_bar_bed_lifted_at_its_end_costs_a_bounded_number_of_solves(name, options):
    """Every linear solve counts as a pass, so a pass cap bounds them: at 8,000 bars at most 150,
    and at most six times what the same bed takes at 2,000."""
    short, _, _ = long_bed(2000, **options)
    cap = min(150, 6 * solves_needed(short))
    m, nodes, loads = long_bed(8000, **options)
    res = m.solve_plastic_soil_capped(cap)
    lifted = assert_bed_in_balance(res, nodes, options.get("inertia", 0.1), options.get("kz", 2.5e7), loads)
    assert lifted[int(0.7 * len(nodes)):].all()


def test_a_16000_bar_bed_turned_up_by_ten_times_the_end_force_answers_in_balance():
    """Its lifted end, 2,600 m long and lifted millions of metres at its tip, has bending terms of
    some 4e18: the energy's fall along the last steps is their rounding. The search stopped at the
    point it had reached, with a spring near the front pulling 1e6 (a quarter of the forces out of
    balance) reported as the answer; that point is no answer, and the one given is in balance."""
    m, nodes, loads = long_bed(16000, tip=2e6)
    lifted = assert_bed_in_balance(m.solve_plastic_soil(), nodes, 0.1, 2.5e7, loads)
    assert lifted[int(0.7 * len(nodes)):].all()


TWINS = [  # (name, keywords of long_bed): the same bed in other units, or free in its lateral plane
    ("N-mm", dict(metre=1e3)),
    ("MN-m", dict(newton=1e-6)),
    ("free sideways", dict(lateral=True)),
]


@pytest.mark.parametrize("name, options", TWINS, ids=[t[0] for t in TWINS])
def test_a_2000_bar_bed_lifts_the_same_springs_in_as_many_solves_in_other_units_and_free_sideways(name, options):
    """Every switch and acceptance is measured against the forces and terms of the bed itself: its
    units and its lateral plane change neither the springs that lift nor the solves taken (one
    either way, where a reaction within rounding of its bound decides a set on the way)."""
    m, nodes, _ = long_bed(2000)
    res = m.solve_plastic_soil()
    lifted = [res.node_disp(n, "dz") > 0.0 for n in nodes]
    twin, twin_nodes, _ = long_bed(2000, **options)
    twin_res = twin.solve_plastic_soil()
    assert [twin_res.node_disp(n, "dz") > 0.0 for n in twin_nodes] == lifted
    assert abs(solves_needed(twin) - solves_needed(m)) <= 1


def test_a_26000_bar_bed_takes_full_steps_while_they_gain():
    """Its fronts take more full steps than a shorter bed's to settle: a fixed number of them ran
    out while they still gained, and the energy's steps then moved the front a spring or two each,
    791 solves in all. The full steps now go on while each reaches a point that moves fewer springs
    across a bound than any before, and the bed costs at most six times the 2,000-bar one."""
    short, _, _ = long_bed(2000)
    cap = 6 * solves_needed(short)
    m, nodes, loads = long_bed(26000)
    lifted = assert_bed_in_balance(m.solve_plastic_soil_capped(cap), nodes, 0.1, 2.5e7, loads)
    assert lifted[int(0.7 * len(nodes)):].all()
