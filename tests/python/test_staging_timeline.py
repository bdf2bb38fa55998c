"""Timeline and PhaseLoads: the event each builder appends (read back through the test companion),
the keyword words, and the refusals that leave the timeline unchanged."""

import math

import pytest

import brasquel as b

NAMES = ["Activate", "Deactivate", "Charg", "Prestress", "PrestressLosses", "PrestressLossRatio",
         "Detension", "Grout", "ReleaseBench", "Date", "Etat", "Sauver", "Jack", "JackToZero",
         "ReplaceSupport", "PlaceHinge", "CloseHinge", "ReplaceHinge", "ActivatePlaced",
         "ModifySection", "ActivateCables", "TensionCables", "CableThermal", "SetRegime"]
ORIGIN, EXTREMITY = 0, 1
GLOBAL, LOCAL, PROJECTED = 0, 1, 2
NODAL, UNIFORM, SELF_WEIGHT, CONCENTRATED = 0, 1, 11, 12
H, T, L0 = 0, 1, 2


@pytest.fixture
def events(probe):
    return probe.timeline_events


def tendon():
    return b.Tendon(3, 0.1, -0.2, 0.05, 900.0)


def one_of_each():
    """One builder call per variant, in declaration order."""
    tl = b.Timeline()
    loads = b.PhaseLoads()
    tl.activate([1], [2])
    tl.deactivate(bars=[1])
    tl.charg(loads)
    tl.prestress(tendon())
    tl.prestress_losses(tendon(), ap=1e-3)
    tl.prestress_loss_ratio([3], 0.5)
    tl.detension([3])
    tl.grout([3])
    tl.release_bench([3])
    tl.date(28.0)
    tl.etat("e")
    tl.sauver("s")
    tl.jack(1, "dz", 0.01)
    tl.jack_to_zero(1)
    tl.replace_support(1, "dz")
    tl.place_hinge(2, "origin", ry=True)
    tl.close_hinge(2, "origin")
    tl.replace_hinge(2, "origin", rz=True)
    tl.activate_placed(bars=[4])
    tl.modify_section(2, 5)
    tl.activate_cables([7])
    tl.tension_cables([(7, "h", 100.0)])
    tl.cable_thermal([7], 10.0, 1.2e-5)
    tl.set_regime("linear")
    return tl


def test_builders_append_their_variant_in_call_order(events):
    listed = events(one_of_each())
    assert [(index, name) for index, name, _ in listed] == list(enumerate(NAMES))


# Each builder call against the payload it must store (ids, numbers and flags exactly as passed).
PAYLOADS = [
    (lambda t: t.activate(), ([], [])),
    (lambda t: t.activate(supports=(5, 5, 1)), ([], [5, 5, 1])),
    (lambda t: t.deactivate([3, 1], []), ([3, 1], [])),
    (lambda t: t.activate_placed([4], [9], "abs", "pcp_compat", 12), ([4], [9], 1, 1, 12)),
    (lambda t: t.activate_placed(bars=[4]), ([4], [], 0, 0, None)),
    (lambda t: t.prestress(tendon()), ([(3, 0.1, -0.2, 0.05, 900.0)],)),
    (lambda t: t.prestress_loss_ratio([2, 2], 1.5), ([2, 2], 1.5)),
    (lambda t: t.date(-3), (-3.0,)),
    (lambda t: t.etat(""), ("",)),
    (lambda t: t.sauver("S 1"), ("S 1",)),
    (lambda t: t.jack(4, "DZ", 0.02), (4, 2, 0.02, 1)),
    (lambda t: t.jack(4, "rx", 2.0, "fois"), (4, 3, 2.0, 2)),
    (lambda t: t.jack(4, "dx", -1.0, "absolu"), (4, 0, -1.0, 0)),
    (lambda t: t.jack_to_zero(8), (8, None)),
    (lambda t: t.jack_reaction_to_zero(8, "dx"), (8, 0)),
    (lambda t: t.replace_support(6, " dz\tRX "), ((6, [False, False, True, True, False, False], 0, None),)),
    (lambda t: t.replace_support(6, "dz dz"), ((6, [False, False, True, False, False, False], 0, None),)),
    (lambda t: t.replace_support(6, ""), ((6, [False] * 6, 0, None),)),
    (lambda t: t.place_hinge(2, "extremity", rz=True), (2, EXTREMITY, False, True)),
    (lambda t: t.close_hinge(2, "origin"), (2, ORIGIN)),
    (lambda t: t.replace_hinge(2, "origin", True, True), (2, ORIGIN, True, True)),
    (lambda t: t.modify_section(2, 9), (2, 9)),
    (lambda t: t.activate_cables([3, 1]), ([3, 1],)),
    (lambda t: t.tension_cables([]), ([],)),
    # "t1" and "t2" name the cable's first and second node (stored as ends 0 and 1)
    (lambda t: t.tension_cables([(1, "t2", 5.0), (2, "h", 4.0), (1, "t1", 3.0), (3, "l0", 9.5)]),
     ([(1, T, 1, 5.0), (2, H, 0, 4.0), (1, T, 0, 3.0), (3, L0, 0, 9.5)],)),
    (lambda t: t.cable_thermal([1], -20.0, 1e-5), ([1], -20.0, 1e-5)),
    (lambda t: t.set_regime("second_order"), (1,)),
    (lambda t: t.set_regime("corotational"), (2,)),
]


@pytest.mark.parametrize("build, payload", PAYLOADS)
def test_builder_payloads(events, build, payload):
    tl = b.Timeline()
    assert build(tl) is None
    [(_, _, stored)] = events(tl)
    assert stored == payload


def test_nan_and_out_of_range_numbers_are_stored_for_the_run_to_judge(events):
    tl = b.Timeline()
    tl.date(float("nan"))
    tl.prestress_loss_ratio([1], 1.5)
    (_, _, (t,)), (_, _, ratio) = events(tl)
    assert math.isnan(t) and ratio == ([1], 1.5)


LOSS_DEFAULTS = (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, None, 0.0, 0.0, True, None)


def test_prestress_losses_builds_the_tendon_with_losses(events):
    tl = b.Timeline()
    tl.prestress_losses(tendon())
    tl.prestress_losses(tendon(), 1000.0, 0.2, 0.1, 0.002, 12.0, 0.006, 1.95e8, 1.5e-3, "LOW", 1400.0,
                        1860.0, False, "BILINEAR", 0.8, 0.3, 0.6, True, True, 0.1, False, 0.2)
    tl.prestress_losses(tendon(), pretension="PARABOLIC", l_bt=0.5)
    (_, _, ([plain],)), (_, _, ([full],)), (_, _, ([parabolic],)) = events(tl)
    assert plain == ((3, 0.1, -0.2, 0.05, 900.0), LOSS_DEFAULTS)
    bilinear_on_bench = (2, 0.3, 0.6, 0.8, 0, True, 0.1, False, 0.2)
    assert full[1] == (1000.0, 0.2, 0.1, 0.002, 12.0, 0.006, 1.95e8, 1.5e-3, 2, 1400.0, 1860.0, False,
                       bilinear_on_bench)
    # parabol, transferred; the bilinear breakpoint is not read for another law
    assert parabolic[1][12] == (1, 0.0, 0.0, 0.5, 1, False, 0.0, False, 0.0)


def test_prestress_with_losses_copies_both_records(events):
    losses = b.TendonLosses(p0=1200.0, ap=1e-3, relaxation="2")
    tl = b.Timeline()
    tl.prestress_with_losses(tendon(), losses)
    [(_, name, ([(t, l)],))] = events(tl)
    assert name == "PrestressLosses" and t == (3, 0.1, -0.2, 0.05, 900.0)
    assert l[0] == 1200.0 and l[7] == 1e-3 and l[8] == 2


def test_phase_loads_hold_the_load_case_records(events):
    loads = b.PhaseLoads()
    assert loads.nodal_force(3, fz=-10.0, my=2.0) is None
    loads.bar_uniform(1, wz=-5.0)
    loads.bar_uniform(2, wy=1.0, local=True)
    loads.bar_uniform(2, wy=1.0, local=True, projected=True)
    loads.self_weight()
    loads.bar_concentrated(4, 0.25, fz=-7.0, projected=True)
    tl = b.Timeline()
    tl.charg(loads)
    [(_, _, (stored,))] = events(tl)
    assert stored == [(NODAL, 3, [0.0, 0.0, -10.0, 0.0, 2.0, 0.0]),
                      (UNIFORM, 1, GLOBAL, [0.0, 0.0, -5.0]),
                      (UNIFORM, 2, LOCAL, [0.0, 1.0, 0.0]),
                      (UNIFORM, 2, PROJECTED, [0.0, 1.0, 0.0]),
                      (SELF_WEIGHT, [0.0, 0.0, -9.81]),
                      (CONCENTRATED, 4, PROJECTED, 0.25, [0.0, 0.0, -7.0])]


def test_charg_copies_the_loads_at_the_call(events):
    loads = b.PhaseLoads()
    loads.nodal_force(1, fx=1.0)
    tl = b.Timeline()
    tl.charg(loads)
    loads.nodal_force(2, fx=2.0)
    tl.charg(loads)
    (_, _, (first,)), (_, _, (second,)) = events(tl)
    assert len(first) == 1 and len(second) == 2


def test_splice_copies_deeply_and_counts(events):
    group = b.Timeline()
    group.activate([1])
    group.etat("g")
    tl = b.Timeline()
    assert tl.event_count() == 0
    tl.date(10.0)
    tl.splice(group)
    tl.splice(group)
    assert tl.event_count() == 1 + 2 * group.event_count() == 5
    group.etat("later")  # does not reach the copies already spliced
    assert tl.event_count() == 5
    assert [name for _, name, _ in events(tl)] == ["Date", "Activate", "Etat", "Activate", "Etat"]
    # splicing is the same as calling the builders inline
    inline = b.Timeline()
    inline.date(10.0)
    for _ in range(2):
        inline.activate([1])
        inline.etat("g")
    assert events(tl) == events(inline)


def test_signatures_in_the_docstrings():
    assert b.Timeline.activate.__text_signature__ == "($self, bars=..., supports=...)"
    assert b.Timeline.activate_placed.__text_signature__ == \
        '($self, bars=..., supports=..., mode="rel", rule="rigid_lever", carrier=None)'
    assert b.Timeline.jack.__text_signature__ == '($self, node, dof, value, mode="relatif")'
    assert b.PhaseLoads.self_weight.__text_signature__ == "($self, gx=0.0, gy=0.0, gz=...)"
    assert b.Timeline.__text_signature__ == "()"


# (call, exception type, message or None, note or None); every call leaves the timeline empty.
def bad(call, kind, message=None, note=None):
    return pytest.param(call, kind, message, note, id=f"{kind.__name__}:{message or note}")


BAD_BUILDS = [
    bad(lambda t: t.activate(None), TypeError, note="bars"),
    bad(lambda t: t.activate("12"), TypeError, "Can't extract `str` to `Vec`", "bars"),
    bad(lambda t: t.activate([1], [1.5]), TypeError, note="supports"),
    bad(lambda t: t.activate(bar=[1]), TypeError),
    bad(lambda t: t.date(), TypeError),
    bad(lambda t: t.date(None), TypeError, note="t"),
    bad(lambda t: t.jack(1, "DZ", 1.0, "Relatif"), ValueError,
        "unknown jack mode 'Relatif' (expected absolu / relatif / fois)"),
    # the DOF is read before the mode
    bad(lambda t: t.jack(1, "DQ", 1.0, "x"), ValueError, "unknown DOF 'dq'"),
    bad(lambda t: t.jack(1, "dz", "1", "x"), TypeError, note="value"),
    bad(lambda t: t.jack_reaction_to_zero(1, "d z"), ValueError, "unknown DOF 'd z'"),
    bad(lambda t: t.set_regime("Linear"), ValueError,
        "unknown analysis regime 'Linear' (expected 'linear', 'second_order' or 'corotational')"),
    bad(lambda t: t.activate_placed(mode="REL", rule="x"), ValueError,
        "unknown placement mode 'REL' (expected 'rel' or 'abs')"),
    bad(lambda t: t.activate_placed(rule="pcp"), ValueError,
        "unknown repercussion rule 'pcp' (expected 'rigid_lever' or 'pcp_compat')"),
    bad(lambda t: t.activate_placed(carrier=1.0), TypeError, note="carrier"),
    bad(lambda t: t.replace_support(1, "dz,rx"), ValueError, "unknown DOF 'dz,rx'"),
    bad(lambda t: t.replace_support(1, "dz QQ rx"), ValueError, "unknown DOF 'qq'"),
    bad(lambda t: t.place_hinge(1, "Origin"), ValueError,
        "unknown bar end 'Origin' (expected 'origin' or 'extremity')"),
    bad(lambda t: t.close_hinge(1, "o"), ValueError, "unknown bar end 'o' (expected 'origin' or 'extremity')"),
    # the flags convert before the end word is read
    bad(lambda t: t.replace_hinge(1, "x", ry=1), TypeError, note="ry"),
    bad(lambda t: t.tension_cables([(1, "H", 2.0)]), ValueError,
        "unknown tension order kind 'H' (expected 'l0', 'h', 't1' or 't2')"),
    bad(lambda t: t.tension_cables([(1, "h", 2.0), (1, "t3", 2.0)]), ValueError,
        "unknown tension order kind 't3' (expected 'l0', 'h', 't1' or 't2')"),
    bad(lambda t: t.tension_cables([[1, "h", 2.0]]), TypeError, note="orders"),
    bad(lambda t: t.tension_cables([(1, "h")]), ValueError,
        "expected tuple of length 3, but got tuple of length 2", "orders"),
    # every order converts before any kind word is read
    bad(lambda t: t.tension_cables([(1, "bad", 2.0), (1, "h", "x")]), TypeError, note="orders"),
    bad(lambda t: t.tension_cables("h"), TypeError, note="orders"),
    bad(lambda t: t.prestress_losses(tendon(), pretension="PARA"), ValueError,
        "unknown pretension bond law 'para' (expected lineaire / parabol / bilineaire)"),
    bad(lambda t: t.prestress_losses(tendon(), relaxation="4", pretension="PARA"), ValueError,
        "unknown relaxation class '4' (expected 1/2/3)"),
    bad(lambda t: t.prestress_losses(tendon(), pretension="PARA", on_bench=1), TypeError, note="on_bench"),
    bad(lambda t: t.prestress(b.TendonLosses()), TypeError, "'TendonLosses' object is not an instance of 'Tendon'",
        "tendon"),
    bad(lambda t: t.charg([]), TypeError, note="loads"),
    bad(lambda t: t.splice(t), RuntimeError, "Already mutably borrowed", "group"),
]


@pytest.mark.parametrize("call, kind, message, note", BAD_BUILDS)
def test_refused_builds_append_nothing(call, kind, message, note):
    tl = b.Timeline()
    with pytest.raises(kind) as info:
        call(tl)
    if message is not None:
        assert str(info.value) == message
    notes = getattr(info.value, "__notes__", [])
    assert notes == ([f"while processing '{note}'"] if note else [])
    assert tl.event_count() == 0


@pytest.mark.parametrize("call, note", [
    (lambda p: p.nodal_force(1.5), "node"),
    (lambda p: p.bar_uniform(1, wz="x"), "wz"),
    (lambda p: p.bar_concentrated(1, None), "at"),
    (lambda p: p.self_weight(gz=None), "gz"),
])
def test_refused_phase_loads_append_nothing(probe, call, note):
    loads = b.PhaseLoads()
    with pytest.raises(TypeError) as info:
        call(loads)
    assert info.value.__notes__ == [f"while processing '{note}'"]
    tl = b.Timeline()
    tl.charg(loads)
    assert probe.timeline_events(tl)[0][2] == ([],)


def test_a_conversion_hook_that_re_enters_the_timeline_sees_it_borrowed():
    tl = b.Timeline()

    class Sneaky:
        def __float__(self):
            tl.etat("inside")
            return 1.0

    with pytest.raises(RuntimeError) as info:
        tl.date(Sneaky())
    assert info.value.args == ("Already borrowed",)
    assert tl.event_count() == 0


def test_phasage_has_no_python_constructor():
    with pytest.raises(TypeError):
        b.Phasage()
