"""The linear static solve of the benchmark grillage (grillage_model.Deck) in SciPy and numpy, the
fastest plain path a user would write: the 12×12 frame stiffness of the two bar kinds in numpy, one
sparse assembly, SuperLU (scipy.sparse.linalg.splu, its default COLAMD ordering: MMD on AᵀA + A
ran for minutes on the 104k deck) factorised once and solved for every case at once, then the records brasquel keeps for every bar and case (12 local end displacements, 12 end
forces) by one matrix product per bar kind. Bench comparison only, never a dependency.
"""

import time

import numpy as np
import scipy.sparse as sp
from scipy.sparse.linalg import splu

from grillage_model import CROSS, E, GAP, GIRDER, GIRDERS, NU


def frame_stiffness(length, a, j, iy, iz):
    """Local 12×12 stiffness without shear deformation, DOFs (u, v, w, θx, θy, θz) per end."""
    k = np.zeros((12, 12))
    g = E / (2.0 * (1.0 + NU))
    ea, gj = E * a / length, g * j / length
    k[0, 0] = k[6, 6] = ea
    k[0, 6] = -ea
    k[3, 3] = k[9, 9] = gj
    k[3, 9] = -gj
    # bending in the local xy plane (θz = dv/dx)
    b = E * iz
    k[1, 1] = k[7, 7] = 12 * b / length**3
    k[1, 7] = -12 * b / length**3
    k[1, 5] = k[1, 11] = 6 * b / length**2
    k[5, 7] = k[7, 11] = -6 * b / length**2
    k[5, 5] = k[11, 11] = 4 * b / length
    k[5, 11] = 2 * b / length
    # bending in the local xz plane (θy = -dw/dx)
    b = E * iy
    k[2, 2] = k[8, 8] = 12 * b / length**3
    k[2, 8] = -12 * b / length**3
    k[2, 4] = k[2, 10] = -6 * b / length**2
    k[4, 8] = k[8, 10] = 6 * b / length**2
    k[4, 4] = k[10, 10] = 4 * b / length
    k[4, 10] = 2 * b / length
    return np.triu(k) + np.triu(k, 1).T


def transformation(rows):
    """12×12 block-diagonal rotation from the 3×3 local axes (rows in global coordinates)."""
    return np.kron(np.eye(4), np.asarray(rows, dtype=float))


def bar_kinds(deck):
    """Per kind (girder, cross-beam): (bar indices 0-based, node pairs 0-based, T, k_local)."""
    origin, extremity, girder = [], [], []
    for _, n1, n2, is_girder in deck.bars():
        origin.append(n1 - 1)
        extremity.append(n2 - 1)
        girder.append(is_girder)
    origin, extremity, girder = np.array(origin), np.array(extremity), np.array(girder)
    # Level bars with local z up: girders along X keep the global axes, cross-beams along Y
    # have x = Y, y = Z × Y = -X.
    kinds = []
    for is_girder, length, props, rows in (
        (True, deck.dx, GIRDER, [[1, 0, 0], [0, 1, 0], [0, 0, 1]]),
        (False, GAP, CROSS, [[0, 1, 0], [-1, 0, 0], [0, 0, 1]]),
    ):
        bars = np.flatnonzero(girder == is_girder)
        kinds.append((bars, origin[bars], extremity[bars], transformation(rows), frame_stiffness(length, *props)))
    return kinds


def dof_block(n1, n2):
    """(bars, 12) global DOF indices of the bars' two ends."""
    six = np.arange(6)
    return np.hstack([6 * n1[:, None] + six, 6 * n2[:, None] + six])


def run_scipy(deck):
    """(assembly + loads, factor, solve, recovery) seconds and the deflections of deck.probes()."""
    t0 = time.perf_counter()
    n_dof = 6 * deck.stations * GIRDERS
    kinds = bar_kinds(deck)
    rows, cols, vals = [], [], []
    for _, n1, n2, t, k in kinds:
        kg = t.T @ k @ t
        dofs = dof_block(n1, n2)
        rows.append(np.repeat(dofs, 12, axis=1).ravel())
        cols.append(np.tile(dofs, (1, 12)).ravel())
        vals.append(np.broadcast_to(kg.ravel(), (len(n1), 144)).ravel())
    k_full = sp.csc_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))), shape=(n_dof, n_dof))
    fixed = np.zeros(n_dof, dtype=bool)
    for node, first in deck.supports():
        fixed[6 * (node - 1) + np.array([1, 2] + ([0] if first else []))] = True
    free = np.flatnonzero(~fixed)
    k_ff = k_full[free][:, free].tocsc()

    # Equivalent nodal loads: a uniform w (global Z = local z of every bar) gives (wL/2, -wL²/12)
    # at the origin and (wL/2, +wL²/12) at the extremity in (Fz, My); the fixed-end forces are
    # the same numbers, kept per bar and case for the recovery.
    girders = kinds[0]
    girder_row = {int(b): i for i, b in enumerate(girders[0])}
    length = deck.dx
    unit_fef = np.zeros(12)
    unit_fef[[2, 8]] = length / 2.0
    unit_fef[4], unit_fef[10] = -length**2 / 12.0, length**2 / 12.0
    w = np.zeros((len(girders[0]), deck.cases))
    f = np.zeros((n_dof, deck.cases))
    for c in range(deck.cases):
        bars, nodes = deck.case_loads(c)
        for b, wz in bars:
            w[girder_row[b - 1], c] = wz
        for n, fz in nodes:
            f[6 * (n - 1) + 2, c] += fz
    fef = unit_fef[:, None, None] * w[None, :, :]  # (12, girders, cases), local = global axes
    for d, dofs in enumerate(dof_block(girders[1], girders[2]).T):  # each column: no repeated DOF
        f[dofs] += fef[d]
    t_assembly = time.perf_counter() - t0

    t0 = time.perf_counter()
    lu = splu(k_ff)
    t_factor = time.perf_counter() - t0
    t0 = time.perf_counter()
    u = np.zeros((n_dof, deck.cases))
    u[free] = lu.solve(f[free])
    t_solve = time.perf_counter() - t0

    # Recovery: local end displacements T·u_e and end forces k·T·u_e - fixed-end forces, each
    # one matrix product over all bars of a kind and all cases, laid out (12, bars, cases).
    t0 = time.perf_counter()
    records = []
    for i, (bars, n1, n2, t, k) in enumerate(kinds):
        u_e = u[dof_block(n1, n2).T]  # (12, bars, cases)
        u_local = np.tensordot(t, u_e, axes=1)
        forces = np.tensordot(k, u_local, axes=1)
        if i == 0:
            forces -= fef
        records.append((bars, u_local, forces))
    t_recovery = time.perf_counter() - t0
    deflections = [[u[6 * (n - 1) + 2, c] for n in deck.probes()] for c in range(deck.cases)]
    return (t_assembly, t_factor, t_solve, t_recovery), deflections, records
