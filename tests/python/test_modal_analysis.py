"""Free vibration of a frame from Python: Model.modal_analysis / modal_analysis_full /
modal_frequencies, the ModalResult readers, mode selection, average damping and the
response-spectrum analyses, checked against closed forms and a numpy replica."""

import math
import time

import numpy as np
import pytest

import brasquel
from refusals import Hook, check_refusal
from turned_column import TIP, tip_matrices, turned_tip_column

# --- fixtures ---------------------------------------------------------------------------------

N_BARS = 10
BETAS = (1.875104, 4.694091, 7.854757)  # cantilever roots of cos(b)cosh(b) = -1


def cantilever():
    """Plane cantilever with EI = rho*A = L = 1 along X, clamped at x = 0, in N_BARS bars."""
    m = brasquel.Model("plane")
    nodes = [m.add_node(i / N_BARS, 0.0, 0.0) for i in range(N_BARS + 1)]
    mat = m.add_material(E=1e6, rho=1.0)
    sec = m.add_section(sx=1.0, iz=1e-6)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    return m


def cantilever_matrices():
    """K and M of the cantilever on its free DOFs (dx, dy, rz per free node), written out."""
    l, ea, ei, rho_a, rho_i = 1.0 / N_BARS, 1e6, 1.0, 1.0, 1e-6
    n = 3 * (N_BARS + 1)
    k, mass = np.zeros((n, n)), np.zeros((n, n))
    axial_k = ea / l * np.array([[1.0, -1.0], [-1.0, 1.0]])
    linear_m = l / 6.0 * np.array([[2.0, 1.0], [1.0, 2.0]])
    bend_k = ei / l**3 * np.array([[12, 6 * l, -12, 6 * l], [6 * l, 4 * l * l, -6 * l, 2 * l * l],
                                   [-12, -6 * l, 12, -6 * l], [6 * l, 2 * l * l, -6 * l, 4 * l * l]])
    bend_m = rho_a * l / 420.0 * np.array([[156, 22 * l, 54, -13 * l], [22 * l, 4 * l * l, 13 * l, -3 * l * l],
                                           [54, 13 * l, 156, -22 * l], [-13 * l, -3 * l * l, -22 * l, 4 * l * l]])
    for e in range(N_BARS):
        ax = [3 * e, 3 * e + 3]
        bd = [3 * e + 1, 3 * e + 2, 3 * e + 4, 3 * e + 5]
        rz = [3 * e + 2, 3 * e + 5]
        k[np.ix_(ax, ax)] += axial_k
        mass[np.ix_(ax, ax)] += rho_a * linear_m
        k[np.ix_(bd, bd)] += bend_k
        mass[np.ix_(bd, bd)] += bend_m
        mass[np.ix_(rz, rz)] += rho_i * linear_m
    free = slice(3, n)
    xs = np.repeat(np.arange(1, N_BARS + 1) / N_BARS, 3)
    rigid = {0: np.tile([1.0, 0.0, 0.0], N_BARS), 1: np.tile([0.0, 1.0, 0.0], N_BARS),
             5: np.where(np.tile([0, 1, 0], N_BARS) == 1, xs, np.tile([0.0, 0.0, 1.0], N_BARS))}
    return k[free, free], mass[free, free], rigid


def replica_modes():
    """Eigenvalues, mass-normalised vectors, total masses and cumulative ratios of the replica."""
    k, mass, rigid = cantilever_matrices()
    chol = np.linalg.cholesky(mass)
    inv = np.linalg.inv(chol)
    lam, y = np.linalg.eigh(inv @ k @ inv.T)
    phi = inv.T @ y
    total = {d: r @ mass @ r for d, r in rigid.items()}
    eff = {d: (phi.T @ mass @ r) ** 2 for d, r in rigid.items()}
    cumulative = {d: np.cumsum(eff[d] / total[d]) for d in rigid}
    return lam, total, eff, cumulative


@pytest.fixture(scope="module")
def cantilever_modes():
    return cantilever().modal_analysis()


def chain(density=None):
    """Two masses on axial springs along X: ground -k1=100- m1 = 1 -k2=5- m2 = 0.05."""
    m = brasquel.Model()
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(3)]
    mat = m.add_material(E=1.0, rho=density)
    m.add_bar(nodes[0], nodes[1], m.add_section(sx=100.0, ix=1.0, iy=1.0, iz=1.0), mat)
    m.add_bar(nodes[1], nodes[2], m.add_section(sx=5.0, ix=1.0, iy=1.0, iz=1.0), mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    for n in nodes[1:]:
        m.support(n, "dy dz rx ry rz")
    return m, nodes


def chain_modes():
    m, nodes = chain()
    return m.modal_analysis([(nodes[1], [1.0, 0, 0, 0, 0, 0]), (nodes[2], [0.05, 0, 0, 0, 0, 0])])


# --- cantilever ---------------------------------------------------------------------------------


def test_cantilever_frequencies_and_masses(cantilever_modes):
    r = cantilever_modes
    omegas = r.omegas()
    for beta, omega, tol in zip(BETAS, omegas, (1e-5, 5e-5, 5e-4)):
        assert omega == pytest.approx(beta**2, rel=tol)
    # The clamped node's rows drop out: 0.9 of the bar plus the consistent share of the first bar.
    assert r.total_mass(1) == pytest.approx(0.9 + 156 / 4200, rel=1e-12)
    assert r.total_mass(0) == pytest.approx(0.9 + 0.1 / 3, rel=1e-12)
    for d in (0, 1, 5):
        assert r.cumulative_ratio(d)[-1] == pytest.approx(1.0, rel=1e-9)
    assert r.n_modes() == 3 * N_BARS
    assert cantilever().modal_frequencies() == pytest.approx(omegas, rel=1e-9)


def test_full_blocks_without_entries_repeat_the_lumped_analysis(cantilever_modes):
    full = cantilever().modal_analysis_full([])
    assert full.omegas() == cantilever_modes.omegas()
    assert all(full.mode_shape(i) == cantilever_modes.mode_shape(i) for i in range(full.n_modes()))
    assert [full.total_mass(d) for d in range(6)] == [cantilever_modes.total_mass(d) for d in range(6)]


def test_selections_and_average_damping_match_the_replica(cantilever_modes):
    r = cantilever_modes
    lam, total, eff, cumulative = replica_modes()
    assert r.omegas() == pytest.approx(np.sqrt(lam), rel=1e-8)
    n = r.n_modes()

    def first_reaching(target, dirs):
        for k in range(n):
            if any(cumulative[d][k] >= target for d in dirs):
                return k + 1
        return n

    def every_reaching(target, dirs):
        for k in range(n):
            if all(cumulative[d][k] >= target for d in dirs):
                return k + 1
        return n

    for target in (0.5, 0.8, 0.9, 0.95):
        assert r.select_modes_by_ratio(target, [1]) == first_reaching(target, [1])
        assert r.select_modes_by_ratio(target, [0, 1]) == first_reaching(target, [0, 1])
        assert r.select_modes_each_direction(target, [0, 1]) == every_reaching(target, [0, 1])
        assert r.select_modes_each_direction(target, [1, 5]) == every_reaching(target, [1, 5])
    # The default directions are the translations; dz carries no mass in a plane model.
    assert r.select_modes_by_ratio(0.9) == first_reaching(0.9, [0, 1])
    assert r.select_modes_each_direction(0.9) == every_reaching(0.9, [0, 1])
    freqs = np.sqrt(lam) / (2 * math.pi)
    for f, count in ((0.1, 0), (0.5 * (freqs[1] + freqs[2]), 2), (1e9, n)):
        assert r.select_modes_by_frequency(f) == count == int(np.sum(freqs <= f))
    # A frequency equal to a mode's counts that mode.
    assert r.select_modes_by_frequency(r.frequencies()[0]) == 1
    ratios = [0.02 + 0.001 * i for i in range(n)]
    for d in (0, 1, 5):
        expected = float(np.dot(eff[d], ratios) / np.sum(eff[d]))
        assert r.average_modal_damping(ratios, d) == pytest.approx(expected, rel=1e-9)
    short = ratios[:4]
    assert r.average_modal_damping(short, 1) == pytest.approx(float(np.dot(eff[1][:4], short) / np.sum(eff[1][:4])),
                                                            rel=1e-9)


def test_selection_edges(cantilever_modes):
    r = cantilever_modes
    n = r.n_modes()
    assert r.select_modes_by_ratio(0.9, []) == n
    assert r.select_modes_by_ratio(0.9, [7]) == n
    assert r.select_modes_by_ratio(0.0) == 1
    assert r.select_modes_by_ratio(float("nan")) == n
    assert r.select_modes_each_direction(0.9, []) == 0
    assert r.select_modes_each_direction(0.9, [2, 7]) == 0  # dz has no mass in a plane model
    assert r.select_modes_each_direction(2.0, [1]) == n
    assert r.select_modes_by_frequency(float("nan")) == 0
    assert r.average_modal_damping([0.05] * n) == pytest.approx(0.05, rel=1e-12)
    assert r.average_modal_damping([0.05] * n, 9) == 0.0
    assert r.average_modal_damping([]) == 0.0
    # Without directional mass the plain mean of the ratios is returned.
    assert r.average_modal_damping([0.01, 0.03], 2) == pytest.approx(0.02, rel=1e-12)


# --- nodal mass blocks ------------------------------------------------------------------------


def test_a_diagonal_block_equals_the_same_nodal_masses():
    masses = [2.0, 3.0, 0.5, 0.1, 0.2, 0.3]
    lumped = cantilever().modal_analysis([(N_BARS + 1, masses)])
    block = [[masses[i] if i == j else 0.0 for j in range(6)] for i in range(6)]
    full = cantilever().modal_analysis_full([(N_BARS + 1, block)])
    assert full.omegas() == pytest.approx(lumped.omegas(), rel=1e-12)
    assert [full.total_mass(d) for d in range(6)] == pytest.approx([lumped.total_mass(d) for d in range(6)],
                                                                   rel=1e-14)
    # The tip masses lower the fundamental frequency.
    assert lumped.omegas()[0] < 0.6 * BETAS[0] ** 2


@pytest.mark.parametrize("e", [0.4, -0.4])
def test_eccentric_tip_mass_on_a_massless_column(e):
    """A massless vertical column of height h with a point mass m offset by e above its tip: each
    bending plane is the pencil K = EI/h^3 [[12, -+6h], [-+6h, 4h^2]], M = [[m, +-me], [+-me, J + me^2]]."""
    h, ei, mass, j = 3.0, 2.0e4, 5.0, 0.7
    m = brasquel.Model()
    base, tip = m.add_node(0.0, 0.0, 0.0), m.add_node(0.0, 0.0, h)
    m.add_bar(base, tip, m.add_section(sx=1.0, ix=1.0, iy=ei, iz=ei), m.add_material(E=1.0))
    m.support(base, "dx dy dz rx ry rz")
    m.support(tip, "dz rz")
    block = brasquel.eccentric_point_mass(mass, [0.0, 0.0, e], [j, j, j])
    omegas = m.modal_analysis_full([(tip, block)]).omegas()
    expected = []
    for s in (-1.0, 1.0):  # x-z plane (dx, ry), then y-z plane (dy, rx)
        k = ei / h**3 * np.array([[12.0, s * 6 * h], [s * 6 * h, 4 * h * h]])
        mm = np.array([[mass, -s * mass * e], [-s * mass * e, j + mass * e * e]])
        expected += list(np.sqrt(np.linalg.eigvals(np.linalg.solve(mm, k)).real))
    assert omegas == pytest.approx(sorted(expected), rel=1e-9)


@pytest.mark.parametrize("turn", [None, 0.5, -1.2])
@pytest.mark.parametrize("form", ["lumped", "block", "on_state"])
def test_nodal_masses_stay_global_at_a_turned_support(turn, form):
    """The tip support of the massless column blocks dz and rz, a set that turning about Z leaves
    alone; with unequal bending stiffnesses, masses and inertias given in global axes the modes
    must not depend on the turn."""
    h, ei, e = 3.0, 2.0e4, 0.4
    mx, my, jx, jy = 5.0, 11.0, 0.7, 1.9
    m = brasquel.Model()
    base, tip = m.add_node(0.0, 0.0, 0.0), m.add_node(0.0, 0.0, h)
    m.add_bar(base, tip, m.add_section(sx=1.0, ix=1.0, iy=ei, iz=2.5 * ei), m.add_material(E=1.0))
    m.support(base, "dx dy dz rx ry rz")
    m.support(tip, "dz rz", rot_alpha=turn)
    if form != "block":
        masses = [(tip, [mx, 0.0, 0.0, jx, 0.0, 0.0]), (tip, [0.0, my, 0.0, 0.0, jy, 0.0])]
        if form == "lumped":
            modes = m.modal_analysis(masses)
        else:
            m.load_case()
            modes = m.modal_analysis_on_state(m.tangent_of_case(m.solve(), 0), masses)
        planes = [(np.diag([mx, jy]), -1.0, ei), (np.diag([my, jx]), 1.0, 2.5 * ei)]
        totals = [mx, my]
    else:
        modes = m.modal_analysis_full([(tip, brasquel.eccentric_point_mass(mx, [0.0, 0.0, e], [jx, jy, 0.0]))])
        planes = [(np.array([[mx, mx * e], [mx * e, jy + mx * e * e]]), -1.0, ei),
                  (np.array([[mx, -mx * e], [-mx * e, jx + mx * e * e]]), 1.0, 2.5 * ei)]
        totals = [mx, mx]
    expected = []
    for mm, s, plane_ei in planes:  # x-z plane (dx, ry, bending on iy), then y-z plane (dy, rx, iz)
        k = plane_ei / h**3 * np.array([[12.0, s * 6 * h], [s * 6 * h, 4 * h * h]])
        expected += list(np.sqrt(np.linalg.eigvals(np.linalg.solve(mm, k)).real))
    assert modes.omegas() == pytest.approx(sorted(expected), rel=1e-9)
    assert [modes.total_mass(0), modes.total_mass(1)] == pytest.approx(totals, rel=1e-12)


@pytest.mark.parametrize("turn", [None, 0.5, -1.2])
@pytest.mark.parametrize("form", ["lumped", "on_state"])
def test_shapes_and_spectrum_peaks_are_global_at_a_turned_support(turn, form):
    """Masses mx, my, jx, jy at the tip of a massless column whose tip support (dz, rz) is turned:
    shapes and SRSS peaks are read in global axes, where each mode stays in one bending plane."""
    m, tip = turned_tip_column(turn, "dz rz")
    k, mass = tip_matrices()[0], np.diag([5.0, 11.0, 0.7, 1.9])
    masses = [(tip, [mass[0, 0], mass[1, 1], 0.0, mass[2, 2], mass[3, 3], 0.0])]
    if form == "lumped":
        modes = m.modal_analysis(masses)
    else:
        m.load_case()
        modes = m.modal_analysis_on_state(m.tangent_of_case(m.solve(), 0), masses)
    scale = np.diag(1.0 / np.sqrt(np.diag(mass)))
    w2, q = np.linalg.eigh(scale @ k @ scale)
    phi = scale @ q  # mass-normalised, one column per mode
    omegas = np.sqrt(w2)
    assert modes.omegas() == pytest.approx(omegas, rel=1e-9)
    for i in range(4):
        shape = np.array(modes.mode_shape(i))
        sign = np.sign(shape[TIP] @ phi[:, i])
        assert sign * shape[TIP] == pytest.approx(phi[:, i], abs=1e-9 * np.abs(phi).max())
        assert shape[[8, 11]] == pytest.approx([0.0, 0.0], abs=1e-12)
    spectrum = brasquel.Spectrum.ec8_elastic(*EC8)
    for d in (0, 1):
        _, _, disp = modes.response_spectrum(d, spectrum)
        gammas = phi.T @ mass[:, d]
        sa = np.array([spectrum.sa(2 * math.pi / w) for w in omegas])
        peaks = phi * (gammas * sa / omegas**2)  # one column per mode
        srss = np.sqrt((peaks**2).sum(axis=1))
        assert np.array(disp)[TIP] == pytest.approx(srss, abs=1e-9 * srss.max())


# --- two-mode chain and response spectrum -------------------------------------------------------

EC8 = (2.943, 1.2, 0.15, 0.5, 2.0, 1.0)


def cqc_rho(wi, wj, xi):
    r = wi / wj
    return 8 * xi * xi * (1 + r) * r**1.5 / ((1 - r * r) ** 2 + 4 * xi * xi * r * (1 + r) ** 2)


def test_two_mode_chain_modes():
    r = chain_modes()
    assert [w * w for w in r.omegas()] == pytest.approx([80.0, 125.0], rel=1e-10)
    assert r.effective_mass(0) == pytest.approx([25 / 36, 16 / 45], rel=1e-10)
    assert r.total_mass(0) == pytest.approx(1.05, rel=1e-14)
    assert r.missing_mass(0) == pytest.approx(0.0, abs=1e-10 * 1.05)  # the total mass cancels


@pytest.mark.parametrize("rule", ["srss", "cqc", "CQC"])
def test_two_mode_chain_response_spectrum_by_hand(rule):
    r = chain_modes()
    spectrum = brasquel.Spectrum.ec8_elastic(*EC8)
    omegas = [math.sqrt(80.0), math.sqrt(125.0)]
    # Both periods lie on the 1/T branch: Sa = ag*S*2.5*Tc/T.
    sa = [2.943 * 1.2 * 2.5 * 0.5 / (2 * math.pi / w) for w in omegas]
    shears = [sa[0] * 25 / 36, sa[1] * 16 / 45]
    # Mass-normalised shapes at (dx1, dx2) and their participation factors.
    shapes = [(2 / 3, 10 / 3), (1 / math.sqrt(1.8), -4 / math.sqrt(1.8))]
    gammas = [5 / 6, 0.8 / math.sqrt(1.8)]
    peaks = [[sa[i] / omegas[i] ** 2 * gammas[i] * shapes[i][k] for k in range(2)] for i in range(2)]
    if rule == "srss":
        combine = lambda v: math.sqrt(v[0] ** 2 + v[1] ** 2)  # noqa: E731
    else:
        rho = cqc_rho(omegas[0], omegas[1], 0.05)
        combine = lambda v: math.sqrt(v[0] ** 2 + v[1] ** 2 + 2 * rho * v[0] * v[1])  # noqa: E731
    base, modal, disp = r.response_spectrum(0, spectrum, 0.05, rule)
    assert modal == pytest.approx(shears, rel=1e-10)
    assert base == pytest.approx(combine(shears), rel=1e-10)
    assert len(disp) == 18
    assert disp[6] == pytest.approx(abs(combine([p[0] for p in peaks])), rel=1e-10)
    assert disp[12] == pytest.approx(abs(combine([p[1] for p in peaks])), rel=1e-12)
    assert disp[:6] == [0.0] * 6 and disp[7:12] == [0.0] * 5


def test_modal_damping_response_spectrum():
    r = chain_modes()
    spectrum = brasquel.Spectrum.ec8_elastic(*EC8)
    # SRSS ignores the ratios: the same numbers as the single-ratio analysis, bit for bit.
    assert r.response_spectrum_modal_damping(0, spectrum, [0.02, 0.3], "srss") == r.response_spectrum(0, spectrum)
    # Equal ratios make the unequal-damping correlation the equal one.
    equal = r.response_spectrum_modal_damping(0, spectrum, [0.05, 0.05])
    assert equal[0] == pytest.approx(r.response_spectrum(0, spectrum, 0.05, "cqc")[0], rel=1e-12)
    more_damped = r.response_spectrum_modal_damping(0, spectrum, [0.05, 0.2])
    assert more_damped[1] == equal[1] and more_damped[0] != equal[0]


def white_noise_correlation(wi, wj, xi, xj):
    """Correlation of the displacements of two oscillators under one white noise, integrated."""
    w = np.linspace(0.0, 40.0 * max(wi, wj), 2_000_001)
    hi = 1.0 / (wi**2 - w**2 + 2j * xi * wi * w)
    hj = 1.0 / (wj**2 - w**2 + 2j * xj * wj * w)
    cross = np.trapezoid((hi * np.conj(hj)).real, w)
    return cross / math.sqrt(np.trapezoid(abs(hi) ** 2, w) * np.trapezoid(abs(hj) ** 2, w))


def twin_oscillators(k1, k2):
    """Two unit masses along X, each on its own axial spring to the ground: two uncoupled modes
    of equal effective mass, so the CQC base shear under Sa = 1 is √(2 + 2ρ)."""
    m = brasquel.Model()
    mat = m.add_material(E=1.0)
    masses = []
    for y, k in ((0.0, k1), (5.0, k2)):
        ground, mass = m.add_node(0.0, y, 0.0), m.add_node(1.0, y, 0.0)
        m.add_bar(ground, mass, m.add_section(sx=k, ix=1.0, iy=1.0, iz=1.0), mat)
        m.support(ground, "dx dy dz rx ry rz")
        m.support(mass, "dy dz rx ry rz")
        masses.append((mass, [1.0, 0, 0, 0, 0, 0]))
    return m.modal_analysis(masses)


FLAT = brasquel.Spectrum.table([(0.0, 1.0), (100.0, 1.0)])


@pytest.mark.parametrize("xis", [(0.02, 0.05), (0.05, 0.02)])
def test_unequal_damping_correlation_is_the_white_noise_one(xis):
    r = twin_oscillators(100.0, 121.0)
    assert r.omegas() == pytest.approx([10.0, 11.0], rel=1e-12)
    base, _, _ = r.response_spectrum_modal_damping(0, FLAT, list(xis))
    assert base**2 / 2 - 1 == pytest.approx(white_noise_correlation(10.0, 11.0, *xis), abs=1e-3)


def test_unequal_damping_chain_base_shear():
    # Modal base shears 25/36 and 16/45; the light upper mode is five times as damped.
    base, _, _ = chain_modes().response_spectrum_modal_damping(0, FLAT, [0.02, 0.10])
    rho = (base**2 - (25 / 36) ** 2 - (16 / 45) ** 2) / (2 * 25 / 36 * 16 / 45)
    assert rho == pytest.approx(0.17812, abs=1e-4)
    assert rho == pytest.approx(white_noise_correlation(math.sqrt(80), math.sqrt(125), 0.02, 0.10), abs=1e-4)
    assert base == pytest.approx(0.83465, abs=1e-4)


def sliding_bar(kx=0.0):
    """One bar (EA = 1, unit mass) free only along its axis: a rigid translation and an axial
    mode (λ = 12); an axial spring kx at one end turns the translation into a soft elastic mode."""
    m = brasquel.Model()
    mat = m.add_material(E=1.0, rho=1.0)
    nodes = [m.add_node(0.0, 0.0, 0.0), m.add_node(1.0, 0.0, 0.0)]
    m.add_bar(nodes[0], nodes[1], m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0), mat)
    for n in nodes:
        m.support(n, "dy dz rx ry rz")
    if kx:
        m.elastic_support(nodes[0], kx=kx)
    return m


@pytest.mark.parametrize("spectrum", [FLAT, brasquel.Spectrum.ec8_elastic(*EC8)], ids=["flat", "ec8"])
def test_a_mechanism_has_zero_frequency_and_no_response(spectrum):
    m = sliding_bar()
    r = m.modal_analysis()
    assert r.omegas()[0] == 0.0 and r.frequencies()[0] == 0.0
    assert r.periods()[0] == math.inf
    assert m.modal_frequencies()[0] == 0.0
    assert r.omegas()[1] == pytest.approx(math.sqrt(12.0), rel=1e-12)
    assert r.effective_mass(0)[0] == pytest.approx(1.0, rel=1e-12)  # the translation keeps its mass
    # The axial mode does not take part in a translation (Γ = 0 up to rounding): nothing is left.
    for base, shears, disp in (r.response_spectrum(0, spectrum, 0.05, "srss"),
                               r.response_spectrum(0, spectrum, 0.05, "cqc"),
                               r.response_spectrum_modal_damping(0, spectrum, [0.05, 0.02])):
        assert shears[0] == 0.0
        assert base < 1e-12
        assert max(disp) < 1e-12


def test_a_soft_spring_far_below_the_axial_stiffness_stays_elastic():
    # λ = 1e-11 against 12: a factor 1e-12, within the spread of a real deck's modes.
    kx = 1e-11
    k = np.array([[1.0 + kx, -1.0], [-1.0, 1.0]])
    mass = np.array([[2.0, 1.0], [1.0, 2.0]]) / 6.0
    lam = np.sort(np.linalg.eigvals(np.linalg.solve(mass, k)).real)
    r = sliding_bar(kx).modal_analysis()
    assert r.omegas()[0] == pytest.approx(math.sqrt(lam[0]), rel=1e-3)
    assert r.periods()[0] < math.inf


def test_a_single_mode_combines_alike():
    m, nodes = chain()
    m.support(nodes[1], "dx")
    r = m.modal_analysis([(nodes[2], [0.05, 0, 0, 0, 0, 0])])
    spectrum = brasquel.Spectrum.ec8_design(2.943, 1.2, 0.15, 0.5, 2.0, 1.5)
    assert r.n_modes() == 1
    assert r.response_spectrum(0, spectrum, 0.05, "srss")[0] == r.response_spectrum(0, spectrum, 0.3, "cqc")[0]


# --- refusals -----------------------------------------------------------------------------------


def massless_chain():
    return chain()[0]


def long_chain(free_dofs):
    """A spatial line of bars whose numbering leaves exactly `free_dofs` free DOFs."""
    m = brasquel.Model()
    n_nodes = -(-free_dofs // 6) + 1
    nodes = [m.add_node(float(i), 0.0, 0.0) for i in range(n_nodes)]
    mat, sec = m.add_material(E=1.0, rho=1.0), m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0)
    for a, b in zip(nodes, nodes[1:]):
        m.add_bar(a, b, sec, mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    extra = 6 * (n_nodes - 1) - free_dofs
    if extra:
        m.support(nodes[1], " ".join(["dx", "dy", "dz", "rx", "ry", "rz"][:extra]))
    return m


MASS = [1.0, 0, 0, 0, 0, 0]
SPECTRUM = brasquel.Spectrum.ec8_elastic(*EC8)
PREFIX = "modal analysis failed: assembly error: unsupported: "

ERROR_CASES = [
    # Model methods: argument conversion, then the engine behind one prefix
    (lambda: massless_chain().modal_analysis([[2, MASS]]), TypeError, None, "nodal_masses"),
    (lambda: massless_chain().modal_analysis([(2, [1.0] * 5)]), ValueError, "expected a sequence of length 6 (got 5)",
     "nodal_masses"),
    (lambda: massless_chain().modal_analysis([(2, [1.0] * 7)]), ValueError, "expected a sequence of length 6 (got 7)",
     "nodal_masses"),
    (lambda: massless_chain().modal_analysis("masses"), TypeError, "Can't extract `str` to `Vec`", "nodal_masses"),
    (lambda: massless_chain().modal_analysis(None), TypeError, None, "nodal_masses"),
    (lambda: massless_chain().modal_analysis_full([(2, [[1.0] * 6] * 5)]), ValueError,
     "expected a sequence of length 6 (got 5)", "nodal_blocks"),
    (lambda: massless_chain().modal_analysis_full([(2, [[1.0] * 6] * 5 + [[1.0] * 7])]), ValueError,
     "expected a sequence of length 6 (got 7)", "nodal_blocks"),
    (lambda: massless_chain().modal_analysis([(99, MASS)]), ValueError, PREFIX + "modal: nodal mass on missing node 99",
     None),
    (lambda: massless_chain().modal_analysis_full([(99, [[0.0] * 6] * 6)]), ValueError,
     PREFIX + "modal: nodal mass on missing node 99", None),
    (lambda: massless_chain().modal_analysis([(2, [math.nan, 0, 0, 0, 0, 0])]), ValueError, PREFIX + "modal: ...",
     None),
    (lambda: massless_chain().modal_analysis(), ValueError,
     PREFIX + "modal: mass matrix not positive-definite (define ρ or nodal mass)", None),
    (lambda: massless_chain().modal_analysis_full(), ValueError,
     PREFIX + "modal: mass matrix not positive-definite (define ρ or nodal mass)", None),
    (lambda: massless_chain().modal_frequencies(), ValueError,
     PREFIX + "modal: mass matrix not positive-definite (define ρ on materials)", None),
    (lambda: brasquel.Model().modal_frequencies(), ValueError, "modal analysis failed: ...", None),
    (lambda: long_chain(8001).modal_analysis(), ValueError,
     PREFIX + "modal: dense eigenproblem of order 8001 exceeds the limit of 8000", None),
    (lambda: long_chain(8001).modal_analysis_full(), ValueError,
     PREFIX + "modal: dense eigenproblem of order 8001 exceeds the limit of 8000", None),
    (lambda: long_chain(8001).modal_frequencies(), ValueError,
     PREFIX + "modal: dense eigenproblem of order 8001 exceeds the limit of 8000", None),
    # a conversion that calls back into the model finds it held
    (lambda: (lambda m: m.modal_analysis([(2, [Hook(lambda: m.add_node(0, 0, 0))] + [0.0] * 5)]))(chain()[0]),
     RuntimeError, "Already borrowed", "nodal_masses"),
    # ModalResult readers
    (lambda: chain_modes().total_mass(6), ValueError, "direction 6 must be a global DOF in 0..6", None),
    (lambda: chain_modes().missing_mass(6), ValueError, "direction 6 must be a global DOF in 0..6", None),
    (lambda: chain_modes().total_mass(-1), OverflowError, None, "d"),
    (lambda: chain_modes().participation(1.0), TypeError, None, "d"),
    (lambda: chain_modes().mode_shape(2), ValueError, "mode 2 out of range", None),
    (lambda: chain_modes().select_modes_by_ratio(0.9, [-1]), OverflowError, None, "directions"),
    (lambda: chain_modes().select_modes_each_direction(0.9, "012"), TypeError, "Can't extract `str` to `Vec`",
     "directions"),
    (lambda: chain_modes().average_modal_damping([0.05], -1), OverflowError, None, "direction"),
    # response spectra: direction, then ratio count, then rule
    (lambda: chain_modes().response_spectrum(6, SPECTRUM, 0.05, "bad"), ValueError,
     "direction 6 must be a global DOF in 0..6", None),
    (lambda: chain_modes().response_spectrum(0, SPECTRUM, 0.05, " cqc"), ValueError,
     "unknown combination rule ' cqc'", None),
    (lambda: chain_modes().response_spectrum(0, SPECTRUM, 0.05, "SRS"), ValueError, "unknown combination rule 'srs'",
     None),
    (lambda: chain_modes().response_spectrum(0, 1.0), TypeError, "'float' object is not an instance of 'Spectrum'",
     "spectrum"),
    (lambda: chain_modes().response_spectrum_modal_damping(6, SPECTRUM, [0.05], "bad"), ValueError,
     "direction 6 must be a global DOF in 0..6", None),
    (lambda: chain_modes().response_spectrum_modal_damping(0, SPECTRUM, [0.05], "bad"), ValueError,
     "xis has 1 ratios but there are 2 modes", None),
    (lambda: chain_modes().response_spectrum_modal_damping(0, SPECTRUM, [0.05] * 3, "srss"), ValueError,
     "xis has 3 ratios but there are 2 modes", None),
    (lambda: chain_modes().response_spectrum_modal_damping(0, SPECTRUM, [0.05] * 2, "abs"), ValueError,
     "unknown combination rule 'abs'", None),
    (lambda: chain_modes().response_spectrum_modal_damping(0, SPECTRUM, "xx"), TypeError,
     "Can't extract `str` to `Vec`", "xis"),
    # spectra
    (lambda: brasquel.Spectrum(), TypeError, None, None),
    (lambda: brasquel.Spectrum.table([(0.0, 1.0), (math.nan, 2.0)]), ValueError,
     "Spectrum.table: period NaN at point 1 is not finite", None),
    (lambda: brasquel.Spectrum.table([(math.inf, 1.0)]), ValueError,
     "Spectrum.table: period inf at point 0 is not finite", None),
    (lambda: brasquel.Spectrum.table([(0.0, 1.0), (0.5, 2.0), (0.5, 3.0), (0.25, 1.0)]), ValueError,
     "Spectrum.table: periods must not decrease (point 3 has period 0.25 after 0.5)", None),
    (lambda: brasquel.Spectrum.table([[0.0, 1.0]]), TypeError, None, "points"),
    (lambda: brasquel.Spectrum.ps92(2.0, "S4"), ValueError, "unknown PS-92 site 'S4' (use S0..S3)", None),
    (lambda: brasquel.Spectrum.ps92(2.0, " s4 "), ValueError, "unknown PS-92 site ' s4 ' (use S0..S3)", None),
    (lambda: brasquel.Spectrum.ps92(2.0, "S1", 1.0, 1), TypeError, None, "design"),
    # combinations: lengths after every conversion
    (lambda: brasquel.cqc([1.0, 1.0], [10.0], 0.05), ValueError,
     "cqc: omegas (len 1) must have the same length as vals (len 2)", None),
    (lambda: brasquel.cqc([1.0], [10.0, 11.0], "x"), TypeError, None, "xi"),
    (lambda: brasquel.combine_double_sum([1.0], [10.0], [0.05, 0.05], 10.0), ValueError,
     "combine_double_sum: omegas and xis must match vals length", None),
    (lambda: brasquel.combine_double_sum([1.0], [10.0, 2.0], [0.05], 10.0), ValueError,
     "combine_double_sum: omegas and xis must match vals length", None),
    (lambda: brasquel.combine_ten_percent([1.0, 2.0], [10.0]), ValueError,
     "combine_ten_percent: omegas must match vals length", None),
    (lambda: brasquel.srss("12"), TypeError, "Can't extract `str` to `Vec`", "vals"),
    # mass and damping
    (lambda: brasquel.line_mass_lumped("Cubic", [1.0], 1.0), ValueError,
     "unknown line-mass law 'cubic' (expected uni/lin/parabol)", None),
    (lambda: brasquel.line_mass_lumped("UNI", [1.0, 2.0], 1.0), ValueError,
     "line mass 'UNI' needs 1 parameter(s), got 2", None),
    (lambda: brasquel.line_mass_lumped("parabol", [1.0], 1.0), ValueError,
     "line mass 'parabol' needs 3 parameter(s), got 1", None),
    (lambda: brasquel.consistent_line_mass_block("uni", [1.0], 1.0, iota_kind="lin"), ValueError,
     "line mass 'lin' needs 2 parameter(s), got 1", None),
    (lambda: brasquel.consistent_line_mass_block("uni", [1.0], 1.0, riy_kind="x", riz_kind="y"), ValueError,
     "unknown line-mass law 'x' (expected uni/lin/parabol)", None),
    (lambda: brasquel.nodal_mass_from_lower([1.0] * 7), ValueError,
     "nodal_mass_from_lower: expected 6 (plane) or 21 (spatial) lower-triangle terms, got 7", None),
    (lambda: brasquel.eccentric_point_mass(1.0, [0.0, 1.0]), ValueError, "expected a sequence of length 3 (got 2)",
     "d"),
    (lambda: brasquel.eccentric_point_mass(1.0, [0.0] * 3, [0.0] * 4), ValueError,
     "expected a sequence of length 3 (got 4)", "j"),
    (lambda: brasquel.rayleigh_from_damping(0.05, 0.0, 0.05, 10.0), ValueError,
     "rayleigh_from_damping: frequencies must be finite and > 0 (got w1 = 0, w2 = 10)", None),
    (lambda: brasquel.rayleigh_from_damping(0.05, 2.0, 0.05, math.nan), ValueError,
     "rayleigh_from_damping: frequencies must be finite and > 0 (got w1 = 2, w2 = NaN)", None),
    (lambda: brasquel.rayleigh_from_damping(0.05, -3.0, 0.05, 3.0), ValueError,
     "rayleigh_from_damping: frequencies must be finite and > 0 (got w1 = -3, w2 = 3)", None),
    (lambda: brasquel.rayleigh_from_damping(0.02, 6.5, 0.05, 6.5), ValueError,
     "rayleigh_from_damping: w1 = 6.5 and w2 = 6.5 are too close to fix two damping ratios", None),
    (lambda: brasquel.rayleigh_from_damping(0.02, 1e-160, 0.05, 2e-160), ValueError,
     "rayleigh_from_damping: w1 = 0." + "0" * 159 + "1 and w2 = 0." + "0" * 159 + "2 are too close to fix two "
     "damping ratios", None),
    (lambda: brasquel.modal_strain_energy([1.0, 2.0], [[2.0, 0.0]]), ValueError,
     "modal_strain_energy: k_sub has 1 rows for 2 entries of phi", None),
    (lambda: brasquel.modal_strain_energy([1.0, 2.0], [[2.0, 0.0], [0.0]]), ValueError,
     "modal_strain_energy: row 1 of k_sub has 1 entries for 2 entries of phi", None),
    (lambda: brasquel.modal_strain_energy([], [[1.0]]), ValueError,
     "modal_strain_energy: k_sub has 1 rows for 0 entries of phi", None),
    (lambda: brasquel.modal_strain_energy([1.0], [1.0]), TypeError, None, "k_sub"),
    (lambda: brasquel.strain_energy_damping([[0.02, 1.0]]), TypeError,
     None, "contributions"),
]


@pytest.mark.parametrize("call, exc, message, note", ERROR_CASES)
def test_refusals(call, exc, message, note):
    check_refusal(call, exc, message, note)


def test_the_dense_limit_refuses_before_assembly():
    m = long_chain(8001)
    start = time.process_time()
    with pytest.raises(ValueError):
        m.modal_analysis()
    assert time.process_time() - start < 5.0  # CPU seconds: a dense decomposition of order 8001 takes minutes
