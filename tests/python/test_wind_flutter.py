"""Flutter speed of a two-node deck section on springs against a p-k analysis written here from
Theodorsen's thin-plate forces, the choice of modes, the sweep's edge cases and the refusals in
their order."""

import math

import pytest

import brasquel as b

np = pytest.importorskip("numpy")
special = pytest.importorskip("scipy.special")
optimize = pytest.importorskip("scipy.optimize")
linalg = pytest.importorskip("scipy.linalg")

RHO, B_REF, ZETA = 1.225, 2.0, 0.005
MASS, INERTIA = 100.0, 12.5  # per node
W_HEAVE, W_TWIST = 2 * math.pi * 0.3, 2 * math.pi * 0.6
W_HEAVE_ANTI, W_TWIST_ANTI = 2 * math.pi * 2.5, 2 * math.pi * 3.0
E, NU = 1.0e6, 0.2
SWEEP = "wind: flutter wind-speed sweep invalid - "
BASIS = "wind: modal basis does not match the model - "


def deck(aero=True):
    """Two nodes 1 m apart on heave and twist springs; in phase they heave at 0.3 Hz and twist at
    0.6 Hz, in anti-phase (bending and torsion of the bar) at 2.5 and 3 Hz."""
    k_heave, k_twist = MASS * W_HEAVE**2, INERTIA * W_TWIST**2
    ei = (MASS * W_HEAVE_ANTI**2 - k_heave) / 24.0
    gj = (INERTIA * W_TWIST_ANTI**2 - k_twist) / 2.0
    m = b.Model()
    mat = m.add_material(E=E, nu=NU)
    sec = m.add_section(sx=0.01, ix=gj * 2.0 * (1.0 + NU) / E, iy=ei / E, iz=1.0)
    nodes = [m.add_node(0.0, 0.0, 10.0), m.add_node(1.0, 0.0, 10.0)]
    m.add_bar(nodes[0], nodes[1], sec, mat)
    for n in nodes:
        m.support(n, "dx dy ry rz")
        m.elastic_support(n, kz=k_heave, krx=k_twist)
    modes = m.modal_analysis([(n, [MASS, MASS, MASS, INERTIA, INERTIA, INERTIA]) for n in nodes])
    return m, modes


def field(aero=True):
    section = b.aero_section_constant(B_REF, 0.0, 0.0, 0.0) if aero else None
    return b.WindField(b.wind_profile_power(30.0, 10.0, 0.16), (0.0, 1.0, 0.0), default_aero=section)


def flutter(sweep=(1.0, 40.0, 20), zeta=ZETA, modes=None, mode_indices=None, aero=True):
    m, own = deck()
    return m.flutter_speed(modes or own, field(aero), b.AeroDerivatives.flat_plate(), zeta, b.FlutterSweep(*sweep),
                           mode_indices)


# --- an independent p-k: heave h and twist α of the in-phase motion, both nodes together ---------

def thin_plate_derivatives(K):
    """H1*..H4*, A1*..A4* from Theodorsen's forces (h and lift down, α and moment nose-up),
    K = Bω/U and C(k) = H1(k)/(H1(k) + i H0(k)) with Hankel functions of the second kind."""
    k = K / 2.0
    h0, h1 = special.hankel2(0, k), special.hankel2(1, k)
    c = h1 / (h1 + 1j * h0)
    f, g, pi = c.real, c.imag, math.pi
    return (-pi * f / k, -pi / (4 * k) * (1 + f + 2 * g / k), -pi / (2 * k * k) * (f - k * g / 2),
            pi / 2 * (1 + 2 * g / k), pi * f / (4 * k), -pi / (16 * k) * (1 - f - 2 * g / k),
            pi / (8 * k * k) * (k * k / 8 + f - k * g / 2), -pi * g / (4 * k))


MASS_2 = np.diag([2 * MASS, 2 * INERTIA])
STIFF_2 = np.diag([2 * MASS * W_HEAVE**2, 2 * INERTIA * W_TWIST**2])
DAMP_2 = np.diag([4 * ZETA * W_HEAVE * MASS, 4 * ZETA * W_TWIST * INERTIA])


def branch_root(u, w, mass=MASS_2, stiff=STIFF_2, damp=DAMP_2):
    """The root of one branch with the aerodynamics taken at its own frequency."""
    inv = np.linalg.inv(mass)
    for _ in range(500):
        h1, h2, h3, h4, a1, a2, a3, a4 = thin_plate_derivatives(B_REF * w / u)
        q = 0.5 * RHO * B_REF**2  # per unit length; the bar is 1 m long
        c_ae = q * w * np.array([[h1, B_REF * h2], [B_REF * a1, B_REF**2 * a2]])
        k_ae = q * w * w * np.array([[h4, B_REF * h3], [B_REF * a4, B_REF**2 * a3]])
        a = np.block([[np.zeros((2, 2)), np.eye(2)], [-inv @ (stiff - k_ae), -inv @ (damp - c_ae)]])
        root = min((r for r in np.linalg.eigvals(a) if r.imag > 0), key=lambda r: abs(r.imag - w))
        if abs(root.imag - w) <= 1e-14 * w:
            return root
        w = root.imag
    return root


def least_damping(u):
    return min(-r.real / abs(r) for r in (branch_root(u, W_HEAVE), branch_root(u, W_TWIST)))


def test_flutter_speed_against_p_k():
    m, modes = deck()
    assert modes.frequencies() == pytest.approx([0.3, 0.6, 2.5, 3.0], rel=1e-9)
    r = flutter()
    u_cr = optimize.brentq(least_damping, 5.0, 20.0, xtol=1e-12)
    assert r.u_cr == pytest.approx(u_cr, abs=1e-4)
    assert r.omega == pytest.approx(branch_root(u_cr, W_TWIST).imag, rel=1e-4)
    assert r.mode == 1
    assert r.freq == r.omega / 6.283185307179586
    assert -1e-9 <= r.damping_ratio <= 1e-12


@pytest.mark.parametrize("indices, mode", [([1, 0], 1), ([0, 1], 1), ([2, 3, 1, 0], 1), ((3, 1, 0), 1)])
def test_chosen_modes_keep_the_basis_numbering(indices, mode):
    everything = flutter()
    r = flutter(mode_indices=indices)
    assert r.u_cr == pytest.approx(everything.u_cr, rel=1e-12)
    assert r.mode == mode


def test_heave_alone_does_not_flutter():
    with pytest.raises(ValueError, match=r"^wind: no flutter \(no modal-damping zero-crossing\) in the swept range "
                                         r"\[1, 40\] m/s"):
        flutter(mode_indices=[0])


def cantilever():
    m = b.Model()
    mat = m.add_material(E=2.0e11, rho=7850.0)
    sec = m.add_section(sx=0.5, ix=0.05, iy=0.2, iz=2.0)
    nodes = [m.add_node(10.0 * i, 0.0, 10.0) for i in range(11)]
    for a, c in zip(nodes, nodes[1:]):
        m.add_bar(a, c, sec, mat)
    m.support(nodes[0], "dx dy dz rx ry rz")
    return m, m.modal_analysis()


def test_a_full_deck_basis_takes_every_moving_mode():
    m, modes = cantilever()
    wind = b.WindField(b.wind_profile_power(30.0, 10.0, 0.16), (0.0, 1.0, 0.0),
                       default_aero=b.aero_section_constant(10.0, 0.0, 0.0, 0.0))
    args = (modes, wind, b.AeroDerivatives.flat_plate(), ZETA, b.FlutterSweep(1.0, 400.0, 40))
    whole = m.flutter_speed(*args)  # 30 modes move the stations: 20 vertical bending, 10 torsion
    governing = m.flutter_speed(*args, mode_indices=list(range(8)))  # the first eight
    assert whole.u_cr == pytest.approx(governing.u_cr, rel=1e-6)
    assert whole.mode == governing.mode


# --- heave springs off the mid-chord: both low modes heave and twist --------------------------

ARM, ARM_MASS = 0.3, 1e-2


def eccentric_deck(spring_y, wind):
    """The in-phase deck above with its heave springs on stiff arms at y = spring_y, so that the
    springs move w + spring_y·θ; the arm ends carry a small mass."""
    m = b.Model()
    deck_mat, arm_mat = m.add_material(E=E, nu=NU), m.add_material(E=1.0e6, nu=NU)
    deck_sec = m.add_section(sx=0.01, ix=1.0, iy=1.0, iz=1.0)
    arm_sec = m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0)
    nodes = [m.add_node(x, 0.0, 10.0) for x in (0.0, 1.0)]
    ends = [m.add_node(x, spring_y, 10.0) for x in (0.0, 1.0)]
    deck_bar = m.add_bar(nodes[0], nodes[1], deck_sec, deck_mat)
    for n, e in zip(nodes, ends):
        m.add_bar(n, e, arm_sec, arm_mat)
        m.support(n, "dx dy ry rz")
        m.elastic_support(n, krx=INERTIA * W_TWIST**2)
        m.support(e, "dx dy ry rz")
        m.elastic_support(e, kz=MASS * W_HEAVE**2)
    masses = [(n, [MASS] * 3 + [INERTIA] * 3) for n in nodes] + [(e, [ARM_MASS] * 6) for e in ends]
    wind_field = b.WindField(b.wind_profile_power(30.0, 10.0, 0.16), wind)
    wind_field.set_bar_aero(deck_bar, b.aero_section_constant(B_REF, 0.0, 0.0, 0.0))
    return m, m.modal_analysis(masses), wind_field


def upstream_spring_section():
    """Mass, stiffness and modal damping of the whole deck in (h down, α nose-up) with the heave
    springs ARM upstream of the mid-chord, where a nose-up twist lowers them: h − ARM·α."""
    lever = np.array([1.0, -ARM])
    k_heave, k_twist = MASS * W_HEAVE**2, INERTIA * W_TWIST**2
    mass = 2 * (np.diag([MASS, INERTIA]) + ARM_MASS * np.outer(lever, lever) + np.diag([0.0, ARM_MASS]))
    stiff = 2 * (k_heave * np.outer(lever, lever) + np.diag([0.0, k_twist]))
    w2, shapes = linalg.eigh(stiff, mass)
    omegas = np.sqrt(w2)
    damp = mass @ shapes @ np.diag(2 * ZETA * omegas) @ shapes.T @ mass
    return mass, stiff, damp, omegas


def coupled_least_damping(u, mass, stiff, damp, omegas):
    return min(-r.real / abs(r) for r in (branch_root(u, w, mass, stiff, damp) for w in omegas))


# The springs sit upstream in both rows: at -y under wind along +y, at +y under wind along -y.
@pytest.mark.parametrize("spring_y, wind", [(-ARM, (0.0, 1.0, 0.0)), (ARM, (0.0, -1.0, 0.0))])
def test_coupled_heave_and_twist_against_p_k(spring_y, wind):
    m, modes, wind_field = eccentric_deck(spring_y, wind)
    section = upstream_spring_section()
    assert modes.omegas()[:2] == pytest.approx(section[3], rel=1e-5)  # the arms bend a little
    r = m.flutter_speed(modes, wind_field, b.AeroDerivatives.flat_plate(), ZETA, b.FlutterSweep(1.0, 40.0, 20),
                        [0, 1])
    u_cr = optimize.brentq(lambda u: coupled_least_damping(u, *section), 5.0, 12.0, xtol=1e-12)
    assert r.u_cr == pytest.approx(u_cr, rel=1e-4)


# --- static divergence: the quasi-steady lift 2π·α at the quarter chord twists the deck further ---

def divergence_speed(spring_offset=0.0):
    """The speed at which the quasi-steady moment about the springs, 2π·α·½ρU²B·(B/4 + offset) per
    unit length, matches the twist stiffness of the deck (offset downstream of the mid-chord)."""
    return math.sqrt(2 * INERTIA * W_TWIST**2 / (math.pi * RHO * B_REF * (B_REF / 4 + spring_offset)))


@pytest.mark.parametrize("sweep", [(1.0, 40.0, 20), (1.0, 12.0, 7), (5.0, 30.0, 3)])
def test_twist_alone_diverges_at_its_quasi_steady_speed(sweep):
    assert divergence_speed() == pytest.approx(9.6086, abs=1e-4)
    r = flutter(sweep=sweep, mode_indices=[1])
    assert r.u_cr == pytest.approx(divergence_speed(), abs=1e-4)
    assert (r.omega, r.freq, r.damping_ratio, r.mode) == (0.0, 0.0, 0.0, 1)


# The springs sit downstream: at +y under wind along +y, at -y under wind along -y.
@pytest.mark.parametrize("spring_y, wind", [(ARM, (0.0, 1.0, 0.0)), (-ARM, (0.0, -1.0, 0.0))])
def test_springs_downstream_of_the_mid_chord_diverge_first(spring_y, wind):
    m, modes, wind_field = eccentric_deck(spring_y, wind)
    assert divergence_speed(ARM) == pytest.approx(7.5962, abs=1e-4)
    for indices in ([0, 1], None):
        r = m.flutter_speed(modes, wind_field, b.AeroDerivatives.flat_plate(), ZETA, b.FlutterSweep(1.0, 40.0, 20),
                            indices)
        assert r.u_cr == pytest.approx(divergence_speed(ARM), abs=1e-4)
        assert r.omega == 0.0 and r.mode in (0, 1)


def test_sweep_edge_cases():
    reference = flutter()
    one_interval = flutter(sweep=(1.0, 40.0, 1))
    assert one_interval.u_cr == pytest.approx(reference.u_cr, rel=1e-9)
    just_above = flutter(sweep=(reference.u_cr * 0.999, reference.u_cr * 1.001, 3))
    assert just_above.u_cr == pytest.approx(reference.u_cr, rel=1e-9)


@pytest.mark.parametrize("kwargs, message", [
    (dict(sweep=(0.0, 50.0, 10), zeta=0.0), SWEEP + "u_min must be finite and > 0 (got 0)"),
    (dict(sweep=(float("nan"), 50.0, 10)), SWEEP + "u_min must be finite and > 0 (got NaN)"),
    (dict(sweep=(10.0, 5.0, 4), zeta=0.0), SWEEP + "u_max must be finite and > u_min (got u_max = 5, u_min = 10)"),
    (dict(sweep=(1.0, 50.0, 0), zeta=0.0), SWEEP + "n_intervals must be >= 1"),
    (dict(zeta=0.0, aero=False), "wind: spectral-buffeting parameter invalid - modal damping zeta must be finite "
                                 "and > 0 (got 0)"),
    (dict(modes="other", aero=False), BASIS + "mode 0 shape has 66 DOFs but the model has n_full = 12"),
    (dict(aero=False), "wind: no bar carries an aerodynamic section - there is no buffeting excitation to project "
                       "onto the modes (assign an AeroSection or set default_aero)"),
    (dict(sweep=(10.0, 40.0, 4)), "wind: the structure is already aeroelastically unstable at the sweep lower bound "
                                  "u_min = 10 m/s - no stable->unstable crossing can be bracketed from below; lower "
                                  "u_min so the sweep starts in the stable regime"),
    (dict(sweep=(1.0, 9.0, 4)), "wind: no flutter (no modal-damping zero-crossing) in the swept range [1, 9] m/s - "
                                "the structure is stable across the whole sweep; widen the sweep / raise u_max to "
                                "bracket a crossing if a flutter speed is expected"),
    (dict(mode_indices=[]), BASIS + "the modal basis is empty (run modal_analysis first)"),
    (dict(mode_indices=[4], zeta=0.0), "mode 4 out of range"),
    (dict(mode_indices=[1, 9, 1]), "mode 9 out of range"),
    (dict(mode_indices=[1, 0, 1], zeta=0.0), "mode 1 listed twice"),
])
def test_refusals_in_order(kwargs, message):
    if kwargs.get("modes") == "other":
        kwargs["modes"] = cantilever()[1]
    with pytest.raises(ValueError) as raised:
        flutter(**kwargs)
    assert str(raised.value) == message


def test_roots_that_do_not_converge_are_reported():
    huge = (1.7e308,) * 8  # the aerodynamic matrices overflow
    derivs = b.AeroDerivatives.tabulated([(0.01,) + huge, (100.0,) + huge])
    m, modes = deck()
    with pytest.raises(ValueError) as raised:
        m.flutter_speed(modes, field(), derivs, ZETA, b.FlutterSweep(1.0, 40.0, 4))
    assert str(raised.value) == ("wind: flutter characteristic roots could not be computed at U = 1 m/s (an "
                                 "aerodynamic matrix is not finite, or the eigenvalue iteration failed)")


@pytest.mark.parametrize("indices, error, text", [
    ("01", TypeError, "Can't extract `str` to `Vec`"),
    ([-1], OverflowError, None),
    ([0.0], TypeError, None),
    (0, TypeError, None),
])
def test_mode_indices_conversion(indices, error, text):
    with pytest.raises(error) as raised:
        flutter(mode_indices=indices)
    if text:
        assert str(raised.value) == text
    assert "while processing 'mode_indices'" in raised.value.__notes__
