"""The benchmark grillage shared by the side-by-side comparisons (grillage_compare.py,
compare_nonlinear.py, compare_scipy.py): the deck of bench/grillage_deck.hpp, its brasquel model and
the linear static runners of brasquel and OpenSeesPy. Bench only, never a dependency of the module.

The deck: 8 girders along X, 2.5 m apart, over spans of 30 m with 361 elements a span and a
cross-beam at every station; every girder node of a support line holds dz and dy, the first line
also dx. Case 1 is 25 kN/m down on every girder; case c > 1 a 9 kN/m lane over span c mod spans of
girder c mod 8 and four 150 kN axles 1.2 m apart at its mid-span on the next girder. 6 spans give
104k DOF, 58 spans 1M DOF.
"""

import time

GIRDERS = 8
PER_SPAN = 361
SPAN = 30.0
GAP = 2.5
E, NU = 3.4e7, 0.2
# (A, J, Iy, Iz): Iy about local y (vertical bending of a level bar), as both programs take it.
GIRDER = (0.9, 0.05, 0.45, 0.30)
CROSS = (0.3, 0.01, 0.05, 0.02)
DEAD, LANE, AXLE = -25.0, -9.0, -150.0


class Deck:
    def __init__(self, spans, cases):
        self.spans = spans
        self.cases = cases
        self.stations = spans * PER_SPAN + 1
        self.dx = SPAN / PER_SPAN

    def node(self, station, girder):
        return station * GIRDERS + girder + 1

    def girder_bar(self, element, girder):
        return element * GIRDERS + girder + 1

    def mid_station(self, span):
        return span * PER_SPAN + PER_SPAN // 2

    def nodes(self):
        for st in range(self.stations):
            for g in range(GIRDERS):
                yield self.node(st, g), st * self.dx, GAP * g

    def bars(self):
        """(id, origin node, extremity node, is girder) in the numbering of grillage_deck.hpp."""
        tag = 0
        for st in range(self.stations - 1):
            for g in range(GIRDERS):
                tag += 1
                yield tag, self.node(st, g), self.node(st + 1, g), True
        for st in range(self.stations):
            for g in range(GIRDERS - 1):
                tag += 1
                yield tag, self.node(st, g), self.node(st, g + 1), False

    def supports(self):
        for line in range(self.spans + 1):
            for g in range(GIRDERS):
                yield self.node(line * PER_SPAN, g), line == 0

    def case_loads(self, c):
        """([(girder bar, w)], [(node, fz)]) of case c (0-based)."""
        if c == 0:
            return [(self.girder_bar(e, g), DEAD) for e in range(self.stations - 1) for g in range(GIRDERS)], []
        span, girder = c % self.spans, c % GIRDERS
        lane = [(self.girder_bar(e, girder), LANE) for e in range(span * PER_SPAN, (span + 1) * PER_SPAN)]
        first = self.mid_station(span) - int(1.8 / self.dx)
        axles = [(self.node(first + int(a * 1.2 / self.dx), (girder + 1) % GIRDERS), AXLE) for a in range(4)]
        return lane, axles

    def probes(self):
        return [self.node(self.mid_station(s), g) for s in range(self.spans) for g in range(GIRDERS)]


def brasquel_deck(deck):
    """The deck's nodes, bars and supports in a brasquel.Model, with no load case."""
    import brasquel

    m = brasquel.Model()
    mat = m.add_material(E, nu=NU)
    sections = {}
    for girder, (a, j, iy, iz) in ((True, GIRDER), (False, CROSS)):
        sections[girder] = m.add_section(sx=a, ix=j, iy=iy, iz=iz)
    for _, x, y in deck.nodes():
        m.add_node(x, y, 0.0)
    for _, n1, n2, girder in deck.bars():
        m.add_bar(n1, n2, sections[girder], mat)
    for node, first in deck.supports():
        m.support(node, "dx dy dz" if first else "dy dz")
    return m


def run_brasquel(deck):
    t0 = time.perf_counter()
    m = brasquel_deck(deck)
    for c in range(deck.cases):
        bars, nodes = deck.case_loads(c)
        case = m.load_case()
        for b, w in bars:
            case.bar_uniform(b, wz=w)
        for n, fz in nodes:
            case.nodal_force(n, fz=fz)
    built = time.perf_counter() - t0
    t0 = time.perf_counter()
    res = m.solve()
    solved = time.perf_counter() - t0
    deflections = [[res.node_disp(n, "dz", c) for n in deck.probes()] for c in range(deck.cases)]
    return built, solved, deflections


def run_opensees(deck):
    import openseespy.opensees as ops

    t0 = time.perf_counter()
    ops.wipe()
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for tag, x, y in deck.nodes():
        ops.node(tag, x, y, 0.0)
    for node, first in deck.supports():
        ops.fix(node, 1 if first else 0, 1, 1, 0, 0, 0)
    # Level bars with local z vertical, as brasquel takes them.
    ops.geomTransf("Linear", 1, 0.0, 0.0, 1.0)
    g = E / (2.0 * (1.0 + NU))
    for tag, n1, n2, girder in deck.bars():
        a, j, iy, iz = GIRDER if girder else CROSS
        ops.element("elasticBeamColumn", tag, n1, n2, a, E, g, j, iy, iz, 1)
    for c in range(deck.cases):
        ops.timeSeries("Path", c + 1, "-time", float(c), float(c + 1), float(c + 2), "-values", 0.0, 1.0, 0.0)
        ops.pattern("Plain", c + 1, c + 1)
        bars, nodes = deck.case_loads(c)
        for b, w in bars:
            ops.eleLoad("-ele", b, "-type", "-beamUniform", 0.0, w)
        for n, fz in nodes:
            ops.load(n, 0.0, 0.0, fz, 0.0, 0.0, 0.0)
    built = time.perf_counter() - t0
    t0 = time.perf_counter()
    ops.constraints("Plain")
    ops.numberer("RCM")
    ops.system("BandSPD")
    ops.test("NormUnbalance", 1e-6, 1)
    ops.algorithm("Linear", "-factorOnce")
    ops.integrator("LoadControl", 1.0)
    ops.analysis("Static")
    deflections = []
    for c in range(deck.cases):
        if ops.analyze(1) != 0:
            raise RuntimeError(f"OpenSees analysis failed at case {c + 1}")
        deflections.append([ops.nodeDisp(n, 3) for n in deck.probes()])
    solved = time.perf_counter() - t0
    ops.wipe()
    return built, solved, deflections


def max_relative_gap(a, b):
    worst = 0.0
    for ca, cb in zip(a, b):
        scale = max(abs(v) for v in cb)
        worst = max(worst, max(abs(x - y) for x, y in zip(ca, cb)) / scale)
    return worst
