"""Typed combination and envelope definitions, and their evaluation over solved load cases."""

import pytest

import brasquel
from brasquel import Combination, Envelope

NODE_FAIL = (
    "node envelope evaluation failed (a referenced case id is absent or the privileged component "
    "is not a displacement/reaction)"
)
EFFORT_FAIL = (
    "effort envelope evaluation failed (a referenced case id is absent or the privileged component "
    "is not an effort)"
)
REF_KIND = "unknown result-ref kind '{}' (case/comb/env/etat/phasage/spectre/historique)"
ENV_KIND = "unknown envelope kind '{}' (use 'env' or 'comb')"
SHAPE = "privileged must be 'effort:<comp>'/'depla:<dof>'/'reaction:<dof>'"


# --- Envelope construction ----------------------------------------------------------------------


@pytest.mark.parametrize(
    "args, kwargs",
    [
        ((1, "ENV", []), {}),
        ((2, "Comb", [("CASE", 3, 1.0, 1.35)]), {}),
        ((3, "env", [("Case", 1, 1, 2)]), {}),  # integers taken as floats
        ((4, "comb", [(w, 1, 0.0, 1.0) for w in
                      ("case", "comb", "env", "etat", "phasage", "spectre", "historique")]), {}),
        ((-2**63, "env", ()), {"privileged": None, "name": "G+Q"}),
        ((2**63 - 1, "comb", [("case", -5, -0.0, -1.0)]), {"name": ""}),
    ],
)
def test_envelope_accepted(args, kwargs):
    env = Envelope(*args, **kwargs)
    assert env.id == args[0]
    with pytest.raises(AttributeError):
        env.id = 0


@pytest.mark.parametrize(
    "privileged",
    ["Reaction:DZ", "depla:2", "depla:+2", "depla:02", "depla:0005", "DEPLA:rz", "EFFORT:mz",
     "effort:N", "effort:ty"],
)
def test_privileged_accepted(privileged):
    Envelope(1, "env", [], privileged=privileged)


@pytest.mark.parametrize(
    "privileged, message",
    [
        ("depla:6", "unknown DOF '6'"),
        ("depla:", "unknown DOF ''"),
        ("depla:-1", "unknown DOF '-1'"),
        ("depla:+", "unknown DOF '+'"),
        ("depla:++2", "unknown DOF '++2'"),
        ("reaction: 2", "unknown DOF ' 2'"),
        ("reaction:99999999999999999999999", "unknown DOF '99999999999999999999999'"),
        ("depla:DX:1", "unknown DOF 'dx:1'"),
        ("effort:5", "unknown component '5'"),
        ("effort:N:x", "unknown component 'n:x'"),
        ("effort:", "unknown component ''"),
        ("torsion:Mx", "unknown privileged kind 'torsion'"),
        ("DePla2:dx", "unknown privileged kind 'depla2'"),
        (":N", "unknown privileged kind ''"),
        ("effort", SHAPE),
        ("", SHAPE),
    ],
)
def test_privileged_refused(privileged, message):
    with pytest.raises(ValueError) as info:
        Envelope(1, "env", [], privileged=privileged)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "args, message",
    [
        ((1, "envelope", []), ENV_KIND.format("envelope")),
        ((1, "", []), ENV_KIND.format("")),
        ((1, "ENVELOPE", []), ENV_KIND.format("envelope")),
        ((1, "env", [("load", 1, 1.0, 1.0)]), REF_KIND.format("load")),
        ((1, "env", [("case", 1, 1, 1), ("LOAD", 2, 1, 1), ("x", 3, 1, 1)]), REF_KIND.format("load")),
        # The kind word is looked at before the terms, the terms before the privileged text.
        ((1, "bad", [("load", 1, 1.0, 1.0)]), ENV_KIND.format("bad")),
        # Each term's word, then its factors.
        ((1, "comb", [("case", 1, 1.0, 1.35), ("case", 2, float("nan"), 1.0)]),
         "Envelope: term 1 has a non-finite cfmin (NaN)"),
        ((1, "env", [("case", 1, 1.0, float("inf"))]), "Envelope: term 0 has a non-finite cfmax (inf)"),
        ((1, "env", [("case", 1, float("nan"), 1.0), ("load", 2, 1.0, 1.0)]),
         "Envelope: term 0 has a non-finite cfmin (NaN)"),
    ],
)
def test_envelope_word_errors(args, message):
    with pytest.raises(ValueError) as info:
        Envelope(*args, privileged="torsion:x")
    assert str(info.value) == message


@pytest.mark.parametrize(
    "args, kwargs, exc, argument, message",
    [
        ((1.0, "env", []), {}, TypeError, "id", None),
        ((2**63, "env", []), {}, OverflowError, "id", None),
        ((1, 3, []), {}, TypeError, "kind", None),
        ((1, "env", "case"), {}, TypeError, "terms", "Can't extract `str` to `Vec`"),
        ((1, "env", [("case", 1, 1.0)]), {}, ValueError, "terms",
         "expected tuple of length 4, but got tuple of length 3"),
        ((1, "env", [["case", 1, 1.0, 1.0]]), {}, TypeError, "terms", None),
        ((1, "env", [("case", 1, "1", 1.0)]), {}, TypeError, "terms", None),
        ((1, "env", [("case", 1.0, 1.0, 1.0)]), {}, TypeError, "terms", None),
        ((1, "env", [("case", 2**64, 1.0, 1.0)]), {}, OverflowError, "terms", None),
        ((1, "env", []), {"privileged": 5}, TypeError, "privileged", None),
        ((1, "env", []), {"name": b"x"}, TypeError, "name", None),
        # Every argument is converted before any word is read.
        ((1, "nonsense", "case"), {}, TypeError, "terms", None),
        ((1, "nonsense", [("load", 1, 1, 1)]), {"name": 3}, TypeError, "name", None),
    ],
)
def test_envelope_conversion_errors(args, kwargs, exc, argument, message):
    with pytest.raises(exc) as info:
        Envelope(*args, **kwargs)
    assert info.value.__notes__ == [f"while processing '{argument}'"]
    if message:
        assert str(info.value) == message


# --- Combination --------------------------------------------------------------------------------


def test_combination_accepted():
    assert Combination(7, [("comb", 2, 0.5), ("env", 3, 1.0)]).id == 7
    assert Combination(-1, [], name="empty").id == -1
    assert Combination(8, [("Historique", 1, 2)]).id == 8


@pytest.mark.parametrize(
    "terms, exc, message",
    [
        ([("comb", 2, 0.5, 1.0)], ValueError,
         "expected tuple of length 3, but got tuple of length 4"),
        ("comb", TypeError, "Can't extract `str` to `Vec`"),
        ([("case", 1, None)], TypeError, None),
        ([("load", 1, 1.0)], ValueError, REF_KIND.format("load")),
        ([("case", 1, 1.0), ("CHARG", 2, 1.0)], ValueError, REF_KIND.format("charg")),
        ([("case", 1, 1.0), ("comb", 2, float("-inf"))], ValueError, "Combination: term 1 has a non-finite coef (-inf)"),
    ],
)
def test_combination_refused(terms, exc, message):
    with pytest.raises(exc) as info:
        Combination(1, terms)
    if message:
        assert str(info.value) == message


def test_signatures():
    assert Envelope.__text_signature__ == "(id, kind, terms, privileged=None, name=None)"
    assert Combination.__text_signature__ == "(id, terms, name=None)"
    for cls in (brasquel.NodeEnvelope, brasquel.EffortEnvelope):
        with pytest.raises(TypeError):
            cls()


# --- evaluation ---------------------------------------------------------------------------------


@pytest.fixture(scope="module")
def solved(bar_line):
    """A two-bar cantilever along X, clamped at node 1. Case id 1 pulls the tip (N > 0 in both
    bars) and pushes it up; case id 2 pushes the tip back (N < 0) and down; case id 3 is empty."""
    m, nodes, bars = bar_line([0.0, 3.0, 7.0])
    m.load_case().nodal_force(nodes[2], fx=10.0, fy=0.5, fz=2.0, mx=0.1)
    m.load_case().nodal_force(nodes[2], fx=-6.0, fy=-1.5, fz=-1.0)
    m.load_case()
    return m.solve(), nodes, bars


def end_forces(res, case, bar):
    """(origin[6], extremity[6]) internal forces of a bar in a case position."""
    rows = {}
    for end in ("origin", "extremity"):
        rows[end] = dict(res.table("contr", case=case, end=end).rows())[f"bar {bar}"]
    return rows["origin"], rows["extremity"]


def scale(c, v):
    return [0.0 + c * x for x in v]


def add(a, c, v):
    return [x + c * y for x, y in zip(a, v)]


def test_comb_factors_follow_the_sign_of_the_privileged_value(solved):
    res, _, bars = solved
    for case_id, position in ((1, 0), (2, 1)):
        env = Envelope(5, "comb", [("case", case_id, 0.9, 1.35)], privileged="effort:N")
        result = res.eval_effort_envelope(env)
        assert result.bar_ids() == bars
        for bar in bars:
            v_or, v_ex = end_forces(res, position, bar)
            positive = v_or[0] > 0
            assert positive == (case_id == 1)
            hi, lo = (1.35, 0.9) if positive else (0.9, 1.35)
            (min_or, min_ex), (max_or, max_ex) = result.at(bar)
            # Every component of a side comes from the same factored state (concomitant values).
            assert max_or == scale(hi, v_or) and max_ex == scale(hi, v_ex)
            assert min_or == scale(lo, v_or) and min_ex == scale(lo, v_ex)


def test_comb_over_two_sources_picks_a_corner_per_source(solved):
    res, _, bars = solved
    env = Envelope(6, "COMB", [("case", 1, 0.9, 1.35), ("Case", 2, 0.9, 1.35)],
                   privileged="effort:n")
    result = res.eval_effort_envelope(env)
    for bar in bars:
        a_or, a_ex = end_forces(res, 0, bar)  # N > 0
        b_or, b_ex = end_forces(res, 1, bar)  # N < 0
        (min_or, min_ex), (max_or, max_ex) = result.at(bar)
        assert max_or == add(scale(1.35, a_or), 0.9, b_or)
        assert min_or == add(scale(0.9, a_or), 1.35, b_or)
        assert max_ex == add(scale(1.35, a_ex), 0.9, b_ex)
        assert min_ex == add(scale(0.9, a_ex), 1.35, b_ex)


def test_env_takes_the_whole_state_of_the_extreme_case(solved):
    res, _, bars = solved
    env = Envelope(7, "env", [("case", 1, 1.0, 1.0), ("case", 2, 1.0, 5.0), ("case", 3, 1, 1)],
                   privileged="effort:Tz")
    result = res.eval_effort_envelope(env)
    for bar in bars:
        states = [end_forces(res, p, bar) for p in range(3)]
        (min_or, _), (max_or, _) = result.at(bar)
        tz = [s[0][2] for s in states]
        assert max_or == states[tz.index(max(tz))][0]
        assert min_or == states[tz.index(min(tz))][0]


def test_env_scales_each_source_by_cfmin_alone(solved):
    res, nodes, _ = solved
    env = Envelope(8, "env", [("case", 1, 2.0, 5.0)], privileged="depla:dz")
    low, high = res.eval_node_envelope(env).at(nodes[2])
    u1 = [res.node_disp(nodes[2], d, 0) for d in ("dx", "dy", "dz", "rx", "ry", "rz")]
    assert low == high == scale(2.0, u1)


def test_node_envelope_depla_and_reaction(solved):
    res, nodes, _ = solved
    tip = nodes[2]
    env = Envelope(1, "comb", [("case", 1, 0.9, 1.35), ("case", 2, 0.9, 1.35)], privileged="depla:0")
    result = res.eval_node_envelope(env)
    assert result.node_ids() == nodes
    u1 = [res.node_disp(tip, d, 0) for d in ("dx", "dy", "dz", "rx", "ry", "rz")]
    u2 = [res.node_disp(tip, d, 1) for d in ("dx", "dy", "dz", "rx", "ry", "rz")]
    low, high = result.at(tip)
    assert high == add(scale(1.35, u1), 0.9, u2)
    assert low == add(scale(0.9, u1), 1.35, u2)

    env = Envelope(2, "comb", [("case", 2, 0.9, 1.35)], privileged="reaction:DX")
    low, high = res.eval_node_envelope(env).at(nodes[0])
    r2 = [res.reaction(nodes[0], d, 1) for d in ("dx", "dy", "dz", "rx", "ry", "rz")]
    assert r2[0] > 0
    assert high == scale(1.35, r2) and low == scale(0.9, r2)


def test_results_are_new_lists(solved):
    res, nodes, bars = solved
    node_env = res.eval_node_envelope(Envelope(1, "comb", [("case", 1, 1, 2)], privileged="depla:dz"))
    first = node_env.at(nodes[2])
    first[0][0] = 123.0
    assert node_env.at(nodes[2])[0][0] != 123.0
    effort_env = res.eval_effort_envelope(Envelope(1, "comb", [("case", 1, 1, 2)],
                                                   privileged="effort:My"))
    got = effort_env.at(bars[0])
    assert isinstance(got, tuple) and all(isinstance(side, tuple) for side in got)
    got[0][0].clear()
    assert len(effort_env.at(bars[0])[0][0]) == 6


@pytest.mark.parametrize(
    "env, message",
    [
        (Envelope(1, "comb", [("case", 1, 1, 1)]), NODE_FAIL),  # no privileged component
        (Envelope(1, "comb", [("case", 1, 1, 1)], privileged="effort:N"), NODE_FAIL),
        (Envelope(1, "comb", [("case", 99, 1, 1)], privileged="depla:dx"), NODE_FAIL),
        (Envelope(1, "comb", [], privileged="depla:dx"), NODE_FAIL),
        (Envelope(1, "comb", [("env", 1, 1, 1)], privileged="depla:dx"), NODE_FAIL),
    ],
)
def test_node_envelope_refusals(solved, env, message):
    res, _, _ = solved
    with pytest.raises(ValueError) as info:
        res.eval_node_envelope(env)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "env",
    [
        Envelope(1, "comb", [("case", 1, 1, 1)]),
        Envelope(1, "comb", [("case", 1, 1, 1)], privileged="depla:dx"),
        Envelope(1, "comb", [("case", 1, 1, 1)], privileged="reaction:dz"),
        Envelope(1, "comb", [("case", 0, 1, 1)], privileged="effort:N"),  # ids, not positions
    ],
)
def test_effort_envelope_refusals(solved, env):
    res, _, _ = solved
    with pytest.raises(ValueError) as info:
        res.eval_effort_envelope(env)
    assert str(info.value) == EFFORT_FAIL


def test_not_in_envelope_and_argument_errors(solved):
    res, nodes, bars = solved
    node_env = res.eval_node_envelope(Envelope(1, "comb", [("case", 1, 1, 1)], privileged="depla:dx"))
    with pytest.raises(ValueError) as info:
        node_env.at(42)
    assert str(info.value) == "node 42 not in envelope"
    effort_env = res.eval_effort_envelope(Envelope(1, "comb", [("case", 1, 1, 1)],
                                                   privileged="effort:N"))
    with pytest.raises(ValueError) as info:
        effort_env.at(-3)
    assert str(info.value) == "bar -3 not in envelope"
    with pytest.raises(TypeError) as info:
        node_env.at(1.0)
    assert info.value.__notes__ == ["while processing 'node_id'"]
    for method in (res.eval_node_envelope, res.eval_effort_envelope):
        with pytest.raises(TypeError) as info:
            method(Combination(1, [("case", 1, 1.0)]))
        assert str(info.value) == "'Combination' object is not an instance of 'Envelope'"
        assert info.value.__notes__ == ["while processing 'env'"]
