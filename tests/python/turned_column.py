"""A one-bar column along Z whose tip support is turned about Z, and the numpy matrices of its tip
in global axes: the bending planes x-z (dx, ry; on iy = EI) and y-z (dy, rx; on iz = 2.5 EI) stay
apart whatever the turn, as long as the blocked set at the tip is one a turn about Z keeps."""

import numpy as np

import brasquel

H, EI = 3.0, 2.0e4
TIP = [6, 7, 9, 10]  # dx, dy, rx, ry of the tip in the full layout


def turned_tip_column(turn, tip_flags):
    m = brasquel.Model()
    base, tip = m.add_node(0.0, 0.0, 0.0), m.add_node(0.0, 0.0, H)
    m.add_bar(base, tip, m.add_section(sx=1.0, ix=1.0, iy=EI, iz=2.5 * EI), m.add_material(E=1.0))
    m.support(base, "dx dy dz rx ry rz")
    m.support(tip, tip_flags, rot_alpha=turn)
    return m, tip


def tip_matrices():
    """K and the geometric stiffness KG of a unit compression on the tip's (dx, dy, rx, ry)."""
    k, kg = np.zeros((4, 4)), np.zeros((4, 4))
    for dofs, plane_ei, s in (([0, 3], EI, -1.0), ([1, 2], 2.5 * EI, 1.0)):
        k[np.ix_(dofs, dofs)] = plane_ei / H**3 * np.array([[12.0, s * 6 * H], [s * 6 * H, 4 * H * H]])
        kg[np.ix_(dofs, dofs)] = 1.0 / (30 * H) * np.array([[36.0, s * 3 * H], [s * 3 * H, 4 * H * H]])
    return k, kg
