"""The fire solve from Python: hot concrete and meshes, heated bars, the solve and its results."""
import math

import pytest

import brasquel as b

SQUARE = [(-0.15, -0.15), (0.15, -0.15), (0.15, 0.15), (-0.15, 0.15)]
CONCRETE = b.fire_material("siliceous", 1.5, 2400.0, 30e9, 30e6)
MESH = b.fire_section_mesh(SQUARE, 0.05)


def cantilever(tip_fx=None):
    m = b.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(3.0, 0.0, 0.0)
    m.add_bar(1, 2, m.add_section(sx=0.09, ix=1e-3, iy=6.75e-4, iz=6.75e-4), m.add_material(30e9))
    m.support(1, "dx dy dz rx ry rz")
    case = m.load_case()
    if tip_fx is not None:
        case.nodal_force(2, fx=tip_fx)
    return m


def test_hot_concrete_material():
    assert CONCRETE.e_modulus(20.0) == 30e9
    assert CONCRETE.fck(10.0) == 30e6
    assert CONCRETE.eps_c1(600.0) == 0.025
    assert CONCRETE.eps_cu1(1300.0) == 0.0475
    assert CONCRETE.density(1200.0) == pytest.approx(0.88 * 2400.0, rel=1e-15)
    assert b.fire_material("CAL", 0.0, 1.0, 1.0, 1.0).thermal_strain(900.0) == 0.012
    assert b.fire_concrete_specific_heat(1.5, 157.5) == pytest.approx(1235.0, rel=1e-15)
    assert b.fire_concrete_specific_heat(3.0, 110.0) == pytest.approx(2020.0, rel=1e-15)
    assert b.fire_concrete_kc("calcareous", 150.0) == pytest.approx(0.985, rel=1e-15)
    assert b.fire_concrete_ke("siliceous", 400.0) == pytest.approx(0.75 * 0.0025 / 0.01, rel=1e-15)
    assert b.fire_concrete_strains(150.0) == pytest.approx((0.00475, 0.02375), rel=1e-15)
    assert b.fiber_stress(CONCRETE, 20.0, 1e-4) == 0.0
    assert b.fiber_secant_modulus(CONCRETE, 20.0, 0.0) == pytest.approx(600 * 30e6, rel=1e-15)
    assert b.fiber_tangent_modulus(CONCRETE, 20.0, -0.003) == 0.0


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: b.fire_material("bogus", 5.0, 1.0, 1.0, 1.0),
         "moisture_pct must be finite and in [0, 3] % (EN 1992-1-2 section 3.3.2(2)); got 5"),
        (lambda: b.fire_material("Basalt", 1.0, 1.0, 1.0, 1.0),
         "unknown aggregate 'basalt' (use 'siliceous' or 'calcareous')"),
        (lambda: b.fire_concrete_kc("sil", 20.0), "unknown aggregate 'sil' (use 'siliceous' or 'calcareous')"),
        (lambda: b.fire_concrete_specific_heat(math.nan, 20.0), "moisture_pct must be in 0..=3"),
    ],
)
def test_hot_concrete_refusals(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


def test_grid_germs():
    unit = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    assert b.grid_germs(unit, 0.5) == [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]
    assert len(b.grid_germs(unit, 0.3)) == 16
    assert b.grid_germs(unit, 5.0) == [(0.5, 0.5)]
    assert b.grid_germs(unit[::-1], 0.5) == []
    for spacing, shown in [(0.0, "0"), (-1.0, "-1"), (math.nan, "NaN")]:
        with pytest.raises(ValueError) as error:
            b.grid_germs(unit, spacing)
        assert str(error.value) == f"germ spacing must be finite and > 0, got {shown}"
    with pytest.raises(ValueError):
        b.grid_germs(unit, 1e-4)  # 1e8 cells


def test_fiber_meshes():
    unit = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    germs = [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]
    m = b.fiber_mesh(unit, germs)
    assert (len(m), m.num_edges(), m.germs()) == (4, 4, germs)
    assert m.areas() == pytest.approx([0.25] * 4, rel=1e-12)
    assert m.area() == pytest.approx(1.0, rel=1e-15)
    el = [(0, 0), (1, 0), (1, 0.5), (0.5, 0.5), (0.5, 1), (0, 1)]
    assert b.fire_section_mesh(el, 0.1).num_edges() == 6
    for call, message in [
        (lambda: b.fiber_mesh(unit[::-1], germs), "section polygon must be counter-clockwise"),
        (lambda: b.fiber_mesh(unit, []), "fiber mesh needs at least one germ"),
        (lambda: b.fiber_mesh(unit, [(1.0, 0.5)]), "germ 0 is outside or on the boundary of the section polygon"),
        (lambda: b.fiber_mesh(el, [(0.2, 0.2)]), "section polygon must be convex (decompose non-convex sections)"),
        (lambda: b.fire_section_mesh(el, 0.0), "non-finite coordinate or parameter"),
    ]:
        with pytest.raises(ValueError) as error:
            call()
        assert str(error.value) == message


def test_composite_section_from_mesh():
    n = len(MESH)
    s = b.composite_section_from_mesh(MESH, CONCRETE, [500.0] * n)
    assert s.es == pytest.approx(CONCRETE.e_modulus(500.0) * MESH.area(), rel=1e-12)
    assert s.n_th == pytest.approx(s.es * CONCRETE.thermal_strain(500.0), rel=1e-12)
    with pytest.raises(ValueError, match=f"^temperature field has {n - 1} entries for a mesh of {n} fibers$"):
        b.composite_section_from_mesh(MESH, CONCRETE, [20.0] * (n - 1))


def test_compressed_hot_column():
    f = CONCRETE.fck(500.0)
    m = cantilever(-0.5 * f * MESH.area())
    bar = b.fire_bar(1, MESH, CONCRETE, [500.0] * len(MESH))
    results = [b.fire_solve(m, [bar]), b.fire_solve(m, [bar], None), b.fire_solve(m, (bar,), b.newton_options())]
    assert len({r.iterations for r in results}) == 1
    r = results[0]
    assert r.num_bars == 1
    state = r.bar_state(1)
    assert state.fiber_stress() == pytest.approx([-0.5 * f] * len(MESH), rel=1e-6)
    assert len(state.fiber_strain()) == len(MESH)
    assert state.steel_strain() == []
    assert state.n == pytest.approx(r.bar_force_at(1, "n"), rel=1e-6)
    assert r.bar_force_at(1, "N") == r.bar_force_at(1, "n", 0.5)
    assert r.node_disp(2, "dx") == pytest.approx(3.0 * state.eps_xx, rel=1e-9)
    assert r.reaction(1, "dx") == pytest.approx(0.5 * f * MESH.area(), rel=1e-9)
    again = r.bar_state(1)
    assert again is not state and again.fiber_strain() == state.fiber_strain()
    assert state.fiber_strain() is not state.fiber_strain()
    with pytest.raises(AttributeError):
        state.es = 1.0


def test_hot_side_steel_section():
    m = cantilever(-200e3)
    steel = b.steel_fire_reinforcing(200e9, 500e6, "N_hot")
    rebar = [b.rebar_fiber(y, z, 1e-3, steel, 500.0 if y > 0 else 20.0)
             for y, z in [(0.1, -0.1), (0.1, 0.1), (-0.1, -0.1), (-0.1, 0.1)]]
    r = b.fire_solve(m, [b.fire_bar(1, MESH, CONCRETE, [1200.0] * len(MESH), rebar)])
    state = r.bar_state(1)
    assert state.steel_stress() == pytest.approx([-50e6] * 4, rel=1e-9)
    assert state.yc < 0.0
    assert len(state.steel_modulus()) == 4


@pytest.mark.parametrize(
    "make_bars, opts, message",
    [
        (lambda: [b.fire_bar(1, MESH, CONCRETE, [20.0] * len(MESH))], b.newton_options(periode=0, max_iterations=0),
         "bad Newton options: periode must be >= 1"),
        (lambda: [b.fire_bar(7, b.fiber_mesh([(0, 0), (1, 0), (1, 1), (0, 1)],
                                             [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]),
                             CONCRETE, [20.0] * 5)], None,
         "fire bar 7: temperature field has 5 entries for a mesh of 4 fibers"),
        (lambda: [b.fire_bar(1, MESH, CONCRETE, [20.0] * len(MESH))] * 2, None, "bar 1 appears twice in the fire set"),
        (lambda: [b.fire_bar(3, MESH, CONCRETE, [20.0] * len(MESH))], None, "fire bar 3 does not exist in the model"),
    ],
)
def test_fire_solve_refusals(make_bars, opts, message):
    with pytest.raises(ValueError) as error:
        b.fire_solve(cantilever(), make_bars(), opts)
    assert str(error.value) == message


def test_fire_solve_model_and_result_errors():
    m = cantilever()
    m.load_case()
    with pytest.raises(ValueError, match=r"exactly one combined load case is required \(got 2\)"):
        b.fire_solve(m, [])
    r = b.fire_solve(cantilever(), [])
    assert (r.num_bars, r.iterations) == (0, 1)
    with pytest.raises(ValueError, match="^no fire bar 1 in results$"):
        r.bar_state(1)
    assert r.bar_force_at(1, "N", 1.5) == 0.0
    with pytest.raises(ValueError, match="^no bar 9 in results$"):
        r.bar_force_at(9, "N")
    with pytest.raises(ValueError, match="^unknown component 'q'$"):
        r.bar_force_at(9, "q")
    with pytest.raises(ValueError, match="^no result for node 9$"):
        r.node_disp(9, "dx")


def test_fire_inputs_are_typed():
    with pytest.raises(TypeError):
        b.fire_solve(cantilever(), "abc")
    with pytest.raises(TypeError):
        b.fire_solve(cantilever(), [1])
    with pytest.raises(TypeError):
        b.fire_solve(cantilever(), [], opts=CONCRETE)
    with pytest.raises(TypeError):
        b.fire_bar(1, MESH, CONCRETE, "abc")
    with pytest.raises(TypeError):
        b.fire_bar(1, MESH, CONCRETE, [], [CONCRETE])
    for cls in (b.FireBar, b.FireResult, b.FireBarState, b.FireMaterial, b.FiberMesh):
        with pytest.raises(TypeError):
            cls()
