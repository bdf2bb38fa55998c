"""A three-span continuous box-girder bridge on two piers, analysed end to end.

Spans 30 + 40 + 30 m; deck a concrete box girder modelled as a spine of bars; piers 9 m tall,
fixed at their footings and built into the deck; abutments on sliding bearings (the right one
also guides the deck transversally). Load cases: self weight, a uniform traffic lane load on
each span in turn, a thermal gradient over the deck depth and a settlement of the first pier.
All cases are solved with one factorisation; the script prints reactions, deflections, pier
moments and an ultimate-limit-state combination and envelope.

Units: N, m (results printed in kN, kN·m and mm).
"""

import time

import brasquel

SPANS = [30.0, 40.0, 30.0]
ELEMENTS_PER_SPAN = [12, 16, 12]
PIER_HEIGHT = 9.0
PIER_ELEMENTS = 3

m = brasquel.Model()
concrete = m.add_material(35e9, nu=0.2, rho=2500.0, alpha_temp=1e-5, name="C35/45")
# Box girder: bending in the vertical plane about local y (local z is vertical for a level bar).
deck = m.add_section(sx=6.5, sy=3.0, sz=2.5, ix=8.0, iy=4.2, iz=30.0, name="box girder")
# Piers: 2.0 m x 2.0 m solid column; the vertical bars take global Y as their local z.
pier = m.add_section(sx=4.0, ix=2.25, iy=1.333, iz=1.333, name="pier 2x2")

# Deck nodes along X, at deck level z = 0.
deck_nodes = [m.add_node(0.0, 0.0, 0.0)]
span_ends = [0]
x = 0.0
for span, n in zip(SPANS, ELEMENTS_PER_SPAN):
    for i in range(1, n + 1):
        deck_nodes.append(m.add_node(x + span * i / n, 0.0, 0.0))
    x += span
    span_ends.append(len(deck_nodes) - 1)

span_bars = []
for s, n in enumerate(ELEMENTS_PER_SPAN):
    first = span_ends[s]
    span_bars.append([m.add_bar(deck_nodes[first + i], deck_nodes[first + i + 1], deck, concrete)
                      for i in range(n)])
deck_bars = [b for bars in span_bars for b in bars]

# Piers under the two intermediate supports, monolithic with the deck.
footings = []
pier_top_bars = []
for support in span_ends[1:-1]:
    top = deck_nodes[support]
    x_pier = sum(SPANS[:span_ends.index(support)])
    below = top
    for i in range(1, PIER_ELEMENTS + 1):
        node = m.add_node(x_pier, 0.0, -PIER_HEIGHT * i / PIER_ELEMENTS)
        bar = m.add_bar(below, node, pier, concrete)
        if i == 1:
            pier_top_bars.append(bar)
        below = node
    footings.append(below)
    m.support(below, "dx dy dz rx ry rz")

# Abutments: sliding bearings; the left one also guides transversally and holds torsion.
left, right = deck_nodes[0], deck_nodes[-1]
m.support(left, "dy dz rx")
m.support(right, "dz rx")

cases = {}
cases["G"] = m.load_case("self weight")
cases["G"].self_weight()
lane_load = -9.0e3 * 3.0  # 9 kN/m2 over a 3 m notional lane
for s, bars in enumerate(span_bars):
    case = m.load_case(f"lane load on span {s + 1}")
    for b in bars:
        case.bar_uniform(b, wz=lane_load)
    cases[f"Q{s + 1}"] = case
cases["T"] = m.load_case("thermal gradient, top 10 K warmer")
for b in deck_bars:
    cases["T"].thermal(b, dt=0.0, gz=10.0 / 2.5)  # 10 K over a 2.5 m deep girder
cases["S"] = m.load_case("settlement of pier 1, 20 mm")
cases["S"].support_disp(footings[0], dz=-0.020)
case_index = {name: i for i, name in enumerate(cases)}
case_names = {"G": "self weight", "Q1": "lane load on span 1", "Q2": "lane load on span 2",
              "Q3": "lane load on span 3", "T": "top 10 K warmer", "S": "pier 1 settles 20 mm"}

t0 = time.perf_counter()
res = m.solve()
elapsed = time.perf_counter() - t0

print(f"Three-span box girder {'+'.join(f'{s:g}' for s in SPANS)} m, "
      f"{len(deck_nodes) + 2 * PIER_ELEMENTS} nodes, {len(deck_bars) + 2 * PIER_ELEMENTS} bars, "
      f"{len(cases)} load cases solved in {elapsed * 1e3:.1f} ms")


def header(title, columns):
    print(f"\n{title}")
    print(f"{'case':<28}" + "".join(f"{c:>15}" for c in columns))


def row(label, values):
    print(f"{label:<28}" + "".join(f"{v:>15.1f}" for v in values))


print("Load cases: " + "; ".join(f"{name} = {case_names[name]}" for name in cases))
header("Vertical reactions [kN] (positive upwards)", ["left abut.", "pier 1", "pier 2", "right abut.", "sum"])
for name, i in case_index.items():
    r = [res.reaction(n, "dz", i) / 1e3 for n in (left, footings[0], footings[1], right)]
    row(name, r + [sum(r)])

mid_nodes = [deck_nodes[span_ends[s] + ELEMENTS_PER_SPAN[s] // 2] for s in range(3)]
header("Mid-span deflections [mm] (positive upwards)", ["span 1", "span 2", "span 3"])
for name, i in case_index.items():
    row(name, [res.node_disp(n, "dz", i) * 1e3 for n in mid_nodes])

header("Pier-head bending moments My [kN·m]", ["pier 1", "pier 2"])
for name, i in case_index.items():
    row(name, [res.bar_force_at(b, "My", 0.0, i) / 1e3 for b in pier_top_bars])

# Deck moments read at bar extremities (hogging positive with the deck's local axes).
over_pier = [span_bars[0][-1], span_bars[1][-1]]
mid2 = span_bars[1][ELEMENTS_PER_SPAN[1] // 2 - 1]
sections = [(over_pier[0], 1.0), (over_pier[1], 1.0), (mid2, 1.0)]


def deck_moments(results, case=0):
    return [results.bar_force_at(bar, "My", xi, case) / 1e3 for bar, xi in sections]


header("Deck bending moments My [kN·m] (hogging positive)", ["left of pier 1", "left of pier 2", "mid-span 2"])
for name, i in case_index.items():
    row(name, deck_moments(res, i))

# ULS: 1.35 G + 1.5 (traffic pattern) + 0.9 thermal + 1.0 settlement, over the lane patterns.
G, T, S = case_index["G"], case_index["T"], case_index["S"]
patterns = [[1], [2], [3], [1, 3], [1, 2], [2, 3], [1, 2, 3]]
combos = [[(G, 1.35), (T, 0.9), (S, 1.0)] + [(case_index[f"Q{q}"], 1.5) for q in p] for p in patterns]
uls_all = res.combine(combos[-1])
env = res.envelope(combos)
header(f"ULS 1.35 G + 1.5 Q + 0.9 T + S over {len(patterns)} lane patterns: deck My [kN·m]",
       ["left of pier 1", "left of pier 2", "mid-span 2"])
row("all spans loaded", deck_moments(uls_all))
row("envelope minimum", deck_moments(env, 0))
row("envelope maximum", deck_moments(env, 1))
header("ULS envelope: pier reactions [kN]", ["pier 1 min", "pier 1 max", "pier 2 min", "pier 2 max"])
row("", [env.reaction(footings[0], "dz", 0) / 1e3, env.reaction(footings[0], "dz", 1) / 1e3,
         env.reaction(footings[1], "dz", 0) / 1e3, env.reaction(footings[1], "dz", 1) / 1e3])

# Support reactions of the governing all-spans ULS case as a RESU table, for the pier footings
# and the abutments.
print("\nULS, all spans loaded: support reactions [N, N·m]")
print(uls_all.table("press", nodes=[left, footings[0], footings[1], right]).render())

# A short calculation note: values read from the results, with their units and entities. The
# deflection limit is the engineer's own criterion (span / 1000 under traffic), held here as text.
deflection_limit = SPANS[1] / 1000.0
traffic_deflection = -min(res.node_disp(mid_nodes[1], "dz", case_index[q]) for q in ("Q1", "Q2", "Q3"))
margin = 1.0 - traffic_deflection / deflection_limit
note = brasquel.Report("Three-span box girder: linear static results")
supports = brasquel.Section("Support reactions, self weight")
for label, node in (("left abutment", left), ("pier 1", footings[0]),
                    ("pier 2", footings[1]), ("right abutment", right)):
    supports.add_row(brasquel.ReportRow("vertical reaction", res.reaction(node, "dz", G) / 1e3,
                                        unit="kN", entity=f"node {node} ({label})"))
note.add_section(supports)
serviceability = brasquel.Section("Serviceability, span 2")
serviceability.add_row(brasquel.ReportRow(
    "traffic deflection at mid-span", traffic_deflection * 1e3, unit="mm", entity=f"node {mid_nodes[1]}",
    citation="project criterion: deflection under traffic <= span / 1000",
    verdict="pass" if margin >= 0.0 else "fail", margin=margin))
note.add_section(serviceability)
print(note.render())
