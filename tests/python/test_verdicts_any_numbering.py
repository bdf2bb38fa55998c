"""A linear solve's verdict on a sound model depends neither on how its nodes are numbered nor on
its units. Slender parts leave a pivot far below its diagonal entry in an ordering that gathers
their stiffness at a free end (a cantilever eliminated from its clamp towards its tip, a stiff
link's far end); such a pivot is a mechanism only if it is still rounding once the system is
factored away from where it is held. Sound models then solve, or are refused as near-singular with
the digits they keep, and mechanisms are still named as such."""

import pytest

import brasquel

E = 3.5e10
UNITS = {  # metre and newton in the model's units
    "N-m": (1.0, 1.0),
    "N-mm": (1e3, 1.0),
    "MN-m": (1.0, 1e-6),
}


class Units:
    def __init__(self, name):
        self.metre, self.newton = UNITS[name]

    def length(self, x):
        return x * self.metre

    def modulus(self, e):
        return e * self.newton / self.metre ** 2

    def section(self, sx, ix, iy, iz):
        return dict(sx=sx * self.metre ** 2, ix=ix * self.metre ** 4, iy=iy * self.metre ** 4, iz=iz * self.metre ** 4)

    def force(self, f):
        return f * self.newton


def numbered(count, order):
    """Positions 0 … count-1 in the order their nodes are created."""
    return list(range(count)) if order == "from its support" else list(reversed(range(count)))


def add_nodes(m, coords, order, units):
    ids = {}
    for i in numbered(len(coords), order):
        ids[i] = m.add_node(*(units.length(c) for c in coords[i]))
    return ids


def refusal(call):
    """The text of the ValueError `call` raises, or None when it solves."""
    try:
        call()
    except ValueError as e:
        return str(e)
    return None


# --- A cantilever of 2,000 bars -----------------------------------------------------------------

SPAN, INERTIA, TIP = 40.0, 2.0, -1e4


def cantilever(option, bars, order, units):
    m = brasquel.Model(option)
    ids = add_nodes(m, [(SPAN * i / bars, 0.0, 0.0) for i in range(bars + 1)], order, units)
    mat, sec = m.add_material(units.modulus(E)), m.add_section(**units.section(5.0, INERTIA, INERTIA, INERTIA))
    for i in range(bars):
        m.add_bar(ids[i], ids[i + 1], sec, mat)
    m.support(ids[0], "dx dy rz" if option == "plane" else "dx dy dz rx ry rz")
    comp = "dy" if option == "plane" else "dz"
    m.load_case().nodal_force(ids[bars], **{"f" + comp[1]: units.force(TIP)})
    return m, ids[bars], comp


@pytest.mark.parametrize("option", ["plane", "spatiale"])
@pytest.mark.parametrize("order", ["from its support", "from its free end"])
@pytest.mark.parametrize("unit", ["N-m", "MN-m"])
def test_a_cantilever_of_2000_bars_solves_however_its_nodes_are_numbered(option, order, unit):
    # Numbered from its tip, AMD eliminated it from the clamp: its last pivot, the tip's stiffness,
    # came out 1.6e-11 of its diagonal entry and the solve called it a mechanism.
    units = Units(unit)
    m, tip, comp = cantilever(option, 2000, order, units)
    got = m.solve().node_disp(tip, comp) / units.metre
    assert got == pytest.approx(TIP * SPAN ** 3 / (3.0 * E * INERTIA), rel=2e-3)


# --- A balanced cantilever on a slender pier ------------------------------------------------------

ARM, PIER, DECK_LOAD = 100.0, 40.0, -2e5


def balanced_cantilever(mesh, order, units):
    """Two deck arms of ARM m in bars of `mesh` on a pier of PIER m in 1 m bars, clamped at its
    foot; a uniform load on the deck. Returns the model and the first arm's tip."""
    arm = round(ARM / mesh)
    deck = [(-ARM + i * mesh, 0.0, PIER) for i in range(2 * arm + 1)]
    pier = [(0.0, 0.0, PIER - k) for k in range(1, round(PIER) + 1)]
    m = brasquel.Model("spatiale")
    ids = add_nodes(m, deck + pier, order, units)
    mat = m.add_material(units.modulus(E))
    box = m.add_section(**units.section(7.0, 15.0, 10.0, 60.0))
    column = m.add_section(**units.section(12.0, 30.0, 2.0, 2.0))
    case = m.load_case()
    for i in range(2 * arm):
        case.bar_uniform(m.add_bar(ids[i], ids[i + 1], box, mat), wz=units.force(DECK_LOAD) / units.metre)
    chain = [ids[arm]] + [ids[len(deck) + k] for k in range(len(pier))]
    for a, b in zip(chain, chain[1:]):
        m.add_bar(a, b, column, mat)
    m.support(chain[-1], "dx dy dz rx ry rz")
    return m, ids[0]


@pytest.mark.parametrize("order", ["from its support", "from its free end"])
def test_a_balanced_cantilever_at_10_cm_gets_one_verdict_in_every_unit_set(order):
    # 2,040 bars: refused as a mechanism in N-m, N-mm and MN-m alike; a float64 solve keeps three
    # to four digits of its tip deflection.
    m, tip = balanced_cantilever(0.125, order, Units("N-m"))
    reference = m.solve().node_disp(tip, "dz")
    verdicts = {}
    for unit in UNITS:
        units = Units(unit)
        m, tip = balanced_cantilever(0.1, order, units)
        try:
            verdicts[unit] = m.solve().node_disp(tip, "dz") / units.metre
        except ValueError as e:
            assert "near-singular system" in str(e), str(e)
            verdicts[unit] = None
    assert len({v is None for v in verdicts.values()}) == 1, verdicts
    for got in verdicts.values():
        if got is not None:
            assert got == pytest.approx(reference, rel=2e-3)


# --- A long bed free sideways ----------------------------------------------------------------------

BED_BAR, BED_E, BED_I, BED_K, BED_LOAD = 0.5, 3e10, 0.1, 2.5e7, -1e5


def bed(bars, order, soil=False):
    """Bars of 0.5 m on vertical springs at every node, held at its first node in dx dy rx rz and
    nowhere else sideways; down loads on its first 70 % of nodes."""
    m = brasquel.Model("spatiale")
    ids = add_nodes(m, [(BED_BAR * i, 0.0, 0.0) for i in range(bars + 1)], order, Units("N-m"))
    mat = m.add_material(BED_E)
    sec = m.add_section(sx=1.0, ix=BED_I, iy=BED_I, iz=BED_I)
    for i in range(bars):
        m.add_bar(ids[i], ids[i + 1], sec, mat)
    m.support(ids[0], "dx dy rx rz")
    case = m.load_case()
    for i in range(bars + 1):
        m.elastic_support(ids[i], kz=BED_K)
        if soil:
            m.soil_spring(ids[i], "dz")
        if i < int(0.7 * (bars + 1)):
            case.nodal_force(ids[i], fz=BED_LOAD)
    return m, [ids[i] for i in range(bars + 1)]


@pytest.mark.parametrize("solve, bars, tolerance", [
    ("solve", 2000, 1e-6), ("solve", 16000, 1e-6),
    # The contact search settles each numbering to its own balance: 1.4e-6 of the largest
    # settlement apart at 2,000 bars, 1.4e-5 at 4,000, 1.2e-3 at 16,000.
    ("solve_plastic_soil", 2000, 1e-4), ("solve_plastic_soil", 4000, 1e-4), ("solve_plastic_soil", 16000, 5e-3),
])
def test_a_bed_free_sideways_numbered_from_its_free_end_solves_as_from_its_support(solve, bars, tolerance):
    # Its lateral plane is a cantilever of the whole length that nothing loads; eliminated from its
    # support towards its free end, its last pivot was 1.6e-11 (3e-14 at 16,000 bars) of its diagonal
    # entry and the bed was refused as a mechanism. The soil's contact sets are factored in the
    # ordering the pipeline's factor took: in AMD's, the 16,000-bar bed circled past 2000 iterations.
    soil = solve == "solve_plastic_soil"
    results = {}
    for order in ("from its support", "from its free end"):
        m, nodes = bed(bars, order, soil)
        results[order] = (getattr(m, solve)(), nodes)
    held, held_nodes = results["from its support"]
    free, free_nodes = results["from its free end"]
    w = [held.node_disp(n, "dz") for n in held_nodes]
    scale = max(abs(x) for x in w)
    for a, b, want in zip(held_nodes, free_nodes, w):
        assert free.node_disp(b, "dz") == pytest.approx(want, abs=tolerance * scale)
        assert free.node_disp(b, "dy") == 0.0


# --- A viaduct whose piers meet the deck through stiff links --------------------------------------

SPANS, VIADUCT_SPAN, PIER_HEIGHT, LINK = 3, 40.0, 10.0, 2.0


def viaduct(mesh, order, units, ratio=1e10):
    """SPANS spans of a deck in bars of `mesh`, on abutments and on piers of 1 m bars that meet it
    through a link of LINK m whose modulus is `ratio` times the others'; a point load at each
    mid-span."""
    per_span = round(VIADUCT_SPAN / mesh)
    coords = [(i * mesh, 0.0, PIER_HEIGHT + LINK) for i in range(SPANS * per_span + 1)]
    piers = []
    for s in range(1, SPANS):
        column = [len(coords) + k for k in range(round(PIER_HEIGHT) + 1)]
        coords += [(s * VIADUCT_SPAN, 0.0, PIER_HEIGHT - k) for k in range(round(PIER_HEIGHT) + 1)]
        piers.append((s * per_span, column))
    m = brasquel.Model("spatiale")
    ids = add_nodes(m, coords, order, units)
    mat, stiff = m.add_material(units.modulus(E)), m.add_material(units.modulus(ratio * E))
    deck = m.add_section(**units.section(7.0, 15.0, 10.0, 60.0))
    column = m.add_section(**units.section(12.0, 30.0, 20.0, 20.0))
    for i in range(SPANS * per_span):
        m.add_bar(ids[i], ids[i + 1], deck, mat)
    for at, nodes in piers:
        m.add_bar(ids[at], ids[nodes[0]], column, stiff)
        for a, b in zip(nodes, nodes[1:]):
            m.add_bar(ids[a], ids[b], column, mat)
        m.support(ids[nodes[-1]], "dx dy dz rx ry rz")
    m.support(ids[0], "dx dy dz rx")
    m.support(ids[SPANS * per_span], "dy dz")
    case = m.load_case()
    for s in range(SPANS):
        case.nodal_force(ids[s * per_span + per_span // 2], fz=units.force(-5e5))
    return m, ids[per_span // 2]


@pytest.mark.parametrize("order", ["from its support", "from its free end"])
def test_a_viaduct_on_stiff_links_gets_one_verdict_in_every_unit_set(order):
    # Links of 1e10 times the modulus leave pivots of 1e-13 of their diagonal entries at their far
    # ends whatever the ordering: the 10 cm deck was refused as a mechanism in some numberings. Its
    # answer is that of links 1e4 times stiffer than the deck to the links' own share.
    reference, middle = viaduct(0.1, order, Units("N-m"), ratio=1e4)
    want = reference.solve().node_disp(middle, "dz")
    for unit in UNITS:
        units = Units(unit)
        m, middle = viaduct(0.1, order, units)
        assert m.solve().node_disp(middle, "dz") / units.metre == pytest.approx(want, rel=1e-3), unit


def influence_at_tip(m, tip):
    return m.influence_line("displacement", [tip], node=tip, comp=2).values[0]


def uplift_at_tip(m, tip):
    m.unilateral_support(tip, "dz")  # pressed down by the tip load: stays in contact
    return m.solve_uplift().node_disp(tip, "dz")


@pytest.mark.parametrize("call", [influence_at_tip, uplift_at_tip], ids=["influence_line", "solve_uplift"])
def test_every_solve_of_an_equilibrium_takes_the_cantilever_as_it_is_numbered(call):
    # The influence line and the uplift pass build the same pipeline: refused as a mechanism from
    # the tip before.
    got = {}
    for order in ("from its support", "from its free end"):
        m, tip, _ = cantilever("spatiale", 2000, order, Units("N-m"))
        got[order] = call(m, tip)
    assert got["from its free end"] == pytest.approx(got["from its support"], rel=2e-3, abs=0)


# --- A hinged frame of slender members -------------------------------------------------------------

FRAME_NODES = [(8.0, 0.0, 6.0), (0.0, 8.0, 4.0), (8.0, 0.0, 4.0), (2.0, 8.0, 2.0), (0.0, 2.0, 2.0)]
FRAME_MEMBERS = [(0, 1, {"ry_or": True, "rz_or": True}), (0, 2, {}), (2, 3, {}), (1, 4, {})]
FRAME_SUPPORTS = {0: "dy dz rx ry rz", 1: "dx dz rx ry"}
FRAME_LOADS = {  # fx, fy, fz, mx, my, mz
    0: (-5270.0, 4470.0, 7460.0, 505.0, 740.0, 112.0), 1: (-760.0, 6270.0, 7430.0, -429.0, -45.0, 418.0),
    2: (-8680.0, 1330.0, 3600.0, -611.0, -43.0, -139.0), 3: (2250.0, -1540.0, -8580.0, -117.0, -14.0, -652.0),
    4: (-5720.0, -7870.0, -9870.0, -421.0, 602.0, 260.0),
}


def hinged_frame(bars_per_member, order):
    """Four members, one hinged at an end, each meshed in `bars_per_member` bars; a dense stiffness
    of it is of full rank (its smallest eigenvalue scaled to a unit diagonal 8e-7 of its largest
    with one bar per member)."""
    coords = list(FRAME_NODES)
    chains = []
    for a, b, _ in FRAME_MEMBERS:
        chain = [a]
        for k in range(1, bars_per_member):
            t = k / bars_per_member
            coords.append(tuple(p + t * (q - p) for p, q in zip(FRAME_NODES[a], FRAME_NODES[b])))
            chain.append(len(coords) - 1)
        chains.append(chain + [b])
    m = brasquel.Model("spatiale")
    ids = add_nodes(m, coords, order, Units("N-m"))
    mat, sec = m.add_material(3e10), m.add_section(sx=0.5, ix=0.06, iy=0.04, iz=0.04)
    for chain, (_, _, released) in zip(chains, FRAME_MEMBERS):
        for k, (a, b) in enumerate(zip(chain, chain[1:])):
            m.add_bar(ids[a], ids[b], sec, mat, **(released if k == 0 else {}))
    for node, dofs in FRAME_SUPPORTS.items():
        m.support(ids[node], dofs)
    case = m.load_case()
    for node, (fx, fy, fz, mx, my, mz) in FRAME_LOADS.items():
        case.nodal_force(ids[node], fx=fx, fy=fy, fz=fz, mx=mx, my=my, mz=mz)
    return m, ids[3]


def test_a_hinged_frame_of_slender_members_is_never_called_a_mechanism():
    # Meshed in 5 cm bars its condition reaches 2^50 and a float64 solve keeps 2.8 digits; its last
    # pivot lies at 2.6e-15 of the rounding bound of the equations it combines, as close as a
    # mechanism's, and the solve refused it as a mechanism before judging its load case.
    m, far = hinged_frame(1, "from its support")
    coarse = m.solve().node_disp(far, "dz")
    verdicts = {}
    for order in ("from its support", "from its free end"):
        m, far = hinged_frame(200, order)
        text = refusal(m.solve)
        assert text is None or "near-singular system" in text, text
        verdicts[order] = text is None
        if text is None:
            assert m.solve().node_disp(far, "dz") == pytest.approx(coarse, rel=2e-3)
    assert len(set(verdicts.values())) == 1, verdicts
