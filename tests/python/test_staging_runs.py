"""Staging runs from Python against closed forms and against each other: a beam cast span by span,
creep and shrinkage of a cantilever, a tendon's origins, resumed, chained and branched runs, and
the Phasage result object."""

import json
import math
import textwrap

import pytest

import brasquel as b

Q = 12.0     # kN/m
L = 10.0     # span
E = 3.0e7
DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")


def concrete():
    return b.Concrete("ec2", 35.0)


def line_model(xs, supports, section):
    """Nodes along X at the abscissae `xs`, one bar between each pair of neighbours, the given
    supports {node: DOF words}."""
    m = b.Model()
    for x in xs:
        m.add_node(x, 0.0, 0.0)
    mat = m.add_material(E)
    sec = m.add_section(**section)
    for i in range(len(xs) - 1):
        m.add_bar(i + 1, i + 2, sec, mat)
    for node, dofs in supports.items():
        m.support(node, dofs)
    return m


BEAM = {"sx": 0.3, "ix": 0.01, "iy": 0.02, "iz": 0.015}
STOCKY = {"sx": 0.4, "ix": 0.01, "iy": 0.02, "iz": 0.03}


def two_span_beam():
    """Nodes A(1) m1(2) B(3) m2(4) C(5) along X, each span in two bars, supports at A, B, C."""
    return line_model([0.5 * L * i for i in range(5)], {1: "dx dy dz rx", 3: "dy dz", 5: "dy dz"}, BEAM)


def span_loads(bars):
    loads = b.PhaseLoads()
    for bar in bars:
        loads.bar_uniform(bar, wz=-Q)
    return loads


def staged_beam_timeline():
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    tl.charg(span_loads([1, 2]))
    tl.etat("span 1")
    tl.activate(bars=[3, 4], supports=[5])
    tl.charg(span_loads([3, 4]))
    tl.etat("span 2")
    return tl


def test_a_stage_that_is_a_mechanism_is_refused():
    # The first span on its pin alone turns about it: refused whatever the BLAS kernel's rounding.
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1])
    pull = b.PhaseLoads()
    pull.nodal_force(3, fx=1.0, fz=1e-4)
    tl.charg(pull)
    with pytest.raises(ValueError, match="matrix not positive-definite"):
        two_span_beam().solve_phasage(concrete(), 28.0, tl)


def case_values(results, case, nodes, bars):
    """Every displacement, reaction and end force of one case, as exact hex strings."""
    out = [results.node_disp(n, d, case).hex() for n in nodes for d in DOFS]
    out += [results.reaction(n, d, case).hex() for n in nodes for d in DOFS]
    out += [results.bar_force_at(bar, c, xi, case).hex() for bar in bars
            for c in ("N", "Ty", "Tz", "Mx", "My", "Mz") for xi in (0.0, 0.3, 1.0)]
    return out


def test_beam_cast_span_by_span_keeps_the_first_span_simply_supported():
    phs = two_span_beam().solve_phasage(concrete(), 28.0, staged_beam_timeline())
    assert phs.etat_labels() == ["span 1", "span 2"]
    res = phs.results()
    assert res.reaction(1, "dz", 0) == pytest.approx(Q * L / 2, rel=1e-10)
    assert res.reaction(3, "dz", 0) == pytest.approx(Q * L / 2, rel=1e-10)
    for node, share in ((1, 7 / 16), (3, 9 / 8), (5, 7 / 16)):
        assert res.reaction(node, "dz", 1) == pytest.approx(share * Q * L, rel=1e-10)
    assert abs(res.bar_force_at(2, "My", 1.0, 1)) == pytest.approx(Q * L * L / 16, rel=1e-10)
    # cast at once, the continuous beam carries (3/8, 5/4, 3/8) qL and qL²/8 over B
    once = b.Timeline()
    once.activate(bars=[1, 2, 3, 4], supports=[1, 3, 5])
    once.charg(span_loads([1, 2, 3, 4]))
    whole = two_span_beam().solve_phasage(concrete(), 28.0, once).results()
    for node, share in ((1, 3 / 8), (3, 5 / 4), (5, 3 / 8)):
        assert whole.reaction(node, "dz") == pytest.approx(share * Q * L, rel=1e-10)
    assert abs(whole.bar_force_at(2, "My", 1.0)) == pytest.approx(Q * L * L / 8, rel=1e-10)


def test_reactions_balance_the_applied_loads_in_every_etat():
    tl = staged_beam_timeline()
    loads = b.PhaseLoads()
    loads.nodal_force(4, fx=3.0, fy=-2.0, fz=-40.0, mx=1.5)
    loads.bar_concentrated(1, 0.3, fy=5.0, fz=-8.0)
    tl.charg(loads)
    tl.etat("point loads")
    res = two_span_beam().solve_phasage(concrete(), 28.0, tl).results()
    applied = [(0.0, 0.0, -Q * L), (0.0, 0.0, -2 * Q * L), (3.0, 3.0, -2 * Q * L - 48.0)]
    for case, (fx, fy, fz) in enumerate(applied):
        totals = [sum(res.reaction(n, d, case) for n in range(1, 6)) for d in ("dx", "dy", "dz")]
        assert totals == pytest.approx([-fx, -fy, -fz], abs=1e-9 * Q * L)


def cantilever():
    return line_model([0.0, 0.5 * L, L], {1: "dx dy dz rx ry rz"}, STOCKY)


@pytest.mark.parametrize("kernel", ["one_shot", "ONESHOT"])
def test_cantilever_creeps_by_phi_and_shrinks_by_the_strain_change(kernel):
    law = concrete()
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1])
    tip = b.PhaseLoads()
    tip.nodal_force(3, fz=-50.0)
    tl.charg(tip)
    tl.etat("day 28")
    tl.date(10000.0)
    tl.etat("day 10000")
    res = cantilever().solve_phasage(law, 28.0, tl, kernel).results()
    factor = 1.0 + law.creep_coefficient(10000.0, 28.0) * law.creep_strain_ratio()
    assert res.node_disp(3, "dz", 1) == pytest.approx(res.node_disp(3, "dz", 0) * factor, rel=1e-9)
    for d in DOFS:
        assert res.reaction(1, d, 1) == pytest.approx(res.reaction(1, d, 0), rel=1e-9, abs=1e-10 * 50.0 * L)
    shortening = abs(law.shrinkage(10000.0) - law.shrinkage(28.0)) * L
    assert res.node_disp(3, "dx", 1) - res.node_disp(3, "dx", 0) == pytest.approx(-shortening, rel=1e-9)


CREEP_DATES = (28.0, 35.0, 60.0, 180.0, 1000.0, 10000.0)


def made_continuous(tl):
    """Two simply supported spans loaded at day 28, then made continuous over B."""
    tl.place_hinge(2, "extremity", ry=True)
    tl.charg(span_loads([1, 2, 3, 4]))
    tl.close_hinge(2, "extremity")


def settled(tl):
    """The continuous beam with B settled by 10 mm at day 28."""
    tl.jack(3, "dz", -0.01)


def kernel_phi(kernel, law):
    """φ(t, t0) as the kernel integrates it: the law's, or the default Kelvin chain's."""
    if kernel != "kelvin_chain":
        return law.creep_coefficient
    chain = b.KelvinChain.fit_default(law)
    taus = chain.taus()

    def phi(t, t0):
        return sum(w * (1.0 - math.exp(-(t - t0) / tau)) for w, tau in zip(chain.coeffs_at(t0), taus)) \
            if t > t0 else 0.0
    return phi


@pytest.mark.parametrize("kernel", ["one_shot", "volterra", "kelvin_chain"])
@pytest.mark.parametrize("stage, target", [(made_continuous, Q * L * L / 8), (settled, 0.0)])
def test_moment_over_the_support_creeps_by_the_kernels_step_by_step_recursion(kernel, stage, target):
    # The moment X over B follows, date by date, r·Δφ of the elastic target (the monolithic moment for
    # spans made continuous, none for a settlement) minus r·Δφ of every change of X already recorded:
    # one_shot with the age of the first loading for all, the hereditary kernels with each change's date.
    law = concrete()
    r, phi = law.creep_strain_ratio(), kernel_phi(kernel, law)
    tl = b.Timeline()
    tl.activate(bars=[1, 2, 3, 4], supports=[1, 3, 5])
    stage(tl)
    tl.etat("day 28")
    for t in CREEP_DATES[1:]:
        tl.date(t)
        tl.etat(f"day {t}")
    res = two_span_beam().solve_phasage(law, 28.0, tl, kernel).results()
    moments = [res.bar_force_at(2, "My", 1.0, case) for case in range(len(CREEP_DATES))]
    changes = [(28.0, moments[0])]
    for n in range(1, len(CREEP_DATES)):
        t, prev = CREEP_DATES[n], CREEP_DATES[n - 1]
        if kernel == "one_shot":
            change = r * (phi(t, 28.0) - phi(prev, 28.0)) * (target - sum(dx for _, dx in changes))
        else:
            change = r * (target * (phi(t, 28.0) - phi(prev, 28.0))
                          - sum(dx * (phi(t, tk) - phi(prev, tk)) for tk, dx in changes))
        changes.append((t, change))
        assert moments[n] == pytest.approx(sum(dx for _, dx in changes), abs=1e-9 * Q * L * L)
    # creep pulls the moment well on towards its target
    assert abs(moments[-1] - target) < 0.5 * abs(moments[0] - target)


def simply_supported_beam():
    """Two bars of L/2 between supports at nodes 1 and 3; node 2 at mid-span."""
    return line_model([0.0, 0.5 * L, L], {1: "dx dy dz rx", 3: "dy dz"}, STOCKY)


P = 2000.0


def tendons():
    """One parabola of sag 0.25 over the span, written as its two halves (level at mid-span)."""
    return [b.Tendon(1, 0.0, -0.1875, -0.25, P), b.Tendon(2, -0.25, -0.1875, 0.0, P)]


def tendon_run():
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    tl.charg(span_loads([1, 2]))
    tl.etat("weight")
    for t in tendons():
        tl.prestress(t)
    tl.etat("prestressed")
    return simply_supported_beam().solve_phasage(concrete(), 28.0, tl)


def test_parabolic_tendon_is_self_equilibrated_and_balances_like_its_load():
    res = tendon_run().results()
    # the tendon alone: its own increment on top of the weight
    for node in (1, 3):
        for d in DOFS:
            assert res.reaction(node, d, 1) - res.reaction(node, d, 0) == pytest.approx(0.0, abs=1e-9 * P)
    for bar in (1, 2):
        assert res.bar_force_at(bar, "N", 0.5, 1) == pytest.approx(-P, rel=1e-10)
    m = simply_supported_beam()
    case = m.load_case()
    for t in tendons():
        case.add_tendon_loads(t, 0.5 * L)
    linear = m.solve()
    for xi in (0.25, 1.0):
        for comp in ("My", "Mz", "Ty", "Tz"):
            staged = res.bar_force_at(1, comp, xi, 1) - res.bar_force_at(1, comp, xi, 0)
            assert staged == pytest.approx(linear.bar_force_at(1, comp, xi), rel=1e-9, abs=1e-9 * P)
    assert abs(linear.bar_force_at(1, "Mz", 1.0)) == pytest.approx(P * 0.25, rel=1e-9)
    for d in ("dy", "dz", "rz"):
        staged = res.node_disp(2, d, 1) - res.node_disp(2, d, 0)
        assert staged == pytest.approx(linear.node_disp(2, d), rel=1e-9, abs=1e-15)
    assert linear.node_disp(2, "dy") != 0.0


@pytest.mark.parametrize("kernel", ["one_shot", "volterra", "kelvin_chain"])
def test_deferred_losses_follow_the_tendons_stress_history(kernel):
    # A centred tendon tensioned at day 40 on bar 1 of the simply supported beam, which carries N = -P
    # alone until a thrust F shortens it at day 100 (elastic loss Ap·Ep/E·F/A). Each later date loses
    # Ap·(relaxation since tensioning + Ep·Δεsh + creep of the concrete stress at the tendon), the
    # hereditary kernels creeping every stress change from the date it was recorded.
    law = concrete()
    r, phi = law.creep_strain_ratio(), kernel_phi(kernel, law)
    ep, ap, sigma_pi, fpk, thrust, area = 1.95e8, 0.002, 1.3e6, 1.86e6, 800.0, STOCKY["sx"]
    mu = sigma_pi / fpk

    def relaxation(hours):
        return sigma_pi * 1.65 * math.exp(9.1 * mu) * (hours / 1000.0) ** (0.75 * (1.0 - mu)) * 1e-5

    dates = (100.0, 300.0, 1000.0, 5000.0)
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    tl.date(40.0)
    tl.prestress_with_losses(b.Tendon(1, 0.0, 0.0, 0.0, P), b.TendonLosses(
        ep=ep, ap=ap, relaxation="2", sigma_pi=sigma_pi, fpk=fpk))
    for t in dates:
        tl.date(t)
        if t == 100.0:
            push = b.PhaseLoads()
            push.nodal_force(2, fx=-thrust)
            tl.charg(push)
        tl.etat(f"day {t}")
    res = simply_supported_beam().solve_phasage(law, 28.0, tl, kernel).results()
    force, external, clock, steps = P, 0.0, 40.0, []
    for case, t in enumerate(dates):
        sigma = (-force - external) / area
        recorded = sum(ds for _, ds in steps)
        if not steps or sigma != recorded:
            steps.append((clock if steps else 40.0, sigma - recorded))
        if kernel == "one_shot":
            creep = (phi(t, 40.0) - phi(clock, 40.0)) * sigma
        else:
            creep = sum(ds * (phi(t, tk) - phi(clock, tk)) for tk, ds in steps)
        force -= ap * (5.0 / 6.0 * (relaxation(24.0 * (t - 40.0)) - (relaxation(24.0 * (clock - 40.0))
                                                                      if clock > 40.0 else 0.0))
                       + ep * (law.shrinkage(t) - law.shrinkage(clock)) - creep * ep * r / E)
        clock = t
        if t == 100.0:
            external += thrust
            force -= ap * ep / E * thrust / area
        assert res.bar_force_at(1, "N", 0.5, case) == pytest.approx(-force - external, rel=1e-9)


def test_deflection_along_a_loaded_bar_uses_its_bending_rigidity():
    m, law = simply_supported_beam(), concrete()
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    tl.charg(span_loads([1, 2]))
    tl.etat("weight")
    tl.sauver("weight")
    phs = m.solve_phasage(law, 28.0, tl)
    resumed = m.resume_phasage(law, phs.snapshot_json("weight"), b.Timeline())
    # inside bar 1 of the simply supported span: w(x) = q x (L³ - 2 L x² + x³) / 24 EI
    ei = E * STOCKY["iy"]
    for xi in (0.3, 0.5, 0.8):
        x = 0.5 * L * xi
        exact = -Q * x * (L**3 - 2 * L * x**2 + x**3) / (24 * ei)
        assert phs.results().bar_disp_at(1, "dz", xi, 0) == pytest.approx(exact, rel=1e-9)
        assert resumed.results().bar_disp_at(1, "dz", xi, 1).hex() == phs.results().bar_disp_at(1, "dz", xi, 1).hex()


def axial_and_torsional_cantilever():
    """A 10 m cantilever (EA 1.5e10) pulled by 1e5 N/m along its axis, on a torsional bed and
    twisted at its tip: the axial displacement and the twist between the nodes need E·A and G·J."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(10.0, 0.0, 0.0)
    mat = m.add_material(1.5e10, nu=0.25)
    sec = m.add_section(sx=1.0, ix=1.0e-3, iy=0.02, iz=0.02)
    m.bar_soil(m.add_bar(1, 2, sec, mat), 0.0, 0.0, 0.0, 4.0e6)
    m.support(1, "dx dy dz rx ry rz")
    return m


def axial_and_twist(phase):
    phase.bar_uniform(1, wx=1.0e5)
    phase.nodal_force(2, mx=5.0e4)
    return phase


def test_staged_states_keep_the_axial_and_torsional_rigidities():
    m, law = axial_and_torsional_cantilever(), concrete()
    axial_and_twist(m.load_case())
    whole = m.solve()
    tl = b.Timeline()
    tl.activate(bars=[1], supports=[1])
    tl.charg(axial_and_twist(b.PhaseLoads()))
    tl.etat("loaded")
    tl.sauver("loaded")
    phs = m.solve_phasage(law, 28.0, tl)
    stage = axial_and_twist(b.Stage())
    stage.activate_bars([1])
    stage.activate_supports([1])
    staged = m.solve_staged_construction([stage])
    exact = 3 * 1.0e5 * 10.0**2 / (8 * 1.5e10)
    assert whole.bar_disp_at(1, "dx", 0.5) == pytest.approx(exact, rel=1e-12)
    for results in (phs.results(), staged):
        assert results.bar_disp_at(1, "dx", 0.5, 0) == pytest.approx(exact, rel=1e-12)
        for xi in (0.25, 0.5, 0.8):
            assert results.bar_disp_at(1, "rx", xi, 0) == pytest.approx(whole.bar_disp_at(1, "rx", xi), rel=1e-12)
    text = phs.snapshot_json("loaded")
    assert '"ea": 15000000000.0' in text and '"gj": ' in text
    resumed = m.resume_phasage(law, text, b.Timeline()).results()
    for dof in ("dx", "rx"):
        for xi in (0.25, 0.5, 0.8):
            assert resumed.bar_disp_at(1, dof, xi, 1).hex() == phs.results().bar_disp_at(1, dof, xi, 1).hex()


def test_weighting_the_ledgers_removes_the_tendon_or_keeps_the_final_state():
    phs = tendon_run()
    nodes, bars = (1, 2, 3), (1, 2)
    final = case_values(phs.results(), 2, nodes, bars)
    assert case_values(phs.weighted(1, 1, 1), 0, nodes, bars) == final
    without = phs.weighted(1.0, 0.0, 1.0)
    weight_only = phs.results()
    for comp in ("N", "My", "Mz"):
        assert without.bar_force_at(1, comp, 0.5) == pytest.approx(weight_only.bar_force_at(1, comp, 0.5, 0),
                                                                   rel=1e-9, abs=1e-9 * P)
    assert phs.ledger_labels() == ["S(G)", "S(Po)", "S(DeltaP)"]
    assert phs.ledger_note() is None
    ledgers = phs.ledgers()
    assert ledgers.bar_force_at(1, "N", 0.5, 1) == pytest.approx(-P, rel=1e-12)
    with pytest.raises(ValueError) as info:
        phs.weighted(float("nan"), 1.0, 1.0)
    assert str(info.value).startswith("weighted state failed: weighted phasing state: weight w_g = NaN")


# --- resumed, chained and branched runs --------------------------------------------------------


def first_part():
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    tl.charg(span_loads([1, 2]))
    tl.date(60.0)
    tl.etat("span 1")
    tl.sauver("after span 1")
    return tl


def second_part():
    tl = b.Timeline()
    tl.activate(bars=[3, 4], supports=[5])
    point = b.PhaseLoads()
    point.bar_concentrated(3, 0.4, fz=-30.0)
    tl.charg(point)
    tl.date(400.0)
    tl.etat("span 2")
    return tl


def test_each_save_holds_the_etats_before_it_and_writes_the_same_text_on_every_request():
    m, law = two_span_beam(), concrete()
    tl = first_part()
    tl.etat("after save")
    tl.activate(bars=[3, 4], supports=[5])
    tl.charg(span_loads([3, 4]))
    tl.etat("span 2")
    tl.sauver("end")
    phs = m.solve_phasage(law, 28.0, tl)
    early, late = json.loads(phs.snapshot_json("after span 1")), json.loads(phs.snapshot_json("end"))
    assert [e["label"] for e in early["etats"]] == ["span 1"]
    assert [e["label"] for e in late["etats"]] == ["span 1", "after save", "span 2"]
    assert early["etats"][0] == late["etats"][0]
    assert phs.snapshot_json("after span 1") == phs.snapshot_json("after span 1")
    # What the earlier save holds is what a run stopped there saves.
    assert phs.snapshot_json("after span 1") == m.solve_phasage(law, 28.0, first_part()).snapshot_json("after span 1")


def spliced(*parts):
    tl = b.Timeline()
    for part in parts:
        tl.splice(part)
    return tl


NODES, BARS = range(1, 6), range(1, 5)


def test_resuming_from_a_snapshot_continues_the_run_bit_for_bit():
    m, law = two_span_beam(), concrete()
    head = m.solve_phasage(law, 28.0, first_part())
    text = head.snapshot_json("after span 1")
    resumed = m.resume_phasage(law, text, second_part())
    whole = m.solve_phasage(law, 28.0, spliced(first_part(), second_part()))
    assert resumed.resumed_from() == ("after span 1", 60.0)
    assert whole.resumed_from() is None
    # the snapshot carries the etats recorded before it
    assert resumed.etat_labels() == whole.etat_labels() == ["span 1", "span 2"]
    for case in range(3):
        assert case_values(resumed.results(), case, NODES, BARS) == case_values(whole.results(), case, NODES, BARS)


def test_a_chain_equals_the_spliced_timeline_and_variants_equal_separate_runs():
    m, law = two_span_beam(), concrete()
    whole = m.solve_phasage(law, 28.0, spliced(first_part(), second_part()))
    chain = m.solve_phasage_chain(law, 28.0, [first_part(), second_part()])
    for case in range(3):
        assert case_values(chain.results(), case, NODES, BARS) == case_values(whole.results(), case, NODES, BARS)
    late = b.Timeline()
    late.date(900.0)
    late.etat("late")
    branches = [second_part(), spliced(second_part(), late), late]
    variants = m.solve_phasage_variants(law, 28.0, first_part(), branches)
    assert len(variants) == 3
    for variant, branch in zip(variants, branches):
        alone = m.solve_phasage(law, 28.0, spliced(first_part(), branch))
        assert variant.etat_labels() == alone.etat_labels()
        for case in range(len(alone.etat_labels()) + 1):
            assert case_values(variant.results(), case, NODES, BARS) == \
                case_values(alone.results(), case, NODES, BARS)


def test_one_timeline_may_be_prefix_and_branch_and_runs_leave_it_unchanged():
    m, law, tl = two_span_beam(), concrete(), first_part()
    count = tl.event_count()
    first = m.solve_phasage(law, 28.0, tl)
    again = m.solve_phasage(law, 28.0, tl)
    assert case_values(first.results(), 1, NODES, BARS) == case_values(again.results(), 1, NODES, BARS)
    late = b.Timeline()
    late.date(100.0)
    [twice] = m.solve_phasage_variants(law, 0.0, late, [late])
    assert twice.etat_labels() == []
    chained = m.solve_phasage_chain(law, 28.0, [tl, late, late])
    assert chained.etat_labels() == ["span 1"]
    assert tl.event_count() == count


class FreshTimelines:
    """A sequence whose items are new timelines, each referenced only by the caller once read."""

    def __init__(self, dates):
        self.dates = dates

    def __len__(self):
        return len(self.dates)

    def __getitem__(self, i):
        if i >= len(self.dates):
            raise IndexError(i)
        tl = b.Timeline()
        tl.date(self.dates[i])
        tl.etat(f"day {self.dates[i]}")
        return tl


def test_stages_and_branches_read_from_any_sequence_stay_alive_for_the_run():
    m, law = two_span_beam(), concrete()
    chained = m.solve_phasage_chain(law, 28.0, FreshTimelines([30.0, 45.0, 60.0]))
    assert chained.etat_labels() == ["day 30.0", "day 45.0", "day 60.0"]
    variants = m.solve_phasage_variants(law, 28.0, first_part(), FreshTimelines([70.0, 90.0]))
    assert [v.etat_labels() for v in variants] == [["span 1", "day 70.0"], ["span 1", "day 90.0"]]


def test_a_chain_of_one_empty_timeline_holds_only_the_final_state():
    phs = two_span_beam().solve_phasage_chain(concrete(), 0.0, [b.Timeline()])
    assert phs.etat_labels() == []
    res = phs.results()
    assert res.node_disp(1, "dz", 0) == 0.0
    with pytest.raises(ValueError, match="^no result for node 1 case 1$"):
        res.node_disp(1, "dz", 1)
    with pytest.raises(ValueError) as info:
        phs.envelope()
    assert str(info.value) == (
        "phasage envelope failed: phasage envelope selection is empty: no ETAT state to envelope (an envelope "
        "of zero states has no extreme)")


# --- the Phasage object -------------------------------------------------------------------------


def test_envelope_selects_etats_by_label_and_keeps_stored_extremes():
    phs = two_span_beam().solve_phasage(concrete(), 28.0, staged_beam_timeline())
    res = phs.results()
    env = phs.envelope()
    for node in (1, 3, 5):
        values = [res.reaction(node, "dz", c) for c in (0, 1)]
        assert env.reaction(node, "dz", 0) == min(values)
        assert env.reaction(node, "dz", 1) == max(values)
    twice = phs.envelope(["span 1", "span 1"])
    assert case_values(twice, 0, NODES, BARS) == case_values(phs.envelope(["span 1"]), 0, NODES, BARS)
    assert case_values(twice, 0, NODES, BARS) == case_values(twice, 1, NODES, BARS)
    # staged states are never superposable: comb=True refuses them
    with pytest.raises(ValueError) as info:
        phs.envelope(["span 2"], comb=True)
    assert str(info.value) == (
        "ENV COMB over phasing states is rejected: a non-superposable (nonlinear staged) state cannot be linearly "
        "summed (docs/21 s.5.4 A1.1 charter) \u2014 use a pointwise ENV envelope (comb=False), which reads each "
        "staged state as-is")
    # extremes per stored component: the origin N (the negated stored origin force) comes out as
    # the two bounds of the interval, the larger first
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    for fx, label in ((50.0, "pull"), (-80.0, "push")):
        pull = b.PhaseLoads()
        pull.nodal_force(3, fx=fx)
        tl.charg(pull)
        tl.etat(label)
    axial = two_span_beam().solve_phasage(concrete(), 28.0, tl).envelope()
    low, high = axial.bar_force_at(1, "N", 0.0, 0), axial.bar_force_at(1, "N", 0.0, 1)
    assert (low, high) == pytest.approx((50.0, -30.0), rel=1e-10)
    assert axial.bar_force_at(1, "N", 1.0, 0) == pytest.approx(-30.0, rel=1e-10)
    assert axial.bar_force_at(1, "N", 1.0, 1) == pytest.approx(50.0, rel=1e-10)


def test_snapshots_are_found_by_exact_label_and_written_to_files(tmp_path):
    tl = first_part()
    tl.date(100.0)
    tl.sauver("after span 1")
    tl.sauver("A")
    phs = two_span_beam().solve_phasage(concrete(), 28.0, tl)
    text = phs.snapshot_json("after span 1")
    # of two snapshots under one label, the first
    assert text == two_span_beam().solve_phasage(concrete(), 28.0, first_part()).snapshot_json("after span 1")
    assert '"generator": "brq-py 1.2.1"' in text and '"note": "after span 1"' in text
    assert not text.endswith("\n")
    path = tmp_path / "s.json"
    assert phs.write_snapshot("after span 1", str(path)) is None
    assert path.read_bytes() == text.encode()
    assert phs.snapshot_json("A") != text
    for call in (lambda: phs.snapshot_json("a"), lambda: phs.write_snapshot("a", str(path))):
        with pytest.raises(ValueError, match="^no SAUVER snapshot labelled 'a'$"):
            call()
    missing = str(tmp_path / "no such dir" / "s.json")
    with pytest.raises(ValueError) as info:
        phs.write_snapshot("A", missing)
    assert str(info.value) == f"write_snapshot failed for {missing}: write error: {missing}: No such file or directory"
    assert path.read_bytes() == text.encode()


def test_bookkeeping_of_a_plain_run():
    phs = two_span_beam().solve_phasage(concrete(), 28.0, staged_beam_timeline())
    assert phs.placements() == [] and phs.section_stages() == []
    assert phs.regime_stamps() == [("charg", "linear"), ("charg", "linear")]
    assert phs.resumed_from() is None


def test_placements_and_section_stages_come_back_as_tuples():
    m = two_span_beam()
    m.add_section(sx=0.5, ix=0.02, iy=0.03, iz=0.025)
    tl = b.Timeline()
    tl.activate(bars=[1, 2], supports=[1, 3])
    tl.charg(span_loads([1, 2]))
    tl.activate_placed(bars=[3, 4], supports=[5], mode="rel", rule="pcp_compat", carrier=3)
    tl.modify_section(1, 2)
    phs = m.solve_phasage(b.Concrete("ec2", 35.0, material=99), 28.0, tl)
    placements = phs.placements()
    assert placements and all(len(p) == 5 and len(p[3]) == 6 for p in placements)
    assert [(node, mode, rule, carrier) for node, mode, rule, _, carrier in placements][0] == \
        (4, "rel", "pcp_compat", 3)
    [(bar, old, new, date, forces, displacements)] = phs.section_stages()
    assert (bar, old, new, date) == (1, 1, 2, 28.0)
    assert len(forces) == 12 and len(displacements) == 12
    # the locked extremity moment is the bar's accumulated moment there at the swap
    assert forces[10] == phs.results().bar_force_at(1, "My", 1.0) != 0.0


# --- refusals -------------------------------------------------------------------------------------


PSE = ("EXEC PHASAGE PSE (staged construction on a PLASTIC/yielding soil bed) is not implemented: the "
       "plastic-soil mechanism (SoilSpring / solve_static_plastic_soil) is wired into the STATIC solver only, "
       "and a staged plastic-soil increment-wise active-set is future work \u2014 recognized as a distinct "
       "execution mode and rejected, NOT silently run through the linear-elastic phasage path. A LINEAR-elastic "
       "Bar.soil bed runs correctly through the plain EXEC PHASAGE (solve_phasage)")


def charg_of(*loads):
    holder = b.PhaseLoads()
    for kind, args, kwargs in loads:
        getattr(holder, kind)(*args, **kwargs)
    tl = b.Timeline()
    tl.activate(bars=[1, 2, 3, 4], supports=[1, 3, 5])
    tl.charg(holder)
    return tl


def timeline_of(*steps):
    tl = b.Timeline()
    tl.activate(bars=[1, 2, 3, 4], supports=[1, 3, 5])
    for name, *args in steps:
        getattr(tl, name)(*args)
    return tl


def unsupported(text):
    return "phasage failed: assembly error: unsupported: " + text


NO_CREEP = ("phasing creep from day {} to day {} is not finite on bar {} \u2014 the concrete law has no creep "
            "coefficient for a load applied at that age (the B3 and high-performance laws have none at day 0, "
            "nor Ec2Bhp2 up to day jb); start the clock later")


def staged_with_date(timeline, t):
    tl = b.Timeline()
    tl.splice(timeline)
    tl.date(t)
    return tl


NAN = float("nan")
# (call on (model, concrete, timeline), exception type, message, note)
BAD_RUNS = [
    ("kernel upper case", lambda m, c, t: m.solve_phasage(c, 0.0, t, "KELVIN").etat_labels(), None,
     ["span 1", "span 2"], None),
    ("kernel hyphen", lambda m, c, t: m.solve_phasage(c, 0.0, t, "kelvin-chain"), ValueError,
     "unknown creep kernel 'kelvin-chain' (expected one_shot / volterra / kelvin_chain)", None),
    ("kernel blank", lambda m, c, t: m.solve_phasage(c, 0.0, t, " volterra"), ValueError,
     "unknown creep kernel ' volterra' (expected one_shot / volterra / kelvin_chain)", None),
    ("kernel empty", lambda m, c, t: m.solve_phasage(c, 0.0, t, ""), ValueError,
     "unknown creep kernel '' (expected one_shot / volterra / kelvin_chain)", None),
    ("kernel lowercased in the message", lambda m, c, t: m.solve_phasage(c, 0.0, t, "Kelvin Chain"), ValueError,
     "unknown creep kernel 'kelvin chain' (expected one_shot / volterra / kelvin_chain)", None),
    ("conversion before the kernel word", lambda m, c, t: m.solve_phasage(c, 0.0, [], "x"), TypeError,
     "'list' object is not an instance of 'Timeline'", "timeline"),
    ("concrete type", lambda m, c, t: m.solve_phasage(t, 0.0, t), TypeError,
     "'Timeline' object is not an instance of 'Concrete'", "concrete"),
    ("t0 type", lambda m, c, t: m.solve_phasage(c, "0", t), TypeError, None, "t0"),
    ("branches as str", lambda m, c, t: m.solve_phasage_variants(c, 0.0, t, "ab"), TypeError,
     "Can't extract `str` to `Vec`", "branches"),
    ("stages as str", lambda m, c, t: m.solve_phasage_chain(c, 0.0, "ab"), TypeError,
     "Can't extract `str` to `Vec`", "stages"),
    ("a stage of another type", lambda m, c, t: m.solve_phasage_chain(c, 0.0, [t, 1]), TypeError,
     "'int' object is not an instance of 'Timeline'", "stages"),
    ("no branches", lambda m, c, t: m.solve_phasage_variants(c, 0.0, t, []), ValueError,
     "phasage variants failed: phasage variant tree has no branches: run_variants requires at least one suffix "
     "timeline (an empty branch list is a caller bug, not a degenerate request)", None),
    ("no stages", lambda m, c, t: m.solve_phasage_chain(c, 0.0, []), ValueError,
     "phasage chain failed: SUITE phasage chain has no stages: chain_phasage requires at least one stage "
     "timeline (an empty stage list is a caller bug, not a degenerate request)", None),
    ("pse", lambda m, c, t: m.solve_phasage_pse(c, 0.0, b.Timeline()), ValueError, PSE, None),
    ("pse converts first", lambda m, c, t: m.solve_phasage_pse(c, None, t), TypeError, None, "t0"),
    ("not a snapshot", lambda m, c, t: m.resume_phasage(c, "{}", t), ValueError, "snapshot parse failed: ", None),
    ("not a snapshot, cables", lambda m, c, t: m.resume_phasage_cables(c, "[", t), ValueError,
     "snapshot parse failed: ", None),
    ("cables on a cable-free model", lambda m, c, t: m.solve_phasage_cables(c, 0.0, t), ValueError,
     "cable phasage failed: ", None),
    ("envelope of a str", lambda m, c, t: m.solve_phasage(c, 0.0, t).envelope("x"), TypeError,
     "Can't extract `str` to `Vec`", "labels"),
    ("unknown etat label", lambda m, c, t: m.solve_phasage(c, 0.0, t).envelope(["x"]), ValueError,
     "no ETAT labelled 'x' in this phasage run", None),
    ("comb not a bool", lambda m, c, t: m.solve_phasage(c, 0.0, t).envelope(comb=1), TypeError, None, "comb"),
    ("weight type", lambda m, c, t: m.solve_phasage(c, 0.0, t).weighted(1.0, "x", 1.0), TypeError, None, "w_po"),
    ("unknown snapshot label", lambda m, c, t: m.solve_phasage(c, 0.0, t).snapshot_json("x"), ValueError,
     "no SAUVER snapshot labelled 'x'", None),
    # staged inputs the run refuses, naming the event
    ("charg on a missing bar", lambda m, c, t: m.solve_phasage(c, 0.0, charg_of(
        ("bar_uniform", (1,), {"wz": -1.0}), ("bar_uniform", (9,), {"wz": -1.0}))), ValueError,
     unsupported("phasage Charg load 1 references missing bar 9"), None),
    ("charg on a missing node", lambda m, c, t: m.solve_phasage(c, 0.0, charg_of(
        ("nodal_force", (42,), {}),)), ValueError, unsupported("phasage Charg load 0 references missing node 42"),
     None),
    ("point load past the bar end", lambda m, c, t: m.solve_phasage(c, 0.0, charg_of(
        ("bar_concentrated", (2, 1.5), {"fz": -1.0}),)), ValueError,
     unsupported("phasage Charg load 0: unsupported feature: bar_concentrated 'at'=1.5 on bar 2 must be in [0,1]"), None),
    ("point load before the bar origin", lambda m, c, t: m.solve_phasage(c, 0.0, charg_of(
        ("bar_concentrated", (2, -0.0001), {}),)), ValueError,
     unsupported("phasage Charg load 0: unsupported feature: bar_concentrated 'at'=-0.0001 on bar 2 must be in [0,1]"), None),
    ("non-finite load value", lambda m, c, t: m.solve_phasage(c, 0.0, charg_of(
        ("nodal_force", (2,), {"fz": NAN}),)), ValueError,
     unsupported("phasage Charg load 0 carries a non-finite value"), None),
    ("non-finite abscissa", lambda m, c, t: m.solve_phasage(c, 0.0, charg_of(
        ("bar_concentrated", (2, NAN), {}),)), ValueError,
     unsupported("phasage Charg load 0 carries a non-finite value"), None),
    ("non-finite date", lambda m, c, t: m.solve_phasage(c, 0.0, timeline_of(("date", NAN))), ValueError,
     unsupported("phasing date NaN is not a finite number of days \u2014 creep and shrinkage cannot be evaluated "
                 "there"), None),
    ("non-finite t0", lambda m, c, t: m.solve_phasage(c, float("inf"), t), ValueError,
     unsupported("phasing date inf is not a finite number of days \u2014 creep and shrinkage cannot be evaluated "
                 "there"), None),
    ("non-finite jack", lambda m, c, t: m.solve_phasage(c, 0.0, timeline_of(("jack", 3, "dz", NAN))), ValueError,
     unsupported("phasage jack on support node 3 component 2: value NaN is not finite"), None),
    # loaded at day 0, the B3 and high-performance laws have no creep coefficient (not a mechanism)
    ("B3 creep from day 0", lambda m, c, t: m.solve_phasage(
        b.Concrete("aci_b3", 35.0, w=180.0, c=400.0, ag=1800.0), 0.0, staged_with_date(t, 100.0)), ValueError,
     unsupported(NO_CREEP.format(0, 100, 1)), None),
    ("Ec2Bhp2 creep up to jb", lambda m, c, t: m.solve_phasage(
        b.Concrete("ec2_bhp2", 60.0, jb=2.0), 2.0, staged_with_date(t, 30.0), "volterra"), ValueError,
     unsupported(NO_CREEP.format(2, 30, 1)), None),
]


@pytest.mark.parametrize("call, kind, message, note",
                         [pytest.param(*case[1:], id=case[0]) for case in BAD_RUNS])
def test_bad_inputs(call, kind, message, note):
    m, c, t = two_span_beam(), concrete(), staged_beam_timeline()
    if kind is None:
        assert call(m, c, t) == message
        return
    with pytest.raises(kind) as info:
        call(m, c, t)
    if message is not None:
        text = str(info.value)
        assert text.startswith(message) if message.endswith(": ") else text == message
    assert getattr(info.value, "__notes__", []) == ([f"while processing '{note}'"] if note else [])


def test_resume_refuses_another_model_or_law():
    m, law = two_span_beam(), concrete()
    text = m.solve_phasage(law, 28.0, first_part()).snapshot_json("after span 1")
    with pytest.raises(ValueError, match="^resume failed: "):
        m.resume_phasage(b.Concrete("ec2", 40.0), text, second_part())
    other = two_span_beam()
    other.add_node(99.0, 0.0, 0.0)
    with pytest.raises(ValueError, match="^resume failed: "):
        other.resume_phasage(law, text, second_part())


def test_a_resumed_run_checks_its_staged_loads_too():
    m, law = two_span_beam(), concrete()
    text = m.solve_phasage(law, 28.0, first_part()).snapshot_json("after span 1")
    tl = b.Timeline()
    point = b.PhaseLoads()
    point.bar_concentrated(1, 2.0, fz=-1.0)
    tl.charg(point)
    with pytest.raises(ValueError) as info:
        m.resume_phasage(law, text, tl)
    assert str(info.value) == unsupported(
        "phasage Charg load 0: unsupported feature: bar_concentrated 'at'=2 on bar 1 must be in [0,1]")


def test_a_run_holds_the_timeline_shared():
    m, law = two_span_beam(), concrete()
    tl = b.Timeline()

    class Hook:
        def __float__(self):
            m.solve_phasage(law, 0.0, tl)
            return 0.0

    # the timeline is held exclusively by the builder when the run wants it shared
    with pytest.raises(RuntimeError) as info:
        tl.date(Hook())
    assert info.value.args == ("Already mutably borrowed",)


# Many branches so that the worker pool runs them together; the script prints every value.
THREAD_SCRIPT = textwrap.dedent(
    """
    n = 24
    m, supported = chain_model(n, 6)
    prefix = b.Timeline()
    prefix.activate(bars=list(range(1, n + 1)), supports=supported)
    branches = []
    for k in range(16):
        loads = b.PhaseLoads()
        loads.bar_uniform(1 + (5 * k) % n, wz=-1.0 - k, wy=0.3)
        loads.bar_concentrated(1 + (7 * k) % n, 0.37, fz=-2.0)
        tl = b.Timeline()
        tl.charg(loads)
        tl.date(30.0 + 10 * k)
        tl.etat("e")
        branches.append(tl)
    out = []
    for phs in m.solve_phasage_variants(b.Concrete("ec2", 35.0), 28.0, prefix, branches):
        res = phs.results()
        out += [res.node_disp(i + 1, d, 0).hex() for i in range(n + 1) for d in ("dz", "ry", "dx")]
        out += [res.bar_force_at(j + 1, "My", 0.3, 0).hex() for j in range(n)]
    report(out)
    """
)


def test_variants_do_not_depend_on_the_thread_count(one_and_all_cpus):
    one, every = one_and_all_cpus(THREAD_SCRIPT)
    assert one == every


def hanging_pair():
    """Two cables between fixed anchors, their joint node free in x and z."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(100.0, 0.0, -1.0)
    m.add_node(200.0, 0.0, 0.0)
    m.support(1, "dx dy dz rx ry rz")
    m.support(3, "dx dy dz rx ry rz")
    m.support(2, "dy rx ry rz")
    m.add_cable_element(1, 2, 101.0, 1.0e5, 1.0)
    m.add_cable_element(2, 3, 101.0, 1.0e5, 1.0)
    return m


def test_cable_aware_runs_take_only_models_with_cables():
    m, law = hanging_pair(), concrete()
    tl = b.Timeline()
    tl.activate(supports=[1, 2, 3])
    tl.etat("anchors")
    tl.sauver("anchors")
    phs, states = m.solve_phasage_cables(law, 0.0, tl)
    assert phs.etat_labels() == ["anchors"] and states == []
    resumed, states = m.resume_phasage_cables(law, phs.snapshot_json("anchors"), b.Timeline())
    assert resumed.resumed_from() == ("anchors", 0.0) and states == []
    with pytest.raises(ValueError, match="^phasage failed: "):
        m.solve_phasage(law, 0.0, tl)
    with pytest.raises(ValueError, match="^resume failed: "):
        m.resume_phasage(law, phs.snapshot_json("anchors"), b.Timeline())


def test_activating_a_hanging_pair_gives_the_cable_static_state():
    m = hanging_pair()
    m.load_case()
    static = m.solve_cable_static()
    tl = b.Timeline()
    tl.activate(supports=[1, 2, 3])
    tl.activate_cables([1, 2])
    tl.etat("hung")
    phs, states = m.solve_phasage_cables(concrete(), 0.0, tl)
    assert [s.cable for s in states] == [1, 2]
    for state, (cable, f1, f2, h, t1, t2, _, _) in zip(states, static.cable_forces()):
        assert state.cable == cable and state.l0 == 101.0
        assert (state.h, state.t1, state.t2) == pytest.approx((h, t1, t2), rel=1e-9)
        assert state.force_anchor1() == pytest.approx(f1, rel=1e-9, abs=1e-9)
        assert state.force_anchor2() == pytest.approx(f2, rel=1e-9, abs=1e-9)
    assert phs.results().node_disp(2, "dz", 0) == pytest.approx(static.results().node_disp(2, "dz"), abs=1e-9)


def test_invalidated_ledgers_refuse_every_weighting():
    tl = staged_beam_timeline()
    tl.deactivate(bars=[4], supports=[5])
    phs = two_span_beam().solve_phasage(concrete(), 28.0, tl)
    note = phs.ledger_note()
    assert note.startswith("Deactivate of force-carrying bars [4] at date 28 ")
    assert phs.ledger_labels() == ["S(G)", "S(Po)", "S(DeltaP)"]
    for weights in ((1.0, 1.0, 1.0), (1.0, 0.0, 1.0)):
        with pytest.raises(ValueError) as info:
            phs.weighted(*weights)
        assert str(info.value).startswith(
            "weighted state failed: the S(G)/S(Po)/S(DeltaP) origin ledgers were invalidated by: " + note + " \u2014 ")


def test_a_state_with_a_point_load_round_trips_through_the_file(tmp_path):
    m, law = two_span_beam(), concrete()
    tl = spliced(first_part(), second_part())
    tl.sauver("point load")
    phs = m.solve_phasage(law, 28.0, tl)
    path = tmp_path / "point.json"
    phs.write_snapshot("point load", str(path))
    text = b.read_snapshot(str(path))
    assert text == phs.snapshot_json("point load")
    resumed = m.resume_phasage(law, text, b.Timeline())
    # forces along the loaded bar, on both sides of the point load, come back bit for bit
    final = len(phs.etat_labels())
    for xi in (0.2, 0.4, 0.7):
        for comp in ("Tz", "My"):
            assert resumed.results().bar_force_at(3, comp, xi, final).hex() == \
                phs.results().bar_force_at(3, comp, xi, final).hex()
