"""Reinforced-concrete, thin-walled and polygon sections from Python: hand-derived values,
refusal texts, and the bounded concrete grids and rebar rows."""
import math
import time

import pytest

import brasquel as b

FCD, FYD, ES = 20e6, 434.8e6, 2e11
PHI20, PHI16 = math.pi * 0.02**2 / 4, math.pi * 0.016**2 / 4
NO_LAW = "call set_concrete(...) before computing the section capacity"
NO_BRACKET = (
    "interaction-surface radial search could not bracket the capacity "
    "(empty section, or no depth along the loading direction)"
)
NO_ULTIMATE = (
    "capacity requested on a concrete law with no ultimate strain "
    "(need a parabola-rectangle law with eps_cu2/eps_c2)"
)
LAW_PARAMETER = "sigma-epsilon law parameter {} must be finite and > 0"


# --- fixtures ------------------------------------------------------------------------------------


def rc_beam(ny=4, nz=2000, top=0, bottom=3, b_=0.3, h=0.5, cover=0.05, steel_e=ES):
    """A b x h parabola-rectangle section (fcd 20 MPa) with `bottom` phi20 bars at z = -(h/2 - cover)
    and `top` phi16 bars at z = +(h/2 - cover), fyd 434.8 MPa, spread symmetrically in y."""
    s = b.RcSection()
    s.set_concrete(FCD, 0.002, 0.0035, 2.0, steel_e)
    s.set_concrete_rectangle(b_, h, ny, nz)
    for count, z, area in ((bottom, -(h / 2 - cover), PHI20), (top, h / 2 - cover, PHI16)):
        for i in range(count):
            s.add_rebar(-0.1 + 0.2 * i / max(count - 1, 1), z, area, FYD)
    return s


def singly_reinforced_mrd():
    as_, d, width = 3 * PHI20, 0.45, 0.3
    x = as_ * FYD / (17 / 21 * width * FCD)
    return as_ * FYD * (d - 99 / 238 * x)


def balanced_point():
    """Top fibre at -eps_cu2, bottom bars at the yield strain: (N, My) by the stress block."""
    eps_yd, width, half, d = FYD / ES, 0.3, 0.25, 0.45
    x = 0.0035 / (0.0035 + eps_yd) * d
    c = 17 / 21 * width * x * FCD
    sigma_top = max(ES * -0.0035 * (x - 0.05) / x, -FYD)
    a_top, a_bot = 2 * PHI16, 3 * PHI20
    n = -c + sigma_top * a_top + FYD * a_bot
    my = -c * (half - 99 / 238 * x) + sigma_top * a_top * 0.2 - FYD * a_bot * 0.2
    return n, my


def linear_elastic_plane():
    e, width, h, ny, nz = 30e9, 0.3, 0.6, 30, 60
    s = b.RcSection()
    s.set_concrete_linear_elastic(e, ES)
    s.set_concrete_rectangle(width, h, ny, nz)
    area = width * h
    iy = width * h**3 / 12 * (1 - 1 / nz**2)  # midpoint grid
    iz = h * width**3 / 12 * (1 - 1 / ny**2)
    n, my, mz = 1e5, 2e4, -3e4
    return s.solve_state(n, my, mz)[:3], (n / (e * area), my / (e * iy), mz / (e * iz))


def walls(nodes, branches, cells=()):
    g = b.ThinWallSection()
    for y, z in nodes:
        g.add_node(y, z)
    for a, c, t in branches:
        g.add_branch(a, c, t)
    for cell in cells:
        g.add_cell(cell)
    return g


BOX_NODES = [(-1.0, -0.5), (1.0, -0.5), (1.0, 0.5), (-1.0, 0.5)]
CCW = [(0, 1), (1, 1), (2, 1), (3, 1)]
CW = [(3, -1), (2, -1), (1, -1), (0, -1)]


def box(cell=CCW, tf=0.02, tw=0.012):
    """A 2 x 1 single-cell box: flanges along y of thickness tf, webs along z of thickness tw."""
    return walls(BOX_NODES, [(0, 1, tf), (1, 2, tw), (2, 3, tf), (3, 0, tw)], [cell])


def box_renumbered_and_split():
    """The same box, nodes listed in another order and the bottom flange split at mid-span."""
    nodes = [(1.0, 0.5), (-1.0, 0.5), (0.0, -0.5), (1.0, -0.5), (-1.0, -0.5)]
    branches = [(4, 2, 0.02), (2, 3, 0.02), (3, 0, 0.012), (0, 1, 0.02), (1, 4, 0.012)]
    return walls(nodes, branches, [[(4, 1), (0, 1), (1, 1), (2, 1), (3, 1)]])


def box_warping(bw=2.0, h=1.0, tf=0.02, tw=0.012):
    return bw**2 * h**2 * (bw * tw - h * tf) ** 2 * (bw * tf + h * tw) / (24 * (bw * tw + h * tf) ** 2)


def channel(bf=1.0, h=2.0, t=0.01):
    """Web along z at y = 0, flanges of width bf towards +y."""
    nodes = [(0.0, -h / 2), (0.0, h / 2), (bf, h / 2), (bf, -h / 2)]
    return walls(nodes, [(0, 1, t), (1, 2, t), (0, 3, t)]).compute()


def two_cells_and_one(t=0.01):
    nodes = [(-1.0, -0.5), (0.0, -0.5), (1.0, -0.5), (1.0, 0.5), (0.0, 0.5), (-1.0, 0.5)]
    branches = [(0, 1, t), (1, 2, t), (2, 3, t), (3, 4, t), (4, 5, t), (5, 0, t), (1, 4, t)]
    two = walls(nodes, branches, [[(1, 1), (2, 1), (3, 1), (6, -1)], [(0, 1), (6, 1), (4, 1), (5, 1)]])
    one = walls(BOX_NODES, [(0, 1, t), (1, 2, t), (2, 3, t), (3, 0, t)], [CCW])
    return two.compute().j, one.compute().j


SQUARE_2 = [(-1.0, -1.0), (1.0, -1.0), (1.0, 1.0), (-1.0, 1.0)]


def polygon(exterior, voids=()):
    p = b.PolygonSection()
    for y, z in exterior:
        p.add_vertex(y, z)
    for v in voids:
        p.add_void(v)
    return p


def square(half, cy=0.0, cz=0.0):
    return [(cy - half, cz - half), (cy + half, cz - half), (cy + half, cz + half), (cy - half, cz + half)]


def regular(n, radius, cy=0.0, cz=0.0):
    return [(cy + radius * math.cos(2 * math.pi * k / n), cz + radius * math.sin(2 * math.pi * k / n))
            for k in range(n)]


def regular_area(n, radius):
    return n / 2 * radius**2 * math.sin(2 * math.pi / n)


# Four points on a line whose slope no double holds, closed by a far vertex: edges two apart lie
# apart, though the signs of their cross products round to a crossing.
SLOPED_SIDE = [(1.8192160031289473, 3.643187088594071), (3.7574886299238885, 7.524798615740537),
               (6.737002528633037, 13.491614292050498), (9.103899433198261, 18.23159471653783), (20.0, 0.0)]


def shoelace(ring):
    return abs(math.fsum(p[0] * q[1] - q[0] * p[1] for p, q in zip(ring, ring[1:] + ring[:1]))) / 2


def layout(*calls):
    lay = b.RebarLayout()
    for name, *args in calls:
        getattr(lay, name)(*args)
    return lay


# --- values --------------------------------------------------------------------------------------

# (label, computed value, expected value or its computation, relative tolerance); a zero expectation
# takes the tolerance as absolute.
VALUES = [
    ("singly reinforced MRd", lambda: -rc_beam().capacity(0.0, -1.0, 0.0)[1], singly_reinforced_mrd(), 1e-3),
    ("pure compression", lambda: rc_beam(top=2).capacity(-1.0, 0.0, 0.0)[0],
     -(FCD * 0.15 + ES * 0.002 * (3 * PHI20 + 2 * PHI16)), 1e-6),
    ("pure tension", lambda: rc_beam(top=2).capacity(1.0, 0.0, 0.0)[0], FYD * (3 * PHI20 + 2 * PHI16), 1e-9),
    ("tension of an unsymmetric cage keeps its moment", lambda: rc_beam().capacity(1.0, 0.0, 0.0)[1],
     -0.2 * FYD * 3 * PHI20, 1e-9),
    ("balanced point N", lambda: rc_beam(top=2).capacity(*balanced_point(), 0.0)[0], balanced_point()[0], 1e-4),
    ("balanced point My", lambda: rc_beam(top=2).capacity(*balanced_point(), 0.0)[1], balanced_point()[1], 1e-4),
    ("linear elastic eps0", lambda: linear_elastic_plane()[0][0], lambda: linear_elastic_plane()[1][0], 1e-9),
    ("linear elastic ky", lambda: linear_elastic_plane()[0][1], lambda: linear_elastic_plane()[1][1], 1e-9),
    ("linear elastic kz", lambda: linear_elastic_plane()[0][2], lambda: linear_elastic_plane()[1][2], 1e-9),
    ("min_steel at the floor", lambda: rc_beam(ny=3, nz=5).min_steel(2.2e6, 5e8), 1.95e-4, 1e-12),
    ("min_steel above the floor", lambda: rc_beam(ny=3, nz=5).min_steel(2.9e6, 5e8), 2.262e-4, 1e-12),
    ("utilization of a zero action", lambda: _lawful_empty().utilization(0, 0, 0), 0.0, 0),
    ("layout row of one", lambda: layout(("row", 1, 0.0, 0.2, 0.05, 3.1e-4, 5e8)).properties().centroid_y, 0.1, 1e-15),
    ("layout row of three, centroid", lambda: layout(("row", 3, -0.1, 0.3, 0.05, 1e-4, 5e8)).properties().centroid_y,
     0.1, 1e-12),
    ("layout mirror Y flips z", lambda: layout(("add_bar", 0.1, 0.2, 1e-4, 5e8), ("add_bar", 0.1, 0.1, 3e-4, 5e8),
                                               ("mirror", "y")).properties().centroid_z, 0.0, 1e-15),
    ("layout mirror Z flips y", lambda: layout(("add_bar", 0.1, 0.2, 1e-4, 5e8), ("mirror", "Z"),
                                               ("add_bar", 0.3, 0.2, 2e-4, 5e8)).properties().centroid_y, 0.15, 1e-12),
    ("box area", lambda: box().compute().area, 0.104, 1e-12),
    ("box iy", lambda: box().compute().iy, 0.022, 1e-12),
    ("box J (Bredt)", lambda: box().compute().j, 4 * 2.0**2 / (2 * 2 / 0.02 + 2 * 1 / 0.012), 1e-12),
    ("box shear centre y", lambda: box().compute().shear_centre[0], 0.0, 1e-12),
    ("box shear centre z", lambda: box().compute().shear_centre[1], 0.0, 1e-12),
    ("box warping constant", lambda: box().compute().warping_constant, box_warping(), 1e-9),
    ("channel shear centre from the web", lambda: channel().centroid[0] + channel().shear_centre[0],
     -3 * 1.0**2 / (2.0 + 6 * 1.0), 1e-9),
    ("channel warping constant", lambda: channel().warping_constant,
     0.01 * 1.0**3 * 2.0**2 * (3 * 1.0 + 2 * 2.0) / (12 * (6 * 1.0 + 2.0)), 1e-9),
    ("two 1 x 1 cells twist like one 2 x 1", lambda: two_cells_and_one()[0], lambda: two_cells_and_one()[1], 1e-9),
    ("polygon with a void: area", lambda: polygon(SQUARE_2, [square(0.5)]).compute().area, 3.0, 1e-15),
    ("polygon with a void: iy", lambda: polygon(SQUARE_2, [square(0.5)]).compute().iy, 1.25, 1e-15),
    ("polygon with a void: iz", lambda: polygon(SQUARE_2, [square(0.5)]).compute().iz, 1.25, 1e-15),
    ("polygon with vertices along a sloped side", lambda: polygon(SLOPED_SIDE).compute().area, shoelace(SLOPED_SIDE),
     1e-12),
    ("hollow polygon of 2 x 20,000 vertices", lambda: polygon(regular(20_000, 1.0), [regular(20_000, 0.5, 0.01, -0.02)])
     .compute().area, regular_area(20_000, 1.0) - regular_area(20_000, 0.5), 1e-12),
]


def _lawful_empty():
    s = b.RcSection()
    s.set_concrete(FCD, 0.002, 0.0035, 2.0, ES)
    return s


@pytest.mark.parametrize("label, compute, expected, rel", VALUES, ids=[v[0] for v in VALUES])
def test_values(label, compute, expected, rel):
    got = compute()
    expected = expected() if callable(expected) else expected
    if expected == 0.0:
        assert abs(got) <= rel
    else:
        assert got == pytest.approx(expected, rel=rel)


def test_biaxial_capacity_lies_on_the_action_ray():
    s = rc_beam(ny=30, nz=60, top=2, b_=0.3, h=0.6)
    action = (-800e3, -150e3, 60e3)
    cap = s.capacity(*action)
    cross = (
        cap[1] * action[2] - cap[2] * action[1],
        cap[2] * action[0] - cap[0] * action[2],
        cap[0] * action[1] - cap[1] * action[0],
    )
    assert math.hypot(*cross) <= 1e-9 * math.hypot(*cap) * math.hypot(*action)
    assert sum(c * a for c, a in zip(cap, action)) > 0.0
    assert s.utilization(*action) == pytest.approx(math.hypot(*action) / math.hypot(*cap), rel=1e-12)


def test_state_verdict_and_section_builder():
    s = rc_beam(ny=10, nz=50, top=2)
    eps0, ky, kz, converged = s.solve_state(-500e3, -50e3, 0.0)
    assert converged is True and ky < 0.0 and eps0 < 0.0
    assert s.verdict(0.0, 0.0, 0.0) == ("OK", "ULS interaction utilization (N,My,Mz)", 0.0, "", 1.0, "EN 1992-1-1 §6.1")
    cap = s.capacity(0.0, -1.0, 0.0)
    over = s.verdict(0.0, 1.1 * cap[1], 0.0)
    assert over[0] == "NOT OK" and over[2] == pytest.approx(1.1, rel=1e-12) and over[4] < 0.0
    # The grid is columns outer; add_fiber extends it; ny = 0 empties it.
    g = b.RcSection()
    g.set_concrete(FCD, 0.002, 0.0035, 2.0, ES)
    g.set_concrete_rectangle(0.3, 0.5, 2, 1)
    assert g.min_steel(2.2e6, 5e8) == pytest.approx(0.0013 * 0.15, rel=1e-12)
    g.add_fiber(0.0, 0.0, 0.15)
    assert g.min_steel(2.2e6, 5e8) == pytest.approx(0.0013 * 0.30, rel=1e-12)
    g.set_concrete_rectangle(0.3, 0.5, 0, 7)
    with pytest.raises(ValueError, match=r"^interaction-surface"):
        g.min_steel(2.2e6, 5e8)


def test_layout_rows_mirrors_and_reprs():
    lay = layout(("row", 3, -0.1, 0.1, 0.05, 1e-4, 5e8), ("row", 0, -0.1, 0.1, 0.05, 1e-4, 5e8))
    assert lay.bar_count() == 3
    lay.mirror("Y")
    props = lay.properties()
    assert (props.bar_count, props.total_area) == (6, pytest.approx(6e-4, rel=1e-15))
    assert (props.centroid_y, props.centroid_z) == (pytest.approx(0.0, abs=1e-15), pytest.approx(0.0, abs=1e-15))
    assert repr(b.RebarLayout()) == "RebarLayout(bars=0)"
    assert repr(lay) == "RebarLayout(bars=6)"
    two = layout(("add_bar", 0.1, 0.05, 1e-4, 5e8), ("add_bar", -0.1, 0.05, 1e-4, 5e8)).properties()
    assert repr(two) == "LayoutProperties(total_area=0.000200, centroid_y=0.000000, centroid_z=0.050000, bar_count=2)"
    with pytest.raises(AttributeError):
        two.total_area = 1.0
    for cls in (b.LayoutProperties, b.ThinWallProperties, b.PolygonProperties):
        with pytest.raises(TypeError):
            cls()


def test_thinwall_properties_and_to_props():
    g = box()
    assert [g.add_node(0.0, 0.0) for _ in range(2)] == [4, 5]
    assert (b.ThinWallSection().add_branch(0, 1, 0.1), b.ThinWallSection().add_cell([])) == (0, 0)
    p = box().compute()
    props = p.to_props()
    assert len(props) == 11 and props[6] == p.iy + p.iz
    assert props[:6] == (p.area, p.a_sy, p.a_sz, p.j, p.iy, p.iz)
    assert props[7:] == p.extreme_fibres == pytest.approx((1.0, 1.0, 0.5, 0.5), rel=1e-15)
    assert p.principal[1] >= p.principal[2]
    m = b.Model()
    m.add_section(*props)  # the argument order of add_section
    # A single straight wall on the line z = 0: no bending about z-extreme fibres, no shear area in z.
    flat = walls([(0.0, 0.0), (2.0, 0.0)], [(0, 1, 0.01)]).compute()
    assert flat.extreme_fibres[2:] == (0.0, 0.0)
    assert flat.to_props()[1:3] == (flat.a_sy, flat.a_sz)
    assert None in (flat.a_sy, flat.a_sz)


def test_renumbered_and_split_box_changes_nothing():
    one, other = box().compute(), box_renumbered_and_split().compute()
    for name in ("area", "iy", "iz", "iyz", "j", "warping_constant", "a_sy", "a_sz"):
        assert getattr(other, name) == pytest.approx(getattr(one, name), rel=1e-12, abs=1e-15), name
    assert other.shear_centre == pytest.approx(one.shear_centre, abs=1e-12)
    assert other.centroid == pytest.approx(one.centroid, abs=1e-12)


def test_polygon_winding_is_free():
    ccw = polygon(SQUARE_2, [square(0.25, 0.5, 0.25)]).compute()
    cw = polygon(SQUARE_2[::-1], [square(0.25, 0.5, 0.25)[::-1]]).compute()
    for name in ("area", "centroid", "iy", "iz", "iyz", "principal"):
        assert getattr(cw, name) == pytest.approx(getattr(ccw, name), rel=1e-14, abs=1e-15), name
    p = b.PolygonSection()
    assert [p.add_vertex(0.0, 0.0), p.add_vertex(1.0, 0.0), p.add_void([]), p.add_void([(0.1, 0.1)])] == [0, 1, 0, 1]


def ducts_beside_a_hole(in_its_box):
    """A square with a round hole of 8,000 vertices and 900 octagonal ducts in a corner of the
    square: inside the hole's bounding box, or beyond it."""
    side, step = 30, 0.2 / 30
    corner = 0.75 if in_its_box else 1.2
    ducts = [regular(8, step / 3, corner + step * (k % side), corner + step * (k // side)) for k in range(side**2)]
    area = 16.0 - regular_area(8_000, 1.0) - side**2 * regular_area(8, step / 3)
    return polygon(square(2.0), [regular(8_000, 1.0)] + ducts), area


def hollow_circle(repeats):
    """A circle of 30,000 vertices, or of 10,000 each given three times, with a hole of 10,000."""
    outer = [p for p in regular(30_000 // repeats, 1.0) for _ in range(repeats)]
    return polygon(outer, [regular(10_000, 0.5)]), regular_area(30_000 // repeats, 1.0) - regular_area(10_000, 0.5)


# A section and its twin of as many vertices, which the grids of edges make cost about the same;
# comparing each edge with every edge in the way (a grid of the hole's edges for each duct, every
# zero-length edge for each edge of the hole) cost some fifty times the twin and more.
TWINS = [
    ("ducts in the box of a large hole", lambda: ducts_beside_a_hole(True), lambda: ducts_beside_a_hole(False)),
    ("outline with every vertex repeated", lambda: hollow_circle(3), lambda: hollow_circle(1)),
]


@pytest.mark.parametrize("label, section, twin", TWINS, ids=[t[0] for t in TWINS])
def test_polygon_checks_cost_what_a_twin_of_as_many_vertices_costs(label, section, twin):
    sections = [section(), twin()]
    seconds = [[], []]
    for _ in range(3):
        for (polygon_section, area), runs in zip(sections, seconds):
            start = time.thread_time()  # CPU seconds: a busy machine holds back either run alike
            assert polygon_section.compute().area == pytest.approx(area, rel=1e-12)
            runs.append(time.thread_time() - start)
    assert min(seconds[0]) < 5 * min(seconds[1])


def test_resal():
    assert b.thinwall_resal(100.0, []) == (0.0, 100.0, 0.0)
    assert b.thinwall_resal(0.0, [(0.01, 0.1, 2e8)]) == pytest.approx((2e5, -2e5, None))
    assert b.thinwall_resal(-0.0, [(0.01, 0.1, 2e8)])[2] is None
    assert b.thinwall_resal(1e6, [(0.01, 0.1, 2e8), (0.02, -0.05, -1e8)]) == pytest.approx((3e5, 7e5, 0.3))


# --- the bounded grid and row --------------------------------------------------------------------

BIG = 2**32


@pytest.mark.parametrize(
    "ny, nz",
    [(10**6, 10**6), (BIG, BIG), (BIG, 1), (1, 10**6 + 1), (1001, 1000), (2**64 - 1, 2**64 - 1)],
)
def test_oversized_grid_is_refused_at_once_and_changes_nothing(ny, nz):
    s = _lawful_empty()
    s.set_concrete_rectangle(0.3, 0.5, 3, 5)
    start = time.process_time()
    with pytest.raises(ValueError) as err:
        s.set_concrete_rectangle(0.3, 0.5, ny, nz)
    assert time.process_time() - start < 5.0  # CPU seconds: refused before any fibre is made
    assert str(err.value) == f"concrete grid of {ny} x {nz} fibres exceeds the limit of 1000000"
    assert s.min_steel(2.2e6, 5e8) == pytest.approx(0.0013 * 0.15, rel=1e-12)  # the 15 fibres are intact


@pytest.mark.parametrize("count", [10**6 + 1, BIG, 2**64 - 1])
def test_oversized_row_is_refused_at_once_and_changes_nothing(count):
    lay = layout(("add_bar", 0.0, 0.0, 1e-4, 5e8))
    start = time.process_time()
    with pytest.raises(ValueError) as err:
        lay.row(count, -0.1, 0.1, 0.05, 1e-4, 5e8)
    assert time.process_time() - start < 5.0  # CPU seconds: refused before any fibre is made
    assert str(err.value) == f"rebar row of {count} bars exceeds the limit of 1000000"
    assert lay.bar_count() == 1


def test_limits_themselves_are_accepted():
    s = _lawful_empty()
    s.set_concrete_rectangle(1.0, 1.0, 1000, 1000)
    assert s.min_steel(2.2e6, 5e8) == pytest.approx(0.0013, rel=1e-9)
    s.set_concrete_rectangle(1.0, 1.0, 0, BIG)  # no fibre at all
    with pytest.raises(ValueError, match="^interaction-surface"):
        s.min_steel(2.2e6, 5e8)
    lay = b.RebarLayout()
    lay.row(10**6, 0.0, 1.0, 0.0, 1e-6, 5e8)
    assert lay.bar_count() == 10**6


# --- refusals ------------------------------------------------------------------------------------


def _no_law():
    s = b.RcSection()
    s.set_concrete_rectangle(0.3, 0.5, 2, 2)
    s.add_rebar(0.0, -0.2, 1e-4, 5e8)
    return s


def _with_law(setter, *args):
    s = rc_beam(ny=2, nz=10)
    getattr(s, setter)(*args)
    return s


ZERO_STEEL_E = LAW_PARAMETER.format("steel_e")
ZERO_STEEL = ("set_concrete", FCD, 0.002, 0.0035, 2.0, 0.0)
BILINEAR = ("set_concrete_bilinear", 30e9, 20e6, ES)
ELASTIC = ("set_concrete_linear_elastic", 30e9, ES)
NODE_UNUSED = [(-1.0, 0.0), (1.0, 0.0), (5.0, 5.0)]
U_SHAPE = [(-2, -2), (2, -2), (2, 2), (1, 2), (1, 0), (-1, 0), (-1, 2), (-2, 2)]

# (label, call, exception type, exact message or None)
ERRORS = [
    *[(f"no law: {m}", (lambda m=m, a=a: getattr(_no_law(), m)(*a)), ValueError, NO_LAW)
      for m, a in [("solve_state", (0, -1, 0)), ("capacity", (0, -1, 0)), ("utilization", (0, -1, 0)),
                   ("verdict", (0, -1, 0)), ("min_steel", (2.2e6, 5e8))]],
    *[(f"steel_e 0: {m}", (lambda m=m: getattr(_with_law(*ZERO_STEEL), m)(0.0, -1e4, 0.0)), ValueError, ZERO_STEEL_E)
      for m in ("solve_state", "capacity", "utilization", "verdict")],
    ("eps_cu2 below eps_c2", lambda: _lawful_empty().set_concrete(FCD, 0.0035, 0.002, 2.0, ES), ValueError,
     LAW_PARAMETER.format("eps_cu2")),
    ("NaN fcd", lambda: _lawful_empty().set_concrete(math.nan, 0.002, 0.0035, 2.0, ES), ValueError,
     LAW_PARAMETER.format("fcd")),
    ("bilinear fy", lambda: _lawful_empty().set_concrete_bilinear(30e9, 0.0, ES), ValueError, LAW_PARAMETER.format("fy")),
    ("elastic e", lambda: _lawful_empty().set_concrete_linear_elastic(-1.0, ES), ValueError, LAW_PARAMETER.format("e")),
    ("capacity on bilinear", lambda: _with_law(*BILINEAR).capacity(0, -1, 0), ValueError, NO_ULTIMATE),
    ("capacity on linear elastic", lambda: _with_law(*ELASTIC).capacity(0, -1, 0), ValueError, NO_ULTIMATE),
    ("non-finite action", lambda: rc_beam(ny=2, nz=10).solve_state(math.inf, 0, 0), ValueError,
     "non-finite section action component: N"),
    ("min_steel fctm", lambda: rc_beam(ny=2, nz=10).min_steel(0.0, 5e8), ValueError, LAW_PARAMETER.format("fctm")),
    ("min_steel fyk", lambda: rc_beam(ny=2, nz=10).min_steel(2.2e6, math.inf), ValueError, LAW_PARAMETER.format("fyk")),
    ("min_steel without fibres", lambda: _lawful_empty().min_steel(2.2e6, 5e8), ValueError, NO_BRACKET),
    ("grid count negative", lambda: _lawful_empty().set_concrete_rectangle(0.3, 0.5, -1, 2), OverflowError, None),
    ("grid count float", lambda: _lawful_empty().set_concrete_rectangle(0.3, 0.5, 2.0, 2), TypeError, None),
    ("empty layout", lambda: b.RebarLayout().properties(), ValueError, "rebar layout has no bars"),
    ("second bar of zero area", lambda: layout(("add_bar", 0, 0, 1e-4, 5e8), ("add_bar", 0, 0, 0.0, 5e8)).properties(),
     ValueError, "rebar 1 has non-positive area"),
    ("bar of zero fyk", lambda: layout(("add_bar", 0, 0, 1e-4, 0.0)).properties(), ValueError,
     "rebar 0 has non-positive fyk"),
    ("infinite fyk", lambda: layout(("add_bar", 0, 0, 1e-4, math.inf)).properties(), ValueError,
     "non-finite rebar input: rebar.fyk"),
    ("NaN y", lambda: layout(("add_bar", math.nan, 0, -1.0, math.inf)).properties(), ValueError,
     "non-finite rebar input: rebar.y"),
    *[(f"mirror axis {axis!r}", (lambda axis=axis: b.RebarLayout().mirror(axis)), ValueError,
       f"unknown reflection axis '{axis}' (use 'Y' to flip z, or 'Z' to flip y)") for axis in ("YZ", "x", "")],
    ("mirror axis not a string", lambda: b.RebarLayout().mirror(1), TypeError, None),
    ("row count negative", lambda: b.RebarLayout().row(-1, 0, 1, 0, 1e-4, 5e8), OverflowError, None),
    ("row count float", lambda: b.RebarLayout().row(2.0, 0, 1, 0, 1e-4, 5e8), TypeError, None),
    ("no branches", lambda: b.ThinWallSection().compute(), ValueError, "wall graph has no branches"),
    ("missing node", lambda: walls(BOX_NODES, [(0, 4, 0.01)]).compute(), ValueError, "branch 0 references missing node 4"),
    ("missing branch", lambda: walls(BOX_NODES, [(0, 1, 0.01)], [[(0, 1), (7, 1)]]).compute(), ValueError,
     "cell 0 references missing branch 7"),
    ("zero thickness", lambda: walls(BOX_NODES, [(0, 1, 0.01), (1, 2, 0.0)]).compute(), ValueError,
     "branch 1 has non-positive thickness 0"),
    ("zero length", lambda: walls(BOX_NODES + [(-1.0, -0.5)], [(0, 4, 0.01)]).compute(), ValueError,
     "branch 0 has zero length"),
    ("non-finite node", lambda: walls([(0.0, math.nan), (1.0, 0.0)], [(0, 1, 0.01)]).compute(), ValueError,
     "non-finite input: node.z"),
    ("open cell", lambda: walls(BOX_NODES, [(0, 1, 0.01), (1, 2, 0.01), (2, 3, 0.01)],
                                [[(0, 1), (1, 1), (2, 1)]]).compute(), ValueError, "cell 0 does not close"),
    ("clockwise cell", lambda: box(CW).compute(), ValueError, "cell 0 has non-positive enclosed area -2"),
    ("node used by no branch", lambda: walls(NODE_UNUSED, [(0, 1, 0.01)]).compute(), ValueError,
     "non-finite input: sectorial omega (disconnected graph)"),
    ("cell edge sign 128", lambda: b.ThinWallSection().add_cell([(0, 128)]), OverflowError, None),
    ("cell edge sign -129", lambda: b.ThinWallSection().add_cell([(0, -129)]), OverflowError, None),
    ("cell edge negative branch", lambda: b.ThinWallSection().add_cell([(-1, 1)]), OverflowError, None),
    ("cell edge float sign", lambda: b.ThinWallSection().add_cell([(0, 1.0)]), TypeError, None),
    ("cell edge as a list", lambda: b.ThinWallSection().add_cell([[0, 1]]), TypeError, None),
    ("cell edge of three", lambda: b.ThinWallSection().add_cell([(0, 1, 1)]), ValueError,
     "expected tuple of length 2, but got tuple of length 3"),
    ("cell as a string", lambda: b.ThinWallSection().add_cell("01"), TypeError, "Can't extract `str` to `Vec`"),
    ("two vertices", lambda: polygon([(0, 0), (1, 0)]).compute(), ValueError,
     "polygon exterior has fewer than three vertices"),
    ("collinear exterior", lambda: polygon([(0, 0), (1, 0), (2, 0)]).compute(), ValueError,
     "polygon encloses non-positive net area 0"),
    ("non-finite vertex", lambda: polygon([(0, 0), (1, 0), (1, math.inf)]).compute(), ValueError,
     "non-finite input: polygon vertex"),
    ("void outside", lambda: polygon(SQUARE_2, [square(0.5, 3.0)]).compute(), ValueError,
     "polygon void 0 is not strictly inside the exterior"),
    ("void edge across a notch", lambda: polygon(U_SHAPE, [[(-1.5, 1), (-1.5, -1), (1.5, -1), (1.5, 1)]]).compute(),
     ValueError, "polygon void 0 is not strictly inside the exterior"),
    ("overlapping voids", lambda: polygon(SQUARE_2, [square(0.3, -0.2), square(0.3, 0.2)]).compute(), ValueError,
     "polygon voids 0 and 1 overlap"),
    ("figure-eight", lambda: polygon([(0, 0), (1, 1), (1, 0), (0, 1)]).compute(), ValueError,
     "polygon exterior intersects itself"),
    ("void vertex as a list", lambda: b.PolygonSection().add_void([[0.0, 0.0]]), TypeError, None),
    ("resal v_applied", lambda: b.thinwall_resal(math.nan, []), ValueError, "non-finite Resal quantity: v_applied"),
    ("resal area", lambda: b.thinwall_resal(1.0, [(math.inf, 0.1, 1.0)]), ValueError,
     "non-finite Resal quantity: flange area"),
    ("resal tan_alpha", lambda: b.thinwall_resal(1.0, [(0.1, math.nan, math.nan)]), ValueError,
     "non-finite Resal quantity: flange tan_alpha"),
    ("resal sigma", lambda: b.thinwall_resal(1.0, [(0.01, 0.1, 2e8), (0.01, 0.1, math.nan)]), ValueError,
     "non-finite Resal quantity: flange sigma"),
    ("resal delta_v", lambda: b.thinwall_resal(1.0, [(1e200, 1e200, 1e200)]), ValueError,
     "non-finite Resal quantity: delta_v"),
    ("resal flange of two", lambda: b.thinwall_resal(1.0, [(0.1, 0.2)]), ValueError,
     "expected tuple of length 3, but got tuple of length 2"),
    ("resal flanges a string", lambda: b.thinwall_resal(1.0, "abc"), TypeError, "Can't extract `str` to `Vec`"),
]


@pytest.mark.parametrize("label, call, exc, message", ERRORS, ids=[e[0] for e in ERRORS])
def test_refusals(label, call, exc, message):
    with pytest.raises(exc) as err:
        call()
    assert type(err.value) is exc
    if message is not None:
        assert str(err.value) == message


def test_refused_calls_leave_the_builders_as_they_were():
    s = rc_beam(ny=10, nz=50)
    before = s.capacity(0.0, -1.0, 0.0)
    with pytest.raises(ValueError):
        s.set_concrete(FCD, 0.0035, 0.002, 2.0, ES)
    assert s.capacity(0.0, -1.0, 0.0) == before
    lay = layout(("add_bar", 0.0, 0.0, 1e-4, 5e8))
    with pytest.raises(ValueError):
        lay.mirror("x")
    assert lay.bar_count() == 1
    g = b.ThinWallSection()
    with pytest.raises(OverflowError) as err:
        g.add_cell([(0, 1), (1, 200)])
    assert "while processing 'edges'" in err.value.__notes__
    assert g.add_cell([]) == 0  # nothing was appended


class CallsBack:
    """A number whose conversion calls `hook` first, as a conversion hook re-entering the object."""

    def __init__(self, hook):
        self.hook = hook

    def __index__(self):
        self.hook()
        return 1

    def __float__(self):
        self.hook()
        return 1.0


@pytest.mark.parametrize(
    "make, call, reenter, message",
    [
        (_lawful_empty, lambda s, x: s.add_fiber(0.0, 0.0, x), lambda s: s.min_steel(2.2e6, 5e8),
         "Already mutably borrowed"),
        (_lawful_empty, lambda s, x: s.set_concrete_rectangle(0.3, 0.5, x, 1), lambda s: s.add_rebar(0, 0, 1, 1),
         "Already borrowed"),
        (b.RebarLayout, lambda s, x: s.row(x, 0, 1, 0, 1e-4, 5e8), lambda s: s.bar_count(), "Already mutably borrowed"),
        (b.ThinWallSection, lambda s, x: s.add_cell([(x, 1)]), lambda s: s.add_node(0, 0), "Already borrowed"),
        (b.PolygonSection, lambda s, x: s.add_vertex(x, 0.0), lambda s: s.compute(), "Already mutably borrowed"),
    ],
)
def test_builders_hold_the_object_while_converting(make, call, reenter, message):
    obj = make()
    with pytest.raises(RuntimeError, match=f"^{message}"):
        call(obj, CallsBack(lambda: reenter(obj)))
