"""Inputs refused with their exact texts: ids that staging cannot resolve, local-load positions of a
snapshot outside their bar, concrete humidities outside 0-100 %; and the tendon readings that must
not turn a NaN length into a number."""

import json
import math

import pytest

import brasquel as b
from test_staging_runs import BEAM, line_model


def beam():
    """Two 5 m bars along X on supports at nodes 1 and 3; node 2 carries none."""
    return line_model([0.0, 5.0, 10.0], {1: "dx dy dz rx", 3: "dy dz"}, BEAM)


def timeline(*events):
    tl = b.Timeline()
    for name, kwargs in events:
        getattr(tl, name)(**kwargs)
    return tl


def run(*events):
    return lambda: beam().solve_phasage(b.Concrete("ec2", 35.0), 28.0, timeline(*events))


def stages(*calls):
    """A legacy staged run with one stage per entry, each a list of (Stage method, ids)."""
    out = []
    for entry in calls:
        stage = b.Stage()
        for method, ids in entry:
            getattr(stage, method)(ids)
        out.append(stage)
    return lambda: beam().solve_staged_construction(out)


def snapshot_with_point_load():
    """A SAUVER snapshot whose accumulated state holds a point load at 0.3 on bar 1, as a dict."""
    loads = b.PhaseLoads()
    loads.bar_concentrated(1, 0.3, fz=-10.0)
    tl = timeline(("activate", {"bars": [1, 2], "supports": [1, 3]}))
    tl.charg(loads)
    tl.sauver("S")
    return json.loads(beam().solve_phasage(b.Concrete("ec2", 35.0), 28.0, tl).snapshot_json("S"))


def local_loads(doc):
    return doc["acc"]["bar_forces"][0]["local_loads"]


def edited(edit):
    """The snapshot with one edit of its first local load, on one line, and the 1-based column of
    that load's opening brace (the position the reader names)."""
    doc = snapshot_with_point_load()
    edit(local_loads(doc))
    text = json.dumps(doc)
    load = json.dumps(local_loads(doc)[0])
    return text, text.index('"local_loads": [' + load) + len('"local_loads": [') + 1


def point_at(at):
    def edit(loads):
        loads[0]["point"]["at"] = at
    return edit


def replaced_by(kind, x1, x2):
    def edit(loads):
        body = {"x1": x1, "x2": x2}
        if kind == "patch":
            body.update(w1=[0.0, 0.0, -1.0], w2=[0.0, 0.0, -1.0])
        else:
            body["density"] = [[0.0] * 4, [0.0] * 4, [-1.0, 0.0, 0.0, 0.0], [0.0] * 4]
        loads[0] = {kind: body}
    return edit


def read_back(tmp_path, text):
    path = tmp_path / "snap.json"
    path.write_text(text, encoding="utf-8")
    return b.read_snapshot(str(path))


def resumed(text):
    return beam().resume_phasage(b.Concrete("ec2", 35.0), text, b.Timeline())


STAGED = "staged construction failed: assembly error: unsupported: staged construction stage "
PHASAGE = "phasage failed: assembly error: unsupported: phasage "
POINT = "field `at`: a point load's position must be within [0, 1] (got {})"
RANGE = "field `x2`: a {} load's range must satisfy 0 <= x1 <= x2 <= 1 (got x1 = {}, x2 = {})"

# (id, call, message); the run-time refusals name the event or the stage's position and the id as
# given.
REFUSALS = [
    ("activate an unknown bar", run(("activate", {"bars": [1, 99]})), PHASAGE + "Activate references missing bar 99"),
    ("activate a negative bar id", run(("activate", {"bars": [-4]})), PHASAGE + "Activate references missing bar -4"),
    ("activate a node without support", run(("activate", {"bars": [1], "supports": [444]})),
     PHASAGE + "Activate references node 444, which carries no support of the model"),
    ("activate a node of the model without support", run(("activate", {"bars": [1], "supports": [1, 2]})),
     PHASAGE + "Activate references node 2, which carries no support of the model"),
    ("deactivate an unknown bar", run(("activate", {"bars": [1, 2], "supports": [1, 3]}), ("deactivate", {"bars": [77]})),
     PHASAGE + "Deactivate references missing bar 77"),
    ("stage casts an unknown bar", stages([("activate_bars", [1, 2]), ("activate_supports", [1, 3])],
                                          [("activate_bars", [99])]),
     STAGED + "1: activate_bars references missing bar 99"),
    ("stage supports a node without support", stages([("activate_bars", [1, 2]), ("activate_supports", [1, 444])]),
     STAGED + "0: activate_supports references node 444, which carries no support of the model"),
    ("stage removes an unknown bar", stages([("activate_bars", [1, 2]), ("activate_supports", [1, 3])],
                                            [("deactivate_bars", [-77])]),
     STAGED + "1: deactivate_bars references missing bar -77"),
    ("placed activation of an unknown bar",
     run(("activate", {"bars": [1], "supports": [1, 3]}), ("activate_placed", {"bars": [7]})),
     "phasage failed: phasage ActivatePlaced rejected: bar 7 is not a bar of the model (the placement ledger "
     "needs the bar's geometry)"),
    ("humidity above 100 %", lambda: b.Concrete("ec2", 30.0, rh=1000.0),
     "concrete parameter rh must be within [0, 100] (got 1000)"),
    ("negative humidity", lambda: b.Concrete("ec2", 30.0, rh=-0.5),
     "concrete parameter rh must be within [0, 100] (got -0.5)"),
]


@pytest.mark.parametrize("call, message", [r[1:] for r in REFUSALS], ids=[r[0] for r in REFUSALS])
def test_refused_with_the_exact_text(call, message):
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value) == message


SNAPSHOT_LOADS = [
    ("point past the extremity", point_at(1.7), POINT.format("1.7")),
    ("point before the origin", point_at(-0.5), POINT.format("-0.5")),
    ("patch past the extremity", replaced_by("patch", 0.5, 1.25), RANGE.format("patch", "0.5", "1.25")),
    ("patch reversed", replaced_by("patch", 0.75, 0.25), RANGE.format("patch", "0.75", "0.25")),
    ("cubic before the origin", replaced_by("cubic", -0.25, 0.5), RANGE.format("cubic", "-0.25", "0.5")),
]


@pytest.mark.parametrize("edit, field", [r[1:] for r in SNAPSHOT_LOADS], ids=[r[0] for r in SNAPSHOT_LOADS])
def test_snapshot_local_loads_must_lie_on_their_bar(tmp_path, edit, field):
    text, column = edited(edit)
    detail = f"JSON error: {field} at line 1, column {column}"
    with pytest.raises(ValueError) as caught:
        read_back(tmp_path, text)
    assert str(caught.value) == f"read_snapshot failed for {tmp_path / 'snap.json'}: {detail}"
    with pytest.raises(ValueError) as caught:
        resumed(text)
    assert str(caught.value) == "snapshot parse failed: " + detail


@pytest.mark.parametrize("edit", [point_at(0.0), point_at(1.0), replaced_by("patch", 0.0, 1.0),
                                  replaced_by("cubic", 0.5, 0.5)])
def test_snapshot_local_loads_on_the_bar_still_read(tmp_path, edit):
    text, _ = edited(edit)
    read_back(tmp_path, text)
    resumed(text)


def test_inactive_known_bars_and_edge_humidities_are_still_taken():
    beam().solve_phasage(b.Concrete("ec2", 35.0), 28.0, timeline(
        ("activate", {"bars": [1], "supports": [1, 3]}), ("deactivate", {"bars": [2]})))
    for rh in (0.0, 100.0):
        b.Concrete("ec2", 30.0, rh=rh)


def test_tendon_readings_of_a_nan_length_are_nan():
    tendon = b.Tendon(1, 0.1, -0.3, 0.1, 1000.0)
    assert math.isnan(tendon.balancing_udl(math.nan))
    assert all(math.isnan(v) for v in tendon.anchor_tangents(math.nan))
    for length in (0.0, -1.0):
        assert tendon.balancing_udl(length) == 0.0
        assert tendon.anchor_tangents(length) == (0.0, 0.0)
    assert tendon.balancing_udl(10.0) == pytest.approx(-8 * 1000.0 * -0.4 / 100.0, rel=1e-15)
