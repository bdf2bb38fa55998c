"""The axial force of the geometric stiffness under a distributed axial load: a column under its
own weight buckles at the same load whichever way its bars run, and at the continuous column's
load as the bars get shorter."""

import numpy as np
import pytest

import brasquel

L, EI, RHO_A = 1.0, 1.0, 1.0
G = 9.81


def weighted_column(bars, upward, lateral=0.0):
    """A pinned-pinned column along Y in a plane frame, under its own weight (gravity −Y) and a
    lateral force at mid-height; its bars run bottom to top (`upward`) or top to bottom."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(0.0, i * L / bars, 0.0) for i in range(bars + 1)]
    mat = m.add_material(E=EI, rho=RHO_A)
    sec = m.add_section(sx=1.0, iz=1.0, iy=1.0, ix=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat) if upward else m.add_bar(b, a, sec, mat)
    m.support(nodes[0], "dx dy")
    m.support(nodes[-1], "dx")
    case = m.load_case()
    case.self_weight(0.0, -G, 0.0)
    if lateral:
        case.nodal_force(nodes[bars // 2], fx=lateral)
    return m


def continuous_multiplier(terms=24, points=4000):
    """Rayleigh-Ritz on sin(iπx/L), which converges to the pinned column's exact value: the
    compression at height x is ρA·g·(L − x)."""
    x = (np.arange(points) + 0.5) * L / points
    k = np.arange(1, terms + 1) * np.pi / L
    slope = k[:, None] * np.cos(np.outer(k, x))
    kg = (slope * (RHO_A * G * (L - x))) @ slope.T * (L / points)
    scale = 1.0 / np.sqrt(EI * k**4 * L / 2)  # the elastic matrix is diagonal on these shapes
    return 1.0 / np.linalg.eigvalsh(scale[:, None] * kg * scale[None, :]).max()


def test_self_weight_column_buckles_alike_whichever_way_its_bars_run():
    up, down = (weighted_column(8, upward).buckling_loads()[0] for upward in (True, False))
    assert down == pytest.approx(up, rel=1e-12)


def test_self_weight_column_converges_to_the_continuous_column():
    exact = continuous_multiplier()
    # q·L³/EI at buckling: about 18.57 (the classical heavy column)
    assert exact * RHO_A * G * L**3 / EI == pytest.approx(18.57, rel=1e-3)
    errors = [abs(weighted_column(n, True).buckling_loads()[0] / exact - 1.0) for n in (4, 8, 16, 32)]
    assert errors[-1] < 2e-4
    assert all(later < 0.3 * earlier for earlier, later in zip(errors, errors[1:]))


def test_second_order_sway_of_the_weighted_column_does_not_depend_on_the_numbering():
    """P-Delta under the weight and a lateral load at mid-height: the same sway both ways."""
    sway = []
    for upward in (True, False):
        res = weighted_column(8, upward, lateral=0.01).solve_second_order(0)
        sway.append([res.results().node_disp(n, "dx") for n in range(1, 10)])
    assert sway[1] == pytest.approx(sway[0], rel=1e-10, abs=1e-14)
