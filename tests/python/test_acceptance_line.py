"""What a linear solve accepts keeps three digits: a wide cantilevered grillage of identical girders,
equally loaded, bends each girder as a lone cantilever, whose nodal answer is exact for beam elements.
Bay length, spacing and stiffness are powers of two, so the assembled matrix is the exact one and
any error is the solve's. Like girders round alike: the error lines up with the softest mode instead
of averaging out over the many unknowns it moves."""

import numpy as np
import pytest

import brasquel

H, SPACING, E, INERTIA = 1.0 / 64.0, 2.0, 2.0 ** 35, 1.0  # exact bay, spacing and element entries


def cantilever(load):
    """Nodal deflections of a cantilever of bays H clamped at node 0 under nodal forces `load`: the
    moment is linear along each bay, so integrating the curvature bay by bay is exact."""
    x = np.arange(len(load)) * H
    moment = np.cumsum((load * x)[::-1])[::-1] - x * np.cumsum(load[::-1])[::-1]
    k0, k1 = moment[:-1] / (E * INERTIA), moment[1:] / (E * INERTIA)
    slope = np.concatenate([[0.0], np.cumsum(H * (k0 + k1) / 2.0)])
    return np.concatenate([[0.0], np.cumsum(H * slope[:-1] + H ** 2 * (2.0 * k0 + k1) / 6.0)])


def loads(stations):
    at = np.arange(stations)
    return {
        "tip": np.where(at == stations - 1, -1e5, 0.0),
        "uniform": np.where(at > 0, -1e3, 0.0),
        "scattered": np.where(at > 0, np.random.default_rng(7).standard_normal(stations) * 1e3, 0.0),
    }


def grillage(girders, bays):
    m = brasquel.Model("grill")
    girder = m.add_section(sx=4.0, ix=1.0, iy=INERTIA, iz=INERTIA)
    cross = m.add_section(sx=0.25, ix=2.0 ** -6, iy=2.0 ** -4, iz=2.0 ** -5)
    mat = m.add_material(E)
    node = lambda st, g: st * girders + g + 1
    for st in range(bays + 1):
        for g in range(girders):
            m.add_node(st * H, SPACING * g, 0.0)
    for st in range(bays + 1):
        for g in range(girders):
            if st < bays:
                m.add_bar(node(st, g), node(st + 1, g), girder, mat)
            if g + 1 < girders:
                m.add_bar(node(st, g), node(st, g + 1), cross, mat)
    for g in range(girders):
        m.support(node(0, g), "dz rx ry")
    cases = loads(bays + 1)
    for load in cases.values():
        case = m.load_case()
        for st in np.nonzero(load)[0]:
            for g in range(girders):
                case.nodal_force(node(int(st), g), fz=float(load[st]))
    return m, node, cases


@pytest.mark.parametrize("girders, bays, must_solve", [
    # A slender cantilever grillage keeping four digits: solves unrefined.
    (8, 1000, True),
    # Its first solve kept 2.5 to 3 digits (a correction of 1.2e-3 and 3.7e-3): a second
    # refinement step measures the refined answer, which keeps five.
    (8, 1500, True),
    (8, 2000, True),
    # 128 girders: the probe's spread raises the line of the error bound to 1.4e-2, and the error
    # came out at a tenth of the bound, 1.1e-3 to 1.4e-3, accepted unrefined; it must be refined
    # (or refused when the refinement step moves it by more than the refined line).
    (128, 1560, False),
])
def test_a_wide_grillage_of_like_girders_is_solved_to_1e_3_or_refused(girders, bays, must_solve):
    m, node, cases = grillage(girders, bays)
    try:
        res = m.solve()
    except ValueError as e:
        assert not must_solve, str(e)
        assert "near-singular system" in str(e), str(e)
        return
    for c, load in enumerate(cases.values()):
        want = cantilever(load)
        for g in (0, girders // 2, girders - 1):
            got = np.array([res.node_disp(node(st, g), "dz", c) for st in range(bays + 1)])
            assert np.max(np.abs(got - want)) <= 1e-3 * np.max(np.abs(want)), (c, g)
