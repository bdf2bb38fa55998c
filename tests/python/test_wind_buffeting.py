"""Spectral buffeting of one-mode bars against the modal formulas written out here: σ, the
crossing rate and peak factor, the mean, the across-wind coherence of two stations, the
quasi-steady aerodynamic damping and the refusals in their order."""

import math

import pytest

import brasquel as b

E, IZ, IY, L = 2.0e8, 3.0e-4, 2.0e-4, 10.0
RHO_AIR, B_REF, CD = 1.25, 3.0, 1.2
Z, ZETA = 10.0, 0.02
RHO_BAR = 245.5128  # puts the one-bar mode at 1 Hz
I_U, I_W, L_U, L_W = 0.1, 0.05, 100.0, 10.0
EULER = 0.5772156649015329
PSD_PREFIX = "wind: spectral-buffeting parameter invalid - "


def profile():
    return b.wind_profile_power(30.0, 10.0, 0.16)


U = 30.0  # the profile at Z


def aero(section=None, direction=(0.0, 1.0, 0.0)):
    return b.WindField(profile(), direction, rho=RHO_AIR,
                       default_aero=section or b.aero_section_constant(B_REF, CD, 0.0, 0.0))


def turbulence(grid=None, c_y=0.0, c_z=0.0):
    return b.TurbulenceField(b.turbulence_constant(I_U), b.turbulence_constant(I_W),
                             ((L_U, 0, 0), (0, 0, 0), (L_W, 0, 0)), "kaimal", c_y, c_z,
                             grid or b.FrequencyGrid(0.01, 5.0, 400))


def bars(n_bars=1, free="dy"):
    """Bars of length L in line along x at height Z, ends clamped; the node after the first bar is
    free only in `free`. The mass is set so that the mode lies near 1 Hz."""
    m = b.Model()
    mat = m.add_material(E=E, rho=RHO_BAR)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=IY, iz=IZ)
    nodes = [m.add_node(L * i, 0.0, Z) for i in range(n_bars + 1)]
    for a, c in zip(nodes, nodes[1:]):
        m.add_bar(a, c, sec, mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    m.support(nodes[1], " ".join(d for d in ("dx", "dy", "dz", "rx", "ry", "rz") if d != free))
    for n in nodes[2:]:
        m.support(n, "dx dy dz rx ry rz")
    return m, nodes


def trapezoid(x):
    w = [0.0] * len(x)
    for i in range(len(x) - 1):
        h = 0.5 * (x[i + 1] - x[i])
        w[i] += h
        w[i + 1] += h
    return w


def modal(m, position, comp):
    """The basis, the shape entry of the node at `position` (creation order) and ω."""
    modes = m.modal_analysis()
    assert modes.n_modes() == 1
    return modes, modes.mode_shape(0)[position * 6 + comp], modes.omegas()[0]


def h2(f, omega, zeta):
    w = 2.0 * math.pi * f
    return 1.0 / ((omega**2 - w**2) ** 2 + (2.0 * zeta * omega * w) ** 2)


def moments(freqs, psd):
    w = trapezoid(freqs)
    m0 = sum(wi * p for wi, p in zip(w, psd))
    m2 = sum(wi * f * f * p for wi, f, p in zip(w, freqs, psd))
    return m0, m2


def peak_factor(nu, t):
    if nu * t <= 1.0:
        return 0.0
    r = math.sqrt(2.0 * math.log(nu * t))
    return r + EULER / r


def q_b():
    return 0.5 * RHO_AIR * U * U * B_REF


def test_one_mode_drag_response():
    m, nodes = bars()
    tip = nodes[1]
    modes, phi, omega = modal(m, 1, 1)
    field = turbulence()
    r = m.spectral_buffeting(modes, field, aero(), ZETA)
    freqs = r.frequencies
    g_drag = L * (phi / 2.0) * 2.0 * q_b() * CD / U
    expected_psd = [phi**2 * g_drag**2 * b.auto_spectrum("kaimal", "u", f, U, I_U * U, L_U) * h2(f, omega, ZETA)
                    for f in freqs]
    assert r.psd_at(tip, 1) == pytest.approx(expected_psd, rel=1e-9)
    m0, m2 = moments(freqs, expected_psd)
    sigma, nu = math.sqrt(m0), math.sqrt(m2 / m0)
    g = peak_factor(nu, 600.0)
    assert r.rms_at(tip, 1) == pytest.approx(sigma, rel=1e-9)
    assert r.peak_factor_at(tip, 1) == pytest.approx(g, rel=1e-9)
    assert r.peak_at(tip, 1) == pytest.approx(g * sigma, rel=1e-9)
    mean = 0.5 * RHO_AIR * U**2 * B_REF * CD * L**4 / (24.0 * E * IZ)
    assert r.mean_at(tip, 1) == pytest.approx(mean, rel=1e-9)
    assert r.extremes_at(tip, 1) == pytest.approx((mean - g * sigma, mean + g * sigma), rel=1e-9)
    assert len(r.psd_at(tip, 1)) == len(freqs) == 400

    # Blocked DOFs: no fluctuation, extremes at the mean.
    for node, comp in ((nodes[0], 1), (tip, 2), (tip, 5)):
        assert (r.rms_at(node, comp), r.peak_factor_at(node, comp), r.peak_at(node, comp)) == (0.0, 0.0, 0.0)
        assert r.extremes_at(node, comp) == (r.mean_at(node, comp),) * 2

    # A reference period shorter than one crossing: g = 0 where σ > 0.
    assert nu < 1.0
    short = m.spectral_buffeting(modes, field, aero(), ZETA, gust_period=1.0)
    assert short.rms_at(tip, 1) == pytest.approx(sigma, rel=1e-9)
    assert short.peak_factor_at(tip, 1) == 0.0 and short.extremes_at(tip, 1) == (short.mean_at(tip, 1),) * 2


@pytest.mark.parametrize("node, comp", [(0, 6), (1, 6), (99, 0), (-1, 0)])
@pytest.mark.parametrize("method", ["psd_at", "rms_at", "mean_at", "peak_at", "peak_factor_at", "extremes_at"])
def test_outside_the_result_is_none(node, comp, method):
    m, _ = bars()
    r = m.spectral_buffeting(m.modal_analysis(), turbulence(b.FrequencyGrid(0.1, 2.0, 3)), aero(), ZETA)
    assert getattr(r, method)(node, comp) is None


def test_two_stations_are_coherent_across_the_wind():
    c_y, c_z = 8.0, 1.0
    m, nodes = bars(2)
    mid = nodes[1]
    modes, phi, omega = modal(m, 1, 1)
    r = m.spectral_buffeting(modes, turbulence(c_y=c_y, c_z=c_z), aero(), ZETA)
    g_drag = L * (phi / 2.0) * 2.0 * q_b() * CD / U
    for f, got in zip(r.frequencies, r.psd_at(mid, 1)):
        coh = math.exp(-2.0 * f * c_y * L / (2.0 * U))  # stations L apart, across the wind
        s_u = b.auto_spectrum("kaimal", "u", f, U, I_U * U, L_U)
        assert got == pytest.approx(phi**2 * g_drag**2 * s_u * (2.0 + 2.0 * coh) * h2(f, omega, ZETA), rel=1e-9)


def lift_section(slope):
    return b.aero_section_table(B_REF, [(-0.1, CD, 0.0, 0.0, 0.0, slope, 0.0), (0.1, CD, 0.0, 0.0, 0.0, slope, 0.0)])


def test_aeroelastic_damping_of_a_lift_mode():
    slope = 2.0 * math.pi
    m, nodes = bars(free="dz")
    tip = nodes[1]
    modes, phi, omega = modal(m, 1, 2)
    field, wind = turbulence(), aero(lift_section(slope))
    zeta_aero = 0.5 * RHO_AIR * U * B_REF * L * slope * (phi / 2.0) ** 2 / (2.0 * omega)
    g_lift = L * (phi / 2.0) * q_b() * (slope + CD) / U
    plain = m.spectral_buffeting(modes, field, wind, ZETA)
    assert m.spectral_buffeting_aeroelastic(modes, field, wind, ZETA, aeroelastic=False).psd_at(tip, 2) == \
        plain.psd_at(tip, 2)
    for result, zeta in ((plain, ZETA), (m.spectral_buffeting_aeroelastic(modes, field, wind, ZETA), ZETA + zeta_aero)):
        expected = [phi**2 * g_lift**2 * b.auto_spectrum("kaimal", "w", f, U, I_W * U, L_W) * h2(f, omega, zeta)
                    for f in result.frequencies]
        assert result.psd_at(tip, 2) == pytest.approx(expected, rel=1e-9)
    with pytest.raises(ValueError, match=r"^wind: quasi-steady aerodynamic damping drove mode 0's total damping "
                                         r"ratio to -\d"):
        m.spectral_buffeting_aeroelastic(modes, field, aero(lift_section(-1000.0)), ZETA)



@pytest.mark.parametrize("change, message", [
    (dict(zeta=0.0), PSD_PREFIX + "modal damping zeta must be finite and > 0 (got 0)"),
    (dict(zeta=float("nan"), gust_period=0.0), PSD_PREFIX + "modal damping zeta must be finite and > 0 (got NaN)"),
    (dict(gust_period=0.0, grid=1), PSD_PREFIX + "gust reference period T must be finite and > 0 (got 0)"),
    (dict(grid=1, bare=True), PSD_PREFIX + "frequency grid needs >= 2 points to integrate the response PSD (got 1)"),
    (dict(grid=10**9, other=True), PSD_PREFIX + "the response PSD of 1000000000 frequencies over 12 DOFs exceeds "
                                                "the limit of 1073741824 stored values"),
    (dict(other=True, bare=True), "wind: modal basis does not match the model - mode 0 shape has 18 DOFs but the "
                                  "model has n_full = 12"),
    (dict(bare=True), "wind: no bar carries an aerodynamic section - there is no buffeting excitation to project "
                      "onto the modes (assign an AeroSection or set default_aero)"),
])
def test_refusals_in_order(change, message):
    m, _ = bars()
    modes = bars(2)[0].modal_analysis() if change.get("other") else m.modal_analysis()
    grid = b.FrequencyGrid(0.01, 10.0, change["grid"]) if "grid" in change else None
    wind = b.WindField(profile(), (0.0, 1.0, 0.0)) if change.get("bare") else aero()
    with pytest.raises(ValueError) as raised:
        m.spectral_buffeting(modes, turbulence(grid), wind, change.get("zeta", ZETA),
                             gust_period=change.get("gust_period", 600.0))
    assert str(raised.value) == message
