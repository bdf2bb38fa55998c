"""Staged runs whose increments are each finite but whose sum passes the largest double are refused
at the increment that takes it past, naming the increment, the state and the value; the same runs
just below the limit read finite and agree with one solve of the summed loads. A saved state that
could not be read back is not written, and the first such state of a run is named. A weighted state
whose finite ledgers and weights combine past the largest double is refused the same way; below it,
the weighted state reads as the final state plus the weighted ledgers."""

import math
import sys

import pytest

import brasquel as b

LARGEST = sys.float_info.max
XIS = (0.0, 0.25, 0.5, 0.75, 1.0)
DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")
COMPS = ("N", "Ty", "Tz", "Mx", "My", "Mz")
SPOKES = 20
SAVED_TIP = 0.85e307  # per spoke: the star's saved reaction is 1.7e308, its bars read below 1/16 of the limit


def concrete():
    return b.Concrete("ec2", 35.0)


def cantilever(length=0.5, iy=3e-4, e=3e7):
    """Bar 1 along X from node 1 (clamped) to node 2."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(length, 0.0, 0.0)
    m.add_bar(1, 2, m.add_section(sx=0.1, ix=1e-3, iy=iy, iz=0.5 * iy), m.add_material(e))
    m.support(1, "dx dy dz rx ry rz")
    return m


def slender():
    """A 5 m cantilever so flexible that a tip force of 1e302 deflects it by about 1.4e308."""
    return cantilever(length=5.0, iy=1e-12)


def star():
    """SPOKES cantilevers of 0.5 m clamped at one hub node 1: the hub's reaction sums theirs."""
    m = b.Model()
    hub = m.add_node(0.0, 0.0, 0.0)
    sec = m.add_section(sx=0.1, ix=1e-3, iy=3e-4, iz=1.5e-4)
    mat = m.add_material(3e7)
    for k in range(SPOKES):
        a = 2.0 * math.pi * k / SPOKES
        m.add_bar(hub, m.add_node(0.5 * math.cos(a), 0.5 * math.sin(a), 0.0), sec, mat)
    m.support(hub, "dx dy dz rx ry rz")
    return m


def timeline(bars=(1,)):
    tl = b.Timeline()
    tl.activate(bars=list(bars), supports=[1])
    return tl


def point_load(p):
    loads = b.PhaseLoads()
    loads.bar_concentrated(1, 0.5, fz=-p)
    return loads


def tip_loads(nodes, p):
    loads = b.PhaseLoads()
    for node in nodes:
        loads.nodal_force(node, fz=-p)
    return loads


def stages(add_load):
    out = []
    for _ in range(2):
        stage = b.Stage()
        stage.activate_bars([1])
        stage.activate_supports([1])
        add_load(stage)
        out.append(stage)
    return out


# Each run: (model, magnitude) -> (Results, case holding both increments' sum).

def two_point_loads(m, p):
    tl = timeline()
    tl.charg(point_load(p))
    tl.charg(point_load(p))
    return m.solve_phasage(concrete(), 28.0, tl).results(), 0


def creep_after_a_tip_force(m, p):
    tl = timeline()
    tl.charg(tip_loads([2], p))
    tl.date(10000.0)
    return m.solve_phasage(concrete(), 28.0, tl).results(), 0


def resumed_star(m, p):
    spokes = range(2, SPOKES + 2)
    saved = timeline(range(1, SPOKES + 1))
    saved.charg(tip_loads(spokes, SAVED_TIP))
    saved.sauver("S")
    text = m.solve_phasage(concrete(), 28.0, saved).snapshot_json("S")
    rest = b.Timeline()
    rest.charg(tip_loads(spokes, p))
    return m.resume_phasage(concrete(), text, rest).results(), 0


def staged_curvatures(m, kappa):
    return m.solve_staged_construction(stages(lambda s: s.imposed_strain(1, kappa_y=kappa))), 1


def staged_point_loads(m, p):
    return m.solve_staged_construction(stages(lambda s: s.bar_concentrated(1, 0.5, fz=-p))), 1


def held_load_creep(m, p):
    m.load_case().nodal_force(2, fz=-p)
    return m.solve_creep_phasing(concrete(), 28.0, [10000.0]), 0


REFUSED = [
    (two_point_loads, cantilever, 1e308,
     "phasage failed: assembly error: overflow: phasage charg increment at day 28: summed onto the accumulated "
     "state, the reaction fz at node 1 passes the largest finite number"),
    (creep_after_a_tip_force, slender, 6e301,
     "phasage failed: assembly error: overflow: phasage date-creep increment at day 28: summed onto the accumulated "
     "state, the displacement dz of node 2 passes the largest finite number"),
    (resumed_star, star, 0.05e307,
     "phasage failed: assembly error: overflow: phasage charg increment at day 28: summed onto the accumulated "
     "state, the reaction fz at node 1 passes the largest finite number"),
    (staged_curvatures, lambda: cantilever(length=1.0, e=1.0, iy=1e-3), 0.9e308,
     "staged construction failed: assembly error: overflow: staged construction stage 1: summed onto the "
     "accumulated state, the displacement ry of node 2 passes the largest finite number"),
    (staged_point_loads, cantilever, 1e308,
     "staged construction failed: assembly error: overflow: staged construction stage 1: summed onto the "
     "accumulated state, the reaction fz at node 1 passes the largest finite number"),
    (held_load_creep, slender, 6e301,
     "creep phasing failed: assembly error: overflow: phasing creep from day 28 to day 10000: summed onto the "
     "accumulated state, the displacement dz of node 2 passes the largest finite number"),
]


@pytest.mark.parametrize("run, model, magnitude, message", REFUSED, ids=[r[0].__name__ for r in REFUSED])
def test_a_sum_past_the_largest_double_is_refused_naming_what_overflowed(run, model, magnitude, message):
    with pytest.raises(ValueError) as caught:
        run(model(), magnitude)
    assert str(caught.value) == message


def reads(results, case, bars):
    """Internal forces and displacements along the bars, then the reactions at node 1."""
    out = []
    for bar in bars:
        for xi in XIS:
            out += [results.bar_force_at(bar, c, xi, case) for c in COMPS]
            out += [results.bar_disp_at(bar, d, xi, case) for d in DOFS]
    return out + [results.reaction(1, d, case) for d in DOFS]


def one_solve(add_loads):
    """The reads of one static solve of the summed loads on a fresh model."""
    def reference(model, bars, magnitude):
        m = model()
        add_loads(m.load_case())
        return reads(m.solve(), 0, bars)
    return reference


def scaled_from(run, small):
    """The reads of the same run at a magnitude far from the limit, scaled: the runs are linear."""
    def reference(model, bars, magnitude):
        results, case = run(model(), small)
        return [v * (magnitude / small) for v in reads(results, case, bars)]
    return reference


def summed_tips(load_case):
    for node in range(2, SPOKES + 2):
        load_case.nodal_force(node, fz=-(SAVED_TIP + 0.0035e307))


BELOW = [
    (two_point_loads, cantilever, 0.5e308, (1,), one_solve(lambda lc: lc.bar_concentrated(1, 0.5, fz=-1e308))),
    (creep_after_a_tip_force, slender, 4e301, (1,), scaled_from(creep_after_a_tip_force, 1e290)),
    (resumed_star, star, 0.0035e307, (1, 7, 20), one_solve(summed_tips)),
    (staged_curvatures, lambda: cantilever(length=1.0, e=1.0, iy=1e-3), 0.4e308, (1,),
     one_solve(lambda lc: lc.imposed_strain(1, kappa_y=0.8e308))),
    (staged_point_loads, cantilever, 0.5e308, (1,), one_solve(lambda lc: lc.bar_concentrated(1, 0.5, fz=-1e308))),
    (held_load_creep, slender, 4e301, (1,), scaled_from(held_load_creep, 1e290)),
]


@pytest.mark.parametrize("run, model, magnitude, bars, reference", BELOW, ids=[r[0].__name__ for r in BELOW])
def test_the_same_run_just_below_the_limit_reads_finite_and_right(run, model, magnitude, bars, reference):
    results, case = run(model(), magnitude)
    got = reads(results, case, bars)
    want = reference(model, bars, magnitude)
    assert all(math.isfinite(v) for v in got)
    scale = max(abs(v) for v in want)
    assert scale > LARGEST / 4  # the run does come near the limit
    for k, (g, w) in enumerate(zip(got, want)):
        assert abs(g - w) <= 1e-12 * scale, (k, g, w)


def test_a_saved_state_the_reader_would_refuse_is_not_written():
    """A tip force whose shear comes within a factor 16 of the largest double: the run reads
    finite, but its saved state could not be taken back, so the run with a SAUVER is refused."""
    def run(save):
        tl = timeline()
        tl.charg(tip_loads([2], 3e307))
        if save:
            tl.sauver("S")
        return cantilever().solve_phasage(concrete(), 28.0, tl)

    with pytest.raises(ValueError) as caught:
        run(save=True)
    assert str(caught.value) == ("snapshot serialization failed: model error: snapshot: bar 1 in acc: field "
                                 "`f_local` drives reads along the bar past the largest finite number")
    results = run(save=False).results()
    assert results.bar_force_at(1, "Tz", 0.5, 0) == pytest.approx(-3e307, rel=1e-12)


def haunched_span(inertias):
    """Bar 1, 5 m on a parabolic haunch (iy at the origin, the middle and the extremity), clamped
    at both ends; bar 2 hangs from node 2 so that the model has free degrees of freedom. So
    flexible that the deflection between the ends is the largest read."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(5.0, 0.0, 0.0)
    m.add_node(5.0, 3.0, 0.0)
    stations = [{"sx": 0.1, "ix": 1e-3, "iy": 1e-12 * i, "iz": 0.5e-12 * i} for i in inertias]
    sec = m.add_section_var_para(*stations)
    mat = m.add_material(3e7)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    m.support(2, "dx dy dz rx ry rz")
    return m


@pytest.mark.parametrize("inertias, load, written", [
    ((5e-4, 1e-4, 5e-4), 4e298, True),
    # Tried with the section along the bar, these reads fit; as the document holds the record
    # (its own rigidities) they do not, and the reader refuses it.
    ((5e-4, 1e-4, 5e-4), 7e298, False),
    # The other way round: the record fits as the document holds it.
    ((2e-4, 5e-4, 3e-4), 2.3e299, True),
], ids=["weak middle, well below", "weak middle, near the limit", "stiff middle, near the limit"])
def test_a_saved_haunch_is_written_exactly_when_it_reads_back(inertias, load, written):
    m = haunched_span(inertias)
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 2])
    loads = b.PhaseLoads()
    loads.bar_concentrated(1, 0.5, fz=-load)
    tl.charg(loads)
    tl.sauver("S")
    if not written:
        with pytest.raises(ValueError) as caught:
            m.solve_phasage(concrete(), 28.0, tl)
        assert str(caught.value) == ("snapshot serialization failed: model error: snapshot: bar 1 in acc: field "
                                     "`f_local` drives reads along the bar past the largest finite number")
        return
    text = m.solve_phasage(concrete(), 28.0, tl).snapshot_json("S")
    later = b.Timeline()
    later.etat("resumed")
    results = m.resume_phasage(concrete(), text, later).results()
    assert all(math.isfinite(v) for v in reads(results, 0, (1,)))


def saves_around_a_large_tip_force(unload_before_second_save):
    """Etat A and save S1 under a modest tip force, then etat B under one whose shear comes within
    a factor 16 of the largest double, then (unloaded again or not) save S2."""
    tl = timeline()
    tl.charg(tip_loads([2], 1e306))
    tl.etat("A")
    tl.sauver("S1")
    tl.charg(tip_loads([2], 3e307 - 1e306))
    tl.etat("B")
    if unload_before_second_save:
        tl.charg(tip_loads([2], -(3e307 - 1e306)))
    tl.sauver("S2")
    return tl


@pytest.mark.parametrize("unload, state", [(False, "acc"), (True, "etats[1]")],
                         ids=["accumulated state of the second save", "etat recorded between the saves"])
def test_the_first_save_that_cannot_be_written_names_its_state(unload, state):
    with pytest.raises(ValueError) as caught:
        cantilever().solve_phasage(concrete(), 28.0, saves_around_a_large_tip_force(unload))
    assert str(caught.value) == (f"snapshot serialization failed: model error: snapshot: bar 1 in {state}: field "
                                 "`f_local` drives reads along the bar past the largest finite number")



def tip_force_run(p):
    """The cantilever under a tip force p: S(G) is the final state."""
    tl = timeline()
    tl.charg(tip_loads([2], p))
    return cantilever().solve_phasage(concrete(), 28.0, tl)


def prestressed_run():
    """A 10 m beam on two supports (nodes 1 and 3), its weight, then a parabolic tendon of 2000 over
    both bars: S(Po) carries N = -2000 and no reaction; no date, so S(DeltaP) is zero."""
    m = b.Model()
    for x in (0.0, 5.0, 10.0):
        m.add_node(x, 0.0, 0.0)
    sec = m.add_section(sx=0.4, ix=0.01, iy=0.02, iz=0.03)
    mat = m.add_material(3e7)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx")
    m.support(3, "dy dz")
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    weight = b.PhaseLoads()
    for bar in (1, 2):
        weight.bar_uniform(bar, wz=-12.0)
    tl.charg(weight)
    tl.prestress(b.Tendon(1, 0.0, -0.1875, -0.25, 2000.0))
    tl.prestress(b.Tendon(2, -0.25, -0.1875, 0.0, 2000.0))
    return m.solve_phasage(concrete(), 28.0, tl)


WEIGHTED_PAST = [
    (lambda: tip_force_run(1000.0), (1e308, 1.0, 1.0), "the reaction fz at node 1 passes"),
    # each term fits, their sum does not
    (lambda: tip_force_run(0.2e308), (9.0, 1.0, 1.0), "the reaction fz at node 1 passes"),
    (prestressed_run, (1.0, 1e308, 1.0), "the end forces of bar 1 pass"),
    (prestressed_run, (1.0, -1e308, 1.0), "the end forces of bar 1 pass"),
]


@pytest.mark.parametrize("run, weights, named", WEIGHTED_PAST,
                         ids=["weight on ordinary loads", "sum near the limit", "prestress weighted up",
                              "prestress weighted down"])
def test_a_weighted_state_past_the_largest_double_is_refused_naming_what_overflowed(run, weights, named):
    with pytest.raises(ValueError) as caught:
        run().weighted(*weights)
    assert str(caught.value) == ("weighted state failed: assembly error: overflow: weighted phasing state: summed "
                                 f"onto the final state, {named} the largest finite number")


WEIGHTED_BELOW = [
    (lambda: tip_force_run(0.2e308), (8.0, 1.0, 1.0), (1,), True),
    (prestressed_run, (1.0, 5e304, 1.0), (1, 2), True),
    # a zero ledger adds nothing, however heavily weighted
    (prestressed_run, (1.0, 1.0, 1e308), (1, 2), False),
]


@pytest.mark.parametrize("run, weights, bars, near", WEIGHTED_BELOW,
                         ids=["sum near the limit", "prestress weighted up", "zero ledger weighted up"])
def test_a_weighted_state_below_the_limit_reads_finite_and_right(run, weights, bars, near):
    phs = run()
    got = reads(phs.weighted(*weights), 0, bars)
    final = reads(phs.results(), len(phs.etat_labels()), bars)
    ledgers = [reads(phs.ledgers(), k, bars) for k in range(3)]
    want = [x + sum((w - 1.0) * ledger[i] for w, ledger in zip(weights, ledgers)) for i, x in enumerate(final)]
    assert all(math.isfinite(v) for v in got)
    scale = max(abs(v) for v in want)
    assert (scale > LARGEST / 4) == near
    for k, (g, w) in enumerate(zip(got, want)):
        assert abs(g - w) <= 1e-12 * scale, (k, g, w)
