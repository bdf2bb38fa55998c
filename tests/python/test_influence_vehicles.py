"""Influence lines and surfaces from Python, vehicles and convoys, and the road-vehicle catalogue:
closed forms on a 20 m simple span whose mid-span moment line is the triangle 0 -> 5 -> 0."""

import inspect
import math

import pytest

import brasquel

SPAN = 20


@pytest.fixture(scope="module")
def span(deck_line):
    return deck_line()


@pytest.fixture(scope="module")
def line(span):
    m, nodes, _ = span
    return m.influence_line("bar_force", nodes, bar=10, xi=1.0, force_comp="my")


@pytest.fixture(scope="module")
def two_beams(deck_line):
    """Two unconnected spans at y = 0 and y = 3; the effect lives on the first."""
    m, first, _ = deck_line(0.0)
    _, second, _ = deck_line(3.0, m)
    return m, first, second


def test_line_is_the_mid_span_moment_triangle(line, on_the_line):
    expected = [min(x, SPAN - x) / 2 for x in range(SPAN + 1)]
    assert line.x == [float(x) for x in range(SPAN + 1)]
    assert line.values == on_the_line(expected)


@pytest.mark.parametrize(
    "query, expected",
    [
        (lambda il: il.il_at(2.5), 1.25),
        (lambda il: il.il_at(0.0), 0.0),
        (lambda il: il.il_at(10.0), 5.0),
        (lambda il: il.il_at(-1e-9), 0.0),
        (lambda il: il.il_at(SPAN + 1e-9), 0.0),
        (lambda il: il.udl_extreme(3), (150.0, 0.0)),
        (lambda il: il.udl_extreme(-2), (-100.0, -0.0)),
        (lambda il: il.udl_outside(1, 8, 12), (50.0 - 18.0, 0.0)),
        (lambda il: il.point_load_extreme(-2), (-0.0, -10.0)),
        (lambda il: il.point_load_extreme(2), (10.0, 0.0)),
        (lambda il: il.moving_load_extreme([(0.0, 300.0), (1.2, 300.0)], 106), (300 * 9.4, 0.0)),
        (lambda il: il.pattern_effect_at([(0.0, 10.0)], [(0.0, 4.0, 40.0)], 8), 40 + 10 * 18),
        (lambda il: il.pattern_effect_at([], [(0.0, 0.0, 99.0)], 8), 0.0),  # no length, no load
        (lambda il: il.pattern_extreme([], [(0.0, 4.0, 40.0)], 100), (10 * 18, 0.0)),
    ],
)
def test_line_queries(line, query, expected, on_the_line):
    assert query(line) == on_the_line(expected)


def test_signs_of_the_uniform_load_pair_follow_the_load(line):
    # The pair is not reordered for a negative load, unlike point_load_extreme.
    high, low = line.udl_extreme(-2)
    assert math.copysign(1.0, low) == -1.0 and high < 0


def test_pattern_without_segments_is_the_moving_load(line):
    axles = [(0.0, 6.0), (4.5, 12.0), (6.0, 12.0)]
    for steps in (0, 1, 37, 1000):
        assert line.pattern_extreme(axles, [], steps) == line.moving_load_extreme(axles, steps)
    assert line.moving_load_extreme(axles, 0) == line.moving_load_extreme(axles, 1)


# Two-span continuous beam 8 m + 12 m in 0.5 m bars, supports A (x = 0), B (x = 8), C (x = 20):
# ordinates against the force method (Mueller-Breslau), for a unit load taken downward.
FIRST, SECOND, BAR = 8.0, 12.0, 0.5


@pytest.fixture(scope="module")
def two_spans():
    m = brasquel.Model()
    total = FIRST + SECOND
    nodes = [m.add_node(BAR * i, 0.0, 0.0) for i in range(int(total / BAR) + 1)]
    mat = m.add_material(E=2.0e8)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    bars = [m.add_bar(a, b, sec, mat) for a, b in zip(nodes, nodes[1:])]
    m.support(nodes[0], "dx dy dz rx")
    m.support(nodes[int(FIRST / BAR)], "dy dz")
    m.support(nodes[-1], "dy dz")
    return m, nodes, bars


def continuous_beam_reactions(a):
    """(R_A, R_B, R_C) under a unit downward load at x = a: R_B makes the deflection of the
    simply supported 20 m beam vanish at B."""
    total = FIRST + SECOND

    def deflection(load_at, x):
        if x >= load_at:
            return load_at * (total - x) * (2 * total * x - x * x - load_at**2)
        return (total - load_at) * x * (total**2 - (total - load_at) ** 2 - x * x)

    r_b = deflection(a, FIRST) / deflection(FIRST, FIRST)
    r_a = ((total - a) - r_b * SECOND) / total
    return r_a, r_b, 1.0 - r_a - r_b


def continuous_beam_moment(a, x):
    r_a, r_b, _ = continuous_beam_reactions(a)
    return r_a * x - max(0.0, x - a) + r_b * max(0.0, x - FIRST)


def continuous_beam_shear(a, x, right_of_section):
    """Sum of the upward forces left of the section at x, a load at the section counted left of
    it only for the section just to its right."""
    r_a, r_b, _ = continuous_beam_reactions(a)
    loaded_left = a < x or (a == x and right_of_section)
    support_left = x > FIRST or (x == FIRST and right_of_section)
    return r_a - (1.0 if loaded_left else 0.0) + (r_b if support_left else 0.0)


@pytest.mark.parametrize(
    "effect, exact",
    [
        # The reaction is the support's force on the beam for an upward unit load: minus the above.
        (dict(kind="reaction", node=17), lambda a: -continuous_beam_reactions(a)[1]),
        (dict(kind="reaction", node=1), lambda a: -continuous_beam_reactions(a)[0]),
        (dict(kind="bar_force", bar=29, xi=1.0), lambda a: continuous_beam_moment(a, 14.5)),
        (dict(kind="bar_force", bar=16, xi=1.0), lambda a: continuous_beam_moment(a, FIRST)),
        (dict(kind="bar_force", bar=7, xi=0.5), lambda a: continuous_beam_moment(a, 3.25)),
        (dict(kind="bar_force", bar=16, xi=1.0, force_comp="tz"), lambda a: continuous_beam_shear(a, FIRST, False)),
        (dict(kind="bar_force", bar=17, xi=0.0, force_comp="tz"), lambda a: continuous_beam_shear(a, FIRST, True)),
    ],
)
def test_two_span_lines_follow_the_force_method(two_spans, effect, exact):
    m, nodes, _ = two_spans
    il = m.influence_line(effect.pop("kind"), nodes, **effect)
    expected = [exact(x) for x in il.x]
    assert il.values == pytest.approx(expected, abs=1e-9)


def signed_areas(x, v, lo=math.inf, hi=math.inf):
    """Positive and negative areas of the sampled line outside (lo, hi), each bar split at its zero."""
    positive = negative = 0.0
    for x0, x1, v0, v1 in zip(x, x[1:], v, v[1:]):
        cuts = sorted({x0, x1} | {c for c in (lo, hi) if x0 < c < x1}
                      | ({x0 + (x1 - x0) * v0 / (v0 - v1)} if v0 * v1 < 0 else set()))
        for a, b in zip(cuts, cuts[1:]):
            if lo <= a and b <= hi:
                continue
            va, vb = (v0 + (c - x0) * (v1 - v0) / (x1 - x0) for c in (a, b))
            positive += max((b - a) * (va + vb) / 2, 0.0)
            negative += min((b - a) * (va + vb) / 2, 0.0)
    return positive, negative


def test_two_span_worst_placements_against_brute_force(two_spans):
    # The moment at x = 14.5 changes sign: loads count on the adverse parts only.
    m, nodes, _ = two_spans
    il = m.influence_line("bar_force", nodes, bar=29, xi=1.0)
    x, v = il.x, il.values
    positive, negative = signed_areas(x, v)
    assert positive > 0 > negative
    assert il.udl_extreme(3.0) == pytest.approx((3 * positive, 3 * negative), rel=1e-12)
    assert il.udl_outside(3.0, 5.0, 12.5) == pytest.approx(
        tuple(3 * area for area in signed_areas(x, v, 5.0, 12.5)), rel=1e-12)
    # Every extreme of a convoy of point loads puts one axle on a node: try them all.
    axles = [(0.0, 6.0), (4.5, 12.0), (6.0, 12.0), (10.5, 6.0), (15.0, 12.0), (16.5, 12.0)]
    effects = [sum(load * il.il_at(xn - offset + other) for other, load in axles)
               for xn in x for offset, _ in axles]
    # 73 steps over the 36.5 m sweep are 0.5 m, the bar length: every position puts every axle on a
    # node, and every axle visits every node.
    assert il.moving_load_extreme(axles, 73) == pytest.approx((max(effects), min(effects)), rel=1e-12)
    # LM71 at alpha 1.21 on the same positions as the engine's sweep (group start from x0 - 4.8 to
    # the last node in 248 steps): adverse axles only, 80*alpha kN/m on the sign-matched parts
    # outside the group widened by 0.8 m.
    alpha, start, steps = 1.21, x[0] - 4.8, 248
    high, low = 80 * alpha * positive, 80 * alpha * negative  # the group off the line
    for j in range(steps + 1):
        c = start + j * (x[-1] - start) / steps
        axle_effects = [250 * alpha * il.il_at(c + offset) for offset in (0.0, 1.6, 3.2, 4.8)]
        out_positive, out_negative = signed_areas(x, v, c - 0.8, c + 5.6)
        high = max(high, sum(e for e in axle_effects if e > 0) + 80 * alpha * out_positive)
        low = min(low, sum(e for e in axle_effects if e < 0) + 80 * alpha * out_negative)
    assert il.lm71(alpha, steps) == pytest.approx((high, low), rel=1e-12)


def test_empty_and_one_point_lines(span):
    m, nodes, _ = span
    empty = m.influence_line("bar_force", [], bar=10)
    one = m.influence_line("bar_force", [nodes[5]], bar=10)
    assert empty.il_at(3.0) == 0.0
    for il in (empty,):
        assert il.udl_extreme(1) == (0.0, 0.0)
        assert il.point_load_extreme(1) == (0.0, 0.0)
        assert il.moving_load_extreme([(0.0, 1.0)]) == (0.0, 0.0)
        assert il.pattern_extreme([(0.0, 1.0)], []) == (0.0, 0.0)
    assert one.udl_extreme(4) == (0.0, 0.0)
    v = one.values[0]
    assert one.point_load_extreme(3) == pytest.approx((3 * v, 3 * v))


@pytest.mark.parametrize(
    "order, text",
    [
        (lambda ns: ns[::-1], "influence line abscissae must not decrease: load node 20 at x = 19 follows load "
                              "node 21 at x = 20; list the load nodes along increasing global X"),
        (lambda ns: [ns[0], ns[2], ns[1]], "influence line abscissae must not decrease: load node 2 at x = 1 "
                                           "follows load node 3 at x = 2; list the load nodes along increasing global X"),
    ],
)
def test_lines_out_of_order_refuse_position_queries(span, order, text):
    m, nodes, _ = span
    il = m.influence_line("bar_force", order(nodes), bar=10)
    queries = [
        lambda: il.il_at(1.0),
        lambda: il.udl_extreme(1.0),
        lambda: il.udl_outside(1.0, 2.0, 3.0),
        lambda: il.moving_load_extreme([(0.0, 1.0)]),
        lambda: il.pattern_extreme([(0.0, 1.0)], []),
        lambda: il.pattern_effect_at([(0.0, 1.0)], [], 2.0),
    ]
    for query in queries:
        with pytest.raises(ValueError) as caught:
            query()
        assert str(caught.value) == text
    # Ordinates alone still answer.
    assert il.point_load_extreme(2) == (2 * max(il.values), 2 * min(il.values))
    assert len(il.x) == len(il.values)


def test_a_line_across_the_deck_spans_no_length(two_beams):
    m, first, second = two_beams
    il = m.influence_line("bar_force", [first[4], second[4]], bar=10)
    with pytest.raises(ValueError, match=r"^influence line spans no length along global X \(its 2 load nodes all "
                                         r"lie at x = 4\)$"):
        il.udl_extreme(1.0)


def test_a_line_about_a_saved_state_gets_the_same_check(deck_line):
    m, nodes, _ = deck_line()
    m.load_case().nodal_force(nodes[5], fz=-1.0)
    tangent = m.tangent_of_case(m.solve(), 0)
    il = m.influence_line_about(tangent, "bar_force", nodes[::-1], bar=10)
    with pytest.raises(ValueError, match="^influence line abscissae must not decrease"):
        il.udl_extreme(1.0)
    assert il.point_load_extreme(1.0) == pytest.approx((5.0, 0.0), abs=1e-9)


def test_grid_surface_reads_the_lines(two_beams):
    m, first, second = two_beams
    surface = m.influence_surface("bar_force", [first, second], bar=10)
    assert surface.at(5.5, 0.75) == pytest.approx(0.75 * 2.75, abs=1e-9)
    for row, y in ((first, 0.0), (second, 3.0)):
        il = m.influence_line("bar_force", row, bar=10)
        for x, value in zip(il.x, il.values):
            assert surface.at(x, y) == pytest.approx(value, abs=1e-12)
    assert surface.at(-1e-9, 0.0) == 0.0 and surface.at(0.0, 3.0 + 1e-9) == 0.0
    wheels = [(0.0, 0.0, 1.0), (1.0, 0.0, 1.0)]
    assert surface.convoy(wheels, 10, 4, both_sens=False) == surface.place_pattern(wheels, 10, 4)
    assert surface.place_pattern(wheels, 0, 0) == surface.place_pattern(wheels, 1, 1)


def test_scattered_surface(two_beams):
    m, first, second = two_beams
    surface = m.scattered_influence_surface("bar_force", first + second, bar=10)
    assert surface.bbox() == (0.0, 20.0, 0.0, 3.0)
    assert surface.median_edge() == pytest.approx(math.sqrt(10.0))
    assert surface.at(5.5, 0.0) == pytest.approx(2.75, abs=1e-9)  # along a triangle edge
    assert surface.at(-1.0, 1.0) == 0.0
    assert surface.at_within_deck(-1.0, 1.0, 100.0) is None
    assert surface.at_within_deck(5.5, 0.75, 1.0) is None  # its triangle's diagonal is longer
    for (x, y), value in zip(surface.points, surface.values):
        assert surface.at_idw(x, y, 2.0) == value
    assert all(isinstance(t, tuple) and len(t) == 3 for t in surface.triangles)


def test_surface_builder_refusals(two_beams):
    m, first, second = two_beams
    cases = [
        ([], "influence surface failed: assembly error: unsupported: influence_surface: empty node grid"),
        ([[]], "influence surface failed: assembly error: unsupported: influence_surface: empty node grid"),
        ([[1, 2], [3]], "influence surface failed: assembly error: unsupported: influence_surface: node grid must "
                        "be rectangular"),
        ([second, first], "influence surface failed: assembly error: unsupported: influence_surface: grid columns "
                          "must ascend in X and rows in Y"),
        ([first[::-1], second[::-1]], "influence surface failed: assembly error: unsupported: influence_surface: "
                                      "grid columns must ascend in X and rows in Y"),
        ([first[:3], second[1:4]], "influence surface failed: assembly error: unsupported: influence_surface: node "
                                   f"{second[1]} (row 1, column 0) lies off the rectangular grid; use "
                                   "scattered_influence_surface for a skew or irregular deck"),
    ]
    for grid, text in cases:
        with pytest.raises(ValueError) as caught:
            m.influence_surface("bar_force", grid, bar=10)
        assert str(caught.value) == text


def test_half_metre_skew_is_refused(deck_line):
    m = brasquel.Model()
    _, first, _ = deck_line(0.0, m)
    skew = [m.add_node(i + 0.5, 3.0, 0.0) for i in range(SPAN + 1)]
    with pytest.raises(ValueError, match=f"node {skew[0]} \\(row 1, column 0\\) lies off the rectangular grid"):
        m.influence_surface("bar_force", [first, skew], bar=10)


def test_vehicle_and_convoy():
    v = brasquel.Vehicle("bc", [(0.0, [(-1.0, 3.0), (1.0, 3.0)]), (4.5, [(-1.0, 6.0), (1.0, 6.0)])])
    assert v.name == "bc"
    assert v.axle_loads() == [(0.0, 6.0), (4.5, 12.0)]
    assert brasquel.Convoy.single(v).to_pattern() == (v.axle_loads(), [])
    assert brasquel.Convoy.repeated(v, 15.0, 3).to_pattern() == (
        [(0.0, 6.0), (4.5, 12.0), (15.0, 6.0), (19.5, 12.0), (30.0, 6.0), (34.5, 12.0)], [])
    c = brasquel.Convoy()
    c.add(10.0, v)
    c.add(0.0, v)
    assert c.to_pattern()[0] == [(10.0, 6.0), (14.5, 12.0), (0.0, 6.0), (4.5, 12.0)]
    wheelless = brasquel.Vehicle("w", [(0.0, [])])
    assert [(o, math.copysign(1.0, load)) for o, load in wheelless.axle_loads()] == [(0.0, -1.0)]
    balanced = brasquel.Vehicle("z", [(0.0, [(0.0, 2.0), (1.0, -2.0)])])
    both = brasquel.Vehicle("z1", [(0.0, [(0.0, 2.0), (1.0, -2.0)]), (3.0, [(0.0, 1.0)])])
    assert brasquel.Convoy.single(both).to_pattern() == ([(0.0, 0.0), (3.0, 1.0)], [])
    no_load = ("convoy lowered to a pattern with no load (no vehicles, or vehicles with no wheels): an empty "
               "convoy would silently return a zero effect (diagnostics, not silence - docs/23 s.6)")
    for convoy in (brasquel.Convoy(), brasquel.Convoy.repeated(v, 1.0, 0), brasquel.Convoy.single(balanced),
                   brasquel.Convoy.single(wheelless)):
        with pytest.raises(ValueError) as caught:
            convoy.to_pattern()
        assert str(caught.value) == no_load


CATALOGUE = [
    (brasquel.bc_truck, ([(0.0, 6.0), (4.5, 12.0), (6.0, 12.0)], [])),
    (brasquel.bt_tandem, ([(0.0, 16.0), (1.35, 16.0)], [])),
    (brasquel.br_wheel, ([(0.0, 10.0)], [])),
    (brasquel.me80, ([(0.0, 22.0), (1.5, 22.0)], [])),
    (brasquel.me120, ([(0.0, 33.0), (1.8, 33.0)], [])),
    (brasquel.mc80, ([], [(0.0, 4.9, 72.0)])),
    (brasquel.mc120, ([], [(0.0, 6.1, 110.0)])),
    (brasquel.convoi_d, ([], [(0.0, 11.0, 140.0), (19.0, 11.0, 140.0)])),
    (brasquel.convoi_e, ([], [(0.0, 15.0, 200.0), (33.0, 15.0, 200.0)])),
    (brasquel.bc_truck_wheels, [(0.0, -1.0, 3.0), (0.0, 1.0, 3.0), (4.5, -1.0, 6.0), (4.5, 1.0, 6.0),
                                (6.0, -1.0, 6.0), (6.0, 1.0, 6.0)]),
    (brasquel.bt_tandem_wheels, [(0.0, -1.0, 8.0), (0.0, 1.0, 8.0), (1.35, -1.0, 8.0), (1.35, 1.0, 8.0)]),
    (lambda: brasquel.bc_convoy(), ([(0.0, 6.0), (4.5, 12.0), (6.0, 12.0), (10.5, 6.0), (15.0, 12.0),
                                     (16.5, 12.0)], [])),
    (lambda: brasquel.bc_convoy(8.0), brasquel.bc_convoy()),
    (lambda: brasquel.bc_convoy(float("nan")), brasquel.bc_convoy()),
    (lambda: brasquel.bc_convoy(12.0)[0][3:], [(12.0, 6.0), (16.5, 12.0), (18.0, 12.0)]),
    (lambda: brasquel.convoi_type("d.3f.2"), ([], [(0.0, 9.3, 125.0), (24.0, 9.3, 125.0)])),
    (lambda: brasquel.convoi_type("C2"), ([(0.0, 7.0), (2.75, 12.75), (4.1, 12.75)], [(6.825, 7.75, 87.5)])),
    (lambda: brasquel.convoi_type("d2f1"), ([], [(0.0, 21.7, 245.0)])),
    (lambda: brasquel.special_vehicle_pattern("vs_48_grue"),
     ([(0.0, 24.0), (1.65, 24.0), (3.68, 24.0), (5.33, 24.0)], [], 96.0)),
    (lambda: brasquel.special_vehicle_pattern("grue 48"), brasquel.special_vehicle_pattern("VS48")),
    (lambda: brasquel.special_vehicle_pattern("c.1"),
     ([(0.0, 6.0), (2.75, 12.0), (4.1, 12.0)], [(8.325, 7.75, 64.0)], 94.0)),
    (lambda: brasquel.special_vehicle_pattern("E3F2")[2], 376.0),
    (lambda: brasquel.custom_convoi([(1, 2)], [(0, 1, 5)]), ([(1.0, 2.0)], [(0.0, 1.0, 5.0)])),
    (lambda: brasquel.coef_bc(1, 7), 0.7),
    (lambda: brasquel.coef_bc(1, 3), 0.95),
    (lambda: brasquel.coef_bc(3, 2), 0.8),
    (lambda: brasquel.coef_bc(2, 3), None),
    (lambda: brasquel.coef_bc(1, 0), None),
    (lambda: brasquel.coef_bt(2), 0.9),
    (lambda: brasquel.coef_bt(3), None),
    (lambda: brasquel.al_magnitude(0.0), 3.23),
    (lambda: brasquel.system_a_intensity(1, 1, 0.0, 3.5), 3.23),
    (lambda: brasquel.system_a_intensity(1, 1, 20, 3.5), 0.23 + 36 / 32),
    (lambda: brasquel.system_a_intensity(1, 5, 200.0, 3.5), 0.36),
    (lambda: brasquel.system_a_intensity(1, 5, 100.0, 3.5), 0.7 * (0.23 + 36 / 112)),
    (lambda: brasquel.system_a_intensity(2, 1, 10.0, 0.0), 0.0),
    (lambda: brasquel.coef_majoration_dynamique(20, 100, 0), 1.08),
    (lambda: brasquel.coef_majoration_dynamique(20, 100, -1), 1.08),
]


@pytest.mark.parametrize("call, expected", CATALOGUE)
def test_catalogue(call, expected):
    got = call()
    if isinstance(expected, float):
        assert got == pytest.approx(expected, rel=1e-15)
    else:
        assert got == expected


def test_convoy_type_patterns_match_the_special_vehicles():
    for name in ("C2", "D2F1", "D3F1", "D3F2", "E2F1", "E3F1", "E3F2"):
        axles, segments, _ = brasquel.special_vehicle_pattern(name)
        assert brasquel.convoi_type(name) == (axles, segments)


def test_dynamic_amplification_of_a_nan_live_load_is_nan():
    assert math.isnan(brasquel.coef_majoration_dynamique(20, 100, float("nan")))


ERRORS = [
    (lambda m: m.influence_line("Reaction", [1], node=1), ValueError, "unknown IL kind 'Reaction'", None),
    (lambda m: m.influence_line("bar_force", [1], force_comp="bad"), ValueError,
     "influence_line(bar_force) needs 'bar'", None),
    (lambda m: m.influence_line("reaction", [1]), ValueError, "influence_line(reaction) needs 'node'", None),
    (lambda m: m.influence_line("bar_force", [1], bar=1, force_comp="Qz"), ValueError,
     "unknown component 'qz'", None),
    (lambda m: m.influence_line("bar_force", [1], load_comp=6, bar=1), ValueError,
     "influence line failed: assembly error: unsupported: influence_line load_comp=6 must be a SPATIALE DOF index "
     "in 0..6", None),
    (lambda m: m.influence_line("bar_force", "12", bar=1), TypeError, "Can't extract `str` to `Vec`",
     "while processing 'load_nodes'"),
    (lambda m: m.influence_line("bar_force", [1], load_comp=-1, bar=1), OverflowError, None,
     "while processing 'load_comp'"),
    (lambda m: m.influence_surface("displacement", [[1]]), ValueError, "influence_surface(displacement) needs 'node'",
     None),
    (lambda m: m.scattered_influence_surface("nope", [1]), ValueError, "unknown IL kind 'nope'", None),
    (lambda m: m.influence_surface("bar_force", ["12"], bar=1), TypeError, "Can't extract `str` to `Vec`",
     "while processing 'node_grid'"),
    (lambda m: brasquel.Vehicle("v", [[0.0, []]]), TypeError, None, "while processing 'axles'"),
    (lambda m: brasquel.Vehicle("v", [(0.0, [(1.0, 2.0, 3.0)])]), ValueError,
     "expected tuple of length 2, but got tuple of length 3", "while processing 'axles'"),
    (lambda m: brasquel.custom_convoi([(0.0, 1.0)], [(0.0, 1.0)]), ValueError,
     "expected tuple of length 3, but got tuple of length 2", "while processing 'blocks'"),
    (lambda m: brasquel.coef_bc(4, 1), ValueError, "bridge class must be 1, 2 or 3 (got 4)", None),
    (lambda m: brasquel.coef_bt(0), ValueError, "bridge class must be 1, 2 or 3 (got 0)", None),
    (lambda m: brasquel.coef_bc(1, -1), OverflowError, None, "while processing 'files'"),
    (lambda m: brasquel.system_a_intensity(4, 9, float("nan"), -1.0), ValueError,
     "bridge class must be 1, 2 or 3 (got 4)", None),
    (lambda m: brasquel.system_a_intensity(2, 3, 10.0, 3.0), ValueError,
     "Fascicule 61 Titre II Art. 4.21 a1 has no cell for class Deuxieme with 3 loaded lane(s) (empty cell - "
     "excluded by the class definition)", None),
    (lambda m: brasquel.system_a_intensity(1, 0, 10.0, 3.0), ValueError,
     "Fascicule 61 Titre II Art. 4.21 a1 has no cell for class Premiere with 0 loaded lane(s) (empty cell - "
     "excluded by the class definition)", None),
    (lambda m: brasquel.system_a_intensity(1, 1, -1.0, 3.0), ValueError,
     "length law evaluated at loaded length L = -1 m: L must be finite and >= 0 (it is a sum of influence-line "
     "zone lengths, Fascicule 61 Titre II Art. 4.3)", None),
    (lambda m: brasquel.system_a_intensity(1, 1, 10.0, float("nan")), ValueError,
     "lane width = NaN m must be finite and >= 0", None),
    (lambda m: brasquel.system_a_intensity(1, 1, 10.0, -3.5), ValueError,
     "lane width = -3.5 m must be finite and >= 0", None),
    (lambda m: brasquel.system_a_intensity(1, 1, 10.0, float("inf")), ValueError,
     "lane width = inf m must be finite and >= 0", None),
    (lambda m: brasquel.convoi_type("D3_F2"), ValueError,
     "unknown convoy-type 'D3_F2' (expected C2/D2F1/D3F1/D3F2/E2F1/E3F1/E3F2)", None),
    (lambda m: brasquel.convoi_type("c1"), ValueError,
     "unknown convoy-type 'C1' (expected C2/D2F1/D3F1/D3F2/E2F1/E3F1/E3F2)", None),
    (lambda m: brasquel.special_vehicle_pattern("vs_49 grue"), ValueError,
     "unknown LM3 special vehicle 'VS49GRUE'; expected one of C1/C2/D2F1/D3F1/D3F2/E2F1/E3F1/E3F2/VS_48_GRUE "
     "(the vehicle is required - no default, D-7)", None),
]


@pytest.mark.parametrize("call, kind, text, note", ERRORS)
def test_refusals(span, call, kind, text, note):
    m, _, _ = span
    with pytest.raises(kind) as caught:
        call(m)
    if text is not None:
        assert str(caught.value) == text
    if note is not None:
        assert note in getattr(caught.value, "__notes__", [])


def test_signatures():
    for callable_ in (brasquel.Model.influence_line, brasquel.Model.influence_surface,
                      brasquel.Model.scattered_influence_surface, brasquel.InfluenceLine.pattern_extreme,
                      brasquel.Convoy.repeated, brasquel.Vehicle, brasquel.bc_convoy):
        inspect.signature(callable_)
    assert str(inspect.signature(brasquel.Model.influence_line)) == (
        "(self, /, kind, load_nodes, load_comp=2, node=None, comp=2, bar=None, xi=1.0, force_comp='my')")
