"""Co-rotational, arc-length, ruin-load, second-order and buckling-bisection solves from Python,
checked against Hermite/geometric-stiffness references built here with numpy."""

import math
import re

import numpy as np
import pytest

import brasquel

N_BARS = 8


def column(top_dofs):
    """A 'plane' column along Y, EI = 1, L = 1, eight bars, unit compression at the top; the base
    holds 'dx dy' (pinned) or 'dx dy rz' (clamped) by `top_dofs` being 'dx' or None."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(0.0, i / N_BARS, 0.0) for i in range(N_BARS + 1)]
    mat = m.add_material(E=1.0)
    sec = m.add_section(sx=1.0e4, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    if top_dofs is None:
        m.support(nodes[0], "dx dy rz")
    else:
        m.support(nodes[0], "dx dy")
        m.support(nodes[-1], top_dofs)
    return m, nodes


def hermite_pencil(clamped_base, pinned_top, n_bars=N_BARS, length=1.0):
    """Bending stiffness K (unit EI) and consistent geometric stiffness KG (unit compression) of
    the column of `n_bars` elements, rows (w, theta) per node after the boundary conditions."""
    l = length / n_bars
    ke = np.array([[12, 6 * l, -12, 6 * l], [6 * l, 4 * l * l, -6 * l, 2 * l * l],
                   [-12, -6 * l, 12, -6 * l], [6 * l, 2 * l * l, -6 * l, 4 * l * l]]) / l**3
    kg = np.array([[36, 3 * l, -36, 3 * l], [3 * l, 4 * l * l, -3 * l, -l * l],
                   [-36, -3 * l, 36, -3 * l], [3 * l, -l * l, -3 * l, 4 * l * l]]) / (30 * l)
    n = 2 * (n_bars + 1)
    k, g = np.zeros((n, n)), np.zeros((n, n))
    for e in range(n_bars):
        idx = slice(2 * e, 2 * e + 4)
        k[idx, idx] += ke
        g[idx, idx] += kg
    fixed = [0, 1] if clamped_base else [0]
    if pinned_top:
        fixed.append(n - 2)
    keep = [i for i in range(n) if i not in fixed]
    return k[np.ix_(keep, keep)], g[np.ix_(keep, keep)], keep


def smallest_pencil_eigenvalue(k, g):
    c = np.linalg.cholesky(k)
    ci = np.linalg.inv(c)
    mu = np.linalg.eigvalsh(ci @ g @ ci.T)
    return 1.0 / mu.max()


def test_bisection_matches_the_discrete_pencil_and_the_euler_loads():
    m, nodes = column("dx")
    m.load_case().nodal_force(nodes[-1], fy=-1.0)
    lam = m.buckling_lambda_bisection()
    k, g, _ = hermite_pencil(clamped_base=False, pinned_top=True)
    assert lam == pytest.approx(smallest_pencil_eigenvalue(k, g), rel=1e-8)
    assert lam == pytest.approx(math.pi**2, rel=4e-5)
    assert m.buckling_lambda_bisection(0, None) == lam == m.buckling_lambda_bisection(var_case=0, cte_case=None)

    cantilever, top = column(None)
    cantilever.load_case().nodal_force(top[-1], fy=-1.0)
    assert cantilever.buckling_lambda_bisection() == pytest.approx(math.pi**2 / 4, rel=1e-4)


def test_constant_preload_case_lowers_the_multiplier():
    m, nodes = column("dx")
    m.load_case().nodal_force(nodes[-1], fy=-1.0)
    m.load_case().nodal_force(nodes[-1], fy=-2.0)  # constant: 2 of the ~pi^2 available
    lam = m.buckling_lambda_bisection(var_case=0, cte_case=1)
    assert lam == pytest.approx(m.buckling_lambda_bisection() - 2.0, rel=1e-6)


def test_second_order_cantilever_against_the_pencil_and_the_closed_form():
    p = math.pi**2 / 8  # half the Euler load of the cantilever
    h = 1.0e-3
    m, nodes = column(None)
    m.load_case().nodal_force(nodes[-1], fx=h, fy=-p)
    so = m.solve_second_order()
    res = so.results()
    delta = res.node_disp(nodes[-1], "dx")

    k, g, keep = hermite_pencil(clamped_base=True, pinned_top=False)
    f = np.zeros(len(keep))
    f[keep.index(2 * N_BARS)] = h
    u = np.linalg.solve(k - p * g, f)
    assert delta == pytest.approx(u[keep.index(2 * N_BARS)], rel=1e-6)
    kl = math.sqrt(p)
    assert delta == pytest.approx(h * (math.tan(kl) - kl) / (p * kl), rel=1e-5)
    assert abs(res.reaction(nodes[0], "rz")) == pytest.approx(h * 1.0 + p * delta, rel=1e-8)
    assert so.iterations == len(so.trace()) > 0
    assert all(isinstance(step, tuple) and len(step) == 2 for step in so.trace())
    assert so.results() is not res


def test_second_order_results_are_not_superposable():
    m, nodes = column(None)
    m.load_case().nodal_force(nodes[-1], fx=1e-3, fy=-1.0)
    res = m.solve_second_order().results()
    with pytest.raises(ValueError):
        res.combine([(0, 2.0)])


@pytest.fixture
def moment_cantilever():
    """20 bars along X, EI = 1, L = 1, tip moment (pi/2) EI/L in the plane."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(i / 20.0, 0.0, 0.0) for i in range(21)]
    mat = m.add_material(E=1.0)
    sec = m.add_section(sx=1.0e4, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy rz")
    m.load_case().nodal_force(nodes[-1], mz=math.pi / 2)
    return m, nodes


def test_corotational_tip_moment_follows_the_discrete_arc(moment_cantilever):
    m, nodes = moment_cantilever
    r = m.solve_nonlinear(substeps=4)
    phi = 0.5 * math.asin(math.pi / 40)
    tip_x = sum(math.cos((2 * e + 1) * phi) for e in range(20)) / 20
    tip_y = sum(math.sin((2 * e + 1) * phi) for e in range(20)) / 20
    assert r.node_disp(nodes[-1], "rz") == pytest.approx(20 * math.asin(math.pi / 40), abs=1e-8)
    assert 1.0 + r.node_disp(nodes[-1], "dx") == pytest.approx(tip_x, abs=1e-8)
    assert r.node_disp(nodes[-1], "DY") == pytest.approx(tip_y, abs=1e-8)
    assert (tip_x, tip_y) == pytest.approx((0.6361271, 0.6371581), abs=1e-7)
    # A plane moment is its own generalized force: the co-rotational answer is kept to rounding.
    assert [r.node_disp(nodes[-1], c) for c in ("dx", "dy", "rz")] == pytest.approx(
        [-0.3638728849159658, 0.6371581003854008, 1.5724157362775935], rel=1e-12)
    assert r.reaction(nodes[0], "rz") == pytest.approx(-math.pi / 2, rel=1e-8)
    assert r.iterations > 0 and len(r.residual_trace) >= r.iterations
    assert len(r.bar_force_local(1)) == 12
    deformations = r.bar_deformations()
    assert [bar for bar, _ in deformations] == list(range(1, 21))
    assert all(len(values) == 7 for _, values in deformations)
    assert r.bar_deformations() is not deformations


@pytest.mark.parametrize(
    "query, message",
    [
        (lambda r: r.node_disp(999, "dx"), "unknown node 999"),
        (lambda r: r.reaction(999, "dx"), "unknown node 999"),
        (lambda r: r.node_disp(1, "ux"), "unknown DOF 'ux'"),
        (lambda r: r.bar_force_local(99), "unknown bar 99"),
    ],
)
def test_nonlinear_results_queries_refuse_unknowns(moment_cantilever, query, message):
    m, _ = moment_cantilever
    r = m.solve_nonlinear(substeps=4)
    with pytest.raises(ValueError) as info:
        query(r)
    assert str(info.value) == message


def test_solve_nonlinear_engine_refusal_carries_the_prefix(moment_cantilever):
    m, _ = moment_cantilever
    with pytest.raises(ValueError, match=r"^nonlinear analysis failed: "):
        m.solve_nonlinear(substeps=0)
    m.load_case()
    with pytest.raises(ValueError, match=r"^nonlinear analysis failed: "):
        m.solve_nonlinear()


def test_arc_length_trace_points_and_readers(moment_cantilever):
    m, nodes = moment_cantilever
    trace = m.arc_length_trace(0.05, max_steps=6)
    n = len(trace)
    assert n == len(trace.lambdas()) == len(trace.n_neg()) == 7
    assert trace.lambdas()[0] == 0.0 and all(a < b for a, b in zip(trace.lambdas(), trace.lambdas()[1:]))
    assert trace.crossings() == []  # a bent cantilever stays stable
    assert trace.node_disp(0, nodes[-1], "dy") == 0.0
    assert trace.node_disp(n - 1, nodes[-1], "dy") > 0.0
    assert trace.total_iterations > 0 and trace.total_cuts == 0
    for point, node in ((n, 1), (0, 999)):
        with pytest.raises(ValueError) as info:
            trace.node_disp(point, node, "dz")
        assert str(info.value) == f"unknown node {node} or point {point}"
    stopped = m.arc_length_trace(0.05, stop_lambda=0.1)
    assert stopped.lambdas()[-1] >= 0.1 > stopped.lambdas()[-2]
    with pytest.raises(ValueError, match=r"^arc-length trace failed: "):
        m.arc_length_trace(0.0)


def test_ruin_load_brackets_the_cantilever_euler_load():
    m, nodes = column(None)
    m.load_case().nodal_force(nodes[-1], fy=-1.0)
    ruin = m.ruin_load(lambda_init=1.0, lambda_tol_rel=1e-6)
    # the co-rotational tangent of eight bars sits slightly above the Euler load
    assert ruin.lambda_lower < ruin.lambda_upper <= ruin.lambda_lower * (1 + 1e-6)
    assert ruin.lambda_upper == pytest.approx(math.pi**2 / 4, rel=1e-2)
    assert ruin.probes > 0
    oracle = ruin.oracle
    fired = re.fullmatch(r"tangent_indefinite\(lambda=(\d\.\d{12}e0), n_neg=1\)", oracle)
    assert fired, oracle
    assert float(fired.group(1)) == pytest.approx(ruin.lambda_upper, rel=1e-11)
    assert ruin.node_disp(nodes[-1], "dy") < 0.0
    with pytest.raises(ValueError, match="^unknown node 999$"):
        ruin.node_disp(999, "dy")


def three_node_frame(kind):
    """A 'plane' cantilever of two bars with a hinge and a prop, an eccentric second bar or a soil
    bed on it: all accepted by the co-rotational solve."""
    m = brasquel.Model("plane")
    n = [m.add_node(x, 0.0, 0.0) for x in (0.0, 2.0, 4.0)]
    mat = m.add_material(E=1.0e4)
    sec = m.add_section(sx=1.0, iz=1.0)
    m.add_bar(n[0], n[1], sec, mat)
    if kind == "release":
        m.add_bar(n[1], n[2], sec, mat, rz_or=True)
        m.support(n[2], "dy")
    elif kind == "eccentricity":
        m.add_bar(n[1], n[2], sec, mat, ecc_or=(0.0, 0.3, 0.0))
    else:
        m.bar_soil(m.add_bar(n[1], n[2], sec, mat), kfy=50.0)
    m.support(n[0], "dx dy rz")
    m.load_case().nodal_force(n[1], fy=-1e-3)
    return m, n


@pytest.mark.parametrize("kind", ["release", "eccentricity", "soil bed"])
def test_corotational_small_load_meets_the_linear_solve(kind):
    m, n = three_node_frame(kind)
    assert m.solve_nonlinear().node_disp(n[1], "dy") == pytest.approx(m.solve().node_disp(n[1], "dy"), rel=1e-9)


# A member far stiffer than the rest leaves rounding of eps times its stiffness in the forces at its
# own nodes, which no iteration removes; it must excuse no residual elsewhere. Beside the column,
# unconnected, a short bar of EA/l = 2e16: every driver answers as it does without the bar (the
# Newton solve took one linear step, the ruin search bracketed 3.5 instead of 2.5, the arc-length
# trace ran to a load factor of 8.4 instead of 2.3).
def test_a_stiff_member_elsewhere_changes_no_answer():
    answers = []
    for stiff in (False, True):
        m, nodes = column(None)
        load = m.load_case()
        load.nodal_force(nodes[-1], fx=0.01, fy=-1.0)
        if stiff:
            a, b = m.add_node(5.0, 0.0, 0.0), m.add_node(5.3, 0.4, 0.0)
            m.support(a, "dx dy rz")
            m.add_bar(a, b, m.add_section(sx=1.0, iz=1.0), m.add_material(E=1e16))
            load.nodal_force(b, fy=1e-3)
        bent = m.solve_nonlinear(substeps=4)
        ruin = m.ruin_load(lambda_init=1.0, lambda_tol_rel=1e-6)
        trace = m.arc_length_trace(0.05, max_steps=8)
        answers.append((bent.node_disp(nodes[-1], "dx"), bent.iterations, ruin.lambda_lower, ruin.lambda_upper,
                        trace.lambdas()[-1], trace.node_disp(len(trace) - 1, nodes[-1], "dx")))
    assert answers[1] == pytest.approx(answers[0], rel=1e-9)


def test_ruin_load_reports_a_diverged_probe():
    m, nodes = column(None)
    m.load_case().nodal_force(nodes[-1], fx=0.1, fy=-1.0)
    ruin = m.ruin_load(max_iterations=3, substeps=1)  # too few iterations for any sizeable load
    fired = re.fullmatch(r"diverged\(lambda=(\d\.\d{12}e-?[1-9]\d*), iters=3, residual=(\d\.\d{3}e-?[1-9]\d*)\)",
                         ruin.oracle)
    assert fired, ruin.oracle
    assert float(fired.group(1)) == pytest.approx(ruin.lambda_upper, rel=1e-11)
    assert float(fired.group(2)) > 0.0


def shallow_truss(load):
    """Two pin-ended steel bars over a span of 2 m rising 0.1 m to the apex, loaded down there."""
    m = brasquel.Model("plane")
    feet, apex = (m.add_node(0.0, 0.0, 0.0), m.add_node(2.0, 0.0, 0.0)), m.add_node(1.0, 0.1, 0.0)
    mat, sec = m.add_material(E=2.1e11), m.add_section(sx=1e-3, iz=1e-7)
    for foot in feet:
        m.add_bar(foot, apex, sec, mat, rz_or=True, rz_ex=True)
        m.support(foot, "dx dy rz")
    m.support(apex, "rz")
    m.load_case().nodal_force(apex, fy=-load)
    return m, apex


# Loaded to 1.2 times its limit load (the top of the arc-length trace before its tangent turns
# indefinite), the truss has no equilibrium near its start: load control jumps through to the
# inverted branch or fails naming the limit point, between the load factor it reached and the next,
# and the drivers that get past it; never "try more substeps".
@pytest.mark.parametrize("substeps", [4, 16, 64])
def test_past_a_limit_point_load_control_names_it(substeps):
    m, apex = shallow_truss(1.0)
    trace = m.arc_length_trace(0.005, max_steps=40)
    first = trace.crossings()[0]
    limit = max(trace.lambdas()[:first])
    ruin = shallow_truss(1.2 * limit)[0].ruin_load(lambda_tol_rel=1e-6)
    assert ruin.lambda_upper == pytest.approx(1 / 1.2, rel=0.05)
    m, apex = shallow_truss(1.2 * limit)
    try:
        bent = m.solve_nonlinear(substeps=substeps)
    except ValueError as error:
        text = str(error)
        fired = re.fullmatch(
            rf"nonlinear analysis failed: corot Newton: no convergence in substep (\d+)/{substeps} after \d+ "
            r"iterations \(residual \S+ > tol \S+\); the load passes a limit point of the structure between load "
            r"factor (\S+), the last reached, and (\S+) \(the tangent stiffness lost positive definiteness: (\d+) "
            r"negative (pivots?)\) \u2014 more substeps cannot help: trace the path past it with arc_length_trace, or "
            r"find the limit load with ruin_load", text)
        assert fired, text
        k, reached, next_factor = int(fired.group(1)), float(fired.group(2)), float(fired.group(3))
        pivots = int(fired.group(4))
        assert pivots >= 1 and fired.group(5) == ("pivot" if pivots == 1 else "pivots")
        assert (reached, next_factor) == ((k - 1) / substeps, k / substeps)
        assert reached <= ruin.lambda_upper and ruin.lambda_lower <= next_factor
    else:
        assert bent.node_disp(apex, "dy") < -0.2  # through to the inverted branch
