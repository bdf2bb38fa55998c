"""Bars whose two rigid end offsets differ: the elastic span runs between the offset ends, so the
statics of the loads along that span hold at the supports."""

import numpy as np
import pytest

import brasquel

DOFS = ("dx", "dy", "dz", "rx", "ry", "rz")


def reactions_about_origin(model, res):
    """Resultant force and moment about the global origin of every reaction."""
    force, moment = np.zeros(3), np.zeros(3)
    for node, pos in model:
        r = np.array([res.reaction(node, d) for d in DOFS])
        force += r[:3]
        moment += r[3:] + np.cross(pos, r[:3])
    return force, moment


@pytest.mark.parametrize("ecc_ex, moment, shear", [([1.0, 0.0, 0.0], 40.0, 20.0), ([-1.0, 0.0, 0.0], 10.0, 10.0)])
def test_cantilever_offset_along_its_axis_carries_the_load_of_its_whole_span(ecc_ex, moment, shear):
    """Nodes 3 m apart, the free end moved by ±1 m along the axis: the uniform load of 5 acts over
    4 m (or 2 m), so the clamp takes 5·l and 5·l²/2."""
    m = brasquel.Model()
    m.add_node(0.0, 0.0, 0.0)
    m.add_node(3.0, 0.0, 0.0)
    mat = m.add_material(E=2.0e11)
    sec = m.add_section(sx=0.01, ix=1e-5, iy=1e-5, iz=1e-5)
    m.add_bar(1, 2, sec, mat, ecc_ex=ecc_ex)
    m.support(1, "dx dy dz rx ry rz")
    m.load_case().bar_uniform(1, wz=-5.0)
    res = m.solve()
    assert res.reaction(1, "dz") == pytest.approx(shear, rel=1e-12)
    assert res.reaction(1, "ry") == pytest.approx(-moment, rel=1e-12)
    assert res.bar_force_at(1, "Tz", 1.0) == pytest.approx(0.0, abs=1e-12 * shear)


def haunched_girder(supports):
    """A girder on its centroid line: nodes 10 m apart along X, the line at (0, 0.2, 0.5) above the
    first node and (0, -0.1, 0.5) above the second, under a uniform load with three components."""
    m = brasquel.Model()
    ends = [np.array([0.0, 0.0, 0.0]), np.array([10.0, 0.0, 0.0])]
    for p in ends:
        m.add_node(*p)
    mat = m.add_material(E=3.5e10, nu=0.2)
    sec = m.add_section(sx=0.8, ix=0.05, iy=0.12, iz=0.4)
    e_or, e_ex = np.array([0.0, 0.2, 0.5]), np.array([0.0, -0.1, 0.5])
    m.add_bar(1, 2, sec, mat, ecc_or=list(e_or), ecc_ex=list(e_ex))
    for node, words in zip((1, 2), supports):
        m.support(node, words)
    w = np.array([300.0, -2000.0, -1.0e4])
    m.load_case().bar_uniform(1, wx=w[0], wy=w[1], wz=w[2])
    a, b = ends[0] + e_or, ends[1] + e_ex
    total = w * np.linalg.norm(b - a)
    return m, list(zip((1, 2), ends)), total, np.cross((a + b) / 2, total)


@pytest.mark.parametrize("supports", [("dx dy dz rx ry rz", "dx dy dz"), ("dx dy dz rx ry rz", "dy dz"),
                                      ("dx dy dz rx", "dy dz")])
def test_haunched_girder_balances_the_load_along_its_centroid_line(supports):
    m, nodes, total, load_moment = haunched_girder(supports)
    force, moment = reactions_about_origin(nodes, m.solve())
    scale = np.linalg.norm(load_moment)
    assert np.linalg.norm(force + total) <= 1e-9 * np.linalg.norm(total)
    assert np.linalg.norm(moment + load_moment) <= 1e-9 * scale

