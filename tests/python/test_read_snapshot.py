"""read_snapshot: a staging snapshot file checked and returned as its deterministic text."""

import inspect
import json
import random

import pytest

import brasquel


def empty_case():
    return {"case_id": 0, "u_full": [], "reactions": [], "bar_forces": [], "non_superposable": False}


def bar_state(local_loads=None):
    bar = {"bar": 1, "length": 10.0, "f_local": [0.0] * 12, "d_local": [0.0] * 12, "eiy": 1.5,
           "eiz": 2.5, "gasy": 0.0, "gasz": 0.0, "span_load": [[0.0] * 3 for _ in range(3)]}
    if local_loads is not None:
        bar["local_loads"] = local_loads
    return bar


def document(**changes):
    """A canonical document in the writer's layout (Python's two-space dump writes the same text
    for these values)."""
    doc = {
        "schema_version": 2,
        "provenance": {"generator": "brq-py 1.2.1", "note": "S1"},
        "label": "S1",
        "model_fingerprint": 2**63 + 12345,
        "concrete_fingerprint": 17,
        "t0_start": 7.0,
        "date": 28.0,
        "shr_prev": 0.5,
        "active_bars": [1, 2],
        "active_supports": [],
        "bar_t0": [{"bar": 1, "t0": 7.0}, {"bar": 2, "t0": 14.5}],
        "live_tendons": [],
        "hinges": [],
        "acc": empty_case(),
        "etats": [],
        "support_overrides": [],
        "ledger_g": empty_case(),
        "ledger_po": empty_case(),
        "ledger_dp": empty_case(),
        "ledger_invalidated_by": None,
        "placements": [],
        "section_overrides": [],
        "section_stages": [],
        "active_cables": [],
    }
    doc.update(changes)
    return doc


def write(tmp_path, text, name="snap.json"):
    path = tmp_path / name
    path.write_text(text, encoding="utf-8")
    return str(path)


def test_a_written_document_comes_back_byte_for_byte(tmp_path):
    point = [{"point": {"at": 0.3, "force": [0.0, -10.0, 0.0]}}]
    acc = dict(empty_case(), bar_forces=[bar_state(point)])
    for doc in (document(), document(acc=acc)):
        text = json.dumps(doc, indent=2, ensure_ascii=False)
        assert brasquel.read_snapshot(write(tmp_path, text)) == text


def every_record_kind():
    """One entry of every record kind, keys in on-disk order, numbers whose Python repr is also the
    document's form, and a label that needs every kind of escape."""
    bond = {"state": "transferred", "law": "bilineaire", "lg1": 0.4, "alpha": 0.6, "l_bt": 0.9,
            "origin_transfer": True, "origin_offset": 0.05, "extremity_transfer": False,
            "extremity_offset": 0.0}
    losses = {"p0": 2700.0, "mu": 0.19, "alpha": 0.0, "k": 0.0, "s": 0.0, "delta": 0.006,
              "ep": 195000.0, "ap": 0.0014, "relaxation": "class2_low_relaxation", "sigma_pi": 1400.0,
              "fpk": 1860.0, "bonded": True}
    post = {"bar": 4, "e_start": 0.1, "e_mid": -0.35, "e_end": 0.1, "force": 2500.0,
            "losses": dict(losses, relaxation=None, bonded=False), "t0": 14.5, "manual_loss_credit": 0.0}
    strand = dict(post, bar=1, losses=dict(losses, pretension=bond), manual_loss_credit=12.5)
    loads = [{"point": {"at": 0.3, "force": [0.0, -10.0, 0.0]}},
             {"patch": {"x1": 0.25, "x2": 0.75, "w1": [0.0, -2.0, 0.0], "w2": [0.0, -4.0, 1.0]}},
             {"cubic": {"x1": 0.0, "x2": 0.5, "density": [[0.0] * 4, [0.0, 0.0, -3.0, 0.125], [0.0] * 4,
                                                          [0.0] * 4]}}]
    state = {"case_id": -1, "u_full": [0.001, -0.0, 1e+16], "reactions": [-12.5, 0.0, 3.0],
             "bar_forces": [dict(bar_state(loads), bar=4), bar_state()], "non_superposable": True}
    return document(
        label="after \"clavage\"\t2 \\ \b\f\n\r\x01\x1f é",
        active_supports=[-3, 1, 2],
        live_tendons=[post, strand],
        hinges=[{"bar": 4, "end": "origin", "ry": True, "rz": False, "closed": False},
                {"bar": 4, "end": "extremity", "ry": False, "rz": True, "closed": True}],
        acc=state,
        etats=[{"label": "E1", "state": empty_case()}, {"label": "E1", "state": state}],
        support_overrides=[{"node": 2, "blocked": [False, True, True, False, False, False]}],
        ledger_g=state,
        ledger_invalidated_by="jack on node 2",
        placements=[{"node": 3, "mode": "rel", "rule": "rigid_lever",
                     "offset": [0.0, 0.0, -0.01, 0.0, 0.001, 0.0], "from": 1},
                    {"node": 5, "mode": "abs", "rule": "pcp_compat_plain_copy", "offset": [0.0] * 6,
                     "from": None}],
        section_overrides=[{"bar": 1, "section": 2}],
        section_stages=[{"bar": 4, "old_section": 1, "new_section": 2, "date": 60.0,
                         "locked_f_local": [-125.0] * 12, "locked_d_local": [0.003] * 12}],
        active_cables=[{"cable": 7, "l0": 12.5}, {"cable": 9, "l0": 30.0}])


def test_every_record_kind_keeps_its_layout_and_member_order(tmp_path):
    text = json.dumps(every_record_kind(), indent=2, ensure_ascii=False)
    assert "\\u001f" in text and "\\b\\f\\n\\r" in text and "\"pretension\": {" in text
    assert brasquel.read_snapshot(write(tmp_path, text)) == text


def test_the_returned_text_is_the_writers_form(tmp_path):
    doc = document(comment="dropped", date=28, bar_t0=[[1, 7], {"bar": 2, "t0": 14.5}],
                   acc=dict(empty_case(), extra={"nested": [1, None]}))
    del doc["hinges"]
    text = brasquel.read_snapshot(write(tmp_path, json.dumps(doc) + "\n"))
    assert text == json.dumps(document(), indent=2)


SPOILT = [
    ("newer schema", document(schema_version=3),
     "model error: snapshot schema version 3 is newer than supported 2"),
    ("out of order", document(active_cables=[{"cable": 4, "l0": 1.0}, {"cable": 2, "l0": 1.0}]),
     "model error: snapshot active_cables is not strictly ascending by cable id (canonical form violated)"),
    ("no ledger", document(ledger_po=None),
     "model error: snapshot declares schema version 2 but carries no ledger_po ledger (D11) \u2014 the file is "
     "corrupted or hand-mangled"),
    ("placement word", document(placements=[{"node": 3, "mode": "rel", "rule": "pcp_compat",
                                             "offset": [0.0] * 6, "from": None}]),
     "model error: snapshot: unknown repercussion rule 'pcp_compat' (expected rigid_lever / "
     "pcp_compat_plain_copy)"),
]


@pytest.mark.parametrize("doc, message", [case[1:] for case in SPOILT], ids=[case[0] for case in SPOILT])
def test_refused_documents_name_the_path_and_the_test(tmp_path, doc, message):
    path = write(tmp_path, json.dumps(doc, indent=2))
    with pytest.raises(ValueError) as caught:
        brasquel.read_snapshot(path)
    assert str(caught.value) == f"read_snapshot failed for {path}: {message}"


@pytest.mark.parametrize("text, start", [
    (json.dumps({k: v for k, v in document().items() if k != "etats"}), "JSON error: missing field `etats` at line 1"),
    (json.dumps(document()) + " x", "JSON error: "),
])
def test_record_rule_failures_are_json_errors(tmp_path, text, start):
    path = write(tmp_path, text)
    with pytest.raises(ValueError) as caught:
        brasquel.read_snapshot(path)
    assert str(caught.value).startswith(f"read_snapshot failed for {path}: {start}")


def test_unreadable_files_are_read_errors(tmp_path):
    missing = str(tmp_path / "absent.json")
    with pytest.raises(ValueError) as caught:
        brasquel.read_snapshot(missing)
    assert str(caught.value).startswith(f"read_snapshot failed for {missing}: read error: ")
    bad = tmp_path / "latin1.json"
    bad.write_bytes(b'{"label": "\xe9"}')
    with pytest.raises(ValueError, match="read error: .*invalid UTF-8"):
        brasquel.read_snapshot(str(bad))


def test_path_must_be_a_str(tmp_path):
    with pytest.raises(TypeError):
        brasquel.read_snapshot(tmp_path / "snap.json")
    assert str(inspect.signature(brasquel.read_snapshot)) == "(path)"
    assert brasquel.read_snapshot.__doc__.startswith("Read a SAUVER snapshot from the JSON file at `path`")
    assert brasquel.SNAPSHOT_SCHEMA_VERSION == 2


# --- bar records whose reads along the bar pass the largest double -------------------------------


def strain(component, power, value):
    """An imposed strain over the whole bar: one coefficient of one component (eps_x, kappa_x,
    kappa_y, kappa_z)."""
    coefficients = [[0.0] * 3 for _ in range(4)]
    coefficients[component][power] = value
    return [{"strain": {"x1": 0.0, "x2": 1.0, "strain": coefficients}}]


def dislocation(k, value):
    jump = [0.0] * 6
    jump[k] = value
    return [{"dislocation": {"at": 0.5, "jump": jump}}]


def twelve(k, value):
    values = [0.0] * 12
    values[k] = value
    return values


def span(axis, power, value):
    coefficients = [[0.0] * 3 for _ in range(3)]
    coefficients[axis][power] = value
    return coefficients


def loaded(**members):
    """bar_state() (bar 1, 10 m, EIy 1.5, EIz 2.5) with the given members."""
    return dict(bar_state(), **members)


def overflow(member, state="acc", bar=1):
    return f"snapshot: bar {bar} in {state}: field `{member}` drives reads along the bar past the largest finite number"


# Each member with a value whose reads along the 10 m bar fit and one whose reads do not: the
# integrals along the bar multiply a strain by the length and a curvature by its square, a load
# by up to its fourth power, and divide end forces by the rigidities.
PAST_THE_LARGEST = [
    ("curvature", lambda v: loaded(imposed=strain(2, 0, v)), 1e300, 1e308, "imposed"),
    ("curvature varying", lambda v: loaded(imposed=strain(3, 2, v)), 1e300, 1e308, "imposed"),
    ("axial strain", lambda v: loaded(imposed=strain(0, 1, v)), 1e300, 1e308, "imposed"),
    ("kink", lambda v: loaded(imposed=dislocation(2, v)), 1e300, 1e308, "imposed"),
    ("point load", lambda v: bar_state([{"point": {"at": 0.3, "force": [0.0, 0.0, v]}}]), 1e300, 1e308,
     "local_loads"),
    ("patch load", lambda v: bar_state([{"patch": {"x1": 0.25, "x2": 0.75, "w1": [0.0, v, 0.0],
                                                   "w2": [0.0, v, 0.0]}}]), 1e300, 1e308, "local_loads"),
    ("cubic load", lambda v: bar_state([{"cubic": {"x1": 0.0, "x2": 0.5, "density": [[0.0] * 4, [v, 0.0, 0.0, 0.0],
                                                                                     [0.0] * 4, [0.0] * 4]}}]),
     1e300, 1e308, "local_loads"),
    ("span load", lambda v: loaded(span_load=span(2, 1, v)), 1e300, 1.7e308, "span_load"),
    ("end shear", lambda v: loaded(f_local=twelve(2, v)), 1e300, 1e308, "f_local"),
    ("end rotation", lambda v: loaded(d_local=twelve(4, v)), 1e300, 1.7e308, "d_local"),
    ("length", lambda v: loaded(length=v), 1e30, 1e300, "length"),
    ("shear rigidity", lambda v: loaded(gasz=v), 1e-300, 5e-324, "gasz"),
    ("axial rigidity", lambda v: loaded(ea=v), 1e-300, 5e-324, "ea"),
]


@pytest.mark.parametrize("bar, fits, passes, member", [case[1:] for case in PAST_THE_LARGEST],
                         ids=[case[0] for case in PAST_THE_LARGEST])
def test_a_bar_record_whose_reads_pass_the_largest_double_is_refused_naming_it(tmp_path, bar, fits, passes, member):
    text = json.dumps(document(acc=dict(empty_case(), bar_forces=[bar(fits)])), indent=2)
    assert brasquel.read_snapshot(write(tmp_path, text)) == text
    past = dict(empty_case(), bar_forces=[bar_state(), dict(bar(passes), bar=2)])
    path = write(tmp_path, json.dumps(document(acc=past)))
    with pytest.raises(ValueError) as caught:
        brasquel.read_snapshot(path)
    assert str(caught.value) == f"read_snapshot failed for {path}: model error: " + overflow(member, bar=2)


def test_the_refusal_names_the_state_and_follows_every_other_test(tmp_path):
    past = dict(empty_case(), bar_forces=[loaded(imposed=strain(2, 0, 1e308))])
    for doc, message in (
            (document(etats=[{"label": "E1", "state": empty_case()}, {"label": "E2", "state": past}]),
             overflow("imposed", "etats[1]")),
            (document(ledger_po=past), overflow("imposed", "ledger_po")),
            (document(acc=past, ledger_dp=None),
             "snapshot declares schema version 2 but carries no ledger_dp ledger (D11) \u2014 the file is corrupted "
             "or hand-mangled")):
        path = write(tmp_path, json.dumps(doc))
        with pytest.raises(ValueError) as caught:
            brasquel.read_snapshot(path)
        assert str(caught.value) == f"read_snapshot failed for {path}: model error: {message}"


# Reads are tried at a few abscissae and must stay a factor 16 below the largest double there, which
# no read between them can then pass.
@pytest.mark.parametrize("rotation, density, member",
                         [(3.125e306, 8.125e306, "span_load"), (6.875e306, 3.125e306, "d_local")])
def test_members_whose_reads_fit_alone_but_not_together_name_the_larger(tmp_path, rotation, density, member):
    for alone in (loaded(d_local=twelve(4, rotation)), loaded(span_load=span(2, 2, density))):
        brasquel.read_snapshot(write(tmp_path, json.dumps(document(acc=dict(empty_case(), bar_forces=[alone])))))
    both = loaded(d_local=twelve(4, rotation), span_load=span(2, 2, density))
    path = write(tmp_path, json.dumps(document(acc=dict(empty_case(), bar_forces=[both]))))
    with pytest.raises(ValueError) as caught:
        brasquel.read_snapshot(path)
    assert str(caught.value) == f"read_snapshot failed for {path}: model error: " + overflow(member)


# --- the states staging runs save read back ----------------------------------------------------------

# Length and force factors against kN and m.
UNITS = {"kN-m": (1.0, 1.0), "N-mm": (1e3, 1e3), "MN-m": (1.0, 1e-3)}


def random_staged_run(seed, unit):
    """A chain of 2 to 5 bars, prismatic and haunched, clamped at node 1 and held at its far end, under
    point, span and nodal loads and years of creep, saved at random steps and at its end. Returns the
    model, the run and its SAUVER labels."""
    rng = random.Random(seed)
    lf, ff = UNITS[unit]
    m = brasquel.Model()
    n = rng.randint(2, 5)
    x = 0.0
    for i in range(n + 1):
        m.add_node(x * lf, rng.uniform(-1, 1) * lf * (i > 0), 0.0)
        x += rng.uniform(3, 12)
    material = m.add_material(3.4e7 * ff / lf**2, 0.2)

    def props(s=1.0):
        return {"sx": 0.5 * s * lf**2, "ix": 0.02 * s * lf**4, "iy": 0.05 * s * lf**4, "iz": 0.08 * s * lf**4,
                "sy": 0.3 * s * lf**2, "sz": 0.3 * s * lf**2}

    sections = [m.add_section(**props()), m.add_section_var_lin(props(), props(2.5), "z"),
                m.add_section_var_para(props(), props(3.0), props(1.2))]
    for i in range(1, n + 1):
        m.add_bar(i, i + 1, rng.choice(sections), material)
    m.support(1, "dx dy dz rx ry rz")
    m.support(n + 1, "dy dz" if rng.random() < 0.5 else "dx dy dz rx ry rz")
    tl = brasquel.Timeline()
    tl.activate(bars=list(range(1, n + 1)), supports=[1, n + 1])
    date, labels = 28.0, []
    for step in range(rng.randint(3, 8)):
        r = rng.random()
        if r < 0.5:
            loads = brasquel.PhaseLoads()
            bar = rng.randint(1, n)
            loads.bar_concentrated(bar, rng.uniform(0, 1), fy=rng.uniform(-50, 50) * ff, fz=rng.uniform(-200, 50) * ff)
            loads.bar_uniform(rng.randint(1, n), wz=rng.uniform(-30, 5) * ff / lf, local=rng.random() < 0.5)
            loads.nodal_force(rng.randint(2, n), fz=rng.uniform(-100, 100) * ff, my=rng.uniform(-50, 50) * ff * lf)
            tl.charg(loads)
        elif r < 0.75:
            date += rng.uniform(5, 2000)
            tl.date(date)
        elif r < 0.85:
            tl.etat(f"E{step}")
        else:
            tl.sauver(f"S{step}")
            labels.append(f"S{step}")
    tl.etat("end")
    tl.sauver("last")
    return m, m.solve_phasage(brasquel.Concrete("ec2", 35.0), 28.0, tl), labels + ["last"], date


@pytest.mark.parametrize("unit", UNITS)
@pytest.mark.parametrize("seed", range(6))
def test_every_state_a_staging_run_saves_reads_back_and_resumes(tmp_path, seed, unit):
    m, run, labels, date = random_staged_run(seed, unit)
    rest = brasquel.Timeline()
    rest.date(date + 100.0)
    rest.etat("after")
    for label in labels:
        path = str(tmp_path / f"{label}.json")
        run.write_snapshot(label, path)
        assert brasquel.read_snapshot(path) == run.snapshot_json(label)
        resumed = m.resume_phasage(brasquel.Concrete("ec2", 35.0), run.snapshot_json(label), rest)
        assert resumed.etat_labels()[-1] == "after"
