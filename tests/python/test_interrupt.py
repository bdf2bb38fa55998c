"""Ctrl-C stops a long analysis between two of its steps: SIGINT sent to a child process that runs
one long loop must raise KeyboardInterrupt long before the same loop would end, and leave the model
as it was."""

import importlib.util
import textwrap

import pytest

from conftest import INTERRUPT_SCRIPT_HEAD, interrupt_a_third_in, interrupt_one_of_twins

# Helpers of both scripts below: the objects of the section, result and wind calls.
SHARED = INTERRUPT_SCRIPT_HEAD + textwrap.dedent(
    """
    def rc_section(ny, nz):
        s = b.RcSection()
        s.set_concrete(20.0, 0.002, 0.0035, 2.0, 2e5)
        s.set_concrete_rectangle(0.4, 0.8, ny, nz)
        for k in range(4):
            s.add_rebar(-0.15 + 0.1 * k, -0.35, 3e-4, 435.0)
            s.add_rebar(-0.15 + 0.1 * k, 0.35, 3e-4, 435.0)
        return s


    def girder(bars, cases):
        # A girder on a support every 10 bars, one load case per set of bars.
        m = b.Model()
        nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(bars + 1)]
        mat, sec = m.add_material(E=2.0e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        bars = [m.add_bar(p, q, sec, mat) for p, q in zip(nodes, nodes[1:])]
        m.support(nodes[0], "dx dy dz rx ry rz")
        for node in nodes[10::10]:
            m.support(node, "dy dz")
        for c in range(cases):
            case = m.load_case()
            for bar in bars[c::7]:
                case.bar_uniform(bar, wz=-1.0 - c)
        return m


    def envelope(privileged, bars, terms):
        # Every point reads `terms` states of the girder's eight cases.
        on_two_cpus()
        m = girder(bars, 8)
        results = m.solve()
        env = b.Envelope(1, "env", [("case", 1 + k % 8, 1.0, 1.35) for k in range(terms)], privileged=privileged)
        evaluate = results.eval_effort_envelope if privileged.startswith("effort") else results.eval_node_envelope
        return m, lambda: evaluate(env)


    def wind_field(stations, frequencies):
        points = [b.WindPoint((0.0, 2.0 * k, 10.0), 20.0, 2.0, 1.0, 100.0, 10.0) for k in range(stations)]
        return b.StochasticWindField(points, "kaimal", 8.0, 10.0, 1.0, frequencies)


    def synthesis(stations, frequencies, steps):
        on_two_cpus()
        field = wind_field(stations, frequencies)
        return lambda: b.synthesize_wind(field, 7, 0.25, steps)


    def psd_check(stations, frequencies, steps):
        # The periodogram of every station's record at every frequency.
        on_two_cpus()
        field = wind_field(stations, frequencies)
        histories = b.synthesize_wind(field, 7, 0.25, steps)
        return lambda: b.check_synthesized_psd(histories, field)
    """
)

CHILD = SHARED + textwrap.dedent(
    """
    import math
    import _brasquel_probe as probe

    SPAN, Q = 10.0, 1e4


    def beam(xs):
        m = b.Model()
        nodes = [m.add_node(x, 0.0, 0.0) for x in xs]
        mat = m.add_material(E=2.0e8)
        sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        bars = [m.add_bar(p, q, sec, mat) for p, q in zip(nodes, nodes[1:])]
        return m, nodes, bars


    def two_cables():
        m = b.Model()
        a, j, c = m.add_node(0.0, 0.0, 0.0), m.add_node(50.0, 0.0, -1.0), m.add_node(100.0, 0.0, 0.0)
        m.support(a, "dx dy dz rx ry rz")
        m.support(c, "dx dy dz rx ry rz")
        m.support(j, "dy rx ry rz")
        m.add_cable_element(a, j, 51.0, 1e5, 1.0)
        m.add_cable_element(j, c, 51.0, 1e5, 1.0)
        m.load_case().nodal_force(j, fz=-10.0)
        return m


    def column():
        m = b.Model("plane")
        nodes = [m.add_node(0.0, i / 8, 0.0) for i in range(9)]
        mat = m.add_material(E=1.0)
        sec = m.add_section(sx=1.0e4, iz=1.0)
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy rz")
        m.load_case().nodal_force(nodes[-1], fx=1e-3, fy=-1.0)
        return m


    def two_spans():
        m, (n1, n2, n3), bars = beam([0.0, SPAN, 2 * SPAN])
        m.support(n1, "dx dy dz rx")
        m.support(n2, "dy dz")
        m.support(n3, "dy dz")
        return m, bars


    def staged():
        m, nodes, bars = beam([k / 2 for k in range(41)])
        supports = [nodes[0], nodes[20], nodes[40]]
        m.support(supports[0], "dx dy dz rx")
        for node in supports[1:]:
            m.support(node, "dy dz")
        stage = b.Stage()
        stage.activate_bars(bars)
        stage.activate_supports(supports)
        stage.bar_uniform(bars[0], wz=-Q)
        return m, lambda: m.solve_staged_construction([stage] * 50_000)


    def phasage():
        m, (b1, b2) = two_spans()
        timeline = b.Timeline()
        timeline.activate(bars=[b1, b2], supports=[1, 2, 3])
        loads = b.PhaseLoads()
        loads.bar_uniform(b1, wz=-Q)
        timeline.charg(loads)
        for k in range(1, 20_000):  # each creep step sums over every earlier one
            timeline.date(28.0 + k / 100)
        return m, lambda: m.solve_phasage(b.Concrete("ec2", 35.0), 28.0, timeline, kernel="volterra")


    def creep_phasing():
        m, (b1, b2) = two_spans()
        m.load_case().bar_uniform(b1, wz=-Q)
        dates = [28.0 + k / 100 for k in range(1, 2_000_000)]
        return m, lambda: m.solve_creep_phasing(b.Concrete("ec2", 35.0), 28.0, dates)


    def tuning():
        m = two_cables()
        # Tolerances no pass can meet: the outer passes go on until stopped.
        return m, lambda: m.solve_reglage([("cable_l0", 1, 1.0, -5.0, 5.0)], [("cable_tension", 1, 0, 0, 123.4567, 123.4567)],
                                          max_outer=10**12, tol_drift_rel=1e-300, tol_feas_rel=1e-300)


    def material_nl():
        m, nodes, bars = beam([0.0, 2.0, 4.0])
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.load_case().nodal_force(nodes[-1], fz=-1e3)
        fibers = [(-0.15 + (i + 0.5) * 0.03, -0.25 + (j + 0.5) * 0.0125, 0.03 * 0.0125, 0)
                  for i in range(10) for j in range(40)]
        m.add_fiber_bar(bars[0], fibers, [probe.make_ambient_law(b.AmbientLaw, 1e30)])
        return m, lambda: m.solve_material_nl(substeps=10**7 // 61)


    def material_nl_past_collapse():
        # Plastic moment about 1900 against 4000: most trials of the line search fail, each on a
        # section of 25600 fibres at 7 stations, for seconds before the residual settles.
        m, nodes, bars = beam([0.0, 4.0])
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.load_case().nodal_force(nodes[-1], fz=-1e3)
        fibers = [(-0.15 + (i + 0.5) * 0.3 / 160, -0.25 + (j + 0.5) * 0.5 / 160, 0.3 * 0.5 / 160**2, 0)
                  for i in range(160) for j in range(160)]
        m.add_fiber_bar(bars[0], fibers, [probe.make_ambient_law(b.AmbientLaw, 1e5)], points=7)
        return m, lambda: m.solve_material_nl(max_backtracks=10**12)


    def fire():
        square = b.fire_section_mesh([(-0.15, -0.15), (0.15, -0.15), (0.15, 0.15), (-0.15, 0.15)], 0.05)
        concrete = b.fire_material("siliceous", 1.5, 2400.0, 30e9, 30e6)
        m = b.Model()
        m.add_node(0.0, 0.0, 0.0)
        m.add_node(3.0, 0.0, 0.0)
        m.add_bar(1, 2, m.add_section(sx=0.09, ix=1e-3, iy=6.75e-4, iz=6.75e-4), m.add_material(30e9))
        m.support(1, "dx dy dz rx ry rz")
        m.load_case().nodal_force(2, fx=-0.5 * concrete.fck(500.0) * square.area())
        bar = b.fire_bar(1, square, concrete, [500.0] * len(square))
        options = b.newton_options(max_iterations=10**12, tol_modulus=1e-300, tol_force=1e-300)
        return m, lambda: b.fire_solve(m, [bar], options)


    def massive_beam(bars, spacing):
        m = b.Model()
        nodes = [m.add_node(spacing * i, 0.0, 10.0) for i in range(bars + 1)]
        mat, sec = m.add_material(E=2.0e8, rho=7.85), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.support(nodes[-1], "dy dz rx")
        return m, nodes


    def flutter():
        # Every mode of a 20-bar deck: each of the 40 speeds is some thousand eigenproblems (about
        # a second), and the deck stays stable, so the sweep ends with its own error.
        m, _ = massive_beam(20, 10.0)
        modes = m.modal_analysis()
        aero = b.WindField(b.wind_profile_power(30.0, 10.0, 0.16), (0.0, 1.0, 0.0), rho=1.25e-3,
                           default_aero=b.aero_section_constant(3.0, 0.0, 0.0, 0.0))
        return m, lambda: m.flutter_speed(modes, aero, b.AeroDerivatives.flat_plate(), 0.005, b.FlutterSweep(1.0, 2.0, 40))


    def time_history():
        # A hub joined to 800 rim nodes, 4,752 free DOF: the dense factors are full, so the two
        # factorisations and every step's solves are long.
        m = b.Model()
        mat, sec = m.add_material(E=2.0e8, rho=7.85), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        hub = m.add_node(0.0, 0.0, 0.0)
        rim = [m.add_node(50.0 * math.cos(math.tau * k / 800), 50.0 * math.sin(math.tau * k / 800), 0.0)
               for k in range(800)]
        for p, q in zip(rim, rim[1:] + rim[:1]):
            m.add_bar(hub, p, sec, mat)
            m.add_bar(p, q, sec, mat)
        for node in rim[::100]:
            m.support(node, "dx dy dz rx ry rz")
        force = [[0.0] * (6 * 801 - 48) for _ in range(200)]
        force[0][2] = 1.0
        return m, lambda: m.time_history(0.01, force)


    def hslm():
        m, nodes = massive_beam(40, 1.0)
        path = [(n, float(i)) for i, n in enumerate(nodes)]
        axles = [(-18.0 * k, -170.0) for k in range(18)]
        return m, lambda: m.hslm_resonance_sweep(path, axles, [], 2, 30, [40.0 + k / 100 for k in range(10**5)])


    def rc_capacity():
        # A biaxial capacity turns the neutral axis over tens of thousands of planes of 320,000 fibres.
        s = rc_section(400, 800)
        return None, lambda: s.capacity(-1.0, 0.3, 0.1)


    CALLS = {
        "cable static": lambda: (lambda m: (m, lambda: m.solve_cable_static(substeps=10**12)))(two_cables()),
        "co-rotational": lambda: (lambda m: (m, lambda: m.solve_nonlinear(substeps=10**12)))(column()),
        "arc length": lambda: (lambda m: (m, lambda: m.arc_length_trace(1e-9, max_steps=10**12)))(column()),
        "ruin": lambda: (lambda m: (m, lambda: m.ruin_load(substeps=10**12)))(column()),
        "staged construction": staged,
        "phasage": phasage,
        "creep phasing": creep_phasing,
        "tuning": tuning,
        "material-NL": material_nl,
        "material-NL line search": material_nl_past_collapse,
        "fire": fire,
        "flutter speed": flutter,
        "time history": time_history,
        "HSLM sweep": hslm,
        "RC capacity": rc_capacity,
        "effort envelope": lambda: envelope("effort:My", 16_000, 40_001),
        # Most of the call factors a 300-station block at each frequency, then come the step blocks.
        "synthesize_wind": lambda: (None, synthesis(300, 400, 20_000)),
    }

    m, call = CALLS[sys.argv[1]]()
    before = probe.model_record(m) if m is not None else None
    print("go", flush=True)
    outcome, seconds = outcome_of(call)
    print(json.dumps([outcome, seconds, m is None or probe.model_record(m) == before]), flush=True)
    """
)

LOOPS = ["cable static", "co-rotational", "arc length", "ruin", "staged construction", "phasage", "creep phasing",
         "tuning", "material-NL", "material-NL line search", "fire", "flutter speed", "time history", "HSLM sweep",
         "RC capacity", "effort envelope", "synthesize_wind"]


@pytest.mark.skipif(importlib.util.find_spec("_brasquel_probe") is None,
                    reason="the test companion module is built only with BRQ_TESTS=ON")
@pytest.mark.parametrize("loop", LOOPS)
def test_ctrl_c_stops_a_long_loop_within_a_second_and_changes_nothing(loop):
    # A loop that never looks for Ctrl-C either never answers or answers only at its end, with
    # its twin; one that looks too seldom runs on for seconds of its own after the signal.
    (outcome, seconds, unchanged), twin_ran_on, cpu_to_answer = interrupt_one_of_twins([CHILD, loop], timeout=120)
    assert outcome == "KeyboardInterrupt"
    assert seconds > 0.5 and twin_ran_on
    assert cpu_to_answer < 1.0
    assert unchanged


# Calls that end on their own after a second or two: each is run to its end, then again with
# SIGINT a third of the way into its CPU time, and must answer within half of it.
BOUNDED = SHARED + textwrap.dedent(
    """
    import math
    import _brasquel_probe as probe


    def grillage(spans, per_span=361, girders=8):
        # Girders 2.5 m apart on spans of 30 m, a cross-beam at every station, supported at the piers.
        m = b.Model()
        mat = m.add_material(3.4e7, nu=0.2)
        girder, cross = m.add_section(sx=0.9, ix=0.05, iy=0.45, iz=0.3), m.add_section(sx=0.3, ix=0.01, iy=0.05, iz=0.02)
        stations = spans * per_span + 1
        nodes = [[m.add_node(30.0 * s / per_span, 2.5 * g, 0.0) for g in range(girders)] for s in range(stations)]
        case = m.load_case()
        for s in range(stations):
            for g in range(girders):
                if s + 1 < stations:
                    case.bar_uniform(m.add_bar(nodes[s][g], nodes[s + 1][g], girder, mat), wz=-25.0)
                if g + 1 < girders:
                    m.add_bar(nodes[s][g], nodes[s][g + 1], cross, mat)
        for line in range(spans + 1):
            for g in range(girders):
                m.support(nodes[line * per_span][g], "dx dy dz" if line == 0 else "dy dz")
        return m, m.solve, lambda: m.add_node(0.0, 0.0, 0.0)


    def buffeting(bars, frequencies):
        m = b.Model()
        mat, sec = m.add_material(E=2.0e8, rho=7.85), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        nodes = [m.add_node(10.0 * i, 0.0, 10.0) for i in range(bars + 1)]
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.support(nodes[-1], "dy dz rx")
        modes = m.modal_analysis()
        wind = b.WindField(b.wind_profile_power(30.0, 10.0, 0.16), (0.0, 1.0, 0.0), rho=1.25,
                           default_aero=b.aero_section_constant(3.0, 1.2, 0.0, 0.0))
        turbulence = b.TurbulenceField(b.turbulence_constant(0.1), b.turbulence_constant(0.05),
                                       ((100.0, 0, 0), (0, 0, 0), (10.0, 0, 0)), "kaimal", 10.0, 10.0,
                                       b.FrequencyGrid(0.01, 5.0, frequencies))
        return m, lambda: m.spectral_buffeting(modes, turbulence, wind, 0.02), lambda: m.add_node(0.0, 0.0, 0.0)


    def buffeting_stations(count):
        return [b.BuffetingStation(b.WindPoint((0.0, 2.0 * k, 10.0), 20.0, 2.0, 1.0, 100.0, 10.0),
                                   (1.2, 0.3, 0.05, 0.0, 2.0, 0.5), 3.0) for k in range(count)]


    def force_spectrum(stations):
        # Two products of matrices of three rows per station: most of the call.
        aero = buffeting_stations(stations)
        return None, lambda: b.buffeting_force_psd(aero, "kaimal", 10.0, 10.0, 0.5), None


    def force_map(stations):
        # Block-diagonal, filled in a fraction of the time its rows take to become lists.
        aero = buffeting_stations(stations)
        return None, lambda: b.buffeting_force_map(aero, 0.5), None


    def circle(vertices):
        p = b.PolygonSection()
        for k in range(vertices):
            p.add_vertex(math.cos(2 * math.pi * k / vertices), math.sin(2 * math.pi * k / vertices))
        return None, p.compute, lambda: p.add_vertex(2.0, 2.0)


    def box_girder(cells):
        # One row of square cells side by side: webs shared by neighbours.
        g = b.ThinWallSection()
        for i in range(cells + 1):
            g.add_node(float(i), 0.0)
            g.add_node(float(i), 1.0)
        webs = [g.add_branch(2 * i, 2 * i + 1, 0.01) for i in range(cells + 1)]
        for i in range(cells):
            bottom, top = g.add_branch(2 * i, 2 * i + 2, 0.02), g.add_branch(2 * i + 3, 2 * i + 1, 0.02)
            g.add_cell([(bottom, 1), (webs[i + 1], 1), (top, 1), (webs[i], -1)])
        return None, g.compute, lambda: g.add_node(0.0, 0.0)


    def m_kappa(curvatures):
        fibers = [(-0.1 + (i + 0.5) * 0.05, -0.2 + (j + 0.5) * 0.04, 0.002, 0) for i in range(4) for j in range(10)]
        law = b.fiber_law_ec3_bilinear(2e11, 3e8)
        kappas = [(0.0, 1e-2 * (k + 1) / curvatures) for k in range(curvatures)]
        return None, lambda: b.fiber_m_kappa(fibers, [law], 1e5, kappas), None


    def yaml_deck(bars):
        path = os.path.join(sys.argv[2], "deck.yaml")
        with open(path, "w") as f:
            f.write("option: spatiale\\nmaterials:\\n  - {id: 1, E: 2.0e8}\\nsections:\\n"
                    "  - {id: 1, kind: constant, props: {sx: 0.02, ix: 1.0e-4, iy: 2.0e-4, iz: 3.0e-4}}\\nnodes:\\n")
            f.writelines(f"  - {{id: {i + 1}, x: {i}, y: 0, z: 0}}\\n" for i in range(bars + 1))
            f.write("bars:\\n")
            f.writelines(f"  - {{id: {i + 1}, n1: {i + 1}, n2: {i + 2}, section: 1, material: 1}}\\n" for i in range(bars))
            f.write("supports:\\n")
            f.writelines(f"  - {{node: {i + 1}, fixed: [dx, dy, dz, rx, ry, rz]}}\\n" for i in range(0, bars + 1, 10))
            f.write("load_cases:\\n  - id: 1\\n    loads:\\n")
            f.writelines(f"      - {{type: bar_uniform, bar: {i + 1}, fz: -10}}\\n" for i in range(bars))
        return None, lambda: b.solve_yaml(path), None


    def stored_results(bars, cases):
        m = girder(bars, cases)
        path = os.path.join(sys.argv[2], "results.json")
        with open(path, "w") as f:
            f.write(m.results_to_json(m.solve()))
        return None, lambda: b.read_results(path), None


    def combination(terms):
        # One combination of many terms: each term adds up every bar's records.
        m = girder(2_000, 8)
        results, combo = m.solve(), [(k % 8, 1.0) for k in range(terms)]
        return m, lambda: results.combine(combo), lambda: m.add_node(0.0, 0.0, 0.0)


    def convoy(steps):
        # Rows of 117 free DOF: the engine fills them in a fraction of the time their lists take.
        m = b.Model()
        nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(21)]
        mat, sec = m.add_material(E=2.0e8, rho=7.85), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.support(nodes[-1], "dy dz rx")
        path = [(n, float(i)) for i, n in enumerate(nodes)]
        return m, lambda: m.moving_convoy_force(path, [(0.0, -1.0), (3.0, -1.0)], [], 1.0, 2, 0.0, 20.0 / steps,
                                                steps), lambda: m.add_node(0.0, 0.0, 0.0)


    def modal(bars):
        # The dense decomposition is most of the call, its reduction to tridiagonal form most of that.
        m = b.Model()
        nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(bars + 1)]
        mat, sec = m.add_material(E=2.0e8, rho=7.85), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        m.support(nodes[0], "dx dy dz rx ry rz")
        m.support(nodes[-1], "dy dz rx")
        return m, m.modal_analysis, lambda: m.add_node(0.0, 0.0, 0.0)


    def rc_check(ny, nz, check):
        s = rc_section(ny, nz)
        return None, lambda: check(s), lambda: s.add_fiber(0.0, 0.0, 1e-4)


    def mean_wind(bars):
        m = b.Model()
        nodes = [m.add_node(float(i), 0.0, 10.0 + i % 7) for i in range(bars + 1)]
        mat, sec = m.add_material(E=2.0e8), m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
        for p, q in zip(nodes, nodes[1:]):
            m.add_bar(p, q, sec, mat)
        wind = b.WindField(b.wind_profile_power(30.0, 10.0, 0.16), (0.0, 1.0, 0.0), rho=1.25,
                           default_aero=b.aero_section_constant(3.0, 1.2, 0.3, 0.05))

        def only_the_finished_runs_added_a_case():
            # The two runs to the end appended cases 1 and 2; the stopped one appended nothing.
            assert m.load_case().id == 3

        # The finished runs change the model: the check is on the case ids, not the whole record.
        return None, lambda: m.wind_loadcase(wind), only_the_finished_runs_added_a_case


    CALLS = {
        "Model.solve": lambda: grillage(20),
        "spectral_buffeting": lambda: buffeting(80, 200),
        "PolygonSection.compute": lambda: circle(1_000_000),
        "ThinWallSection.compute": lambda: box_girder(600),
        "fiber_m_kappa": lambda: m_kappa(150_000),
        "solve_yaml": lambda: yaml_deck(30_000),
        "read_results": lambda: stored_results(80_000, 4),
        "Results.combine": lambda: combination(20_000),
        "moving_convoy_force": lambda: convoy(96_000),
        "modal_analysis": lambda: modal(300),
        "RcSection.solve_state": lambda: rc_check(280, 500, lambda s: s.solve_state(-1.0, 0.3, 0.1)),
        "RcSection.verdict": lambda: rc_check(400, 800, lambda s: s.verdict(-1.0, 0.3, 0.0)),
        "eval_node_envelope": lambda: (*envelope("depla:dz", 16_000, 40_001), None),
        # 64 step blocks of 1024 steps, each summing 120 stations over 128 frequencies: most of the call.
        "synthesize_wind": lambda: (None, synthesis(120, 128, 65_536), None),
        "wind_loadcase": lambda: mean_wind(1_500_000),
        "check_synthesized_psd": lambda: (None, psd_check(40, 128, 65_536), None),
        "buffeting_force_psd": lambda: force_spectrum(300),
        "buffeting_force_map": lambda: force_map(800),
    }

    model, call, take_access = CALLS[sys.argv[1]]()
    before = probe.model_record(model) if model is not None else None
    measured_then_stopped(call)
    unchanged = model is None or probe.model_record(model) == before
    print(json.dumps([unchanged, later_interrupts()]), flush=True)
    # The call gave its access back: a building method may take the object again.
    if take_access is not None:
        take_access()
    """
)


@pytest.mark.skipif(importlib.util.find_spec("_brasquel_probe") is None,
                    reason="the test companion module is built only with BRQ_TESTS=ON")
@pytest.mark.parametrize("call", ["Model.solve", "spectral_buffeting", "PolygonSection.compute",
                                  "ThinWallSection.compute", "fiber_m_kappa", "solve_yaml", "read_results",
                                  "Results.combine", "moving_convoy_force", "modal_analysis", "RcSection.solve_state",
                                  "RcSection.verdict", "eval_node_envelope", "synthesize_wind", "wind_loadcase",
                                  "check_synthesized_psd", "buffeting_force_psd", "buffeting_force_map"])
def test_ctrl_c_stops_a_long_call_well_before_its_end(call, tmp_path):
    outcome, cpu, cpu_to_answer, (unchanged, later) = interrupt_a_third_in([BOUNDED, call, str(tmp_path)], timeout=120)
    assert outcome == "KeyboardInterrupt"
    # Sent a third of the way in, the stop comes well before the end of the run: within half of its
    # CPU time (a run without Ctrl-C goes on for two thirds of it).
    assert cpu_to_answer < cpu / 2
    assert unchanged
    assert later == 0
