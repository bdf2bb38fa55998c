"""No-tension soil springs under a beam that lifts off: stiff springs make the correction passes
crawl, and the solve ends on the set of springs in contact, checked against independent solves of
the same beam in numpy; sets that leave a mechanism on the way still reach the answer, and loads
that no set can carry are refused as such."""

import itertools

import numpy as np
import pytest

import brasquel

BARS, SPACING, EI = 6, 1.0, 1.0
LOADS = ((1, -1.0), (4, -0.3))  # (node, force along Y)


def beam_on_springs(k, f_lo=0.0, f_hi=float("inf"), unit=1.0):
    """`unit`: the force unit's size against the one of EI, k and LOADS (the same beam in kN or MN)."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(i * SPACING, 0.0, 0.0) for i in range(BARS + 1)]
    mat = m.add_material(E=EI * unit)
    sec = m.add_section(sx=1.0, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx")
    for n in nodes:
        m.elastic_support(n, ky=k * unit)
        m.soil_spring(n, "dy", f_lo * unit, f_hi * unit)
    case = m.load_case()
    for node, f in LOADS:
        case.nodal_force(node, fy=f * unit)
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


@pytest.mark.parametrize("unit", [1e-6, 1e6])
@pytest.mark.parametrize("k", [1.0, 2.0, 20.0])
def test_the_same_bed_in_other_force_units_settles_on_the_same_answer(k, unit):
    """The passes stop on a change relative to the reactions they correct: in a force unit a million
    times larger (reactions of 1e-6), a change test against 1 stopped them 1e-3 short of the answer."""
    res = beam_on_springs(k, unit=unit).solve_plastic_soil()
    u, reactions = active_set_reference(k)
    w = np.array([res.node_disp(node, "dy") for node in range(1, BARS + 2)])
    r = np.array([res.reaction(node, "dy") for node in range(1, BARS + 2)]) / unit
    assert np.abs(w - u[0::2]).max() <= 1e-9 * np.abs(u).max()
    assert np.abs(r - reactions).max() <= 1e-9 * np.abs(reactions).max()


def test_a_pass_cap_still_bounds_the_solve():
    """The finish counts its solves as passes: a cap below the passes it needs still fails. On these
    springs the finish takes two solves (on softer ones its first set is already the answer)."""
    m = beam_on_springs(1000.0)
    with pytest.raises(ValueError, match="nonlinear Winkler soil did not converge within 51 iterations"):
        m.solve_plastic_soil_capped(51)
    assert m.solve_plastic_soil_capped(60).node_disp(1, "dy") == pytest.approx(m.solve_plastic_soil().node_disp(1, "dy"),
                                                                               rel=1e-12)


# --- Sets that leave a mechanism on the way, and loads that no set can carry ---------------------
# A beam along X on no-tension springs in Z at every node (3-D model, node 0 held in dx dy rx rz,
# so only the springs hold it in its bending plane), or the same beam laid in the plane at an angle
# with its springs along the turned frame's dy.


def beam_on_z_springs(k, cases, spacing=None, ei=1.0, f_lo=0.0, hinge=None, pinned=None, linear=None, bedded=None):
    """`cases`: a list of load lists [(node index, force along the springs), ...]; `f_lo` the
    springs' lower bounds (one for all or one per node); `hinge`: the bar whose far end is
    released in bending; `pinned`: a node also held in dz; `linear`: a node whose elastic support
    is no soil spring (it holds tension); `bedded`: a bar on a Winkler bed kfz = 1."""
    xs = np.concatenate([[0.0], np.cumsum(spacing)]) if spacing is not None else np.arange(7.0)
    m = brasquel.Model()
    nodes = [m.add_node(float(x), 0.0, 0.0) for x in xs]
    mat = m.add_material(E=ei)
    sec = m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0)
    for i, (a, b) in enumerate(zip(nodes, nodes[1:])):
        m.add_bar(a, b, sec, mat, ry_ex=i == hinge)
    m.support(nodes[0], "dx dy rx rz")
    if pinned is not None:
        m.support(nodes[pinned], "dz")
    if bedded is not None:
        m.bar_soil(bedded + 1, kfz=1.0)
    stiffness = np.broadcast_to(np.asarray(k, dtype=float), xs.shape)
    lower = np.broadcast_to(np.asarray(f_lo, dtype=float), xs.shape)
    for i, (n, kn, lo) in enumerate(zip(nodes, stiffness, lower)):
        m.elastic_support(n, kz=float(kn))
        if i != linear:
            m.soil_spring(n, "dz", float(lo), float("inf"))
    for loads in cases:
        case = m.load_case()
        for node, f in loads:
            case.nodal_force(nodes[node], fz=f)
    return m, nodes, xs, stiffness


def turned_plane_beam(k, loads, alpha=0.6, axial=0.0):
    """The 6-bar beam along direction alpha in a 'plane' model, springs along the turned dy, and
    a force `axial` along the beam at its far end (held by node 0 in the turned dx)."""
    c, s = np.cos(alpha), np.sin(alpha)
    m = brasquel.Model("plane")
    nodes = [m.add_node(i * c, i * s, 0.0) for i in range(7)]
    mat = m.add_material(E=1.0)
    sec = m.add_section(sx=1.0, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx", rot_alpha=alpha)
    for n in nodes:
        m.elastic_support(n, ky=k, rot_alpha=alpha)
        m.soil_spring(n, "dy", 0.0, float("inf"))
    case = m.load_case()
    for node, f in loads:
        case.nodal_force(nodes[node], fx=-f * s, fy=f * c)
    if axial:
        case.nodal_force(nodes[-1], fx=axial * c, fy=axial * s)
    return m, nodes


def bending_stiffness(xs, ei):
    """Euler-Bernoulli beam in (w, dw/dx) per node, free of supports."""
    n = len(xs)
    stiffness = np.zeros((2 * n, 2 * n))
    for e in range(n - 1):
        h = xs[e + 1] - xs[e]
        stiffness[2 * e:2 * e + 4, 2 * e:2 * e + 4] += ei / h**3 * np.array(
            [[12, 6 * h, -12, 6 * h], [6 * h, 4 * h * h, -6 * h, 2 * h * h],
             [-12, -6 * h, 12, -6 * h], [6 * h, 2 * h * h, -6 * h, 4 * h * h]])
    return stiffness


def bending_forces(xs, ei, u):
    """bending_stiffness(xs, ei) @ u, element by element (a long beam's matrix is not formed)."""
    h = np.diff(xs)
    w0, t0, w1, t1 = u[0:-2:2], u[1:-2:2], u[2::2], u[3::2]
    c = ei / h**3
    end0 = c * (12 * w0 + 6 * h * t0 - 12 * w1 + 6 * h * t1)
    m0 = c * (6 * h * w0 + 4 * h * h * t0 - 6 * h * w1 + 2 * h * h * t1)
    m1 = c * (6 * h * w0 + 2 * h * h * t0 - 6 * h * w1 + 4 * h * h * t1)
    out = np.zeros_like(u)
    out[0:-2:2] += end0
    out[1:-2:2] += m0
    out[2::2] -= end0
    out[3::2] += m1
    return out


def contact_by_enumeration(xs, k, loads, ei=1.0):
    """Every set of springs in contact that holds the free beam (two springs at least), solved and
    kept when it is consistent: pressed where in contact, lifted elsewhere. Returns the only one."""
    n = len(xs)
    base = bending_stiffness(xs, ei)
    f = np.zeros(2 * n)
    for node, force in loads:
        f[2 * node] += force
    answers = []
    for mask in itertools.product([False, True], repeat=n):
        contact = np.array(mask)
        if contact.sum() < 2:
            continue
        system = base.copy()
        system[2 * np.arange(n), 2 * np.arange(n)] += k * contact
        u = np.linalg.solve(system, f)
        w = u[0::2]
        if np.all(w[contact] <= 0.0) and np.all(w[~contact] >= 0.0):
            answers.append((contact, u))
    assert len(answers) == 1, "the reference expects one consistent set"
    return answers[0]


ISSUE_BEDS = [  # (k, loads, nodes in contact, their w): all used to end with "did not converge"
    (50.0, [(1, -1.0), (2, -1.0), (6, 0.25)], [0, 1], [-0.005, -0.03]),
    (20.0, [(5, 0.348), (0, 0.055), (4, -0.527)], [2, 3], None),
    # Its sets taken whole come back after one another: only steps that lower the energy settle.
    (1000.0, [(4, 0.77), (1, -0.66), (5, -0.54)], [0, 1, 6], None),
]


@pytest.mark.parametrize("k, loads, in_contact, w_contact", ISSUE_BEDS)
def test_sets_that_leave_a_mechanism_or_come_back_on_the_way_still_reach_the_answer(k, loads, in_contact, w_contact):
    contact, u = contact_by_enumeration(np.arange(7.0), k, loads)
    assert list(np.flatnonzero(contact)) == in_contact
    if w_contact is not None:
        assert u[2 * np.array(in_contact)] == pytest.approx(w_contact, rel=1e-12)
    scale = np.abs(u).max()
    reactions = np.where(contact, -k * u[0::2], 0.0)

    m, nodes, _, _ = beam_on_z_springs(k, [loads])
    res = m.solve_plastic_soil()
    for i, node in enumerate(nodes):
        assert res.node_disp(node, "dz") == pytest.approx(u[2 * i], abs=1e-9 * scale)
        assert -res.node_disp(node, "ry") == pytest.approx(u[2 * i + 1], abs=1e-9 * scale)
        assert res.reaction(node, "dz") == pytest.approx(reactions[i], abs=1e-9 * max(1.0, reactions.max()))

    # The same bed in a turned support frame: the springs act along its dy, a pull along the beam
    # goes to node 0 and bends nothing.
    turned, tnodes = turned_plane_beam(k, loads, axial=4.0)
    tres = turned.solve_plastic_soil()
    alpha = 0.6
    for i, node in enumerate(tnodes):
        across = -np.sin(alpha) * tres.node_disp(node, "dx") + np.cos(alpha) * tres.node_disp(node, "dy")
        assert across == pytest.approx(u[2 * i], abs=1e-9 * scale)


def random_bed(rng):
    """10-40 bars of 0.5-2 m, EI from 0.3 to 10, k from 1 to 1000 (one for all or one per node), and
    1-5 nodal forces whose resultant presses down inside the middle 80 % of the beam."""
    bars = int(rng.integers(10, 41))
    spacing = rng.uniform(0.5, 2.0, bars)
    xs = np.concatenate([[0.0], np.cumsum(spacing)])
    ei = 10 ** rng.uniform(-0.5, 1.0)
    k = 10 ** rng.uniform(0.0, 3.0, bars + 1) if rng.random() < 0.5 else np.full(bars + 1, 10 ** rng.uniform(0, 3))
    while True:
        nodes = rng.integers(0, bars + 1, int(rng.integers(1, 6)))
        forces = rng.uniform(-1.0, 1.0, len(nodes))
        total = forces.sum()
        if total < -0.05 and 0.1 * xs[-1] < (xs[nodes] @ forces) / total < 0.9 * xs[-1]:
            return spacing, ei, k, list(zip(nodes.tolist(), forces.tolist()))


def assert_in_balance(res, nodes, xs, stiffness, ei, loads, label, f_lo=0.0, plane=False):
    """The result satisfies equilibrium of an independently assembled beam with the spring law
    r = max(f_lo, -k·w): with one answer per bed, that is the answer. The beam bends in X-Z (w = dz,
    dw/dx = −ry), or in X-Y when `plane` (w = dy, dw/dx = rz)."""
    along, turn, sign = ("dy", "rz", 1.0) if plane else ("dz", "ry", -1.0)
    w = np.array([res.node_disp(n, along) for n in nodes])
    u = np.ravel(np.column_stack([w, [sign * res.node_disp(n, turn) for n in nodes]]))
    springs = np.maximum(f_lo, -stiffness * w)
    f = np.zeros_like(u)
    for node, force in loads:
        f[2 * node] += force
    out_of_balance = bending_forces(xs, ei, u) - f
    out_of_balance[0::2] -= springs
    scale = max(np.abs(f).max(), np.abs(springs).max())
    assert np.abs(out_of_balance).max() <= 1e-8 * scale, label
    assert [res.reaction(n, along) for n in nodes] == pytest.approx(springs, abs=1e-8 * scale), label


def test_random_well_posed_beds_all_settle_on_the_answer():
    rng = np.random.default_rng(20261213)
    for trial in range(150):
        spacing, ei, k, loads = random_bed(rng)
        m, nodes, xs, stiffness = beam_on_z_springs(k, [loads], spacing=spacing, ei=ei)
        try:
            res = m.solve_plastic_soil()
        except ValueError as e:
            pytest.fail(f"bed {trial}: {e}")
        assert_in_balance(res, nodes, xs, stiffness, ei, loads, f"bed {trial}")


def test_a_long_bed_lifted_off_its_springs_settles_at_its_rounding_floor():
    """200 bars, most of them lifted: the corrections grow some 1e5 times the first reactions and the
    passes that confirm the settled set hover above the change test; the set's answer stands."""
    loads = [(50, -10.0), (150, -10.0), (0, 4.0)]
    m, nodes, xs, stiffness = beam_on_z_springs(100.0, [loads], spacing=np.ones(200), ei=100.0)
    assert_in_balance(m.solve_plastic_soil(), nodes, xs, stiffness, 100.0, loads, "long bed")


def random_forces(uplift):
    """Nodal forces from -1 up to `uplift` at every node: a third of the springs lift."""
    return lambda n: np.random.default_rng(86).uniform(-1.0, uplift, n)


def point_forces(n):
    """50 down at every 25th node and 1 up at the others: the beam floats from one to the next,
    where sets that move every wrong spring at once wander (some 900 solves once)."""
    return np.where(np.arange(n) % 25 == 12, -50.0, 1.0)


SCALE_BEDS = [  # (name, k, EI, forces per node count, share of the springs that lift)
    ("stiff-beam", 1e4, 1e3, random_forces(0.45), (0.25, 0.35)),
    ("stiff-springs", 1e6, 0.1, random_forces(0.3), (0.25, 0.35)),
    ("point-loads", 1e6, 1e2, point_forces, (0.9, 1.0)),
]


@pytest.mark.parametrize("name, k, ei, forces, lifting", SCALE_BEDS, ids=[b[0] for b in SCALE_BEDS])
def test_an_8000_bar_bed_costs_at_most_150_solves(name, k, ei, forces, lifting):
    """Every linear solve counts as a pass, so the pass cap bounds them: the correction passes, then
    Newton steps on the set of springs in contact, each moving every wrong spring at once. A 'plane'
    beam along X held in Y by its springs alone."""
    bars = 8000
    loads = list(enumerate(forces(bars + 1).tolist()))
    m = brasquel.Model("plane")
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(bars + 1)]
    mat = m.add_material(E=ei)
    sec = m.add_section(sx=1.0, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx")
    case = m.load_case()
    for n, (_, f) in zip(nodes, loads):
        m.elastic_support(n, ky=k)
        m.soil_spring(n, "dy", 0.0, float("inf"))
        case.nodal_force(n, fy=f)
    res = m.solve_plastic_soil_capped(150)
    stiffness = np.full(bars + 1, k)
    assert_in_balance(res, nodes, np.arange(bars + 1.0), stiffness, ei, loads, name, plane=True)
    lifted = sum(res.node_disp(n, "dy") > 0.0 for n in nodes) / (bars + 1)
    assert lifting[0] < lifted < lifting[1]


NO_EQUILIBRIUM = [  # loads that no set of springs in contact can carry, on a beam of `bars` bars
    ("net uplift", lambda bars: [(1, 0.5), (3, 0.2)]),
    ("a lone upward force", lambda bars: [(2, 1.0)]),
    ("resultant beyond the far end", lambda bars: [(bars, -1.0), (bars // 2, 0.6)]),
    ("resultant beyond the start", lambda bars: [(0, -1.0), (bars // 2, 0.6)]),
]


@pytest.mark.parametrize("name, loads", NO_EQUILIBRIUM, ids=[n for n, _ in NO_EQUILIBRIUM])
@pytest.mark.parametrize("bars", [6, 40])
@pytest.mark.parametrize("k", [1.0, 50.0, 1000.0])
def test_loads_that_no_set_can_carry_are_refused_naming_the_case(name, loads, bars, k):
    """The first case is carried; the second is refused as such, long before the pass cap."""
    m, _, _, _ = beam_on_z_springs(k, [[(bars // 2, -1.0)], loads(bars)], spacing=np.ones(bars))
    refusal = "nonlinear Winkler soil: no equilibrium in load case 2: the loads lift the structure off its springs"
    with pytest.raises(ValueError, match=refusal):
        m.solve_plastic_soil()
    with pytest.raises(ValueError, match=refusal):
        m.solve_plastic_soil_capped(200)


@pytest.mark.parametrize("name, loads", NO_EQUILIBRIUM, ids=[n for n, _ in NO_EQUILIBRIUM])
@pytest.mark.parametrize("bars", [6, 40, 400])
def test_no_equilibrium_is_decided_where_the_finish_takes_over(name, loads, bars):
    """EI = 1, k = 50: on a long bed the soft bending modes look like mechanisms to every set solve.
    The loads' work on the rigid motions that the springs alone hold decides at the pass where the
    finish takes over (the 50th), whatever the size."""
    m, _, _, _ = beam_on_z_springs(50.0, [loads(bars)], spacing=np.ones(bars))
    with pytest.raises(ValueError, match="no equilibrium in load case 1: the loads lift the structure off its springs"):
        m.solve_plastic_soil_capped(51)


LIFT = "no equilibrium in load case 1: the loads lift the structure off its springs"
DECIDED_BEDS = [  # (name, k, loads, keywords of beam_on_z_springs, refusal or None when carried)
    ("a hinged beam lifted", 50.0, [(1, 0.5)], dict(hinge=2), LIFT),
    # On the edge: the end spring alone carries the load, turning about it costs nothing.
    ("a load on the end node", 1e6, [(6, -1.0)], {}, None),
    # The whole beam could stand; its part beyond the hinge cannot: the check leaves it to the solve.
    ("a hinged beam's far part lifted", 50.0, [(2, -1.0), (6, 0.2)], dict(hinge=2), LIFT),
    ("a hinged beam carried", 1e6, [(2, -1.0), (5, -0.2)], dict(hinge=2), None),
    # Uplifts that something other than the springs holds: the check must not take them for
    # motions that the springs alone resist.
    ("an uplift a pin holds", 1e6, [(1, 0.5)], dict(pinned=3), None),
    ("an uplift a linear spring holds", 1e6, [(1, 0.5)], dict(linear=1), None),
    ("an uplift a bar's bed holds", 1e6, [(1, 0.5)], dict(bedded=5), None),
    ("an uplift the tension spring holds", 1e6, [(6, 0.05), (3, -0.01)], dict(f_lo=[0.0] * 6 + [-0.1]), None),
    ("more uplift than the tension spring holds", 1e6, [(6, 0.5)], dict(f_lo=[0.0] * 6 + [-0.1]), LIFT),
]


@pytest.mark.parametrize("name, k, loads, options, refusal", DECIDED_BEDS, ids=[b[0] for b in DECIDED_BEDS])
def test_hinges_and_tension_springs_in_the_bed(name, k, loads, options, refusal):
    m, nodes, xs, stiffness = beam_on_z_springs(k, [loads], **options)
    if refusal is not None:
        with pytest.raises(ValueError, match=refusal):
            m.solve_plastic_soil()
        return
    res = m.solve_plastic_soil()
    if "f_lo" in options:
        assert_in_balance(res, nodes, xs, stiffness, 1.0, loads, name, f_lo=options["f_lo"])
    if "bedded" not in options:  # a bed's reaction is no node's
        total, largest = sum(f for _, f in loads), max(abs(f) for _, f in loads)
        assert sum(res.reaction(n, "dz") for n in nodes) == pytest.approx(-total, abs=1e-9 * largest)


@pytest.mark.parametrize("loads", [[(2, 1.0)], [(6, -1.0), (3, 0.6)]], ids=["net uplift", "beyond the end"])
def test_no_equilibrium_in_a_turned_support_frame(loads):
    m, _ = turned_plane_beam(50.0, loads)
    with pytest.raises(ValueError, match=LIFT):
        m.solve_plastic_soil_capped(51)
