"""Combinations and envelopes of finite results with finite factors: a value that passes the largest
double is refused naming the node or bar and the component, instead of being returned as inf; one
that only a product or a partial sum passes (1e10 x 1e300 - 1e10 x 0.99e300) comes out finite and
right, as does every value right below the limit."""

import math
import sys

import pytest

import brasquel as b

LARGEST = sys.float_info.max
BIG = 1e300       # the tip force of case 0: the clamp's reaction fz is BIG
CLOSE = 0.99e300  # the tip force of case 1
DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")


def cantilever():
    """Bar 1, 0.5 m along X, clamped at node 1; its tip node 2 carries the loads of the cases."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(0.5, 0.0, 0.0)
    m.add_bar(1, 2, m.add_section(sx=0.1, ix=1e-3, iy=3e-4, iz=1.5e-4), m.add_material(3e7))
    m.support(1, "dx dy dz rx ry rz")
    return m


@pytest.fixture(scope="module")
def tip_forces():
    """Case 0: fz = -BIG and fx = 1 at the tip; case 1: fz = -CLOSE; case 2: fz = -1 (a small third
    case)."""
    m = cantilever()
    for p in (BIG, CLOSE, 1.0):
        m.load_case().nodal_force(2, fx=1.0 if p == BIG else 0.0, fz=-p)
    return m.solve()


def near(got, want, rel=1e-12):
    return got == pytest.approx(want, rel=rel, abs=0.0)


def reads(res, case=0):
    """Every value a user reads of the cantilever: node displacements and reactions, the bar's
    forces and displacements at its ends and middle."""
    out = [res.node_disp(n, d, case) for n in (1, 2) for d in DOFS]
    out += [res.reaction(n, d, case) for n in (1, 2) for d in DOFS]
    out += [res.bar_force_at(1, k, xi, case) for k in ("N", "Ty", "Tz", "Mx", "My", "Mz") for xi in (0.0, 0.5, 1.0)]
    out += [res.bar_disp_at(1, d, xi, case) for d in DOFS for xi in (0.0, 0.5, 1.0)]
    return out


# Terms -> the factor k such that the combination is k x (case 0 - case 1) + the rest: every value is
# then read against the difference of the two cases, which is finite.
BELOW = [
    ("products past the limit, their sum right below it", [(0, 1e10), (1, -1e10)], 1e10),
    ("a partial sum past the limit", [(0, 0.9e8), (0, 0.9e8), (1, -0.9e8), (1, -0.9e8)], 1.8e8),
    ("one more term after the partial sum passed", [(0, 1e10), (2, 1.0), (1, -1e10)], 1e10),
]


@pytest.mark.parametrize("terms, k", [row[1:] for row in BELOW], ids=[row[0] for row in BELOW])
def test_a_sum_that_fits_is_returned_right(tip_forces, terms, k):
    combined = tip_forces.combine(terms)
    small = sum(c for case, c in terms if case == 2)
    for got, a, c, one in zip(reads(combined), reads(tip_forces, 0), reads(tip_forces, 1), reads(tip_forces, 2)):
        assert math.isfinite(got)
        want = k * (a - c) + small * one
        assert near(got, want, rel=1e-9) or abs(got - want) <= 1e-9 * k * max(abs(a), abs(c))
    assert near(combined.reaction(1, "dz"), k * (BIG - CLOSE), rel=1e-12)


@pytest.mark.parametrize("c", [1.7e8, -1.7e8, 1.79e8])
def test_a_combination_right_below_the_limit_is_finite(tip_forces, c):
    combined = tip_forces.combine([(0, c)])
    assert near(combined.reaction(1, "dz"), c * BIG)
    assert abs(combined.reaction(1, "dz")) < LARGEST


REACTION_FZ = "the reaction fz at node 1 passes the largest finite number"


@pytest.mark.parametrize(
    "terms",
    [
        [(0, 1e10)],                       # a product past the limit
        [(0, -1.8e8)],                     # ... on the negative side
        [(0, 1.7e8), (2, 1e307)],          # two terms right below it whose sum is not
        [(0, 1e8), (0, 1e8)],              # a sum of two terms, each below
        [(0, 1e10), (1, -1e10), (0, 1e8)],  # products past it, the sum too once a third term adds
    ],
)
def test_a_combination_past_the_limit_is_refused_naming_the_value(tip_forces, terms):
    with pytest.raises(ValueError) as info:
        tip_forces.combine(terms)
    assert str(info.value) == "combine: " + REACTION_FZ


def test_the_combination_of_a_combination_is_checked_too(tip_forces):
    once = tip_forces.combine([(0, 1e-300)])  # fz = 1 at the tip
    with pytest.raises(ValueError) as info:
        once.combine([(0, 1e300)]).combine([(0, 1e10)])
    assert str(info.value) == "combine: " + REACTION_FZ
    assert near(once.combine([(0, 1e300)]).combine([(0, 1e8)]).reaction(1, "dz"), 1e308)


def test_an_envelope_names_the_combination_that_passes_the_limit(tip_forces):
    with pytest.raises(ValueError) as info:
        tip_forces.envelope([[(2, 1.0)], [(0, 1.0)], [(0, 1e10)]])
    assert str(info.value) == "envelope: combination 2: " + REACTION_FZ
    bounds = tip_forces.envelope([[(2, 1.0)], [(0, 1e10), (1, -1e10)], [(0, -1e10), (1, 1e10)]])
    assert near(bounds.reaction(1, "dz", 0), -1e10 * (BIG - CLOSE))
    assert near(bounds.reaction(1, "dz", 1), 1e10 * (BIG - CLOSE))


# --- what each member of a bar names -------------------------------------------------------------


def bar_member_cases():
    """Model -> (model, factor): loads whose largest value is held by one member of the bar, the
    others at most half of it, and a factor that takes that member alone past the limit."""

    def span_loads():  # w on the whole bar: the clamp takes w/2 and w/8 over 0.5 m
        m = cantilever()
        m.load_case().bar_uniform(1, wz=-1e300)
        return m, 1.9e8

    def part_load():  # w over the first 5 % of the bar: the clamp takes w/40
        m = cantilever()
        m.load_case().bar_linear(1, wz1=-1e300, wz2=-1e300, x1=0.0, x2=0.05)
        return m, 1.9e8

    def part_strain():  # a strain over 5 % of the bar: the tip moves by a fortieth of it
        m = cantilever()
        m.load_case().imposed_strain_linear(1, 0.5, 0.55, [1e300, 0.0, 0.0, 0.0], [1e300, 0.0, 0.0, 0.0])
        return m, 1.9e8

    def end_forces():  # opposite forces at the ends of bar 2 stretch it alone: no reaction
        m = cantilever()
        m.add_node(1.0, 0.0, 0.0)
        m.add_bar(2, 3, m.add_section(sx=0.1, ix=1e-3, iy=3e-4, iz=1.5e-4), m.add_material(3e7))
        case = m.load_case()
        case.nodal_force(2, fx=-1e300)
        case.nodal_force(3, fx=1e300)
        return m, 1.9e8

    return [
        (span_loads, "the span loads of bar 1 pass the largest finite number"),
        (part_load, "the loads between the ends of bar 1 pass the largest finite number"),
        (part_strain, "the imposed deformations of bar 1 pass the largest finite number"),
        (end_forces, "the end force fx at the origin of bar 2 passes the largest finite number"),
    ]


@pytest.mark.parametrize("make, named", bar_member_cases(), ids=lambda v: getattr(v, "__name__", ""))
def test_a_bar_member_past_the_limit_is_named(make, named):
    m, factor = make()
    res = m.solve()
    with pytest.raises(ValueError) as info:
        res.combine([(0, factor)])
    assert str(info.value) == "combine: " + named
    # At half the factor the same member reads finite, along the whole bar.
    half = res.combine([(0, 0.5 * factor)])
    for got, one in zip(reads(half), reads(res)):
        assert math.isfinite(got)
        assert near(got, 0.5 * factor * one, rel=1e-12) or abs(got) <= 1e-12 * LARGEST


# --- typed envelopes ------------------------------------------------------------------------------


def test_typed_envelopes_refuse_an_extreme_past_the_limit(tip_forces):
    """Case ids 1, 2, 3 are the positions 0, 1, 2."""
    rows = [
        (b.Envelope(4, "env", [("case", 3, 1.0, 1.0), ("case", 1, 1e10, 1e10)], privileged="reaction:dz"),
         "eval_node_envelope",
         "node envelope 4: the dz of term 1 scaled by its cfmin at node 1 passes the largest finite number"),
        (b.Envelope(5, "comb", [("case", 1, 0.0, 1e10)], privileged="reaction:dz"),
         "eval_node_envelope",
         "node envelope 5: the dz of the sum of the terms that maximises dz at node 1 passes the largest "
         "finite number"),
        (b.Envelope(6, "comb", [("case", 1, 1.0, 1e10)], privileged="effort:Tz"),
         "eval_effort_envelope",
         "effort envelope 6: the Tz of the sum of the terms that minimises Tz at the origin of bar 1 passes the "
         "largest finite number"),
        (b.Envelope(7, "env", [("case", 1, -1e10, 1.0)], privileged="effort:My"),
         "eval_effort_envelope",
         "effort envelope 7: the Tz of term 0 scaled by its cfmin at the origin of bar 1 passes the largest finite "
         "number"),
    ]
    for env, method, message in rows:
        with pytest.raises(ValueError) as info:
            getattr(tip_forces, method)(env)
        assert str(info.value) == message


def test_typed_envelopes_right_below_the_limit(tip_forces):
    """A comb envelope whose factored products pass the limit but whose corner sums do not: the
    sums are right, and each side keeps the state of its own corner although both corners of case
    id 1 pass the limit alike."""
    fz = [tip_forces.reaction(1, d, 0) for d in DOFS]
    fz_close = [tip_forces.reaction(1, d, 1) for d in DOFS]
    held = -1.005e10 / 0.99  # case id 2 takes the sums back to +-5e307
    env = b.Envelope(8, "comb", [("case", 1, 1e10, 1.01e10), ("case", 2, held, held)], privileged="reaction:dz")
    low, high = tip_forces.eval_node_envelope(env).at(1)
    for side, cf in ((low, 1e10), (high, 1.01e10)):
        for k in range(6):
            want = (cf * 1e-10 * fz[k] + held * 1e-10 * fz_close[k]) * 1e10
            assert math.isfinite(side[k])
            assert abs(side[k] - want) <= 1e-12 * 1e10 * abs(fz[k])
    assert near(low[2], -5e307, rel=1e-9)
    assert near(high[2], 5e307, rel=1e-9)
    # The values of the same corner, not of the other one.
    assert near(low[4], 2.5e307, rel=1e-9)
    assert (low[0], high[0]) == (-1e10, -1.01e10)


# --- combine_lanes ---------------------------------------------------------------------------------


def test_combine_lanes_near_and_past_the_limit():
    assert near(b.combine_lanes([1e300, -0.99e300], [1e10, 1e10]), 1e308)
    assert near(b.combine_lanes([1e300, 1e300, -1e300], [1e8, 1e8, 0.5e8]), 1.5e308)
    assert b.combine_lanes([1e300], [1.79e8]) < LARGEST
    for effects, weights in (([1e300], [1e10]), ([1e300, 1e300], [1e8, 1e8]), ([-1e300], [1.8e8])):
        with pytest.raises(ValueError) as info:
            b.combine_lanes(effects, weights)
        assert str(info.value) == "combine_lanes: the weighted sum of the lane effects passes the largest finite number"


# --- non-superposable states -----------------------------------------------------------------------


def staged_results():
    m = cantilever()
    stage = b.Stage()
    stage.activate_bars([1])
    stage.activate_supports([1])
    stage.nodal_force(2, fz=-1.0)
    return m.solve_staged_construction([stage])


def test_staged_states_are_refused_by_combine_with_its_one_message():
    """A staged state may not enter a combination: refused with the same text as a case index out of
    range, whatever the factor."""
    res = staged_results()
    for terms in ([(0, 1.0)], [(0, 1e10)], [(1, 1.0)]):
        with pytest.raises(ValueError) as info:
            res.combine(terms)
        assert str(info.value) == "combine: a case index is out of range"
