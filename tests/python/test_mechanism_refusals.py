"""Mechanisms whose last pivot rounding leaves slightly positive: every linear solve that reports an
equilibrium refuses them, naming the unknown of that pivot, whatever the BLAS kernel; their held
twins and stiff links keep solving to their closed forms."""

import math
import random
import re

import pytest

import brasquel

E = 2.1e11
# iy = iz: a cantilever then bends alike in every plane, whatever its local axes.
SECTIONS = [dict(sx=0.01, ix=1e-5, iy=2e-5, iz=2e-5), dict(sx=0.1, ix=1.5e-3, iy=2e-3, iz=2e-3),
            dict(sx=0.5, ix=0.02, iy=0.06, iz=0.06)]
MODULI = [2.1e11, 3e10, 1e7]
AT_HINGE, AT_TIP = 1e3, 1e-3  # downward loads on the hinge and on the free end

# The free end of the hinged bar turns about the hinge: the pivot that fails is one of its rotations.
MECHANISM = re.compile(r"matrix not positive-definite \(Numeric\(NonPositivePivot \{ index: \d+ \}\) "
                       r"at r[xyz] of node 3\); check for a mechanism")


def hinged_pair(option, p1, p2, held=False, section=SECTIONS[0], modulus=E, pinned=False):
    """A bar clamped at the origin to p1, and a second bar from p1 to p2 hinged (ry, rz) at p1 and
    free at p2 (held at p2 in the twin). Pinned: the second bar is hinged at p2 too, and p2 is held
    in everything but dz (dz as well in the twin)."""
    m = brasquel.Model(option)
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(*p1)
    m.add_node(*p2)
    mat, sec = m.add_material(modulus), m.add_section(**section)
    m.add_bar(1, 2, sec, mat)
    m.add_bar(2, 3, sec, mat, ry_or=True, rz_or=True, ry_ex=pinned, rz_ex=pinned)
    m.support(1, "dx dy dz rx ry rz")
    if pinned:
        m.support(3, "rx ry" if option == "grill" else "dx dy rx ry rz")
    if held:
        m.support(3, "dz" if option == "grill" else "dx dy dz")
    case = m.load_case()
    case.nodal_force(2, fz=-AT_HINGE)
    case.nodal_force(3, fz=-AT_TIP)
    return m


def held_hinge_displacement(p1, p2, section, modulus):
    """Node 2 of the held twin: the tip of a cantilever (axial L/EA, bending L³/3EI) propped, in
    spatiale, by the second bar, whose moment-free ends leave it a strut of stiffness EA/L2 (the
    free end's own load goes straight to its support); in grill the strut lies flat and carries
    nothing."""
    def unit(v):
        n = math.sqrt(sum(x * x for x in v))
        return [x / n for x in v], n

    e1, l1 = unit(p1)
    e2, l2 = unit([b - a for a, b in zip(p1, p2)])
    axial, bending = l1 / (modulus * section["sx"]), l1 ** 3 / (3.0 * modulus * section["iy"])

    def flexibility(v):  # C·v
        along = sum(a * b for a, b in zip(e1, v))
        return [bending * x + (axial - bending) * along * a for x, a in zip(v, e1)]

    force = [0.0, 0.0, -AT_HINGE]
    u, ce2 = flexibility(force), flexibility(e2)
    k = modulus * section["sx"] / l2  # Sherman-Morrison with the strut's k·e2·e2ᵀ
    scale = k * sum(a * b for a, b in zip(e2, u)) / (1.0 + k * sum(a * b for a, b in zip(e2, ce2)))
    return [a - scale * b for a, b in zip(u, ce2)]


def pinned_hinge_displacement(p1, p2, section, modulus):
    """Node 2 of the pinned twin, both bars in the plane z = 0: the tip of a cantilever under the
    hinge load, kept from turning about the second bar by that bar's torsion (its far end held in
    rotation; nu = 0.2), the only stiffness the pinned bar brings against a vertical load. Tip
    unknowns (w, twist about the first bar, turn across it) with their flexibility C·v."""
    l1 = math.hypot(p1[0], p1[1])
    e1 = (p1[0] / l1, p1[1] / l1)
    l2 = math.hypot(p2[0] - p1[0], p2[1] - p1[1])
    e2 = ((p2[0] - p1[0]) / l2, (p2[1] - p1[1]) / l2)
    ei, gj = modulus * section["iy"], modulus / 2.4 * section["ix"]

    def flexibility(v):
        return [l1 ** 3 / (3.0 * ei) * v[0] - l1 ** 2 / (2.0 * ei) * v[2], l1 / gj * v[1],
                -l1 ** 2 / (2.0 * ei) * v[0] + l1 / ei * v[2]]

    axis = [0.0, e2[0] * e1[0] + e2[1] * e1[1], e2[1] * e1[0] - e2[0] * e1[1]]  # e2 in (e1, z × e1)
    cf, cs = flexibility([-AT_HINGE, 0.0, 0.0]), flexibility(axis)
    k = gj / l2  # Sherman-Morrison with the torsion's k·axis·axisᵀ
    scale = k * sum(a * b for a, b in zip(axis, cf)) / (1.0 + k * sum(a * b for a, b in zip(axis, cs)))
    return [0.0, 0.0, cf[0] - scale * cs[0]]


def random_pair(seed, option):
    """Coordinates rounded to 0.1 m within 5 m of the origin and of p1; the bars neither short nor
    nearly collinear."""
    rng = random.Random(seed)

    def point():
        while True:
            p = [round(rng.uniform(-5.0, 5.0), 1) for _ in range(3)]
            if option == "grill":
                p[2] = 0.0
            if sum(x * x for x in p) > 0.25:
                return p

    p1 = point()
    while True:
        d = point()
        cross = [p1[1] * d[2] - p1[2] * d[1], p1[2] * d[0] - p1[0] * d[2], p1[0] * d[1] - p1[1] * d[0]]
        if sum(x * x for x in cross) > 0.01 * sum(x * x for x in p1) * sum(x * x for x in d):
            break
    return p1, [a + b for a, b in zip(p1, d)], rng.choice(SECTIONS), rng.choice(MODULI)


def check_pair(option, p1, p2, section, modulus, pinned=False, mechanism=MECHANISM):
    """What is wrong with one pair and its twin, or None."""
    try:
        dz = hinged_pair(option, p1, p2, section=section, modulus=modulus, pinned=pinned).solve().node_disp(3, "dz")
        return f"mechanism solved, dz = {dz}"
    except ValueError as err:
        if not mechanism.search(str(err)):
            return f"refused as {err}"
    res = hinged_pair(option, p1, p2, held=True, section=section, modulus=modulus, pinned=pinned).solve()
    want = (pinned_hinge_displacement if pinned else held_hinge_displacement)(p1, p2, section, modulus)
    got = [res.node_disp(2, dof) for dof in ("dx", "dy", "dz")]
    size = math.sqrt(sum(x * x for x in want))
    if any(abs(g - w) > 1e-6 * size for g, w in zip(got, want)):
        return f"held twin {got} against {want}"
    return None


def test_the_hinged_grill_is_refused_and_its_held_twin_solves():
    # Solved before as dz = -7.8e6 m: rounding left the last pivot 1.9e-13 of its diagonal entry.
    p1, p2 = [3.8, -1.7, 0.0], [2.7, 3.2, 0.0]
    with pytest.raises(ValueError) as err:
        hinged_pair("grill", p1, p2).solve()
    assert str(err.value) == ("analysis failed: solve error: matrix not positive-definite (Numeric(NonPositivePivot "
                              "{ index: 5 }) at ry of node 3); check for a mechanism / unrestrained DOF")
    assert check_pair("grill", p1, p2, SECTIONS[0], E) is None


@pytest.mark.parametrize("option", ["grill", "spatiale"])
def test_random_hinged_pairs_are_refused_and_their_held_twins_solve(option):
    # About one in twenty-five of these solved before, depending on the kernel.
    faults = {seed: fault for seed in range(300) if (fault := check_pair(option, *random_pair(seed, option)))}
    assert not faults, list(faults.items())[:5]


@pytest.mark.parametrize("option", ["grill", "spatiale"])
def test_a_free_end_held_only_across_a_bar_pinned_at_both_ends_is_refused(option):
    # The bar has no stiffness across itself; its condensed stiffness there used to be rounding,
    # which, positive, held the free end and solved the mechanism (dz about 1e10 m under 1 mN in
    # about a third of these).
    across = re.compile(r"not positive-definite \(Numeric\(NonPositivePivot \{ index: \d+ \}\) at dz of node 3\); "
                        r"check for a mechanism")
    faults = {seed: fault for seed in range(100)
              if (fault := check_pair(option, *random_pair(seed, "grill"), pinned=True, mechanism=across))}
    assert not faults, list(faults.items())[:5]


@pytest.mark.parametrize("option, length", [("plane", 2.5), ("plane", 5.0), ("spatiale", 5.0), ("grill", 5.0)])
def test_a_cantilever_ending_in_a_link_1e8_times_stiffer_solves(option, length):
    # The link's pivots carry only rounding of the link's own stiffness, far above rounding: the
    # tip reads -P((L + l)³ - l³)/(3EI) - P·l³/(3·E'·I) to about a hundred units of rounding times
    # the stiffness ratio.
    ratio, span, inertia, load = 1e8, 5.0, 2e-5, 1e3
    m = brasquel.Model(option)
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(span, 0.0, 0.0)
    m.add_node(span + length, 0.0, 0.0)
    sec = m.add_section(sx=0.01, ix=1e-5, iy=inertia, iz=inertia)
    m.add_bar(1, 2, sec, m.add_material(E))
    m.add_bar(2, 3, sec, m.add_material(ratio * E))
    m.support(1, "dx dy dz rx ry rz")
    dof = "dy" if option == "plane" else "dz"
    m.load_case().nodal_force(3, **{"f" + dof[1]: -load})
    want = -load * (((span + length) ** 3 - length ** 3) / (3.0 * E * inertia) + length ** 3 / (3.0 * ratio * E * inertia))
    assert m.solve().node_disp(3, dof) == pytest.approx(want, rel=100 * 2.0 ** -53 * ratio)


def unilateral(m):
    m.unilateral_support(2, "dz")
    return m.solve_uplift()


def on_soil(m):
    m.elastic_support(2, kz=1e6)
    m.soil_spring(2, "dz")
    return m.solve_plastic_soil()


def phasage(m):
    timeline, loads = brasquel.Timeline(), brasquel.PhaseLoads()
    timeline.activate(bars=[1, 2], supports=[1])
    loads.nodal_force(2, fz=-AT_HINGE)
    loads.nodal_force(3, fz=-AT_TIP)
    timeline.charg(loads)
    return m.solve_phasage(brasquel.Concrete("ec2", 35.0), 28.0, timeline)


def staged(m):
    stage = brasquel.Stage()
    stage.activate_bars([1, 2])
    stage.activate_supports([1])
    stage.nodal_force(2, fz=-AT_HINGE)
    stage.nodal_force(3, fz=-AT_TIP)
    return m.solve_staged_construction([stage])


@pytest.mark.parametrize("call", [
    lambda m: m.solve(),
    lambda m: m.influence_line("displacement", [1, 2, 3], node=3, comp=2),
    unilateral,
    on_soil,
    phasage,
    staged,
    lambda m: m.buckling_lambda_bisection(),
], ids=["solve", "influence_line", "solve_uplift", "solve_plastic_soil", "solve_phasage",
        "solve_staged_construction", "buckling_lambda_bisection"])
def test_every_linear_solve_of_an_equilibrium_refuses_the_hinged_grill(call):
    with pytest.raises(ValueError) as err:
        call(hinged_pair("grill", [3.8, -1.7, 0.0], [2.7, 3.2, 0.0]))
    assert MECHANISM.search(str(err.value)), err.value


def hinged_chain(option, bars, from_free_end):
    """A cantilever of `bars` 5 cm bars whose last bar turns freely about its first end, numbered
    from the clamp or from the free end: the long lever leaves the hinge's pivot up to 3.4e-10 of its
    diagonal entry, past the per-entry floor."""
    m = brasquel.Model(option)
    order = list(range(bars + 2))
    ids = {}
    for i in (reversed(order) if from_free_end else order):
        ids[i] = m.add_node(0.05 * i, 0.0, 0.0)
    mat, sec = m.add_material(E), m.add_section(**SECTIONS[0])
    for i in range(bars):
        m.add_bar(ids[i], ids[i + 1], sec, mat)
    m.add_bar(ids[bars], ids[bars + 1], sec, mat, **({"rz_or": True} if option == "plane" else {"ry_or": True, "rz_or": True}))
    m.support(ids[0], "dx dy rz" if option == "plane" else "dx dy dz rx ry rz")
    comp = "fy" if option == "plane" else "fz"
    case = m.load_case()
    case.nodal_force(ids[bars], **{comp: -AT_HINGE})
    case.nodal_force(ids[bars + 1], **{comp: -AT_TIP})
    return m


def pinned_line(option, bars):
    """Bars hinged at both ends in a straight line between two pins: every inner node moves across."""
    m = brasquel.Model(option)
    for i in range(bars + 1):
        m.add_node(float(i), 0.0, 0.0)
    mat, sec = m.add_material(E), m.add_section(**SECTIONS[0])
    released = {"rz_or": True, "rz_ex": True} if option == "plane" else {"ry_or": True, "rz_or": True, "ry_ex": True, "rz_ex": True}
    for i in range(bars):
        m.add_bar(i + 1, i + 2, sec, mat, **released)
    m.support(1, "dx dy" if option == "plane" else "dx dy dz rx")
    m.support(bars + 1, "dx dy" if option == "plane" else "dx dy dz")
    m.load_case().nodal_force(bars // 2 + 1, **{"fy" if option == "plane" else "fz": -AT_HINGE})
    return m


def released_pair(option):
    """Two bars meeting at a free node, both released in bending there, their far ends clamped: the
    node turns about their common line."""
    m = brasquel.Model(option)
    for x in (-3.0, 0.0, 4.0):
        m.add_node(x, 0.0, 0.0)
    mat, sec = m.add_material(E), m.add_section(**SECTIONS[1])
    m.add_bar(1, 2, sec, mat, ry_ex=True, rz_ex=True)
    m.add_bar(2, 3, sec, mat, ry_or=True, rz_or=True)
    for n in (1, 3):
        m.support(n, "dx dy dz rx ry rz")
    m.load_case().nodal_force(2, fz=-AT_HINGE)
    return m


@pytest.mark.parametrize("build", [
    lambda: hinged_chain("plane", 1000, False), lambda: hinged_chain("plane", 1000, True),
    lambda: hinged_chain("spatiale", 1000, False), lambda: hinged_chain("spatiale", 1000, True),
    lambda: hinged_chain("spatiale", 3000, True), lambda: pinned_line("plane", 10),
    lambda: pinned_line("spatiale", 100), lambda: released_pair("spatiale"),
], ids=["chain plane", "chain plane from free end", "chain spatiale", "chain spatiale from free end",
        "chain of 3000 from free end", "pinned line plane", "pinned line spatiale", "released pair"])
def test_hinged_chains_pinned_lines_and_released_pairs_are_refused_as_mechanisms_however_numbered(build):
    # Their pivots in doubt stay rounding when the system is factored again away from its supports.
    with pytest.raises(ValueError, match=r"matrix not positive-definite .*; check for a mechanism"):
        build().solve()
