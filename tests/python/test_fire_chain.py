"""The fire chain end to end: hot concrete inputs, heated bars on their hot centroid, the chain's
size caps, and a converter-style script from mesh to fire solve."""
import math
import textwrap

import pytest

import brasquel as b

from test_fire_solve import CONCRETE, MESH, cantilever


@pytest.mark.parametrize(
    "values, message",
    [
        ((0.0, 18000.0, 30.0), "rho_20 must be finite and > 0; got 0"),
        ((math.nan, 18000.0, 30.0), "rho_20 must be finite and > 0; got NaN"),
        ((-2500.0, -1.0, -1.0), "rho_20 must be finite and > 0; got -2500"),
        ((math.inf, 18000.0, 30.0), "rho_20 must be finite and > 0; got inf"),
        ((2500.0, 0.0, 30.0), "e_20 must be finite and > 0; got 0"),
        ((2500.0, -0.5, -30.0), "e_20 must be finite and > 0; got -0.5"),
        ((2500.0, math.nan, 30.0), "e_20 must be finite and > 0; got NaN"),
        ((2500.0, 18000.0, -30.0), "fck_20 must be finite and > 0; got -30"),
        ((2500.0, 18000.0, 0.0), "fck_20 must be finite and > 0; got 0"),
        ((2500.0, 18000.0, -math.inf), "fck_20 must be finite and > 0; got -inf"),
    ],
)
def test_hot_concrete_values_must_be_finite_and_positive(values, message):
    with pytest.raises(ValueError) as error:
        b.fire_material("siliceous", 1.5, *values)
    assert str(error.value) == message


def test_aggregate_is_checked_before_the_values():
    with pytest.raises(ValueError, match="^unknown aggregate 'granite'"):
        b.fire_material("granite", 1.5, 0.0, 0.0, 0.0)


def test_converter_default_material_heats_to_a_finite_field():
    concrete = b.fire_material("siliceous", 1.5, 2500, 18000, 30)
    field, _ = b.fire_thermal_step(MESH, concrete, [b.edge_bc_gas(945.0, 25.0, 0.7)] + [b.edge_bc_adiabatic()] * 3,
                                   [20.0] * len(MESH), 60.0)
    assert all(math.isfinite(t) for t in field) and max(field) > 20.0
    assert b.fiber_stress(concrete, 500.0, -0.001) < 0.0


def hot_side_steel():
    steel = b.steel_fire_reinforcing(200e9, 500e6, "N_hot")
    rebar = [b.rebar_fiber(y, z, 1e-3, steel, 500.0 if y > 0 else 20.0)
             for y, z in [(0.1, -0.1), (0.1, 0.1), (-0.1, -0.1), (-0.1, 0.1)]]
    return b.fire_bar(1, MESH, CONCRETE, [1200.0] * len(MESH), rebar)


def test_heated_bar_forces_are_taken_about_the_hot_centroid():
    # Dead concrete, the hot bars softer: the centroid moves off the axis the load comes through.
    r = b.fire_solve(cantilever(-200e3), [hot_side_steel()])
    state = r.bar_state(1)
    assert state.steel_stress() == pytest.approx([-50e6] * 4, rel=1e-9)
    assert state.yc < -0.01
    for xi in (0.0, 0.5, 1.0):
        n = r.bar_force_at(1, "N", xi)
        assert n == pytest.approx(-200e3, rel=1e-9)
        assert abs(r.bar_force_at(1, "Mz", xi)) == pytest.approx(abs(n * state.yc), rel=1e-9)


def on_soil(rest):
    m = cantilever(-200e3)
    rest(m)
    return m


WINKLER = ("fire bar 1 rests on a Winkler foundation: its axis follows the hot centroid through rigid end offsets, "
           "which a foundation does not allow")
GRID_CAP = "germ spacing 0.0009 gives 1238769 grid candidates, more than the limit of 1000000"
UNIT = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: b.fire_solve(on_soil(lambda m: m.bar_soil(1, kfy=1e6)), [hot_side_steel()]), WINKLER),
        (lambda: b.fire_solve(on_soil(lambda m: m.bar_soil_zones(1, [[0.0, 1e6, 0.0, 0.0, 3.0]])), [hot_side_steel()]),
         WINKLER),
        (lambda: b.grid_germs(UNIT, 0.0009), GRID_CAP),
        (lambda: b.fire_section_mesh(UNIT, 0.0009), GRID_CAP),
        (lambda: b.fire_thermal_history(b.fire_section_mesh(UNIT, 0.008), CONCRETE,
                                        [b.exposure_curve_standard(), None, None, None], [0.0] * 4, 0.7, 20.0, 1e7,
                                        2**40),
         "thermal history would store 8001 samples of 15625 fibers, more than 100000000 temperatures"),
    ],
)
def test_chain_refusals(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


# The fire section of a converted deck: a slab 0.2 thick and 1 wide exposed on its lower face, one
# layer of bars near it, one heated cantilever.
CONVERTED = textwrap.dedent('''
    import brasquel
    m = brasquel.Model(option="plane")
    _n1 = m.add_node(0, 0, 0)
    _n2 = m.add_node(5, 0, 0)
    m.add_bar(_n1, _n2, section=m.add_section(sx=0.2, iy=0.0167, iz=0.000667, ix=0.0173),
              material=m.add_material(E=30000000, nu=0.2), beta=0)
    m.support(_n1, dofs="dx dy rz")
    m.load_case("case 1").nodal_force(_n2, fx=-1, fy=0, fz=0, mx=0, my=0, mz=0)
    def _temp_at_y(germs, temps, y):
        best = temps[0] if temps else 20.0
        bd = None
        for (gy, _gz), t in zip(germs, temps):
            d = abs(gy - y)
            if bd is None or d < bd:
                bd = d; best = t
        return best
    _fmat_1 = brasquel.fire_material("siliceous", 1.5, 2500, 18000, 30)
    _ep_3 = 0.2; _wd_3 = 1; _ml_3 = 0.02
    _poly_3 = [(-_ep_3/2, -_wd_3/2), (_ep_3/2, -_wd_3/2), (_ep_3/2, _wd_3/2), (-_ep_3/2, _wd_3/2)]
    _ny_3 = max(2, int(round(_ep_3/_ml_3)))
    _nz_3 = 2
    _germs_3 = [(-_ep_3/2 + (a+0.5)*_ep_3/_ny_3, -_wd_3/2 + (b+0.5)*_wd_3/_nz_3) for a in range(_ny_3) for b in range(_nz_3)]
    _mesh_3 = brasquel.fiber_mesh(_poly_3, _germs_3, 0.0)
    _curv_3 = [None, None, None, brasquel.exposure_curve_standard()]
    _res_3 = [0.0, 0, 0.0, 0]
    _hist_3 = brasquel.fire_thermal_history(_mesh_3, _fmat_1, _curv_3, _res_3, 0.7, 20, 60, 48)
    _temps_3 = _hist_3.final_temps()
    print("section 3 thermal: {} steps, dt={:.4g} s, Tmax={:.1f} C".format(_hist_3.n_steps, _hist_3.dt, max(_temps_3)))
    _reb_3 = []
    _grm_3 = _mesh_3.germs()
    _steel_2 = brasquel.steel_fire_reinforcing(200000, 500, "N_hot")
    _yy = 0.04 - 0.2/2; _tt = _temp_at_y(_grm_3, _temps_3, _yy)
    _reb_3.append(brasquel.rebar_fiber(_yy, -0.4, 0.0005, _steel_2, _tt))
    _reb_3.append(brasquel.rebar_fiber(_yy, 0.4, 0.0005, _steel_2, _tt))
    _firebars = []
    _firebars.append(brasquel.fire_bar(1, _mesh_3, _fmat_1, _temps_3, _reb_3))
    _fopts = brasquel.newton_options(periode=1, max_iterations=400)
    fire_res = brasquel.fire_solve(m, _firebars, _fopts)
    print("fire_solve: {} iterations over {} heated bar(s)".format(fire_res.iterations, fire_res.num_bars))
''')


def test_converter_style_fire_script_runs(capsys):
    namespace = {}
    exec(CONVERTED, namespace)
    thermal, solve = capsys.readouterr().out.splitlines()
    assert thermal.startswith("section 3 thermal: 400 steps, dt=9 s, Tmax=")
    assert solve == f"fire_solve: {namespace['fire_res'].iterations} iterations over 1 heated bar(s)"
    assert 1 <= namespace["fire_res"].iterations <= 400
    # The bars near the exposed face are hotter than the far face.
    temps, germs = namespace["_temps_3"], namespace["_grm_3"]
    assert namespace["_tt"] > temps[[g[0] for g in germs].index(max(g[0] for g in germs))]
