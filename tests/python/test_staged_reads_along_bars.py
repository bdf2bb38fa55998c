"""Reads along staged bars: a staged state equal to a static one reads the same displacements,
forces and generalized stresses everywhere along its bars, varying sections and imposed
deformations included; creep deflects a bar along it as the integral of its creep curvature."""

import json
import random

import numpy as np
import pytest

import brasquel as b

E = 3.0e7
L = 5.0
DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")
COMPS = ("N", "Ty", "Tz", "Mx", "My", "Mz")
XIS = (0.0, 0.1, 0.25, 0.4, 0.5, 0.75, 0.9, 1.0)
CONTRG = [1.0, -2.0, 3.0, 0.5, 4.0, -5.0]


def station(i):
    return {"sx": 0.1, "ix": 1e-3, "iy": i, "iz": 0.5 * i}


# A parabolic haunch (iy 2e-4, 5e-4, 3e-4) and tapers about either axis.
SECTIONS = {
    "var_para": lambda m: m.add_section_var_para(station(2e-4), station(5e-4), station(3e-4)),
    "var_lin z": lambda m: m.add_section_var_lin(station(2e-4), station(5e-4), "z"),
    "var_lin y": lambda m: m.add_section_var_lin(station(2e-4), station(5e-4), "y"),
    "constant": lambda m: m.add_section(**station(3e-4)),
}


def cantilever(kind):
    """Bar 1 along X from node 1 (clamped) to node 2."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    m.add_bar(1, 2, SECTIONS[kind](m), m.add_material(E))
    m.support(1, "dx dy dz rx ry rz")
    return m


def concrete():
    return b.Concrete("ec2", 35.0)


def iy_at(kind, xi):
    a, m, c = 2e-4, 5e-4, 3e-4
    if kind == "var_para":
        r0, rm, r1 = 1 / a, 1 / m, 1 / c
        return 1 / (r0 + xi * (4 * rm - 3 * r0 - r1) + 2 * xi * xi * (r0 + r1 - 2 * rm))
    return (a ** (1 / 3) + xi * (m ** (1 / 3) - a ** (1 / 3))) ** 3  # the height inertia of "var_lin z"


def tip_load_deflection(kind, fz, xi):
    """w(x) = ∫₀ˣ (x − s)·M(s)/(E·Iy(s)) ds under a tip force fz, by 40-point Gauss-Legendre."""
    nodes, weights = np.polynomial.legendre.leggauss(40)
    x = xi * L
    s = 0.5 * x * (nodes + 1.0)
    curvature = np.array([fz * (L - si) / (E * iy_at(kind, si / L)) for si in s])
    return 0.5 * x * float(np.sum(weights * (x - s) * curvature))


def tip_staged(m, fy, fz):
    """The tip force as one staged increment: a timeline run and a legacy stage."""
    tl = b.Timeline()
    tl.activate(bars=[1], supports=[1])
    loads = b.PhaseLoads()
    loads.nodal_force(2, fy=fy, fz=fz)
    tl.charg(loads)
    stage = b.Stage()
    stage.activate_bars([1])
    stage.activate_supports([1])
    stage.nodal_force(2, fy=fy, fz=fz)
    return {"solve_phasage": m.solve_phasage(concrete(), 28.0, tl).results(),
            "solve_staged_construction": m.solve_staged_construction([stage])}


@pytest.mark.parametrize("kind", ["var_para", "var_lin z"])
def test_a_staged_tip_load_reads_inside_the_haunch_as_the_static_solve(kind):
    fy, fz = 0.4, -1.0
    m = cantilever(kind)
    m.load_case().nodal_force(2, fy=fy, fz=fz)
    static = m.solve()
    for xi in (0.25, 0.5, 0.75):
        assert static.bar_disp_at(1, "dz", xi) == pytest.approx(tip_load_deflection(kind, fz, xi), rel=1e-9)
    if kind == "var_para":
        assert static.bar_disp_at(1, "dz", 0.25) == pytest.approx(-5.0867e-4, rel=1e-4)
    for run, staged in tip_staged(m, fy, fz).items():
        for dof in ("dy", "dz", "ry", "rz"):
            scale = max(abs(static.bar_disp_at(1, dof, 1.0)), abs(static.bar_disp_at(1, dof, 0.5)))
            for xi in (0.25, 0.5, 0.75):
                assert staged.bar_disp_at(1, dof, xi) == pytest.approx(
                    static.bar_disp_at(1, dof, xi), abs=1e-9 * scale), (run, dof, xi)


def reads(results, bars, case=0):
    """Every displacement, internal force and one generalized stress along the bars, kept apart
    by kind so that each is compared on its own scale."""
    disp = [results.bar_disp_at(bar, d, xi, case) for bar in bars for xi in XIS for d in DOFS]
    force = [results.bar_force_at(bar, c, xi, case) for bar in bars for xi in XIS for c in COMPS]
    stress = [results.generalized_stress_at(bar, CONTRG, 0.5, xi, case) for bar in bars for xi in XIS]
    return disp, force, stress


def assert_same_reads(got, expected, what):
    for g, e in zip(got, expected):
        scale = max(abs(v) for v in e)
        assert g == pytest.approx(e, abs=1e-9 * scale), what


def bent_frame():
    """Three bars (var_para, var_lin z, var_lin y) round a corner, clamped at node 1, on a roller
    at node 4."""
    m = b.Model()
    for xyz in ((0.0, 0.0, 0.0), (4.0, 0.0, 0.0), (4.0, 3.0, 0.5), (7.0, 3.5, 1.0)):
        m.add_node(*xyz)
    mat = m.add_material(E, 0.2, rho=2.5, alpha_temp=1e-5)
    for n, kind in ((1, "var_para"), (2, "var_lin z"), (3, "var_lin y")):
        m.add_bar(n, n + 1, SECTIONS[kind](m), mat, beta=0.3 * n)
    m.support(1, "dx dy dz rx ry rz")
    m.support(4, "dz")
    return m


# Two increments of each kind of load the staged runs take: each staged state is the static solve
# of the loads so far, everywhere along every bar.
FIRST = [("nodal_force", (3,), {"fx": 2.0, "fz": -3.0, "my": 1.0}), ("bar_uniform", (1,), {"wz": -2.0}),
         ("bar_concentrated", (2, 0.3), {"fy": 1.5, "fz": -4.0})]
SECOND = [("bar_uniform", (3,), {"wy": 1.0, "local": True}), ("self_weight", (), {}),
          ("nodal_force", (2,), {"fy": -2.0, "mz": 0.5})]
# The legacy stage takes every load a case takes: spans, imposed strains and dislocations too.
LEGACY_FIRST = FIRST + [("thermal", (1,), {"dt": 10.0, "gy": 2.0, "gz": -3.0}),
                        ("imposed_strain_linear", (2, 0.2, 0.7, [1e-4, 0.0, 2e-4, -1e-4], [0.0, 1e-4, 0.0, 3e-4]), {}),
                        ("bar_parabolic", (3,), {"wz0": 1.0, "wzm": -3.0, "wz1": 2.0})]
LEGACY_SECOND = SECOND + [("thermal", (1,), {"dt": -4.0, "gz": 5.0}), ("dislocation", (3, 0.4, [1e-4, 0.0, 2e-4, -1e-4]), {}),
                          ("bar_linear", (2,), {"wz1": -1.0, "wz2": 2.0, "x1": 0.1, "x2": 0.8})]


def put(target, loads):
    for name, args, kwargs in loads:
        getattr(target, name)(*args, **kwargs)


def static_reads(loads):
    m = bent_frame()
    put(m.load_case(), loads)
    return reads(m.solve(), [1, 2, 3])


def test_every_read_of_a_two_increment_timeline_is_the_static_one():
    tl = b.Timeline()
    tl.activate(bars=[1, 2, 3], supports=[1, 4])
    for loads, label in ((FIRST, "first"), (SECOND, "both")):
        phase = b.PhaseLoads()
        put(phase, loads)
        tl.charg(phase)
        tl.etat(label)
    res = bent_frame().solve_phasage(concrete(), 28.0, tl).results()
    assert_same_reads(reads(res, [1, 2, 3], 0), static_reads(FIRST), "first")
    assert_same_reads(reads(res, [1, 2, 3], 1), static_reads(FIRST + SECOND), "both")


def test_every_read_of_two_legacy_stages_is_the_static_one():
    stages = []
    for loads in (LEGACY_FIRST, LEGACY_SECOND):
        stage = b.Stage()
        stage.activate_bars([1, 2, 3])
        stage.activate_supports([1, 4])
        put(stage, loads)
        stages.append(stage)
    res = bent_frame().solve_staged_construction(stages)
    assert_same_reads(reads(res, [1, 2, 3], 0), static_reads(LEGACY_FIRST), "first")
    assert_same_reads(reads(res, [1, 2, 3], 1), static_reads(LEGACY_FIRST + LEGACY_SECOND), "both")


def random_model(seed):
    """A random chain of 2 to 5 bars in space, any section kind, clamped at its first node and
    sometimes pinned at its last, with 2 to 6 random loads; the loads a timeline takes come first."""
    rng = random.Random(seed)
    m = b.Model()
    point = (0.0, 0.0, 0.0)
    m.add_node(*point)
    count = rng.randint(2, 5)
    for _ in range(count):
        point = (point[0] + rng.uniform(2, 6), point[1] + rng.uniform(-2, 2), point[2] + rng.uniform(-1.5, 1.5))
        m.add_node(*point)
    mat = m.add_material(E, 0.2, rho=2.5, alpha_temp=1e-5)
    scales = {"sx": (0.05, 0.3), "ix": (1e-4, 1e-3), "iy": (1e-4, 1e-3), "iz": (1e-4, 1e-3), "sy": (0.03, 0.2),
              "sz": (0.03, 0.2)}

    def props():
        return {k: rng.uniform(*r) for k, r in scales.items()}

    for n in range(1, count + 1):
        kind = rng.choice(["constant", "var_lin y", "var_lin z", "var_para"])
        if kind == "constant":
            sec = m.add_section(**props())
        elif kind == "var_para":
            p = props()
            sec = m.add_section_var_para(p, {k: v * rng.uniform(0.8, 2.5) for k, v in p.items()},
                                         {k: v * rng.uniform(0.6, 1.6) for k, v in p.items()})
        else:
            sec = m.add_section_var_lin(props(), props(), kind[-1])
        m.add_bar(n, n + 1, sec, mat, beta=rng.uniform(0.0, 3.0))
    m.support(1, "dx dy dz rx ry rz")
    supports = [1]
    if rng.random() < 0.5:
        m.support(count + 1, "dx dy dz")
        supports.append(count + 1)
    bars = list(range(1, count + 1))

    def bar():
        return rng.choice(bars)

    def small():
        return [1e-4 * rng.uniform(-1, 1) for _ in range(4)]

    makers = [
        lambda: ("nodal_force", (rng.randint(2, count + 1),), {"fx": rng.uniform(-5, 5), "fz": rng.uniform(-5, 5),
                                                               "my": rng.uniform(-2, 2)}),
        lambda: ("bar_uniform", (bar(),), {"wy": rng.uniform(-3, 3), "wz": rng.uniform(-3, 3), "local": rng.random() < 0.5}),
        lambda: ("bar_concentrated", (bar(), rng.uniform(0, 1)), {"fy": rng.uniform(-5, 5), "fz": rng.uniform(-5, 5)}),
        lambda: ("self_weight", (), {}),
        lambda: ("bar_linear", (bar(),), {"wz1": rng.uniform(-3, 3), "wz2": rng.uniform(-3, 3),
                                          "x1": rng.uniform(0, 0.4), "x2": rng.uniform(0.5, 1)}),
        lambda: ("bar_parabolic", (bar(),), {"wz0": rng.uniform(-3, 3), "wzm": rng.uniform(-3, 3), "wz1": rng.uniform(-3, 3)}),
        lambda: ("thermal", (bar(),), {"dt": rng.uniform(-20, 20), "gy": rng.uniform(-5, 5), "gz": rng.uniform(-5, 5)}),
        lambda: ("imposed_strain_linear", (bar(), rng.uniform(0, 0.4), rng.uniform(0.5, 1), small(), small()), {}),
        lambda: ("dislocation", (bar(), rng.uniform(0.1, 0.9), small()), {}),
    ]
    loads = [rng.choice(makers)() for _ in range(rng.randint(2, 6))]
    timeline_kinds = ("nodal_force", "bar_uniform", "bar_concentrated", "self_weight")
    loads.sort(key=lambda load: load[0] not in timeline_kinds)
    return m, bars, supports, loads, [load for load in loads if load[0] in timeline_kinds]


@pytest.mark.parametrize("seed", range(12))
def test_random_frames_read_alike_static_and_staged(seed):
    m, bars, supports, loads, timeline_loads = random_model(seed)
    put(m.load_case(), loads)
    put(m.load_case(), timeline_loads)
    static = m.solve()
    stage = b.Stage()
    stage.activate_bars(bars)
    stage.activate_supports(supports)
    put(stage, loads)
    assert_same_reads(reads(m.solve_staged_construction([stage]), bars), reads(static, bars, 0), "legacy")
    tl = b.Timeline()
    tl.activate(bars=bars, supports=supports)
    phase = b.PhaseLoads()
    put(phase, timeline_loads)
    tl.charg(phase)
    staged = m.solve_phasage(concrete(), 28.0, tl).results()
    assert_same_reads(reads(staged, bars), reads(static, bars, 1), "timeline")


def creep_shape(xi):
    """The deflection of the curvature (1 − ξ)² from a clamped origin, over its value at the tip."""
    def w(t):
        return t * t / 2 - t ** 3 / 3 + t ** 4 / 12
    return w(xi) / w(1.0)


def creep_runs(m, q):
    """A uniform load held from day 28 to day 1000: legacy creep phasing, and a timeline."""
    tl = b.Timeline()
    tl.activate(bars=[1], supports=[1])
    loads = b.PhaseLoads()
    loads.bar_uniform(1, wz=q)
    tl.charg(loads)
    tl.date(1000.0)
    return {"solve_creep_phasing": m.solve_creep_phasing(concrete(), 28.0, [1000.0]),
            "solve_phasage": m.solve_phasage(concrete(), 28.0, tl).results()}


# On the cantilever the creep curvature is the parabola of M/EI through three stations, (1 − ξ)²
# under a uniform load, and changes no force: the bar's deflection gains that parabola's
# integral, in proportion to the tip's creep, and shrinkage shortens it evenly.
@pytest.mark.parametrize("kind", ["var_para", "var_lin z", "constant"])
def test_creep_deflects_a_cantilever_by_the_integral_of_its_curvature(kind):
    q = -1.0
    m = cantilever(kind)
    m.load_case().bar_uniform(1, wz=q)
    elastic = m.solve()
    for run, res in creep_runs(m, q).items():
        creep_tip = res.node_disp(2, "dz") - elastic.node_disp(2, "dz")
        shrink_tip = res.node_disp(2, "dx")
        assert abs(creep_tip) > 0.1 * abs(elastic.node_disp(2, "dz")), run
        for xi in (0.25, 0.5, 0.75):
            expected = elastic.bar_disp_at(1, "dz", xi) + creep_tip * creep_shape(xi)
            assert res.bar_disp_at(1, "dz", xi) == pytest.approx(expected, abs=1e-9 * abs(res.node_disp(2, "dz"))), \
                (run, xi)
            assert res.bar_disp_at(1, "dx", xi) == pytest.approx(xi * shrink_tip, abs=1e-9 * abs(shrink_tip)), (run, xi)


def test_the_derived_states_of_a_run_read_along_its_varying_bars():
    # Everything is permanent load, so S(G) is the final state: weighting it by 2 doubles every
    # read, creep included; an envelope of one etat is that etat, the static solve before creep.
    m = cantilever("var_para")
    tl = b.Timeline()
    tl.activate(bars=[1], supports=[1])
    loads = b.PhaseLoads()
    loads.bar_uniform(1, wz=-1.0)
    loads.nodal_force(2, fy=0.5)
    tl.charg(loads)
    tl.etat("loaded")
    tl.date(1000.0)
    phs = m.solve_phasage(concrete(), 28.0, tl)
    final = reads(phs.results(), [1], 1)
    assert_same_reads(reads(phs.ledgers(), [1], 0), final, "S(G)")
    disp, force, stress = final
    doubled = ([2.0 * v for v in disp], [2.0 * v for v in force], [2.0 * v - 0.5 for v in stress])
    assert_same_reads(reads(phs.weighted(2.0, 1.0, 1.0), [1]), doubled, "weighted")
    case = m.load_case()
    case.bar_uniform(1, wz=-1.0)
    case.nodal_force(2, fy=0.5)
    static = reads(m.solve(), [1])
    envelope = phs.envelope(["loaded"])
    for case in (0, 1):
        assert_same_reads(reads(envelope, [1], case), static, "envelope")


def test_a_run_resumed_from_its_snapshot_reads_along_its_bars_as_the_run_itself():
    # The saved states carry creep curvature along the haunched bar and a point load on it: read
    # back from the snapshot's text, they and what follows them read as in the run that went on.
    m = bent_frame()
    tl = b.Timeline()
    tl.activate(bars=[1, 2, 3], supports=[1, 4])
    loads = b.PhaseLoads()
    put(loads, FIRST)
    tl.charg(loads)
    tl.date(200.0)
    tl.etat("crept")
    tl.sauver("S")
    rest = b.Timeline()
    rest.date(500.0)
    rest.etat("later")
    tl.splice(rest)
    whole = m.solve_phasage(concrete(), 28.0, tl)
    resumed = m.resume_phasage(concrete(), whole.snapshot_json("S"), rest)
    assert resumed.etat_labels() == ["crept", "later"]
    for case in (0, 1, 2):
        assert_same_reads(reads(resumed.results(), [1, 2, 3], case), reads(whole.results(), [1, 2, 3], case), case)


def swapped_pair(first):
    """Bar 1, steel outside the creep law, on section `first` of SECTIONS; bar 2, concrete, on the
    constant one; both clamped at their origin. Returns the model, the section ids by kind and the
    law scoped to the concrete."""
    m = b.Model()
    for xyz in ((0.0, 0.0, 0.0), (L, 0.0, 0.0), (0.0, 4.0, 0.0), (L, 4.0, 0.0)):
        m.add_node(*xyz)
    ids = {kind: make(m) for kind, make in SECTIONS.items()}
    steel, conc = m.add_material(2.1e8, 0.3), m.add_material(E, 0.2)
    m.add_bar(1, 2, ids[first], steel)
    m.add_bar(3, 4, ids["constant"], conc)
    m.support(1, "dx dy dz rx ry rz")
    m.support(3, "dx dy dz rx ry rz")
    return m, ids, b.Concrete("ec2", 35.0, material=conc)


# A swap, then what may come before the save: states taken before the swap keep the section they
# were solved on when read back from the snapshot, and so do those after it.
@pytest.mark.parametrize("first, then", [("var_para", "var_lin z"), ("var_para", "constant"),
                                         ("constant", "var_lin y")])
@pytest.mark.parametrize("before_save", ["nothing", "date", "charg"])
def test_a_run_resumed_after_a_section_swap_reads_as_the_run_itself(first, then, before_save):
    m, ids, law = swapped_pair(first)
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    loads = b.PhaseLoads()
    loads.nodal_force(2, fy=3.0, fz=-10.0)
    loads.bar_uniform(1, wz=-2.0)
    tl.charg(loads)
    tl.etat("before the swap")
    tl.modify_section(1, ids[then])
    if before_save == "date":
        tl.date(100.0)
    elif before_save == "charg":
        more = b.PhaseLoads()
        more.bar_concentrated(1, 0.3, fz=-5.0)
        tl.charg(more)
    tl.etat("at the save")
    tl.sauver("S")
    rest = b.Timeline()
    rest.etat("resumed")
    tl.splice(rest)
    whole = m.solve_phasage(law, 28.0, tl)
    resumed = m.resume_phasage(law, whole.snapshot_json("S"), rest)
    for case in range(4):
        assert_same_reads(reads(resumed.results(), [1], case), reads(whole.results(), [1], case), case)


def entries_along_bars(phs):
    """The most loads and imposed deformations any bar of the saved final state carries."""
    bars = json.loads(phs.snapshot_json("S"))["acc"]["bar_forces"]
    return max(len(bar.get("local_loads", [])) for bar in bars), max(len(bar.get("imposed", [])) for bar in bars)


def test_loads_and_creep_along_a_bar_take_one_entry_per_position_over_any_number_of_dates():
    # A bed under a creeping haunched beam loads it along its length at every date, and creep
    # imposes curvature along it: ten times the dates, no more entries.
    m = b.Model()
    for i in range(4):
        m.add_node(4.0 * i, 0.0, 0.0)
    sec, mat = SECTIONS["var_para"](m), m.add_material(E, 0.2, rho=2.5)
    for i in (1, 2, 3):
        m.add_bar(i, i + 1, sec, mat)
        m.bar_soil(i, kfz=1e4)
    m.support(1, "dx dy dz rx ry rz")

    def run(dates):
        tl = b.Timeline()
        tl.activate(bars=[1, 2, 3], supports=[1])
        loads = b.PhaseLoads()
        loads.self_weight()
        loads.bar_concentrated(2, 0.3, fz=-5.0)
        tl.charg(loads)
        for k in range(dates):
            tl.date(28.0 * 1.1 ** (k + 1))
        tl.charg(loads)
        tl.sauver("S")
        return m.solve_phasage(concrete(), 28.0, tl)

    few = entries_along_bars(run(4))
    assert few == entries_along_bars(run(40))
    assert few[0] == 2 and few[1] == 1
