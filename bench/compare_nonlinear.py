"""The nonlinear solves of the side-by-side comparison (grillage_compare.py --work corot|pdelta):
one plain frame description built in brasquel and in OpenSeesPy (bench only, never a dependency).

Frames:
  grillage  the deck of grillage_model.Deck under its 25 kN/m girder load lumped at the nodes
            (half at the two end stations), as nonlinear_defaults_bench.py and nonlinear_bench
            corot-grillage load it;
  bridge    the deck-loaded bridge of bridge_frame.hpp as the nonlinear benches solve it (columns
            prismatic, 200 kN down at every deck node) and as _brasquel_probe.bench_bridge hands it
            to Python: without the cross-beam releases and the girder offsets;
  building  the long building of nonlinear_bench.cpp (nx × 3 columns, 24 storeys of 3.5 m, beams
            6 m both ways, feet clamped) under 2.8 times its floor loads (0.5, 0.2, -60) kN, as
            its pdelta and corot-building runs load it.

Co-rotational Newton: brasquel `solve_nonlinear(substeps=s)` with its defaults; OpenSeesPy the
`Corotational` transformation, `elasticBeamColumn`, `Newton`, s `LoadControl` steps, test
`NormDispIncr` 1e-12 (its unbalance stalls near 2e-6 on the grillage, above brasquel's residual
tolerance there), at most 30 iterations.
P-Delta: brasquel `solve_second_order()` with its defaults; OpenSeesPy the `PDelta`
transformation, `Newton`, one load step, test `RelativeNormDispIncr` 1e-12 (brasquel's rel_du).
Times cover the analysis only (the model is built before the clock starts) on both sides.
"""

import time
from dataclasses import dataclass, field

from grillage_model import CROSS, DEAD, E, GIRDER, GIRDERS, NU, Deck

BUILDING_LOAD = 2.8
COLUMN = (0.02, 1e-5, 4e-4, 4e-4)  # (A, J, Iy, Iz)
BEAM = (0.01, 1e-6, 3e-4, 5e-5)
BUILDING_E, BUILDING_NU = 2.1e8, 0.3


@dataclass
class Frame:
    """Nodes (tag, x, y, z), bars (tag, n1, n2, (A, J, Iy, Iz), vertical), fixed DOFs per node,
    nodal loads (node, (fx, fy, fz))."""

    e: float
    nu: float
    nodes: list = field(default_factory=list)
    bars: list = field(default_factory=list)
    fixes: list = field(default_factory=list)
    loads: list = field(default_factory=list)

    @property
    def dofs(self):
        return 6 * len(self.nodes)


def grillage_frame(spans):
    deck = Deck(spans, 1)
    f = Frame(E, NU)
    f.nodes = [(tag, x, y, 0.0) for tag, x, y in deck.nodes()]
    f.bars = [(tag, n1, n2, GIRDER if girder else CROSS, False) for tag, n1, n2, girder in deck.bars()]
    f.fixes = [(node, (1 if first else 0, 1, 1, 0, 0, 0)) for node, first in deck.supports()]
    for st in range(deck.stations):
        share = 0.5 if st in (0, deck.stations - 1) else 1.0
        for g in range(GIRDERS):
            f.loads.append((deck.node(st, g), (0.0, 0.0, DEAD * deck.dx * share)))
    return f


# The default BridgeShape of bridge_frame.hpp: 8 girders 3 m apart, spans of 40 m with 40 elements,
# a cross-beam every 4 stations and at the support lines, a column of 4 elements and 8 m under every
# girder at the inner support lines, bearings at the ends.
BRIDGE = {"girders": 8, "per_span": 40, "every": 4, "span": 40.0, "gap": 3.0, "elements": 4, "height": 8.0}
BRIDGE_SECTIONS = ((0.9, 0.05, 0.45, 0.30), (0.3, 0.01, 0.05, 0.02), (2.0, 0.9, 0.8, 0.8))


def bridge_spans(target):
    """shape_for: the span count whose DOF count comes closest to the target."""
    b = BRIDGE
    dofs = lambda spans: 6.0 * ((spans * b["per_span"] + 1) * b["girders"] + (spans - 1) * b["girders"] * b["elements"])
    return max(1, round(1.0 + (target - dofs(1)) / (dofs(2) - dofs(1))))


def bridge_frame(target):
    b = BRIDGE
    girder, cross, column = BRIDGE_SECTIONS
    spans, ng = bridge_spans(target), b["girders"]
    stations, dx = spans * b["per_span"] + 1, b["span"] / b["per_span"]
    deck = lambda st, g: st * ng + g + 1
    f = Frame(E, NU)
    f.nodes = [(deck(st, g), st * dx, b["gap"] * g, 0.0) for st in range(stations) for g in range(ng)]
    f.bars = [(0, deck(st, g), deck(st + 1, g), girder, False) for st in range(stations - 1) for g in range(ng)]
    f.bars += [(0, deck(st, g), deck(st, g + 1), cross, False) for st in range(stations)
               if st % b["every"] == 0 or st % b["per_span"] == 0 for g in range(ng - 1)]
    for span in range(1, spans):
        st = span * b["per_span"]
        for g in range(ng):
            above = deck(st, g)
            for k in range(1, b["elements"] + 1):
                tag = len(f.nodes) + 1
                f.nodes.append((tag, st * dx, b["gap"] * g, -b["height"] * k / b["elements"]))
                f.bars.append((0, tag, above, column, True))
                above = tag
            f.fixes.append((above, (1,) * 6))
    f.bars = [(i + 1, *bar[1:]) for i, bar in enumerate(f.bars)]
    f.fixes += [(deck(0, g), (1, 1, 1, 0, 0, 0)) for g in range(ng)]
    f.fixes += [(deck(stations - 1, g), (0, 1, 1, 0, 0, 0)) for g in range(ng)]
    f.loads = [(deck(st, g), (0.0, 0.0, -200.0)) for st in range(stations) for g in range(ng)]
    return f


def building_frame(target):
    ny, floors = 3, 24
    nx = max(2, round(target / (6.0 * ny * (floors + 1))))
    node = lambda i, j, fl: (fl * ny + j) * nx + i + 1
    f = Frame(BUILDING_E, BUILDING_NU)
    f.nodes = [(node(i, j, fl), 6.0 * i, 6.0 * j, 3.5 * fl) for fl in range(floors + 1) for j in range(ny) for i in range(nx)]
    tag = 0
    for fl in range(1, floors + 1):
        for j in range(ny):
            for i in range(nx):
                pairs = [(node(i, j, fl - 1), COLUMN, True)]
                if i + 1 < nx:
                    pairs.append((node(i + 1, j, fl), BEAM, False))
                if j + 1 < ny:
                    pairs.append((node(i, j + 1, fl), BEAM, False))
                for other, props, vertical in pairs:
                    tag += 1
                    # columns run foot to top, beams from (i, j)
                    f.bars.append((tag, other, node(i, j, fl), props, True) if vertical else (tag, node(i, j, fl), other, props, False))
    f.fixes = [(node(i, j, 0), (1,) * 6) for j in range(ny) for i in range(nx)]
    f.loads = [(node(i, j, fl), tuple(BUILDING_LOAD * v for v in (0.5, 0.2, -60.0)))
               for fl in range(1, floors + 1) for j in range(ny) for i in range(nx)]
    return f


FRAMES = {"grillage": grillage_frame, "bridge": bridge_frame, "building": building_frame}
DOF_WORDS = ("dx", "dy", "dz", "rx", "ry", "rz")


def brasquel_frame(f):
    import brasquel

    m = brasquel.Model()
    mat = m.add_material(f.e, nu=f.nu)
    sections = {}
    for _, _, _, props, _ in f.bars:
        if props not in sections:
            a, j, iy, iz = props
            sections[props] = m.add_section(sx=a, ix=j, iy=iy, iz=iz)
    for _, x, y, z in f.nodes:
        m.add_node(x, y, z)
    for _, n1, n2, props, _ in f.bars:
        m.add_bar(n1, n2, sections[props], mat)
    for node, flags in f.fixes:
        m.support(node, " ".join(w for w, on in zip(DOF_WORDS, flags) if on))
    case = m.load_case()
    for node, (fx, fy, fz) in f.loads:
        case.nodal_force(node, fx=fx, fy=fy, fz=fz)
    return m


def opensees_frame(f, transformation):
    import openseespy.opensees as ops

    ops.wipe()
    ops.logFile("/dev/null", "-noEcho")
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for tag, x, y, z in f.nodes:
        ops.node(tag, x, y, z)
    for node, flags in f.fixes:
        ops.fix(node, *flags)
    # Level bars with local z vertical, as brasquel takes them; columns have Iy = Iz.
    ops.geomTransf(transformation, 1, 0.0, 0.0, 1.0)
    ops.geomTransf(transformation, 2, 1.0, 0.0, 0.0)
    g = f.e / (2.0 * (1.0 + f.nu))
    for tag, n1, n2, (a, j, iy, iz), vertical in f.bars:
        ops.element("elasticBeamColumn", tag, n1, n2, a, f.e, g, j, iy, iz, 2 if vertical else 1)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    for node, (fx, fy, fz) in f.loads:
        ops.load(node, fx, fy, fz, 0.0, 0.0, 0.0)
    return ops


def opensees_analysis(ops, system, test, step):
    ops.constraints("Plain")
    if system == "BandSPD":
        ops.numberer("RCM")
    else:
        ops.numberer("Plain")  # the sparse solvers order the matrix themselves
    ops.system(system)
    ops.test(*test)
    ops.algorithm("Newton")
    ops.integrator("LoadControl", step)
    ops.analysis("Static")


def translations_ours(f, r):
    return [[r.node_disp(tag, d) for d in ("dx", "dy", "dz")] for tag, *_ in f.nodes]


def translations_peer(ops, f):
    return [ops.nodeDisp(tag)[:3] for tag, *_ in f.nodes]


def agreement(a, b):
    """Largest translation gap over the largest translation."""
    scale = max(abs(v) for row in a for v in row)
    return max(abs(x - y) for ra, rb in zip(a, b) for x, y in zip(ra, rb)) / scale


def ours_corot(f, substeps):
    m = brasquel_frame(f)
    t0 = time.perf_counter()
    try:
        r = m.solve_nonlinear(substeps=substeps)
    except ValueError as e:
        return {"time": time.perf_counter() - t0, "iterations": 0, "failed": str(e)}
    elapsed = time.perf_counter() - t0
    return {"time": elapsed, "iterations": r.iterations, "u": translations_ours(f, r)}


def peer_corot(f, substeps, system, tol=1e-12):
    ops = opensees_frame(f, "Corotational")
    t0 = time.perf_counter()
    opensees_analysis(ops, system, ("NormDispIncr", tol, 30), 1.0 / substeps)
    steps = []
    for k in range(substeps):
        ok = ops.analyze(1)
        steps.append(ops.testIter())
        if ok != 0:
            return {"time": time.perf_counter() - t0, "steps": steps, "failed": f"step {k + 1} after {steps[-1]} iterations"}
    elapsed = time.perf_counter() - t0
    out = {"time": elapsed, "steps": steps, "u": translations_peer(ops, f)}
    ops.wipe()
    return out


def ours_pdelta(f):
    m = brasquel_frame(f)
    t0 = time.perf_counter()
    try:
        so = m.solve_second_order()
    except ValueError as e:
        return {"time": time.perf_counter() - t0, "iterations": 0, "failed": str(e)}
    elapsed = time.perf_counter() - t0
    r = so.results()
    u = [[r.node_disp(tag, d, 0) for d in ("dx", "dy", "dz")] for tag, *_ in f.nodes]
    return {"time": elapsed, "iterations": so.iterations, "last": list(so.trace()[-1]), "u": u}


def peer_pdelta(f, system, tol=1e-12):
    ops = opensees_frame(f, "PDelta")
    t0 = time.perf_counter()
    opensees_analysis(ops, system, ("RelativeNormDispIncr", tol, 30), 1.0)
    ok = ops.analyze(1)
    iterations = ops.testIter()
    elapsed = time.perf_counter() - t0
    if ok != 0:
        return {"time": elapsed, "steps": [iterations], "failed": f"after {iterations} iterations"}
    out = {"time": elapsed, "steps": [iterations], "u": translations_peer(ops, f)}
    ops.wipe()
    return out

