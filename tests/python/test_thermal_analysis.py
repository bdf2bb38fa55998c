"""Thermal analysis of heated sections from Python: one step under given edges, and whole histories."""
import math

import pytest

import brasquel as b

CONCRETE = b.fire_material("siliceous", 1.5, 2500.0, 18000.0, 30.0)
# Properties are constant at or below 20 °C: a cold field diffuses with one diffusivity.
DIFFUSIVITY = CONCRETE.conductivity(20.0) / (CONCRETE.density(20.0) * CONCRETE.specific_heat(20.0))
ADIABATIC = b.edge_bc_adiabatic()

STRIP = [(0.0, 0.0), (0.3, 0.0), (0.3, 0.02), (0.0, 0.02)]  # edge 3 is the face y = 0
STRIP_MESH = b.fire_section_mesh(STRIP, 0.005)
UNIT = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
TINY_MESH = b.fiber_mesh(UNIT, [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)])


def depth_of_germs(mesh):
    return [y for y, _z in mesh.germs()]


def test_conduction_from_a_cold_wall_matches_erfc():
    temps = [0.0] * len(STRIP_MESH)
    field, substeps = b.fire_thermal_step(STRIP_MESH, CONCRETE, [ADIABATIC] * 3 + [b.edge_bc_wall(-100.0)], temps,
                                          3600.0)
    assert temps == [0.0] * len(STRIP_MESH)  # the caller's list is not touched
    assert substeps > 1
    reach = 2.0 * math.sqrt(DIFFUSIVITY * 3600.0)
    for y, t in zip(depth_of_germs(STRIP_MESH), field):
        assert t == pytest.approx(-100.0 * math.erfc(y / reach), abs=0.1)


def robin(y, h, t):
    """Semi-infinite solid from 0 °C under gas at -100 °C through a film h (no radiation)."""
    k = CONCRETE.conductivity(20.0)
    root = math.sqrt(DIFFUSIVITY * t)
    xi = y / (2.0 * root)
    return -100.0 * (math.erfc(xi) - math.exp(h * y / k + h * h * DIFFUSIVITY * t / (k * k))
                     * math.erfc(xi + h * root / k))


def sampling_of(history, max_samples):
    """The sample times the outer steps give: the start, every stride-th step but the last, the end."""
    n = history.n_steps
    stride = max(1, n // max(1, max_samples))
    return [0.0] + [k * history.dt / 60.0 for k in range(stride, n, stride)] + [n * history.dt / 60.0]


def test_robin_face_through_a_history():
    curves = [None, None, None, b.exposure_curve_constant(-100.0)]
    h = b.fire_thermal_history(STRIP_MESH, CONCRETE, curves, [0.0] * 4, 0.0, 0.0, 60.0)
    for y, t in zip(depth_of_germs(STRIP_MESH), h.final_temps()):
        assert t == pytest.approx(robin(y, 25.0, 3600.0), abs=0.1)
    assert 400 <= h.n_steps <= 8000
    assert h.n_steps * h.dt == pytest.approx(3600.0, rel=1e-12)
    assert h.sample_times_min() == pytest.approx(sampling_of(h, 64), rel=1e-12)
    assert h.num_samples == len(h.sample_times_min()) == 2 + (h.n_steps - 1) // max(1, h.n_steps // 64)
    assert h.sample_field(h.num_samples - 1) == h.final_temps()
    assert h.sample_field(0) == [0.0] * len(STRIP_MESH)
    assert h.total_substeps >= h.n_steps


@pytest.mark.parametrize(
    "duration, max_samples, n_steps, num_samples",
    [
        (60.0, 64, 400, 2 + 399 // 6),   # the stable step of a coarse mesh is longer than D/400
        (60.0, 1000, 400, 401),          # stride 1: not bounded by max_samples
        (60.0, 0, 400, 2),               # 0 acts as 1
        (1e8, 64, 8000, 65),             # capped at 8000 steps, stride 125
    ],
)
def test_outer_steps_and_sampling(duration, max_samples, n_steps, num_samples):
    h = b.fire_thermal_history(TINY_MESH, CONCRETE, [b.exposure_curve_standard(), None, None, None], [0.0] * 4, 0.7,
                               20.0, duration, max_samples)
    assert (h.n_steps, h.num_samples) == (n_steps, num_samples)
    assert h.dt == pytest.approx(60.0 * duration / n_steps, rel=1e-12)
    assert h.sample_times_min() == pytest.approx(sampling_of(h, max_samples), rel=1e-12)
    assert h.sample_times_min()[-1] == pytest.approx(duration, rel=1e-12)


@pytest.mark.parametrize("duration", [0.0, -5.0, math.nan])
def test_zero_duration_gives_the_initial_field(duration):
    h = b.fire_thermal_history(TINY_MESH, CONCRETE, [b.exposure_curve_hydrocarbon()] + [None] * 3, [0.0] * 4, 0.7,
                               35.0, duration)
    assert (h.num_samples, h.sample_times_min(), h.n_steps, h.dt, h.total_substeps) == (1, [0.0], 0, 0.0, 0)
    assert h.final_temps() == h.sample_field(0) == [35.0] * 4


def test_adiabatic_section_conserves_heat():
    temps = [20.0 + 70.0 * y / 0.3 for y in depth_of_germs(STRIP_MESH)]
    field, _ = b.fire_thermal_step(STRIP_MESH, CONCRETE, [ADIABATIC] * 4, temps, 1800.0)
    areas = STRIP_MESH.areas()
    before = sum(a * t for a, t in zip(areas, temps))
    assert sum(a * t for a, t in zip(areas, field)) == pytest.approx(before, rel=1e-12)
    assert max(field) < max(temps) and min(field) > min(temps)
    uniform = [42.0] * len(STRIP_MESH)
    assert b.fire_thermal_step(STRIP_MESH, CONCRETE, [ADIABATIC] * 4, uniform, 600.0)[0] == uniform
    h = b.fire_thermal_history(STRIP_MESH, CONCRETE, [None] * 4, [5.0, -1.0, math.nan, 0.0], 7.0, 42.0, 10.0)
    assert h.final_temps() == uniform


def test_heat_crosses_the_seams_of_a_non_convex_section():
    # An inverted T (flange then web): one hour of a cold bottom face reaches the top of the web.
    tee = [(-0.3, 0.0), (0.3, 0.0), (0.3, 0.1), (0.1, 0.1), (0.1, 0.41), (-0.1, 0.41), (-0.1, 0.1), (-0.3, 0.1)]
    mesh = b.fire_section_mesh(tee, 0.01)
    assert len(mesh) == 1220
    field, _ = b.fire_thermal_step(mesh, CONCRETE, [b.edge_bc_wall(-100.0)] + [ADIABATIC] * 7, [0.0] * 1220, 3600.0)
    assert [t for t in field if t == 0.0] == []
    # An L under a cold bottom face spanning both legs takes up the heat of a 1-D solid.
    ell = [(0.0, 0.0), (0.6, 0.0), (0.6, 0.3), (0.3, 0.3), (0.3, 0.6), (0.0, 0.6)]
    mesh = b.fire_section_mesh(ell, 0.01)
    field, _ = b.fire_thermal_step(mesh, CONCRETE, [b.edge_bc_wall(-100.0)] + [ADIABATIC] * 5, [0.0] * len(mesh),
                                   3600.0)
    uptake = sum(a * t for a, t in zip(mesh.areas(), field))
    assert uptake == pytest.approx(-100.0 * 2.0 * math.sqrt(DIFFUSIVITY * 3600.0 / math.pi) * 0.6, rel=0.01)


def step(edges=None, temps=None, dt=60.0):
    return b.fire_thermal_step(TINY_MESH, CONCRETE, [ADIABATIC] * 4 if edges is None else edges,
                               [20.0] * 4 if temps is None else temps, dt)


def with_edge_1(edge):
    return [ADIABATIC, edge, ADIABATIC, ADIABATIC]


def history(curves=None, resistances=None, emissivity=0.7, initial=20.0, duration=30.0, max_samples=64):
    return b.fire_thermal_history(TINY_MESH, CONCRETE,
                                  [b.exposure_curve_standard(), None, None, None] if curves is None else curves,
                                  [0.0] * 4 if resistances is None else resistances, emissivity, initial, duration,
                                  max_samples)


BAD_EDGE = "invalid boundary condition on edge 1: "
NAN = math.nan


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: step([ADIABATIC] * 3), "expected one boundary condition per polygon edge (4), got 3"),
        (lambda: step(with_edge_1(b.edge_bc_wall(-273.0))),
         BAD_EDGE + "wall temperature must be finite and above absolute zero"),
        (lambda: step(with_edge_1(b.edge_bc_wall(20.0, -1.0))),
         BAD_EDGE + "protection resistance must be finite and >= 0"),
        (lambda: step(with_edge_1(b.edge_bc_gas(NAN, 25.0, 0.7))),
         BAD_EDGE + "gas temperature must be finite and above absolute zero"),
        (lambda: step(with_edge_1(b.edge_bc_gas(800.0, -1.0, 0.7))),
         BAD_EDGE + "convection coefficient must be finite and >= 0"),
        (lambda: step(with_edge_1(b.edge_bc_gas(*b.exposure_curve_standard().edge_bc(10.0, 1.5, 0.0)))),
         BAD_EDGE + "resultant emissivity must be in [0, 1]"),
        (lambda: step(with_edge_1(b.edge_bc_gas(800.0, 25.0, 0.7, math.inf))),
         BAD_EDGE + "protection resistance must be finite and >= 0"),
        (lambda: step(temps=[20.0] * 5), "temperature field has 5 entries for a mesh of 4 fibers"),
        (lambda: step(temps=[20.0, 20.0, -273.0, 20.0]), "temperature of fiber 2 is non-finite or below absolute zero"),
        (lambda: step(dt=0.0), "time step must be finite and > 0"),
        (lambda: step(dt=NAN), "time step must be finite and > 0"),
        (lambda: step([b.edge_bc_wall(500.0)] + [ADIABATIC] * 3, dt=1e12),
         "CFL sub-stepping exceeded max_substeps = 1000000"),
        (lambda: history(resistances=[0.0] * 3), "edge_curves and edge_resistances must have the same length"),
        (lambda: history(curves=[None] * 3, resistances=[0.0] * 3),
         "expected one boundary condition per polygon edge (4), got 3"),
        (lambda: history(initial=NAN), "temperature of fiber 0 is non-finite or below absolute zero"),
        (lambda: history(emissivity=1.5, duration=0.0), "invalid boundary condition on edge 0: "
                                                        "resultant emissivity must be in [0, 1]"),
        (lambda: history(resistances=[-1.0, 0.0, 0.0, 0.0], duration=0.0),
         "invalid boundary condition on edge 0: protection resistance must be finite and >= 0"),
        (lambda: history(curves=[None] * 4, resistances=[0.0] * 3),
         "edge_curves and edge_resistances must have the same length"),
        (lambda: history().sample_field(history().num_samples), "sample 68 out of range"),
    ],
)
def test_thermal_refusals(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message


def test_adiabatic_edges_and_emissivity_are_checked_only_where_used():
    assert history(curves=[None] * 4, resistances=[-1.0, NAN, 0.0, 0.0], emissivity=2.0).final_temps() == [20.0] * 4
    assert len(step(with_edge_1(ADIABATIC))[0]) == 4


def test_conversions_name_the_argument():
    h = history()
    with pytest.raises(OverflowError):
        h.sample_field(-1)
    for call, name in [
        (lambda: b.fire_thermal_step(TINY_MESH, CONCRETE, [ADIABATIC] * 3 + [1], [20.0] * 4, 1.0), "edge_bcs"),
        (lambda: b.fire_thermal_step(TINY_MESH, CONCRETE, "abcd", [20.0] * 4, 1.0), "edge_bcs"),
        (lambda: b.fire_thermal_step(CONCRETE, CONCRETE, [ADIABATIC] * 4, [20.0] * 4, 1.0), "mesh"),
        (lambda: b.fire_thermal_step(TINY_MESH, TINY_MESH, [ADIABATIC] * 4, [20.0] * 4, 1.0), "material"),
        (lambda: b.fire_thermal_history(TINY_MESH, CONCRETE, [ADIABATIC] + [None] * 3, [0.0] * 4, 0.7, 20.0, 1.0),
         "edge_curves"),
        (lambda: b.fire_thermal_history(TINY_MESH, CONCRETE, [None] * 4, [None] * 4, 0.7, 20.0, 1.0),
         "edge_resistances"),
        (lambda: b.fire_thermal_history(TINY_MESH, CONCRETE, [None] * 4, [0.0] * 4, 0.7, 20.0, 1.0, -1),
         "max_samples"),
    ]:
        with pytest.raises((TypeError, OverflowError)) as error:
            call()
        assert f"while processing '{name}'" in error.value.__notes__
    with pytest.raises(TypeError):
        b.ThermalHistory()


def test_history_lists_are_fresh_copies():
    h = history()
    first = h.final_temps()
    first[0] = -1.0
    assert h.final_temps() != first
    assert h.sample_field(1) is not h.sample_field(1)
