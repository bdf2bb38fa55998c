"""End-to-end checks on bridge-sized models: the demo's printed output, and typed envelopes of a
deck of 10,000 bars under 50 load cases (their timing is measured by bench/envelope_bench)."""

import os
import pathlib
import subprocess
import sys

import pytest

import brasquel
from brasquel import Envelope

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_demo_prints_a_resu_table_and_a_calculation_note():
    env = dict(os.environ)
    # The demo must import the same module as this test run.
    module_dir = str(pathlib.Path(brasquel.__file__).resolve().parent)
    env["PYTHONPATH"] = os.pathsep.join(p for p in (module_dir, env.get("PYTHONPATH")) if p)
    run = subprocess.run([sys.executable, str(ROOT / "examples" / "demo.py")], env=env,
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()

    # A RESU table: its title, its header with the six support components, one row per support.
    title = lines.index("# RESU PRESS (case 0)")
    assert lines[title + 1].split() == ["entity", "dx", "dy", "dz", "rx", "ry", "rz"]
    rows = lines[title + 2:title + 6]
    assert [r.split()[0] for r in rows] == ["node"] * 4
    for r in rows:
        assert len(r.split()) == 8 and len(r) >= 12 + 6 * 16

    # A calculation note: the title line, sections, and rows with value, unit, entity and a
    # verdict with its margin.
    note = [i for i, line in enumerate(lines) if line.startswith("===== ") and line.endswith(" =====")]
    assert len(note) == 1
    sections = [line for line in lines[note[0]:] if line.startswith("## ")]
    assert len(sections) >= 1
    note_rows = [line for line in lines[note[0]:] if line.startswith("  ") and " = " in line]
    assert note_rows and all("[" in r and "]" in r for r in note_rows)
    assert any(r.endswith(")") and ("-> OK (margin " in r or "-> NOT OK (margin " in r)
               for r in note_rows)


N_BARS = 10_000
N_CASES = 50


@pytest.fixture(scope="module")
def long_deck():
    """A 1 km continuous box-girder deck of 10,000 bars over 25 spans of 40 m, pinned at the
    first support, on rollers elsewhere; each of 50 load cases puts a lane load on a different
    20 m stretch of the deck and a transverse point force at its middle."""
    m = brasquel.Model()
    mat = m.add_material(35e9, nu=0.2, rho=2500.0)
    sec = m.add_section(sx=6.5, sy=3.0, sz=2.5, ix=8.0, iy=4.2, iz=30.0)
    nodes = [m.add_node(0.1 * i, 0.0, 0.0) for i in range(N_BARS + 1)]
    bars = [m.add_bar(nodes[i], nodes[i + 1], sec, mat) for i in range(N_BARS)]
    span = N_BARS // 25
    m.support(nodes[0], "dx dy dz rx")
    for k in range(1, 26):
        m.support(nodes[k * span], "dy dz")
    stretch = N_BARS // N_CASES
    for c in range(N_CASES):
        case = m.load_case(f"lane {c + 1}")
        for b in bars[c * stretch:(c + 1) * stretch]:
            case.bar_uniform(b, wz=-27e3 * (1 + c % 3))
        case.nodal_force(nodes[c * stretch + stretch // 2], fy=1e4)
    return m.solve(), nodes, bars


@pytest.mark.parametrize("kind", ["env", "comb"])
def test_envelope_of_ten_thousand_bars_and_fifty_cases(long_deck, kind):
    res, nodes, bars = long_deck
    sources = [("case", c + 1, 0.9 if kind == "comb" else 1.0, 1.35) for c in range(N_CASES)]

    effort = Envelope(1, kind, sources, privileged="effort:My")
    result = res.eval_effort_envelope(effort)
    assert result.bar_ids() == bars

    node = Envelope(2, kind, sources, privileged="depla:dz")
    result = res.eval_node_envelope(node)
    assert result.node_ids() == nodes

    # The envelope is a real one: at a mid-span node the extremes bracket every factored case.
    probe_node = nodes[N_BARS // 40]
    low, high = result.at(probe_node)
    dz = [res.node_disp(probe_node, "dz", c) for c in range(N_CASES)]
    if kind == "env":
        # env scales each source by its lower factor alone (here 1).
        assert high[2] == max(dz) and low[2] == min(dz)
    else:
        assert high[2] == pytest.approx(sum(1.35 * v if v > 0 else 0.9 * v for v in dz), rel=1e-12)
        assert low[2] == pytest.approx(sum(0.9 * v if v > 0 else 1.35 * v for v in dz), rel=1e-12)
