"""No-tension springs under beams with hinges: a part that floats free once its springs lift is
no reason to refuse. A flap hinged to a beam reads on the beam as without it, and random hinged
beds are carried exactly when spring pressures can balance the loads over the motions that the
springs alone hold (an independent linear program decides), refused otherwise."""

import numpy as np
import pytest
from scipy.optimize import linprog

import brasquel

LIFT = "no equilibrium in load case 1: the loads lift the structure off its springs"


def hinged_bed(xs, ei, k, loads, hinges=(), length=1.0, force=1.0):
    """A beam along X on no-tension springs in Z at every node (k one for all or one per node), held
    at node 0 in dx dy rx rz only; bar i in `hinges` is released in bending at its far end.
    `loads`: (node index, force along Z). `length` and `force`: the units' sizes (1000 and 1: the
    same bed in N mm)."""
    m = brasquel.Model()
    nodes = [m.add_node(float(x) * length, 0.0, 0.0) for x in xs]
    mat = m.add_material(E=ei * force / length**2)
    sec = m.add_section(sx=length**2, ix=length**4, iy=length**4, iz=length**4)
    for i, (a, b) in enumerate(zip(nodes, nodes[1:])):
        m.add_bar(a, b, sec, mat, ry_ex=i in hinges)
    m.support(nodes[0], "dx dy rx rz")
    for n, kn in zip(nodes, np.broadcast_to(np.asarray(k, dtype=float), len(xs))):
        m.elastic_support(n, kz=float(kn) * force / length)
        m.soil_spring(n, "dz", 0.0, float("inf"))
    case = m.load_case()
    for node, f in loads:
        case.nodal_force(nodes[node], fz=f * force)
    return m, nodes


def structure_stiffness(xs, ei, hinges=()):
    """Euler-Bernoulli beam in (w, dw/dx) per node without its springs; the end rotation of a
    hinged bar condensed out of its element."""
    n = len(xs)
    stiffness = np.zeros((2 * n, 2 * n))
    for e in range(n - 1):
        h = xs[e + 1] - xs[e]
        ke = ei / h**3 * np.array([[12, 6 * h, -12, 6 * h], [6 * h, 4 * h * h, -6 * h, 2 * h * h],
                                   [-12, -6 * h, 12, -6 * h], [6 * h, 2 * h * h, -6 * h, 4 * h * h]])
        if e in hinges:
            ke = ke - np.outer(ke[:, 3], ke[3, :]) / ke[3, 3]
        stiffness[2 * e:2 * e + 4, 2 * e:2 * e + 4] += ke
    return stiffness


def displacements(res, nodes):
    """(w, dw/dx) per node; dw/dx = −ry in the X-Z plane."""
    return np.ravel([[res.node_disp(n, "dz"), -res.node_disp(n, "ry")] for n in nodes])


def load_vector(n, loads):
    f = np.zeros(2 * n)
    for node, force in loads:
        f[2 * node] += force
    return f


def out_of_balance(res, nodes, xs, ei, k, loads, hinges):
    """The largest out-of-balance of the nodes under the springs' law r = max(0, −k·w), as a share
    of the largest load or spring force. The rotation of a hinged node is the far bar's."""
    u = displacements(res, nodes)
    k = np.broadcast_to(np.asarray(k, dtype=float), len(xs))
    springs = np.maximum(0.0, -k * u[0::2])
    f = load_vector(len(xs), loads)
    residual = structure_stiffness(xs, ei, hinges) @ u - f
    residual[0::2] -= springs
    return np.abs(residual).max() / max(np.abs(f).max(), springs.max())


def balance_shortfall(xs, ei, loads, hinges):
    """The least Σ|Φᵀ(f + r)| over spring pressures r ≥ 0 at every node, Φ the motions that cost
    the beam without springs nothing (rigid motions and those of its hinges), as a share of Σ|Φᵀf|:
    0 when the pressures can balance the loads over every such motion."""
    stiffness = structure_stiffness(xs, ei, hinges)
    _, sigma, vt = np.linalg.svd(stiffness)
    motions = vt[sigma <= 1e-10 * sigma[0]]
    at_springs = motions[:, 0::2]  # each motion's w at the nodes
    rows, count = at_springs.shape
    target = -motions @ load_vector(len(xs), loads)
    size = np.abs(target).sum()
    # r ≥ 0 and slacks s⁺, s⁻ ≥ 0 with Φᵀr + s⁺ − s⁻ = −Φᵀf; least Σ(s⁺ + s⁻).
    a_eq = np.hstack([at_springs, np.eye(rows), -np.eye(rows)])
    cost = np.concatenate([np.zeros(count), np.ones(2 * rows)])
    lp = linprog(cost, A_eq=a_eq / size, b_eq=target / size, bounds=(0, None), method="highs")
    assert lp.status == 0, lp.message
    return lp.fun


# --- A flap hinged to the beam: the first bar, released at the beam, a spring under its tip -----

FLAP_LOADS = [  # loads on the beam (node indices of the beam with the flap at index 0)
    [(5, -1.0)],
    [(7, -1.0)],  # the beam's far end carries it: its near end rises
    [(6, -1.0), (3, 0.2)],
    [(4, -1.0), (1, 0.3)],  # an uplift at the hinge
    [(2, -0.41)],  # beside the hinge: refused once as lifting the structure off its springs
    [(7, -0.18), (6, 0.06), (2, -0.92)],
]


@pytest.mark.parametrize("loads", FLAP_LOADS)
def test_a_flap_hinged_to_the_beam_reads_on_the_beam_as_without_it(loads):
    xs = np.arange(8.0)
    flap, flap_nodes = hinged_bed(xs, 1.0, 50.0, loads, hinges=(0,))
    flap.support(flap_nodes[1], "dx dy rx rz")  # the beam holds its own plane, as below
    beam, beam_nodes = hinged_bed(xs[1:], 1.0, 50.0, [(node - 1, f) for node, f in loads])
    with_flap, alone = flap.solve_plastic_soil(), beam.solve_plastic_soil()
    u, u_alone = displacements(with_flap, flap_nodes[1:]), displacements(alone, beam_nodes)
    assert np.abs(u - u_alone).max() <= 1e-9 * np.abs(u_alone).max()
    reactions = np.array([with_flap.reaction(n, "dz") for n in flap_nodes[1:]])
    reactions_alone = np.array([alone.reaction(n, "dz") for n in beam_nodes])
    load = max(abs(f) for _, f in loads)
    assert np.abs(reactions - reactions_alone).max() <= 1e-9 * load
    # The unloaded flap rests on its spring at zero force: its tip does not leave the ground.
    assert abs(with_flap.reaction(flap_nodes[0], "dz")) <= 1e-12 * load
    assert abs(with_flap.node_disp(flap_nodes[0], "dz")) <= 1e-9 * np.abs(u_alone).max()


# --- Random hinged beds against the linear program ----------------------------------------------


def random_hinged_bed(rng):
    """6-12 bars of 0.5-2 m, EI from 0.3 to 10, k from 1 to 1e5 (one for all or one per node), one
    to three hinges at inner nodes, and 1-5 nodal forces from −1 to 0.6."""
    bars = int(rng.integers(6, 13))
    xs = np.concatenate([[0.0], np.cumsum(rng.uniform(0.5, 2.0, bars))])
    ei = 10 ** rng.uniform(-0.5, 1.0)
    k = 10 ** rng.uniform(0.0, 5.0, bars + 1) if rng.random() < 0.5 else 10 ** rng.uniform(0.0, 5.0)
    hinges = tuple(sorted(rng.choice(bars - 1, int(rng.integers(1, 4)), replace=False).tolist()))
    loads = list(zip(rng.integers(0, bars + 1, int(rng.integers(1, 6))).tolist(),
                     rng.uniform(-1.0, 0.6, 5).tolist()))
    return xs, ei, k, hinges, loads


SPRING_SCALES = [  # (name, decades from and to by which each bed's springs are scaled, balance tolerance)
    ("as drawn", 0.0, 0.0, 1e-9),
    # Springs up to 1e17 times the beam's EI/h³, and down to 1e-6 of it: the share of stiffness a
    # held spring keeps in the search must stay small beside the beam and clear of its rounding.
    # The balance is read through −k·w, whose rounding grows with k, and on the softest springs
    # through bending terms up to 1e6 times the loads.
    ("stiff", 6.0, 12.0, 1e-8),
    ("soft", -6.0, -3.0, 1e-7),
]


def decided_beds(draw, seeds, low, high, count):
    """`count` random beds from `draw(rng)`, their springs scaled by 10 ** uniform(low, high):
    (label, bed, its model and nodes, whether spring pressures can balance its loads). The model of
    a bed they cannot balance has been checked refused as lifting off its springs; beds at the edge
    of what the springs hold, where rounding decides, are left out."""
    rng, scales = (np.random.default_rng(seed) for seed in seeds)
    for trial in range(count):
        xs, ei, k, hinges, loads = draw(rng)
        k = np.asarray(k) * 10 ** scales.uniform(low, high)
        shortfall = balance_shortfall(xs, ei, loads, hinges)
        if 1e-9 < shortfall < 1e-5:
            continue
        m, nodes = hinged_bed(xs, ei, k, loads, hinges)
        if shortfall >= 1e-5:
            with pytest.raises(ValueError, match=LIFT):
                m.solve_plastic_soil()
        yield f"bed {trial}: hinges {hinges}, loads {loads}", (xs, ei, k, hinges, loads), m, nodes, shortfall < 1e-5


@pytest.mark.parametrize("name, low, high, tolerance", SPRING_SCALES, ids=[s[0] for s in SPRING_SCALES])
def test_random_hinged_beds_are_carried_exactly_when_spring_pressures_can_balance_them(name, low, high, tolerance):
    carried = refused = 0
    for label, (xs, ei, k, hinges, loads), m, nodes, carriable in decided_beds(
            random_hinged_bed, (20270117, 86), low, high, 300):
        if not carriable:
            refused += 1
            continue
        try:
            res = m.solve_plastic_soil()
        except ValueError as e:
            pytest.fail(f"{label}: {e}")
        assert out_of_balance(res, nodes, xs, ei, k, loads, hinges) <= tolerance, label
        carried += 1
    assert carried > 100 and refused > 50  # both sides of the question are asked


# --- Soft springs under a hinged beam: sets solved far along the hinge's motion ------------------

SOFT_HINGED_BEDS = [  # (bars, k, hinged bar, loaded node): EI = 0.5, unit bars, one downward force
    (7, 3e-5, 1, 3),
    (9, 3e-5, 1, 2),
    (9, 1e-4, 1, 2),
]


@pytest.mark.parametrize("bars, k, hinge, node", SOFT_HINGED_BEDS)
def test_a_soft_hinged_bed_is_carried_in_balance(bars, k, hinge, node):
    """Springs some 1e4 times softer than the beam: the part beyond the hinge turns freely, and the
    search follows that motion tens of thousands of metres, where the rounding of the bending terms
    alone exceeds a share of the load. A residual of that size is no answer: the one given is in
    balance with the load."""
    xs = np.arange(bars + 1.0)
    loads = [(node, -1.0)]
    m, nodes = hinged_bed(xs, 0.5, k, loads, (hinge,))
    assert out_of_balance(m.solve_plastic_soil(), nodes, xs, 0.5, k, loads, (hinge,)) <= 1e-8


# --- A lifted end bar turning about its hinge: steps whose fall is rounding ----------------------

LIFTED_END_BARS = [  # (hinged bars, spring stiffness): a 12-bar beam, its end bar hinged to the rest
    ((10,), 10.0),
    ((8, 10), 10.0),
    ((10,), 1.0),
]


@pytest.mark.parametrize("hinges, k", LIFTED_END_BARS)
def test_a_lifted_end_bar_turning_about_its_hinge_is_refused_not_left_to_cycle(hinges, k):
    """A 'plane' beam whose springs act across a support frame turned by 0.6 rad (so they also
    resist the beam's length), one of them holding 0.3 of tension, and 0.1 lifting the end node.
    The tension spring could hold the uplift of the whole beam, but the end bar turns freely about
    its hinge once its springs lift: no equilibrium. The search follows that turn a million metres
    out, where the held shares alone resist it and the energy's fall along each step is its
    rounding; steps taken on such falls came round in a cycle until the pass cap ("did not
    converge within 2000 iterations")."""
    alpha, c, s = 0.6, np.cos(0.6), np.sin(0.6)
    m = brasquel.Model("plane")
    nodes = [m.add_node(float(x), 0.0, 0.0) for x in range(13)]
    mat = m.add_material(E=1.0)
    sec = m.add_section(sx=1.0, iz=1.0)
    for i, (a, b) in enumerate(zip(nodes, nodes[1:])):
        m.add_bar(a, b, sec, mat, rz_ex=i in hinges)
    m.support(nodes[0], "dx", rot_alpha=alpha)
    for i, n in enumerate(nodes):
        m.elastic_support(n, ky=k, rot_alpha=alpha)
        m.soil_spring(n, "dy", -0.3 if i == 4 else 0.0, float("inf"))
    m.load_case().nodal_force(nodes[12], fx=-0.1 * s, fy=0.1 * c)
    with pytest.raises(ValueError, match=LIFT):
        m.solve_plastic_soil()


# --- An unloaded flap on random hinged beds: it rests on its spring ------------------------------


def random_flap_bed(rng):
    """random_hinged_bed's ranges, its first bar a flap: released in bending at the beam, a spring
    under its free tip and no load on it; at most one more hinge, and 1-4 forces from −1 to 0.3."""
    bars = int(rng.integers(5, 13))
    xs = np.concatenate([[0.0], np.cumsum(rng.uniform(0.5, 2.0, bars))])
    ei = 10 ** rng.uniform(-0.5, 1.0)
    k = 10 ** rng.uniform(0.0, 5.0, bars + 1) if rng.random() < 0.5 else 10 ** rng.uniform(0.0, 5.0)
    hinges = (0, *rng.choice(np.arange(2, bars - 1), int(rng.integers(0, 2)), replace=False).tolist())
    nodes = rng.integers(2, bars + 1, int(rng.integers(1, 5)))
    return xs, ei, k, hinges, list(zip(nodes.tolist(), rng.uniform(-1.0, 0.3, len(nodes)).tolist()))


FLAP_SCALES = [  # (name, decades from and to by which each bed's springs are scaled)
    ("as drawn", 0.0, 0.0),
    ("stiff", 6.0, 12.0),
    ("soft", -6.0, -3.0),
]


@pytest.mark.parametrize("name, low, high", FLAP_SCALES, ids=[s[0] for s in FLAP_SCALES])
def test_an_unloaded_flap_rests_on_its_spring_on_random_hinged_beds(name, low, high):
    """The flap is free to turn up about its hinge at no cost: the answer lets it rest on its spring
    (the solve of the exact sets from the held shares' point left it up to 1e-5 of the bed's
    displacements off it), to 1e-9 of them or to the rounding of the bed's terms over its spring:
    the sets are solved to the rounding of their largest terms |K|·|u|, and on springs a million
    times softer than the beam the spring alone that holds the flap's turn reads that rounding a
    million times larger. The rest of the bed is as a linear program decides."""
    rested = 0
    for label, (xs, ei, k, hinges, loads), m, nodes, carriable in decided_beds(
            random_flap_bed, (20270301, 87), low, high, 1200 if name == "as drawn" else 400):
        if not carriable:
            continue
        res = m.solve_plastic_soil()
        u = displacements(res, nodes)
        scale = np.abs(u[0::2]).max()
        tip_spring = float(np.broadcast_to(k, len(xs))[0])
        terms = np.abs(structure_stiffness(xs, ei, hinges)) @ np.abs(u) + np.abs(load_vector(len(xs), loads))
        rounding = 10 * np.finfo(float).eps * terms.max() / tip_spring
        assert abs(u[0]) <= 1e-9 * scale + rounding, label
        assert abs(res.reaction(nodes[0], "dz")) <= 1e-9 * max(abs(f) for _, f in loads) + tip_spring * rounding, label
        rested += 1
    assert rested > 100


# --- Springs a million times softer than their neighbours ---------------------------------------
# While the set is searched, a lifted spring keeps a share of the structure's own diagonal; beside
# springs far softer than the beam that share is stiffer than they are, and the shares carry the
# loads whatever it is cut to. Their unfallen forces then tell nothing: such beds were refused as
# lifting off their springs though a set of springs in contact carries them.


def test_hinged_links_on_soft_springs_beside_stiff_ones_settle():
    """Links hinged at nodes 2 and 3 rest on springs of 1e-3 beside springs of 1e3 (E 1e6): the
    spring under the load carries it alone, the beam beyond it turns about its stiff spring at
    node 4 and the link before it rests on its stiff neighbours. The answer is the linear solve of
    the beam with springs 1 to 4 in contact."""
    xs = np.array([0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 5.75])
    k = np.array([1e3, 1e3, 1e-3, 1e3, 1e-3, 1e-3, 1e-3])
    loads = [(2, -1e-3)]
    m, nodes = hinged_bed(xs, 1e6, k, loads, (0, 1))
    u = displacements(m.solve_plastic_soil(), nodes)
    contact = structure_stiffness(xs, 1e6, (0, 1))
    contact[2 * np.arange(4), 2 * np.arange(4)] += k[:4]
    expected = np.linalg.solve(contact, load_vector(len(xs), loads))
    assert np.abs(u[0::2] - expected[0::2]).max() <= 1e-4 * np.abs(expected[0::2]).max()
    assert u[4] == pytest.approx(-1.0, abs=1e-4 * 2.75)
    assert u[12] == pytest.approx(2.75, abs=1e-4 * 2.75)


@pytest.mark.parametrize("ei", [3824.0, 1e5])
def test_a_27_bar_bed_on_springs_six_decades_apart_carries_its_net_load(ei):
    """One hinge, springs of 1e-4 and 1e2 along the bed: its loads were refused as lifting the
    structure off its springs. The reactions carry the net load, and no spring pulls."""
    k = np.array([1e2 if c == "S" else 1e-4 for c in "sssSsssSsSssSsSssSssSSSSssss"])
    xs = 1.2 * np.arange(len(k))
    loads = [(12, -0.0113), (0, -0.0532)]
    m, nodes = hinged_bed(xs, ei, k, loads, (23,))
    res = m.solve_plastic_soil()
    reactions = np.array([res.reaction(n, "dz") for n in nodes])
    assert reactions.sum() == pytest.approx(0.0645, rel=1e-6)
    assert reactions.min() >= -1e-6 * 0.0645


# --- A long flexible part past a hinge, turned up by a force at its tip -------------------------


@pytest.mark.parametrize("bars, hinge", [(200, 150), (400, 300)])
def test_a_long_part_past_a_hinge_lifted_by_its_tip_force_is_refused_not_answered(bars, hinge):
    """0.5 m bars, EI 100 on springs of 1: the part past the hinge, 25 to 50 m long, carries only an
    upward force at its tip and turns up about the hinge without end. Its set's factor took that
    part as held (the pivot of its turn, combined over a hundred bars, stood above rounding) and
    the answer, turned up 2e10 m, was reported with springs pulling and 5 to 30 % of the loads out
    of balance."""
    xs = 0.5 * np.arange(bars + 1.0)
    m, _ = hinged_bed(xs, 100.0, 1.0, [(hinge // 2, -1.0), (bars, 0.1)], (hinge,))
    with pytest.raises(ValueError, match=LIFT):
        m.solve_plastic_soil()


# --- A long bed whose hinged half carries only an upward tip force: no equilibrium ---------------


@pytest.mark.parametrize("bars, hinges", [(4000, (2000,)), (400, (100, 200, 300))])
def test_a_long_hinged_bed_turned_up_about_its_hinges_is_refused_as_lifting(bars, hinges):
    """0.5 m bars, EI 1 on springs of 10, −1 on the first part and +0.1 at the tip: the part past
    the last hinge turns up about it without end. The motions about released ends are among those
    the loads are weighed on before any set is tried; the search, left to find it, wandered along
    the hinge's turn mixed with the soft bending of the long lifted end and ran out of passes at
    4,000 bars ("did not converge within 2000 iterations")."""
    xs = 0.5 * np.arange(bars + 1.0)
    m, _ = hinged_bed(xs, 1.0, 10.0, [(hinges[0] // 2, -1.0), (bars, 0.1)], hinges)
    with pytest.raises(ValueError, match=LIFT):
        m.solve_plastic_soil()


# --- Seven-node beds whose hinged links rest on springs a million times softer than the rest -----

SOFT_LINK_BEDS = [  # (springs along the bed, hinged bars): unit bars, E 1e6, −1e-3 at node 2
    ("sssSsss", (0, 2)),
    ("ssssSss", (0, 3)),
    ("SssssSs", (0, 4)),
    ("sSsssss", (1, 2)),
    ("SsssSSS", (2, 3)),
    ("sssssss", (3, 4)),
    ("sSssssS", (3, 4)),
]


@pytest.mark.parametrize("springs, hinges", SOFT_LINK_BEDS)
def test_hinged_links_on_springs_far_softer_than_the_beam_are_carried(springs, hinges):
    """Springs of 1e-3 (s) and 1e3 (S) under a beam ten billion times stiffer than the soft ones:
    the sets' factor cannot tell the links' turns held by the soft springs from mechanisms, and the
    search circled until the pass cap ("did not converge within 2000 iterations"). The energy's own
    dense steps settle them; the answer is in balance under the springs' law to the rounding of
    such a solve (1e-6 of the load)."""
    xs = np.arange(7.0)
    k = np.array([1e3 if c == "S" else 1e-3 for c in springs])
    loads = [(2, -1e-3)]
    m, nodes = hinged_bed(xs, 1e6, k, loads, hinges)
    assert out_of_balance(m.solve_plastic_soil(), nodes, xs, 1e6, k, loads, hinges) <= 1e-5


# --- A downward load on a long hinged bed whose end parts hang unloaded -------------------------


@pytest.mark.parametrize("ei", [1e3, 1e5, 1e6])
def test_a_downward_load_on_a_hinged_bed_of_soft_and_stiff_springs_is_carried(ei):
    """39 unit bars hinged at nodes 8 and 28 on springs of 1e-3 and 1e3, one downward force: the
    spring under it could carry it alone, so some set carries it. The parts either side of the
    loaded one turn up about their hinges, and the held shares of their many lifted springs,
    levered about the hinge, outweigh the one soft spring that holds each turn: their forces kept up
    as the shares were cut, and the bed was refused as lifting off its springs. Beside springs ten
    billion times softer than the beam the answer keeps some 1e-5 of its forces out of balance."""
    springs = "ssssssSsssSssSsSsSsssSssSsSSsSsSssSsSsS"
    k = np.array([1e3 if c == "S" else 1e-3 for c in springs])
    xs = np.arange(39.0)
    loads = [(9, -1e-3)]
    m, nodes = hinged_bed(xs, ei, k, loads, (7, 27))
    res = m.solve_plastic_soil()
    assert out_of_balance(res, nodes, xs, ei, k, loads, (7, 27)) <= 1e-4
    assert sum(res.reaction(n, "dz") for n in nodes) == pytest.approx(1e-3, rel=1e-6)


# --- One verdict in any units -------------------------------------------------------------------

UNIT_BEDS = [  # bar lengths, EI, springs (S stiff, s soft), their stiffnesses, hinges, loads
    ([0.7531368080772802, 1.68280882426789, 1.4497052252996312, 0.9447335226192681, 1.4949734742270575,
      1.543115564286678, 1.249687477924537, 1.5403359834596149, 1.6867368597321857],
     174429.4518918452, "SsSSsSssss", (33.395905921973714, 3.3395905921973717e-05), (3,), [(9, -0.15438063188430703)]),
    ([1.7, 0.78, 1.82, 1.49, 1.11, 1.52, 0.87, 1.85, 0.62, 0.9, 1.58, 1.13],
     1.52e5, "SSssssssSSsss", (20.3, 2.03e-5), (1,), [(8, -6.9e-4), (5, -1.5e-4), (12, -1.2e-3), (11, -1.34e-3)]),
]
UNITS = [("N m", 1.0, 1.0), ("N mm", 1e3, 1.0), ("MN m", 1.0, 1e-6)]


@pytest.mark.parametrize("bars, ei, springs, stiff_soft, hinges, loads", UNIT_BEDS)
def test_a_hinged_bed_gets_one_answer_in_any_units(bars, ei, springs, stiff_soft, hinges, loads):
    """Hinged beds on springs six decades apart whose far part lifts a long way. The search's
    balance took moment rows as forces: in N mm, their numbers a thousand times larger, they ruled
    the residual and the bed ended unconverged after 2000 iterations, while N m and MN m solved."""
    xs = np.concatenate([[0.0], np.cumsum(bars)])
    k = np.array([stiff_soft[0] if c == "S" else stiff_soft[1] for c in springs])
    total = sum(f for _, f in loads)
    answers = []
    for _, length, force in UNITS:
        m, nodes = hinged_bed(xs, ei, k, loads, hinges, length, force)
        res = m.solve_plastic_soil()
        reactions = np.array([res.reaction(n, "dz") for n in nodes]) / force
        assert reactions.sum() == pytest.approx(-total, rel=1e-6)
        answers.append((np.array([res.node_disp(n, "dz") for n in nodes]) / length, reactions))
    for dz, reactions in answers[1:]:
        assert dz == pytest.approx(answers[0][0], rel=1e-2, abs=1e-2 * np.abs(answers[0][0]).max())
        assert reactions == pytest.approx(answers[0][1], abs=1e-4 * abs(total))

