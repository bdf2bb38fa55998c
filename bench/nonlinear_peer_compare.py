"""Newton iterations of the co-rotational solve on the unit cantilever ("plane", E = 1, EI = L = 1),
brasquel beside OpenSeesPy (the comparison only, never a dependency of the module).

Rows:
  moment   end moment M = n·sin(θ/n), θ = 3, n = 4, 10, 20, EA 1e2 … 1e10, 10 substeps: the exact
           answer is the chord polygon of node k at Σ_{e<k} (1/n)(cos, sin)((2e+1)φ), φ = θ/2n (the
           element's local rotation is the sine: M = n·sin(θ/n) turns the tip by θ). OpenSeesPy's
           local rotation is the angle: its exact answer is the same polygon with θ = M;
  one      one element, EA 1e6, M = 0.5, one substep: tip rotation π/6;
  tip      tip load P = 1, 2, 5, 10 on 20 elements, EA 1e4, 1e6, 1e10, 10 substeps, beside the
           inextensible elastica (shooting on θ'' = -P·cos θ), and n = 20, EA 300, P = 10.

brasquel: `solve_nonlinear` with its defaults and the row's substeps. Its iterations per substep
come from the same load path cut short: the first k substeps of a run on k/s of the load are the
first k substeps of the full run (same increments), so substep k takes iters(k) - iters(k - 1).
OpenSeesPy: `Corotational` transformation, `elasticBeamColumn`, `Newton`, `LoadControl` steps of
1/s, test `NormDispIncr` 1e-12 with at most 50 iterations; `testIter()` after every step.

Run with a python that has openseespy and scipy (bench only, e.g. its own venv), from the root:
  PYTHONPATH=build/python /tmp/venv-ops/bin/python bench/nonlinear_peer_compare.py
"""

import math
import sys

import brasquel

PEER_TOL, PEER_MAX_ITER = 1e-12, 50


def cantilever(n, ea, load, scale=1.0):
    """brasquel model of n bars along X, clamped at x = 0, with `load` = ("mz" | "fy", value)."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(i / n, 0.0, 0.0) for i in range(n + 1)]
    mat = m.add_material(E=1.0)
    sec = m.add_section(sx=ea, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy rz")
    m.load_case().nodal_force(nodes[-1], **{load[0]: load[1] * scale})
    return m, nodes[-1]


def ours(n, ea, load, substeps):
    """(iterations per substep or None, tip (dx, dy, rz), failure text)."""
    m, tip = cantilever(n, ea, load)
    try:
        r = m.solve_nonlinear(substeps=substeps)
    except ValueError as e:
        return None, None, str(e)
    tip_values = tuple(r.node_disp(tip, d) for d in ("dx", "dy", "rz"))
    per_step, before = [], 0
    for k in range(1, substeps):
        part, _ = cantilever(n, ea, load, k / substeps)
        done = part.solve_nonlinear(substeps=k).iterations
        per_step.append(done - before)
        before = done
    per_step.append(r.iterations - before)
    return per_step, tip_values, ""


def peer(n, ea, load, substeps):
    import openseespy.opensees as ops

    ops.wipe()
    ops.logFile("/dev/null", "-noEcho")
    ops.model("basic", "-ndm", 2, "-ndf", 3)
    for i in range(n + 1):
        ops.node(i + 1, i / n, 0.0)
    ops.fix(1, 1, 1, 1)
    ops.geomTransf("Corotational", 1)
    for e in range(n):
        ops.element("elasticBeamColumn", e + 1, e + 1, e + 2, ea, 1.0, 1.0, 1)
    ops.timeSeries("Linear", 1)
    ops.pattern("Plain", 1, 1)
    ops.load(n + 1, 0.0, load[1] if load[0] == "fy" else 0.0, load[1] if load[0] == "mz" else 0.0)
    ops.constraints("Plain")
    ops.numberer("Plain")
    ops.system("BandGeneral")
    ops.test("NormDispIncr", PEER_TOL, PEER_MAX_ITER)
    ops.algorithm("Newton")
    ops.integrator("LoadControl", 1.0 / substeps)
    ops.analysis("Static")
    per_step = []
    for k in range(substeps):
        ok = ops.analyze(1)
        per_step.append(ops.testIter())
        if ok != 0:
            ops.wipe()
            return per_step, None, f"fails in step {k + 1} after {per_step[-1]} iterations"
    tip = tuple(ops.nodeDisp(n + 1, d) for d in (1, 2, 3))
    ops.wipe()
    return per_step, tip, ""


def polygon_tip(n, theta):
    phi = theta / (2 * n)
    x = sum(math.cos((2 * e + 1) * phi) for e in range(n)) / n
    y = sum(math.sin((2 * e + 1) * phi) for e in range(n)) / n
    return x - 1.0, y, theta


def elastica_tip(p):
    """Inextensible elastica of the unit cantilever under a transverse tip load p (down): shoot
    on the base curvature so that θ'(1) = 0, θ'' = -p·cos θ (θ measured downward)."""
    from scipy.integrate import solve_ivp
    from scipy.optimize import brentq

    def run(kappa0):
        f = lambda s, y: [y[1], -p * math.cos(y[0]), math.cos(y[0]), math.sin(y[0])]
        return solve_ivp(f, (0.0, 1.0), [0.0, kappa0, 0.0, 0.0], rtol=1e-12, atol=1e-13).y[:, -1]

    kappa0 = brentq(lambda k: run(k)[1], 0.0, p)
    theta, _, x, y = run(kappa0)
    return x - 1.0, -y, -theta


def span(steps):
    if not steps:
        return "-"
    return f"{min(steps)}-{max(steps)} ({sum(steps)})"


def gap(a, b):
    return max(abs(x - y) for x, y in zip(a, b)) if a and b else float("nan")


def rows():
    for n in (4, 10, 20):
        for ea in (1e2, 1e4, 1e6, 1e8, 1e10):
            m = n * math.sin(3.0 / n)
            yield f"moment n={n}", n, ea, ("mz", m), 10, (polygon_tip(n, 3.0), polygon_tip(n, m))
    yield "moment one", 1, 1e6, ("mz", 0.5), 1, (polygon_tip(1, math.pi / 6), polygon_tip(1, 0.5))
    for ea in (1e4, 1e6, 1e10):
        for p in (1.0, 2.0, 5.0, 10.0):
            yield f"tip P={p:g}", 20, ea, ("fy", -p), 10, (elastica_tip(p),) * 2
    yield "tip P=10", 20, 300.0, ("fy", -10.0), 10, (elastica_tip(10.0),) * 2


def main():
    print("unit cantilever, E = 1, EI = L = 1; iterations per substep min-max (total); tip (dx, dy, rz)")
    print("reference: each program's exact chord polygon (moment rows), the inextensible elastica (tip rows)")
    head = (f"{'row':<13}{'EA':>7}  {'brasquel':>13}  {'OpenSeesPy':>13}  {'brasquel tip':>32}  "
            f"{'OpenSeesPy tip':>32}  {'|ours-peer|':>11}  {'|ours-ref|':>10}  {'|peer-ref|':>10}")
    print(head)
    failures = []
    for name, n, ea, load, substeps, (o_ref, p_ref) in rows():
        o_steps, o_tip, o_fail = ours(n, ea, load, substeps)
        p_steps, p_tip, p_fail = peer(n, ea, load, substeps)
        fmt_tip = lambda t: "failed" if t is None else "(" + ", ".join(f"{v:+.6f}" for v in t) + ")"
        print(f"{name:<13}{ea:>7.0e}  {span(o_steps):>13}  {span(p_steps) if p_tip else 'fails':>13}  "
              f"{fmt_tip(o_tip):>32}  {fmt_tip(p_tip):>32}  {gap(o_tip, p_tip):>11.2e}  "
              f"{gap(o_tip, o_ref):>10.2e}  {gap(p_tip, p_ref):>10.2e}")
        for who, text in (("brasquel", o_fail), ("OpenSeesPy", p_fail)):
            if text:
                failures.append(f"{name} EA {ea:.0e}: {who} {text}")
    for f in failures:
        print("  " + f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
