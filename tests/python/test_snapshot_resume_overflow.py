"""A saved staging state whose hand-edited values would read NaN along a bar is refused where the
snapshot is taken back (a resumed run, a saved tangent), naming the bar, the state and the member;
the same state with large values that still fit resumes and reads finite."""

import json
import math

import pytest

import brasquel as b

E = 3.0e7
XIS = (0.0, 0.125, 0.25, 0.5, 0.75, 1.0)


def station(i):
    return {"sx": 0.1, "ix": 1e-3, "iy": i, "iz": 0.5 * i}


def haunched_cantilever():
    """A 5 m bar on a parabolic haunch, clamped at node 1: creep under a tip load curves it
    unevenly, so its states carry imposed strains along the bar."""
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(5.0, 0.0, 0.0)
    m.add_bar(1, 2, m.add_section_var_para(station(2e-4), station(5e-4), station(3e-4)), m.add_material(E))
    m.support(1, "dx dy dz rx ry rz")
    return m


def concrete():
    return b.Concrete("ec2", 35.0)


@pytest.fixture(scope="module")
def saved():
    """The model, the text of its state saved after 172 days of creep, and two later dates."""
    m = haunched_cantilever()
    tl = b.Timeline()
    tl.activate(bars=[1], supports=[1])
    loads = b.PhaseLoads()
    loads.nodal_force(2, fz=-10.0)
    tl.charg(loads)
    tl.date(200.0)
    tl.sauver("S")
    later = b.Timeline()
    for label, date in (("one year", 393.0), ("ten years", 3678.0)):
        later.date(date)
        later.etat(label)
    return m, m.solve_phasage(concrete(), 28.0, tl).snapshot_json("S"), later


def with_curvature(text, value):
    """The snapshot with the constant term of the imposed curvature w'' set to `value` in every
    state that carries one."""
    doc = json.loads(text)
    states = [doc["acc"], doc["ledger_g"], doc["ledger_po"], doc["ledger_dp"]] + [e["state"] for e in doc["etats"]]
    edited = 0
    for state in states:
        for bar in state["bar_forces"]:
            for entry in bar.get("imposed", []):
                entry["strain"]["strain"][2][0] = value
                edited += 1
    assert edited > 0  # the creep states do carry imposed strains
    return json.dumps(doc, indent=2)


REFUSAL = ("snapshot parse failed: model error: snapshot: bar 1 in acc: field `imposed` drives reads along the bar "
           "past the largest finite number")


@pytest.mark.parametrize("take_back", [
    lambda m, text, rest: m.resume_phasage(concrete(), text, rest),
    lambda m, text, rest: m.tangent_of_snapshot_json(text),
], ids=["resume_phasage", "tangent_of_snapshot_json"])
def test_a_curvature_past_the_largest_double_is_refused_where_the_snapshot_is_taken_back(saved, take_back):
    m, text, rest = saved
    with pytest.raises(ValueError) as caught:
        take_back(m, with_curvature(text, 1e308), rest)
    assert str(caught.value) == REFUSAL


def test_a_large_curvature_that_fits_resumes_and_reads_finite_along_the_bar(saved):
    m, text, rest = saved
    resumed = m.resume_phasage(concrete(), with_curvature(text, 1e300), rest)
    assert resumed.etat_labels() == ["one year", "ten years"]
    results = resumed.results()
    for case in (0, 1):
        for xi in XIS:
            reads = [results.bar_disp_at(1, d, xi, case) for d in ("dx", "dy", "dz", "rx", "ry", "rz")]
            reads += [results.bar_force_at(1, c, xi, case) for c in ("N", "Ty", "Tz", "Mx", "My", "Mz")]
            assert all(math.isfinite(v) for v in reads), (case, xi, reads)


def test_the_same_curvature_on_a_load_case_is_refused_as_an_overflow():
    m = haunched_cantilever()
    m.load_case().imposed_strain(1, kappa_y=1e308)
    with pytest.raises(ValueError) as caught:
        m.solve()
    assert str(caught.value) == ("analysis failed: assembly error: overflow: load case 1: the loads on bar 1 give end "
                                 "forces past the largest finite number")
