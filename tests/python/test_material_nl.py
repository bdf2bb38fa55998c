"""Model.solve_material_nl and MaterialNlResults: fibre cantilevers of real laws against the
closed form and the plastic moment, the queries on the converged state, and the refusals behind the
method's prefix."""

import inspect
import re

import pytest

import brasquel

E = 2.0e11
L = 2.0
B, H = 0.2, 0.4
P = -1.0e4
PREFIX = "material-NL analysis failed: "


def rectangle(ny=4, nz=10):
    dy, dz = B / ny, H / nz
    return [(-B / 2 + (i + 0.5) * dy, -H / 2 + (j + 0.5) * dz, dy * dz, 0) for i in range(ny) for j in range(nz)]


@pytest.fixture
def cantilever():
    """Bar 1 clamped at node 1, a fibre bar of elastic steel; bar 2 a linear extension to node 3."""
    m = brasquel.Model()
    for x in (0.0, L, 2 * L):
        m.add_node(x, 0.0, 0.0)
    fibers = rectangle()
    iy = sum(z * z * a for _, z, a, _ in fibers)
    iz = sum(y * y * a for y, _, a, _ in fibers)
    mat = m.add_material(E, 0.3)
    sec = m.add_section(sx=B * H, ix=0.229 * B**3 * H, iy=iy, iz=iz)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat)
    m.support(1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(3, fz=P)
    m.add_fiber_bar(1, fibers, [brasquel.fiber_law_ec3_bilinear(E, 1e30)])
    return m, iy


NU = 0.3
FY = 355e6
MP = FY * B * H**2 / 4  # sum |z| A = b h^2 / 4 exactly for an even number of layers
SHEAR_AREA = 5 / 6 * B * H


def one_bar_cantilever(p, law, points=5):
    """A single fibre bar of length L with shear areas, clamped at node 1, loaded along z at node 2."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(L, 0.0, 0.0)
    fibers = rectangle()
    iy = sum(z * z * a for _, z, a, _ in fibers)
    iz = sum(y * y * a for y, _, a, _ in fibers)
    sec = m.add_section(sx=B * H, sy=SHEAR_AREA, sz=SHEAR_AREA, ix=0.229 * B**3 * H, iy=iy, iz=iz)
    m.add_bar(1, 2, sec, m.add_material(E, NU))
    m.support(1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, fz=p)
    m.add_fiber_bar(1, fibers, [law], points=points)
    return m, iy


@pytest.mark.parametrize("points", [3, 4, 5, 6, 7])
def test_elastic_tip_with_shear_flexibility(points):
    m, iy = one_bar_cantilever(P, brasquel.fiber_law_ec3_bilinear(E, FY), points)
    g = E / (2 * (1 + NU))
    tip = P * L**3 / (3 * E * iy) + P * L / (g * SHEAR_AREA)
    assert m.solve_material_nl().node_disp(2, "dz") == pytest.approx(tip, rel=1e-9)


@pytest.mark.parametrize("substeps", [1, 4])
def test_below_the_plastic_moment_it_converges(substeps):
    m, _ = one_bar_cantilever(-0.95 * MP / L, brasquel.fiber_law_ec3_bilinear(E, FY))
    r = m.solve_material_nl(substeps=substeps)
    assert abs(r.bar_basic_force(1)[4]) == pytest.approx(0.95 * MP, rel=1e-9)
    assert r.reaction(1, "ry") == pytest.approx(-0.95 * MP, rel=1e-9)


def test_beyond_the_plastic_moment_it_fails_at_the_last_substep():
    m, _ = one_bar_cantilever(-1.05 * MP / L, brasquel.fiber_law_ec3_bilinear(E, FY))
    with pytest.raises(ValueError) as info:
        m.solve_material_nl(substeps=4, max_iterations=2)
    number = r"\d\.\d{3}e-?\d+"
    assert re.fullmatch(
        re.escape(PREFIX) + r"material-NL Newton: no convergence in substep 4/4 after 2 iterations "
        rf"\(residual {number} > tol {number}\); the load may exceed the collapse mechanism \u2014 try more substeps",
        str(info.value)), str(info.value)


def two_bar_beam(far_end, factor):
    """Two fibre bars over a span of 4, clamped at node 1, node 3 held by `far_end`, loaded down at
    mid-span by `factor` times the collapse load (6 Mp/L propped, 8 Mp/L clamped at both ends)."""
    m = brasquel.Model()
    for x in (0.0, 2.0, 4.0):
        m.add_node(x, 0.0, 0.0)
    fibers = rectangle()
    iy = sum(z * z * a for _, z, a, _ in fibers)
    iz = sum(y * y * a for y, _, a, _ in fibers)
    sec = m.add_section(sx=B * H, sy=SHEAR_AREA, sz=SHEAR_AREA, ix=0.229 * B**3 * H, iy=iy, iz=iz)
    mat = m.add_material(E, NU)
    for bar in ((1, 2), (2, 3)):
        m.add_fiber_bar(m.add_bar(*bar, sec, mat), fibers, [brasquel.fiber_law_ec3_bilinear(E, FY)])
    m.support(1, "dx dy dz rx ry rz")
    m.support(3, far_end)
    collapse = (6 if far_end == "dx dy dz" else 8) * MP / 4.0
    m.load_case().nodal_force(2, fz=-factor * collapse)
    return m


PINNED, CLAMPED = "dx dy dz", "dx dy dz rx ry rz"


def beam_between_columns(column_e, factor):
    """A plastic beam of span 6 between two elastic fibre columns 4 high and 2 m square of modulus
    `column_e`, the feet clamped, loaded down at mid-span by `factor` times 8 Mp/6 (the collapse
    load of the beam clamped at both ends, which columns far stiffer than the beam make it)."""
    m = brasquel.Model()
    feet = (m.add_node(0.0, 0.0, 0.0), m.add_node(6.0, 0.0, 0.0))
    heads = (m.add_node(0.0, 0.0, 4.0), m.add_node(6.0, 0.0, 4.0))
    middle = m.add_node(3.0, 0.0, 4.0)
    beam_fibers, column_fibers = rectangle(), [(y * 10, z * 5, a * 50, 0) for y, z, a, _ in rectangle()]
    beam = m.add_section(sx=B * H, sy=SHEAR_AREA, sz=SHEAR_AREA, ix=0.229 * B**3 * H,
                         iy=sum(z * z * a for _, z, a, _ in beam_fibers), iz=sum(y * y * a for y, _, a, _ in beam_fibers))
    column = m.add_section(sx=4.0, sy=10 / 3, sz=10 / 3, ix=2.25, iy=sum(z * z * a for _, z, a, _ in column_fibers),
                           iz=sum(y * y * a for y, _, a, _ in column_fibers))
    steel, stiff = m.add_material(E, NU), m.add_material(column_e, NU)
    for foot, head in zip(feet, heads):
        m.add_fiber_bar(m.add_bar(foot, head, column, stiff), column_fibers,
                        [brasquel.fiber_law_ec3_bilinear(column_e, 1e40)])
        m.support(foot, CLAMPED)
    for a, b in ((heads[0], middle), (middle, heads[1])):
        m.add_fiber_bar(m.add_bar(a, b, beam, steel), beam_fibers, [brasquel.fiber_law_ec3_bilinear(E, FY)])
    for node in (*heads, middle):
        m.support(node, "dy rx rz")
    m.load_case().nodal_force(middle, fz=-factor * 8 * MP / 6.0)
    return m


# Past collapse the nested iterations (Newton, its line search, the element, the sections) each ran
# out their caps before the error came: 5 to 7 minutes. Newton now stops once the residual shows the
# load cannot be carried, some 10 to 15 iterations in, far short of its cap of 60.
@pytest.mark.parametrize(
    "build, substeps, level",
    [
        (lambda: one_bar_cantilever(-1.05 * MP / L, brasquel.fiber_law_ec3_bilinear(E, FY))[0], 4, "4/4"),
        (lambda: two_bar_beam(PINNED, 1.03), 1, "1/1"),
        (lambda: two_bar_beam(PINNED, 1.03), 10, "10/10"),
        (lambda: two_bar_beam(CLAMPED, 1.1), 1, "1/1"),
        # Columns 1e9 times stiffer than steel: their element and station iterations were allowed
        # to stop 1e-15 of their E·A away from their targets, far above the load the beam cannot carry.
        (lambda: beam_between_columns(1e9 * E, 1.01), 1, "1/1"),
        (lambda: beam_between_columns(1e9 * E, 1.5), 4, "3/4"),
    ],
)
def test_beyond_collapse_newton_stops_well_short_of_its_cap(build, substeps, level):
    m = build()
    with pytest.raises(ValueError, match=re.escape(PREFIX + "material-NL Newton: no convergence in substep " + level)) as info:
        m.solve_material_nl(substeps=substeps)
    iterations = int(re.search(r" after (\d+) iterations ", str(info.value)).group(1))
    assert iterations <= 30
    # The residual left is the load the mechanism cannot carry, far above any rounding.
    residual, tol = map(float, re.search(r"\(residual (\S+) > tol (\S+)\)", str(info.value)).groups())
    assert residual > 1e3 * tol


def tall_frame(storeys, fibre_storeys):
    """An elastic steel frame on a 4 x 4 grid of columns 6 m apart, storeys of 3.5 m: the columns of
    the lowest `fibre_storeys` storeys are fibre bars (16 a storey), the others and the beams
    linear; at every floor node a lateral load rising with height and a gravity load."""
    m = brasquel.Model()
    ids = {}
    for k in range(storeys + 1):
        for i in range(4):
            for j in range(4):
                ids[k, i, j] = m.add_node(6.0 * i, 6.0 * j, 3.5 * k)
    side = 0.6
    fibers = [(-side / 2 + (i + 0.5) * side / 4, -side / 2 + (j + 0.5) * side / 6, side * side / 24, 0)
              for i in range(4) for j in range(6)]
    mat = m.add_material(2.1e11, 0.3)
    column = m.add_section(sx=side * side, ix=0.141 * side**4, iy=sum(z * z * a for _, z, a, _ in fibers),
                           iz=sum(y * y * a for y, _, a, _ in fibers))
    beam = m.add_section(sx=0.21, ix=0.02, iy=0.3**3 * 0.7 / 12, iz=0.3 * 0.7**3 / 12)
    law = [brasquel.fiber_law_ec3_bilinear(2.1e11, 1e30)]
    for i in range(4):
        for j in range(4):
            m.support(ids[0, i, j], "dx dy dz rx ry rz")
    for k in range(storeys):
        for i in range(4):
            for j in range(4):
                bar = m.add_bar(ids[k, i, j], ids[k + 1, i, j], column, mat)
                if k < fibre_storeys:
                    m.add_fiber_bar(bar, fibers, law)
                if i < 3:
                    m.add_bar(ids[k + 1, i, j], ids[k + 1, i + 1, j], beam, mat)
                if j < 3:
                    m.add_bar(ids[k + 1, i, j], ids[k + 1, i, j + 1], beam, mat)
    load = m.load_case()
    for k in range(1, storeys + 1):
        for i in range(4):
            for j in range(4):
                load.nodal_force(ids[k, i, j], fx=1.0e4 * k / storeys, fz=-5.0e4)
    return m, ids[storeys, 3, 3]


# Far from collapse the residual stops at what the internal forces are known to: tall frames
# (their columns carry 1e6-1e7 N, known to the element's stopping tolerance) and a tiny load. Each
# is an elastic answer: the linear one.
@pytest.mark.parametrize(
    "build, substeps",
    [
        (lambda: tall_frame(70, 70), 2),
        (lambda: tall_frame(100, 100), 1),
        (lambda: tall_frame(80, 1), 2),
        (lambda: (one_bar_cantilever(-1e-8, brasquel.fiber_law_ec3_bilinear(E, FY))[0], 2), 1),
    ],
    ids=["70 storeys", "100 storeys", "80 storeys, fibre ground floor", "tiny load"],
)
def test_far_from_collapse_it_is_never_refused(build, substeps):
    m, node = build()
    r = m.solve_material_nl(substeps=substeps)
    linear = m.solve()
    for c in ("dx", "dz"):
        assert r.node_disp(node, c) == pytest.approx(linear.node_disp(node, c), rel=1e-8)


# Columns 1e9 to 1e16 times stiffer than steel strain far less than the beam: their elements resolve
# those strains relative to their own deformations, so the load reaches the feet (a state whose
# columns carry nothing is no answer) short of collapse, and beyond it the beam is refused.
@pytest.mark.parametrize("column_e", [1e9 * E, 1e13 * E, 1e16 * E], ids=["1e9", "1e13", "1e16"])
def test_stiff_columns_carry_the_load_to_the_feet(column_e):
    with pytest.raises(ValueError, match=re.escape(PREFIX + "material-NL Newton: no convergence in substep 1/1")):
        beam_between_columns(column_e, 1.5).solve_material_nl()
    r = beam_between_columns(column_e, 0.95).solve_material_nl()
    assert r.reaction(1, "dz") + r.reaction(2, "dz") == pytest.approx(0.95 * 8 * MP / 6.0, rel=1e-9)


def elastic_column(p, load, force_unit=1.0, length_unit=1.0):
    """A steel column 4 m high in two fibre bars, clamped at its foot, under load·p N at its head,
    in units of `force_unit` N and `length_unit` m: four fibres carry exactly its A, Iy and Iz."""
    area, iy, iz = 1.2e-2 * length_unit**-2, 3e-4 * length_unit**-4, 1e-4 * length_unit**-4
    stress_unit = force_unit / length_unit**2
    m = brasquel.Model()
    for z in (0.0, 2.0, 4.0):
        m.add_node(0.0, 0.0, z / length_unit)
    fibers = [(sy * (iz / area) ** 0.5, sz * (iy / area) ** 0.5, area / 4, 0) for sy in (-1, 1) for sz in (-1, 1)]
    section = m.add_section(sx=area, ix=2e-4 * length_unit**-4, iy=iy, iz=iz)
    steel = m.add_material(2.1e11 / stress_unit, 0.3)
    for bar in ((1, 2), (2, 3)):
        m.add_fiber_bar(m.add_bar(*bar, section, steel), fibers,
                        [brasquel.fiber_law_ec3_bilinear(2.1e11 / stress_unit, 1e40)])
    m.support(1, "dx dy dz rx ry rz")
    fx, fy, fz = (c * p / force_unit for c in load)
    m.load_case().nodal_force(3, fx=fx, fy=fy, fz=fz)
    return m


# An elastic structure under any load, in any consistent units, is the linear one, converged in the
# one Newton iteration the linear solve is (its residual within the tolerance, not at a floor).
@pytest.mark.parametrize("units", [(1.0, 1.0), (1e6, 1.0), (1.0, 1e-3)], ids=["N m", "MN m", "N mm"])
@pytest.mark.parametrize("load", [(1.0, 0.0, -3.0), (1.0, 0.3, -2.0)])
@pytest.mark.parametrize("p", [1e3, 1e-3, 1e-6, 1e-7, 1e-9, 1e-150, 1e-300])
def test_an_elastic_column_under_any_load_in_any_units_is_linear(units, load, p):
    m = elastic_column(p, load, *units)
    r = m.solve_material_nl()
    linear = m.solve()
    for c in ("dx", "dy", "dz"):
        assert r.node_disp(3, c) == pytest.approx(linear.node_disp(3, c), rel=1e-9, abs=1e-9 * abs(linear.node_disp(3, "dx")))
    assert r.iterations == 1
    assert r.residual_trace[-1] <= 1e-10 * 3 * p / units[0]


def concrete_column(p, force_unit=1.0):
    """A 0.3 m square concrete column 4 m high in two fibre bars (36 parabola-rectangle fibres, four
    steel bars), clamped at its foot, under (0.1, 0.05, -3)·p N at its head, in units of
    `force_unit` N."""
    m = brasquel.Model()
    for z in (0.0, 2.0, 4.0):
        m.add_node(0.0, 0.0, z)
    side, n = 0.3, 6
    fibers = [(-side / 2 + (i + 0.5) * side / n, -side / 2 + (j + 0.5) * side / n, side * side / n**2, 0)
              for i in range(n) for j in range(n)]
    fibers += [(sy * 0.12, sz * 0.12, 3e-4, 1) for sy in (-1, 1) for sz in (-1, 1)]
    section = m.add_section(sx=side**2, ix=0.141 * side**4, iy=side**4 / 12, iz=side**4 / 12)
    concrete = m.add_material(3e10 / force_unit, 0.2)
    laws = [brasquel.fiber_law_ec2_parabola_rectangle(30e6 / force_unit, 20e6 / force_unit),
            brasquel.fiber_law_ec3_bilinear(2e11 / force_unit, 5e8 / force_unit)]
    for bar in ((1, 2), (2, 3)):
        m.add_fiber_bar(m.add_bar(*bar, section, concrete), fibers, laws)
    m.support(1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(3, fx=0.1 * p / force_unit, fy=0.05 * p / force_unit, fz=-3 * p / force_unit)
    return m


# Under a vanishing load the concrete column's strains are far inside the parabola, where its laws
# are linear to rounding: its head moves in proportion to the load, whatever the load and the
# units. (Small strains lost their stress to rounding in the law: refused at 1e-3 N, at 1e-50 N a
# column of steel bars alone.)
def test_a_concrete_column_under_a_vanishing_load_moves_in_proportion():
    reference = concrete_column(1e-6).solve_material_nl()
    flexibility = [reference.node_disp(3, c) / 1e-6 for c in ("dx", "dy", "dz")]
    for force_unit in (1.0, 1e6):
        for p in (1e-6, 1e-9, 1e-50, 1e-150, 1e-300):
            r = concrete_column(p, force_unit).solve_material_nl()
            assert [r.node_disp(3, c) / p for c in ("dx", "dy", "dz")] == pytest.approx(flexibility, rel=1e-9), \
                (force_unit, p)


# Short of collapse the solve converges to the answers it gave before it learned to stop early
# (basic forces [N, T, Mz1, Mz2, My1, My2] of bar 1, deflection under the load).
@pytest.mark.parametrize(
    "build, substeps, dz, my",
    [
        (lambda: one_bar_cantilever(-0.999 * MP / L, brasquel.fiber_law_ec3_bilinear(E, FY))[0], 1,
         -0.0341724564786481, (-2837160.000000001, 0.0)),
        (lambda: one_bar_cantilever(-0.999 * MP / L, brasquel.fiber_law_ec3_bilinear(E, FY))[0], 4,
         -0.03417245647864804, (-2837160.0000000005, 0.0)),
        (lambda: two_bar_beam(PINNED, 0.97), 1, -0.01698693025252969, (-2787796.504030656, -2738301.747984674)),
        (lambda: two_bar_beam(PINNED, 0.97), 10, -0.016986930252529675, (-2787796.5040306556, -2738301.747984673)),
        (lambda: two_bar_beam(CLAMPED, 0.95), 1, -0.011894959898989902, None),
    ],
)
def test_short_of_collapse_the_answers_stay(build, substeps, dz, my):
    m = build()
    r = m.solve_material_nl(substeps=substeps)
    assert r.iterations <= 10 + 2 * substeps  # a few Newton iterations a substep
    assert r.node_disp(2, "dz") == pytest.approx(dz, rel=1e-9)
    if my is not None:
        q = r.bar_basic_force(1)
        assert q[4:] == pytest.approx(my, rel=1e-9, abs=1e-9 * abs(my[0]))


def test_elastic_cantilever_and_queries(cantilever):
    m, iy = cantilever
    r = m.solve_material_nl(substeps=2)
    length = 2 * L
    assert r.node_disp(3, "dz") == pytest.approx(P * length**3 / (3 * E * iy), rel=1e-9)
    assert r.node_disp(3, "DZ") == r.node_disp(3, "dz")
    assert r.reaction(1, "dz") == pytest.approx(-P, rel=1e-9)
    q = r.bar_basic_force(1)
    assert len(q) == 6 and all(isinstance(v, float) for v in q)
    assert abs(q[4]) == pytest.approx(abs(P) * length, rel=1e-9)
    stations = r.bar_section_states(1)
    assert [s[0] for s in stations] == pytest.approx([0.0, 0.1727, 0.5, 0.8273, 1.0], abs=1e-4)
    xi, plane, forces = stations[0]
    assert len(plane) == 3 and len(forces) == 3
    assert isinstance(r.iterations, int) and r.iterations >= 2
    trace = r.residual_trace
    assert len(trace) >= 4 and trace is not r.residual_trace
    trace.clear()
    assert r.residual_trace


def test_without_promotions_it_is_the_linear_solve(model):
    for x in (0.0, L):
        model.add_node(x, 0.0, 0.0)
    model.add_bar(1, 2, model.add_section(sx=0.1, ix=1e-3, iy=2e-3, iz=3e-3), model.add_material(3e7))
    model.support(1, "dx dy dz rx ry rz")
    model.load_case().nodal_force(2, fy=5.0)
    r = model.solve_material_nl()
    assert r.node_disp(2, "dy") == pytest.approx(model.solve().node_disp(2, "dy"), rel=1e-10)
    assert r.iterations == 1
    with pytest.raises(ValueError, match="^unknown fiber bar 1$"):
        r.bar_basic_force(1)




@pytest.mark.parametrize(
    "call, message",
    [
        (lambda m: m.solve_material_nl(max_iterations=0), "bad material-NL options: max_iterations must be >= 1"),
        (lambda m: m.solve_material_nl(tol_abs=-1.0), "bad material-NL options: tol_abs must be finite and >= 0"),
        (lambda m: m.solve_material_nl(substeps=10**7),
         "bad material-NL options: substeps × (max_iterations + 1) must not exceed 10000000"),
        (lambda m: (m.load_case(), m.solve_material_nl()),
         "material-NL analysis is nonlinear: exactly one load case is required (got 2; no superposition)"),
        (lambda m: (m.add_fiber_bar(9, rectangle(), []), m.solve_material_nl()), "fiber spec references unknown bar 9"),
    ],
)
def test_engine_refusals(cantilever, call, message):
    m, _ = cantilever
    with pytest.raises(ValueError) as info:
        call(m)
    assert str(info.value) == PREFIX + message


def test_queries_and_conversions(cantilever):
    m, _ = cantilever
    r = m.solve_material_nl()
    with pytest.raises(ValueError, match="^unknown node 7$"):
        r.node_disp(7, "dx")
    with pytest.raises(ValueError, match="^unknown fiber bar 2$"):
        r.bar_section_states(2)
    with pytest.raises(OverflowError):
        m.solve_material_nl(substeps=-1)
    with pytest.raises(TypeError):
        brasquel.MaterialNlResults()
    with pytest.raises(AttributeError):
        r.iterations = 3
    assert str(inspect.signature(brasquel.Model.solve_material_nl)) == (
        "(self, /, max_iterations=60, tol_rel=1e-10, tol_abs=0.0, substeps=1, max_backtracks=40)")


UNITS = {"N m": (1.0, 1.0), "MN m": (1e6, 1.0), "N mm": (1.0, 1e-3)}
P_Y = 3.9125e6  # about where the outer fibres of the portal first yield, in N
# The portal in N and m: nodes (x, z), bars by node index, feet 0 and 6, mid-beam node 3.
PORTAL_NODES = ((0, 0), (0, 2), (0, 4), (3, 4), (6, 4), (6, 2), (6, 0))
PORTAL_BARS = ((0, 1), (1, 2), (2, 3), (3, 4), (4, 5), (5, 6))
PORTAL_FEET = (0, 6)
PORTAL_LOADS = {3: (0.3, 0.1, -1.0), 2: (0.0, 0.0, -0.5), 4: (0.0, 0.0, -0.5)}  # per unit p, global x, y, z
PORTAL_FY = 355e6


def portal_fibers(width=0.3, depth=0.5, ny=4, nz=12):
    return [(-width / 2 + (i + 0.5) * width / ny, -depth / 2 + (j + 0.5) * depth / nz, width * depth / (ny * nz))
            for i in range(ny) for j in range(nz)]


def steel_portal(p, force_unit=1.0, length_unit=1.0):
    """A steel portal, columns 4 m high and a beam of 6 m, each member two fibre bars of a 0.3 x 0.5 m
    rectangle in 48 fibres, the feet clamped; (0.3, 0.1, -1)·p N at mid-beam and -0.5·p N down at
    each column head, in units of `force_unit` N and `length_unit` m. Its collapse load is 2.208 P_Y
    (portal_collapse_load). Returns the model and the mid-beam node."""
    stress_unit = force_unit / length_unit**2
    fibers = [(y / length_unit, z / length_unit, a / length_unit**2, 0) for y, z, a in portal_fibers()]
    m = brasquel.Model()
    nodes = [m.add_node(x / length_unit, 0.0, z / length_unit) for x, z in PORTAL_NODES]
    section = m.add_section(sx=sum(a for _, _, a, _ in fibers), ix=0.2 * 0.3**3 * 0.5 / length_unit**4,
                            iy=sum(z * z * a for _, z, a, _ in fibers), iz=sum(y * y * a for y, _, a, _ in fibers))
    steel = m.add_material(2.1e11 / stress_unit, 0.3)
    law = brasquel.fiber_law_ec3_bilinear(2.1e11 / stress_unit, PORTAL_FY / stress_unit)
    for i, j in PORTAL_BARS:
        m.add_fiber_bar(m.add_bar(nodes[i], nodes[j], section, steel), fibers, [law])
    for foot in PORTAL_FEET:
        m.support(nodes[foot], CLAMPED)
    load = m.load_case()
    for node, (fx, fy, fz) in PORTAL_LOADS.items():
        load.nodal_force(nodes[node], fx=fx * p / force_unit, fy=fy * p / force_unit, fz=fz * p / force_unit)
    return m, nodes[3]


def portal_collapse_load():
    """The portal's collapse load p in N by the static theorem of limit analysis, a linear programme
    independent of the solver: the largest p for which basic forces [N, T, Mz1, Mz2, My1, My2] of the
    six bars balance the loads at every free node and put at both ends of every bar resultants
    (N, Mz, My) = sum of sigma·A·(1, y, z) with every fibre stress |sigma| <= fy (the section's exact
    capacity; the moments vary linearly between the ends; the torque is elastic, so unbounded)."""
    linprog = pytest.importorskip("scipy.optimize").linprog
    np = pytest.importorskip("numpy")
    fibers = portal_fibers()
    free = {(n, c): k for k, (n, c) in enumerate((n, c) for n in range(len(PORTAL_NODES)) if n not in PORTAL_FEET
                                                 for c in range(6))}
    # Unknowns: p and the basic forces in MN and MN m, the fibre stresses in units of fy.
    n_q, n_s = 6 * len(PORTAL_BARS), 2 * len(fibers) * len(PORTAL_BARS)
    balance = np.zeros((len(free), 1 + n_q + n_s))
    for node, forces in PORTAL_LOADS.items():
        for c, f in enumerate(forces):
            balance[free[(node, c)], 0] = -f
    sections = []
    for b, (i, j) in enumerate(PORTAL_BARS):
        xi, xj = (np.array([x, 0.0, z], float) for x, z in (PORTAL_NODES[i], PORTAL_NODES[j]))
        length = np.linalg.norm(xj - xi)
        ex = (xj - xi) / length
        ey = np.array([0.0, 1.0, 0.0])  # local y is global Y for the vertical and the horizontal bars
        frame = np.array([ex, ey, np.cross(ex, ey)])
        gamma = np.zeros((6, 12))  # v = gamma·d, local end displacements (u, v, w, rx, ry, rz) per end
        gamma[0, [0, 6]] = -1, 1
        gamma[1, [3, 9]] = -1, 1
        for end in range(2):
            gamma[2 + end, [1, 7, 5 + 6 * end]] = 1 / length, -1 / length, 1
            gamma[4 + end, [2, 8, 4 + 6 * end]] = -1 / length, 1 / length, 1
        to_global = np.kron(np.eye(4), frame).T @ gamma.T  # global end forces per unit basic force
        for a in range(12):
            key = ((i, j)[a // 6], a % 6)
            if key in free:
                balance[free[key], 1 + 6 * b:7 + 6 * b] += to_global[a]
        for end, sign in ((0, -1.0), (1, 1.0)):  # section forces at xi = 0 and 1
            row = np.zeros((3, 1 + n_q + n_s))
            row[0, 1 + 6 * b] = 1
            row[1, 3 + 6 * b + end] = sign
            row[2, 5 + 6 * b + end] = sign
            first = 1 + n_q + (2 * b + end) * len(fibers)
            for k, (y, z, a) in enumerate(fibers):
                row[:, first + k] = -a * PORTAL_FY / 1e6 * np.array([1.0, y, z])
            sections.append(row)
    a_eq = np.vstack([balance] + sections)
    bounds = [(0, None)] + [(None, None)] * n_q + [(-1, 1)] * n_s
    cost = np.zeros(1 + n_q + n_s)
    cost[0] = -1
    answer = linprog(cost, A_eq=a_eq, b_eq=np.zeros(len(a_eq)), bounds=bounds, method="highs")
    assert answer.status == 0, answer.message
    return 1e6 * answer.x[0]


def test_the_portal_collapses_at_its_limit_load():
    """A station whose fibres have all yielded but a few is on its capacity surface; the solve carries
    the portal on past such stations up to its collapse load, and refuses it just beyond."""
    collapse = portal_collapse_load() / P_Y
    assert collapse == pytest.approx(2.208, abs=5e-4)
    steel_portal(0.995 * collapse * P_Y)[0].solve_material_nl(substeps=8)
    with pytest.raises(ValueError, match="no convergence in substep 8/8"):
        steel_portal(1.01 * collapse * P_Y)[0].solve_material_nl(substeps=8)


# Forces and moments weigh alike in the Newton balance whatever the units: N mm, whose moments are a
# thousand times larger in number, once took such a portal for a collapse at 1.4 P_Y. At 2.0 and 2.2
# P_Y the mid-beam and corner stations sit on their capacity surfaces.
@pytest.mark.parametrize("substeps", [1, 8])
@pytest.mark.parametrize("factor", [1.4, 1.6, 2.0, 2.2])
def test_a_yielding_portal_converges_alike_in_any_units(factor, substeps):
    answers = {}
    for name, (force_unit, length_unit) in UNITS.items():
        m, mid = steel_portal(factor * P_Y, force_unit, length_unit)
        r = m.solve_material_nl(substeps=substeps)
        moved = [r.node_disp(mid, c) * length_unit for c in ("dx", "dy", "dz")] + [r.node_disp(mid, "ry")]
        answers[name] = moved, r.iterations
    reference, _ = answers["N m"]
    for name, (moved, _) in answers.items():
        assert moved == pytest.approx(reference, rel=1e-6, abs=1e-6 * abs(reference[2])), name
    iterations = [n for _, n in answers.values()]
    assert max(iterations) - min(iterations) <= 1, answers
    assert max(iterations) <= 14 + 2 * substeps  # a few Newton iterations a substep


@pytest.mark.parametrize("factor", [2.25, 2.5])
def test_beyond_its_collapse_the_portal_is_refused_in_any_units(factor):
    quoted = {}
    for name, (force_unit, length_unit) in UNITS.items():
        m, _ = steel_portal(factor * P_Y, force_unit, length_unit)
        with pytest.raises(ValueError) as info:
            m.solve_material_nl()
        number = r"\d\.\d{3}e-?\d+"
        fired = re.fullmatch(
            re.escape(PREFIX) + rf"material-NL Newton: no convergence in substep 1/1 after (\d+) iterations "
            rf"\(residual ({number}) > tol ({number})\); the load may exceed the collapse mechanism \u2014 try more "
            r"substeps", str(info.value))
        assert fired, str(info.value)
        iterations, residual, tol = int(fired.group(1)), float(fired.group(2)), float(fired.group(3))
        assert iterations <= 30
        # What is left is a load the mechanism cannot carry, and a force whatever the length unit.
        assert residual > 1e3 * tol
        quoted[name] = residual * force_unit
    assert quoted["N mm"] == pytest.approx(quoted["N m"], rel=0.05)
    assert quoted["MN m"] == pytest.approx(quoted["N m"], rel=0.05)
