"""Road traffic from Python: keywords and lane weights, LM1 lane loads, the EN load models on the
20 m mid-span moment line (peak 5, area 50), worst placements over a 9 m class-1 carriageway
(3 lanes), LM3 and remanence."""

import inspect
import math

import pytest

import brasquel

CLASS3 = ("traffic load system 'EN 1991-2 LM1 class 3' has no bundled primary data; supply it explicitly per the "
          "legacy reference lists class-3 alpha factors only as 'per the legacy .par file' (not in the held primary "
          "source); supply alpha_Q/alpha_q/beta explicitly via EurocodeAlpha (no numbers from memory)")
EN_CLASS = ("EN 1991-2 traffic class must be 1, 2, 3 (EN/NA) or 4, 5, 6 (tonnage class 19t/12t/3.5t) (got {}); the "
            "class is required - no default (D-7)")


@pytest.fixture(scope="module")
def deck(deck_line):
    m, nodes, bars = deck_line()
    il = m.influence_line("bar_force", nodes, bar=10, xi=1.0, force_comp="my")
    return m, il, bars, m.add_carriageway(bars, 9.0)


def flat(values):
    """Nested tuples and lists as one flat list, for comparisons with a tolerance."""
    if isinstance(values, (list, tuple)):
        return [v for item in values for v in flat(item)]
    return [values]


def close(expected, rel=1e-9, abs_=1e-8):
    return pytest.approx(expected, rel=rel, abs=abs_)


KEYWORDS = [
    (lambda: brasquel.degressivity_weights("EN-Class", 3, eurocode_class=1), [1.0, 1.2, 1.2]),
    (lambda: brasquel.degressivity_weights("none", 0), []),
    (lambda: brasquel.degressivity_weights("fasc61_b", 3, bridge_class=1), [0.95, 0.95, 0.95]),
    (lambda: brasquel.degressivity_weights("Equal Files", 2), [1.0, 1.0]),
    (lambda: brasquel.degressivity_weights("system-A", 1), [1.0]),
    (lambda: brasquel.psi_frequent(), (0.4, 0.75, 0.75)),
    (lambda: brasquel.combine_lanes([1.0, 2.0], [0.5, 2.0]), 4.5),
    (lambda: math.copysign(1.0, brasquel.combine_lanes([], [])), -1.0),
    (lambda: brasquel.courbon_coefficient([-2.0, 0.0, 2.0], 1.0, 2), 1 / 3 + 2 / 8),
    (lambda: brasquel.courbon_coefficient([1.0, 1.0], 7.0, 1), 0.5),
    (lambda: brasquel.en_notional_lanes(5.4), (2, 2.7, 0.0)),
    (lambda: brasquel.en_notional_lanes(6.0), (2, 3.0, 0.0)),
    (lambda: brasquel.en_notional_lanes(10.5), (3, 3.0, 1.5)),
    (lambda: brasquel.en_notional_lanes(5.39)[:2], (1, 3.0)),
]


@pytest.mark.parametrize("call, expected", KEYWORDS)
def test_keywords_and_lane_weights(call, expected):
    assert call() == close(expected)


def test_lm1_lane_loads():
    m = brasquel.Model()
    nine = m.add_carriageway([1, 2], 9.0)
    assert nine.lane_count == 3 and nine.lane_widths == [3.0] * 3 and nine.lane_centres == close([-3.0, 0.0, 3.0])
    assert nine.chargeable_width == 9.0 and nine.carried_bars == [1, 2]
    expected = [(27.0, [(0.0, 300.0), (1.2, 300.0)]), (9.0, [(0.0, 200.0), (1.2, 200.0)]),
                (9.0, [(0.0, 100.0), (1.2, 100.0)])]
    assert nine.lm1_lane_loads(1) == expected
    assert brasquel.lm1_lane_loads(1, [3.0, 3.0, 3.0], 9.0) == expected
    assert nine.lm1_lane_loads(4)[0][0] == close(3 * 0.58 * 9)
    assert brasquel.lm1_lane_loads(4, [3.0, 3.0], 8.0)[0][0] == close(3 * 0.75 * 0.58 * 9)
    assert brasquel.lm1_lane_loads(4, [3.0], 0.0)[0][0] == close(3 * 0.58 * 9)
    assert brasquel.lm1_lane_loads_from_alphas((0, 0, 1, 1, 1, 0), [3.0, 3.0], 1.0) == [(27.0, []), (7.5, [])]
    narrow = m.add_carriageway([1], 5.5)
    assert narrow.lane_widths == [2.75, 2.75] and narrow.lane_centres == close([-1.375, 1.375])
    none = m.add_carriageway([1], 2.0)
    assert none.lane_count == 0 and none.lm1_lane_loads(1) == []
    assert nine.lm_alphas(4) == (0.32, 0.48, 0.58, 2.09, 2.09, 0.56)
    nine.check_lane_count(3)
    en = brasquel.en_lm1_loads(10.5, 1)
    assert en.lanes == expected and en.residual[1] == [] and en.residual[0] == close(1.2 * 2.5 * 1.5)
    assert brasquel.en_lm1_loads(6.0, 2).residual == (0.0, [])


def test_load_models_on_the_line(deck):
    _, il, _, _ = deck
    assert il.lm1(27, 1, 300, 1, 1.2, steps=106) == close((1350 + 300 * 9.4, 0.0))
    assert il.lm2_class(4) == close((224.00000000000003 * 5, 0.0))
    assert il.lm2_class(1, one_wheel=True) == close((800.0, 0.0))
    assert il.lm2(-1.0, 1.0) == close((-0.0, -5.0))
    assert il.lm4(2.5) == close((125.0, 0.0))
    axles, _, _ = brasquel.special_vehicle_pattern("VS_48_GRUE")
    assert il.lm3([(o, 9.81 * t) for o, t in axles]) == close((235.44 * 16.32, 0.0))
    assert il.lm3([]) == (0.0, 0.0)
    assert il.lm3_vehicle_lane_extreme([], [], 1.0, 5.0) == (0.0, 0.0)
    assert il.lm3_with_lm1([(0.0, 100.0)], 0.0, 0.0) == close(il.lm3([(0.0, 100.0)]))
    # Axles at 8 and 10 m with 10 kN/m outside them, whether the reference is at the first axle or 5 m
    # ahead of it: the accompanying load leaves out only where the vehicle stands.
    for axles, steps in (([(0.0, 100.0), (2.0, 100.0)], 22), ([(5.0, 100.0), (7.0, 100.0)], 27)):
        assert il.lm3_with_lm1(axles, 0.0, 10.0, steps)[0] == close(900 + 10 * 41)
        assert il.lm3_vehicle_lane_extreme(axles, [], 0.0, 10.0, steps)[0] == close(900 + 10 * 41)
    m, _, _, _ = deck
    empty = m.influence_line("bar_force", [], bar=10)
    for query in (lambda: empty.lm1(9, 1, 300, 1, 1.2), lambda: empty.lm2(400, 0.8),
                  lambda: empty.lm2_class(1), lambda: empty.lm4(2.5)):
        assert query() == (0.0, 0.0)


def test_placements(deck):
    _, il, _, cw = deck
    cumul = il.worst_placement(cw, udl=9.0)
    assert cumul.max == close(3 * 450) and cumul.min == close(0.0) and cumul.lane_weights == [1.0] * 3
    for mode in ("cumul", "Voie-Cumul", "convoy_file_cumul"):
        assert il.worst_placement(cw, udl=9.0, lane_mode=mode).extremes() == cumul.extremes()
    quiet = il.worst_placement(cw)
    assert quiet.extremes() == (0.0, 0.0) and quiet.per_lane == [(0.0, 0.0)] * 3
    lm1 = il.lm1_worst_placement(cw, 1, steps=106)
    assert flat(lm1.per_lane) == close([4170.0, 0.0, 450 + 200 * 9.4, 0.0, 450 + 100 * 9.4, 0.0])
    assert il.lm1_worst_placement(cw, 1, degressivity="en_class").lane_weights == close([1.0, 1.2, 1.2])
    assert il.lm4_worst_placement(cw).max == close(3 * 15 * 50)
    en = il.lm1_en_worst_placement(10.5, 1, steps=106)
    assert en.max == close(7890 + 4.5 * 50) and en.residual == close((225.0, 0.0))
    for numbering in (en.max_numbering, en.min_numbering):
        assert len(numbering) == 3 and set(numbering) <= {0, 1, 2, 3}
        used = [n for n in numbering if n]
        assert len(used) == len(set(used))
    per_lane = il.worst_placement_per_lane(cw, [(27.0, [(0.0, 300.0)]), (9.0, []), (9.0, [])])
    assert per_lane.max == close(1350 + 1500 + 900)
    negative = il.worst_placement(cw, udl=9.0, weights=[1.0, -1.0, 0.5])
    assert negative.max == close(450 * 1.5) and negative.min == close(-450)


def test_lm3_on_a_carriageway(deck):
    _, il, _, cw = deck
    cleared = cw.lm3(il, "VS48", clearance=50.0)
    assert cleared.vehicle_term == close((235.44 * 16.32, 0.0))
    assert flat(cleared.per_lane[1:]) == close([180 + 150 * 9.4, 0.0, 180 + 75 * 9.4, 0.0])
    assert cw.lm3(il, "VS48").vehicle_term[0] >= cleared.vehicle_term[0]
    axles, blocks, _ = brasquel.special_vehicle_pattern("C1")
    library, custom = cw.lm3(il, "C1", clearance=5.0), cw.lm3_custom(il, axles, blocks, clearance=5.0)
    assert (custom.max, custom.min, custom.vehicle_term, custom.per_lane) == (
        library.max, library.min, library.vehicle_term, library.per_lane)


def test_remanence():
    r = brasquel.Remanence.from_prior((10.0, -4.0), 0.25)
    assert r.carried == (2.5, -1.0) and r.envelope((1.0, -1.0)) == (3.5, -2.0)
    assert brasquel.Remanence.none().envelope((5.0, -3.0)) == (5.0, -3.0)
    for fraction in (0.0, 1.0):
        brasquel.Remanence.from_prior((1.0, 1.0), fraction)


def lane_count_text(lanes, width, derived):
    return (f"lane count {lanes} contradicts Fascicule 61 Titre II Art. 2.2: a chargeable width of {width} m yields "
            f"{derived} lane(s) (n = floor(width/3), with 5..6 m -> 2); the count is derived, not chosen")


def errors(deck):
    m, il, bars, cw = deck
    narrow = m.add_carriageway(bars, 2.0)
    no_lanes = "lane placement needs between 1 and {} lanes, but the carriageway (chargeable width 2 m) has 0"
    fraction = ("remanence residual fraction = {} is outside the physical [0, 1] range (0 = no carry-over, 1 = full "
                "prior effect retained); supply a finite fraction in [0, 1] (diagnostics, not silence - docs/23 s.6)")
    return [
        (lambda: brasquel.degressivity_weights("EN-Class", 3, eurocode_class=3), ValueError, CLASS3),
        (lambda: brasquel.combine_lanes([1.0, 2.0], [0.5, float("nan")]), ValueError,
         "combine_lanes: lane 1 has a non-finite weight (NaN)"),
        (lambda: brasquel.degressivity_weights("fasc61_a", 0), ValueError, None),
        (lambda: brasquel.degressivity_weights("none", 2, eurocode_class=7), ValueError, EN_CLASS.format(7)),
        (lambda: brasquel.degressivity_weights("none", 2, bridge_class=4, eurocode_class=7), ValueError,
         "bridge class must be 1, 2 or 3 (got 4)"),
        (lambda: brasquel.degressivity_weights("fascicule_61", 1), ValueError,
         "unknown degressivity scheme 'fascicule61'; expected one of none / equal / fasc61_a / fasc61_b / en_class"),
        (lambda: brasquel.combine_lanes([1.0, 2.0, 3.0], [0.5]), ValueError, "combine_lanes: 3 lane effects but 1 weights"),
        (lambda: brasquel.courbon_coefficient([-2.0, 0.0, 2.0], 1.0, 3), ValueError,
         "courbon_coefficient: beam_index 3 is out of range for 3 beams"),
        (lambda: brasquel.courbon_coefficient([], 1.0, 0), ValueError,
         "courbon_coefficient: beam_index 0 is out of range for 0 beams"),
        (lambda: brasquel.en_notional_lanes(2.99), ValueError,
         "EN 1991-2 carriageway roulable width = 2.99 m is below the smallest notional lane (3 m): outside the EC1-2 "
         "Table 4.1 / NA Tableau 1-1 domain (a road carriageway is >= 3 m)"),
        (lambda: brasquel.en_notional_lanes(float("nan")), ValueError, None),
        (lambda: brasquel.en_lm1_loads(2.5, 7), ValueError, EN_CLASS.format(7)),
        (lambda: brasquel.en_lm1_loads(10.0, 3), ValueError, CLASS3),
        (lambda: cw.lm_alphas(3), ValueError, CLASS3),
        (lambda: cw.lm_alphas(0), ValueError, EN_CLASS.format(0)),
        (lambda: cw.check_lane_count(2), ValueError, lane_count_text(2, 9, 3)),
        (lambda: brasquel.lm1_lane_loads_from_alphas([0, 0, 1, 1, 1, 0], [3.0], 1.0), TypeError, None),
        (lambda: il.lm2_class(3), ValueError, CLASS3),
        (lambda: il.lm2_class(1, one_wheel=1), TypeError, None),
        (lambda: il.worst_placement(cw, lane_mode="damier"), ValueError,
         "lane mode 'ConvoyDamier' needs a genuine 2-D transverse load path (chargement en damier, GRILL/SPATIALE "
         "torsion study (legacy reference)) that the v1 longitudinal-IL + supplied-transverse-weight substrate cannot "
         "place; drive a 2-D InfluenceSurface directly (diagnostics, not silence - docs/23 s.6)"),
        (lambda: il.worst_placement(cw, lane_mode="distributed_cumul"), ValueError,
         "unknown lane mode 'distributedcumul'; expected one of convoy_longitudinal / convoy_file_cumul / "
         "convoy_file_numbering / convoy_front_abreast / convoy_damier / distributed_longitudinal / "
         "distributed_voie_cumul / distributed_damier"),
        (lambda: il.worst_placement(cw, weights=[1.0, 0.5]), ValueError,
         "transverse weight vector has 2 entries but the carriageway has 3 lane(s)"),
        (lambda: il.worst_placement(cw, weights=[1.0, 0.5], degressivity="none"), ValueError,
         "supplied weights length 2 does not match the lane count 3"),
        # A weight that is not finite would make the placement's effect NaN.
        (lambda: il.worst_placement(cw, udl=1.0, weights=[1.0, math.nan, 1.0]), ValueError,
         "transverse weight of lane 2 must be finite (got NaN)"),
        (lambda: il.lm4_worst_placement(cw, weights=[1.0, 1.0, math.inf]), ValueError,
         "transverse weight of lane 3 must be finite (got inf)"),
        (lambda: il.lm1_en_worst_placement(9.0, 1, weights=[-math.inf, 1.0, 1.0]), ValueError,
         "transverse weight of lane 1 must be finite (got -inf)"),
        (lambda: il.worst_placement(cw, degressivity="en_class"), ValueError,
         "degressivity 'en_class' needs an EN traffic class; use lm1_worst_placement(...) (its `class` argument "
         "supplies it) or the module function brasquel.degressivity_weights(scheme, lanes, eurocode_class=...)"),
        (lambda: il.lm1_worst_placement(cw, 3), ValueError, CLASS3),
        (lambda: il.worst_placement_per_lane(cw, [(1.0, [])]), ValueError,
         "transverse weight vector has 1 entries but the carriageway has 3 lane(s)"),
        (lambda: il.worst_placement(narrow, udl=1.0), ValueError, no_lanes.format(100000)),
        (lambda: il.lm1_worst_placement(narrow, 1), ValueError, no_lanes.format(100000)),
        (lambda: il.lm4_worst_placement(narrow), ValueError, no_lanes.format(100000)),
        (lambda: il.worst_placement(narrow, udl=1.0, lane_mode="numbering"), ValueError, no_lanes.format(1000)),
        (lambda: narrow.lm3(il, "C1"), ValueError, lane_count_text(1, 2, 0)),
        (lambda: cw.lm3(il, "C1", lanes=[0, 1]), ValueError, None),
        (lambda: cw.lm3(il, "C1", lanes=[]), ValueError,
         "traffic load system 'EN 1991-2 LM3' has no bundled primary data; supply it explicitly per at least one "
         "designated VS lane (vs_lanes is empty); the special vehicle must run on a named carriageway lane (no "
         "numbers from memory)"),
        (lambda: cw.lm3(il, "C1", lanes=[3]), ValueError, lane_count_text(4, 9, 3)),
        (lambda: cw.lm3(il, "nope", **{"class": 9}), ValueError,
         "unknown LM3 special vehicle 'NOPE'; expected one of C1/C2/D2F1/D3F1/D3F2/E2F1/E3F1/E3F2/VS_48_GRUE (the "
         "vehicle is required - no default, D-7)"),
        (lambda: cw.lm3(il, None), TypeError, None),
        (lambda: brasquel.Remanence.from_prior((1.0, 1.0), 1.0000001), ValueError, fraction.format(1.0000001)),
        (lambda: brasquel.Remanence.from_prior((1.0, 1.0), -0.0001), ValueError, fraction.format(-0.0001)),
        (lambda: brasquel.Remanence.from_prior((1.0, 1.0), float("nan")), ValueError, fraction.format("NaN")),
        (lambda: brasquel.Remanence.from_prior([1.0, 1.0], 0.5), TypeError, None),
        (lambda: brasquel.Remanence.regulatory(), ValueError,
         "traffic load system 'traffic remanence' has no bundled primary data; supply it explicitly per no regulatory "
         "remanence (carry-over) coefficient is held in docs/references/; supply the residual fraction explicitly via "
         "Remanence::from_prior (no numbers from memory)"),
    ]


def test_refusals(deck):
    for call, kind, text in errors(deck):
        with pytest.raises(kind) as caught:
            call()
        if text is not None:
            assert str(caught.value) == text


def test_positions_need_the_line_in_x_order(deck):
    m, il, bars, cw = deck
    backwards = m.influence_line("bar_force", list(range(21, 0, -1)), bar=10)
    for query in (lambda: backwards.lm1(9, 1, 300, 1, 1.2), lambda: backwards.lm4(1.0),
                  lambda: backwards.worst_placement(cw, udl=1.0), lambda: backwards.lm1_en_worst_placement(9.0, 1),
                  lambda: cw.lm3(backwards, "C1")):
        with pytest.raises(ValueError, match="^influence line abscissae must not decrease"):
            query()
    assert backwards.lm2(400.0, 0.8) == close((1600.0, 0.0))


def test_defaults_are_fresh_lists(deck):
    _, il, _, cw = deck
    signature = inspect.signature(brasquel.InfluenceLine.worst_placement)
    assert str(signature.parameters["axles"]) == "axles=Ellipsis"
    assert cw.lm3(il, "C1").per_lane == cw.lm3(il, "C1", lanes=[0]).per_lane
