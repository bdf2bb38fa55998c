"""Wind inputs: profiles and turbulence laws, aerodynamic sections and flutter derivatives, the
mean-wind field and the bar wind frame, frequency grids, turbulence fields and their wind points."""

import inspect
import math

import pytest

import brasquel as b

NAN = float("nan")
INF = float("inf")


def log_profile():
    return b.wind_profile_log(2.0, 0.05)


def power_profile():
    return b.wind_profile_power(30.0, 10.0, 0.16)


def en_profile():
    return b.wind_profile_en1991(26.0, 0.05, 2.0)


# (profile, z, expected U or None)
PROFILE_VALUES = [
    (log_profile, 10.0, 5.0 * math.log(200.0)),
    (log_profile, 0.05, None),
    (log_profile, 0.0, None),
    (power_profile, 10.0, 30.0),
    (power_profile, 0.0, None),
    (power_profile, 1e-9, 30.0 * 1e-10 ** 0.16),
    (en_profile, 10.0, 26.0 * 0.19 * math.log(200.0)),
    (en_profile, 2.0, 26.0 * 0.19 * math.log(40.0)),
    (en_profile, 1.0, 26.0 * 0.19 * math.log(40.0)),  # constant below z_min
    (en_profile, NAN, 26.0 * 0.19 * math.log(40.0)),  # a NaN height reads as z_min
    (lambda: b.wind_profile_en1991(26.0, 0.3, 5.0), 10.0, 26.0 * 0.19 * 6.0 ** 0.07 * math.log(10.0 / 0.3)),
    (lambda: b.wind_profile_power(30.0, 10.0, -0.1), 20.0, 30.0 * 2.0 ** -0.1),
    (lambda: b.wind_profile_power(30.0, 10.0, 0.0), 3.0, 30.0),
]


@pytest.mark.parametrize("make, z, expected", PROFILE_VALUES)
def test_mean_velocity_of_each_law(make, z, expected):
    u = make().mean_velocity(z)
    if expected is None:
        assert u is None
    else:
        assert u == pytest.approx(expected, rel=1e-12)


def test_min_height_of_each_law():
    assert log_profile().min_height() == 0.05
    assert power_profile().min_height() == 0.0
    assert en_profile().min_height() == -INF


def test_en_profile_takes_its_arguments_in_call_order_not_stored_order():
    by_keyword = b.wind_profile_en1991(z0_ii=0.05, c_o=1.1, z_min=2.0, z0=0.3, v_b=26.0)
    assert by_keyword.mean_velocity(10.0) == pytest.approx(
        26.0 * 1.1 * 0.19 * 6.0 ** 0.07 * math.log(10.0 / 0.3), rel=1e-12)


@pytest.mark.parametrize(
    "law, z, expected",
    [(b.turbulence_constant(0.0), 10.0, 0.0),
     (b.turbulence_constant(0.2), NAN, 0.2),
     (b.turbulence_en1991(1.0, 1.0, 0.05, 2.0), 1.0, 1.0 / math.log(40.0)),
     (b.turbulence_en1991(1.0, 1.0, 0.05, 2.0), 2.0, 1.0 / math.log(40.0)),
     (b.turbulence_en1991(0.0, 1.0, 0.05, 2.0), 10.0, 0.0)],
)
def test_turbulence_intensity(law, z, expected):
    assert law.intensity(z) == pytest.approx(expected, rel=1e-12)


def test_profiles_and_laws_have_no_constructor_and_take_ints():
    for cls in (b.WindProfile, b.Turbulence, b.AeroSection, b.AeroDerivatives):
        with pytest.raises(TypeError):
            cls()
    assert b.wind_profile_power(30, 10, 0).mean_velocity(5) == 30.0


# --- aerodynamic sections -------------------------------------------------------------------

ROWS = [(-0.1, 1.0, -0.2, 0.01, 0.5, 3.0, 0.1),
        (0.0, 1.2, 0.0, 0.02, 0.6, 4.0, 0.2),
        (0.1, 1.6, 0.4, 0.05, 0.7, 5.0, 0.3)]


@pytest.mark.parametrize(
    "alpha, expected",
    [(0.05, tuple((a + c) / 2 for a, c in zip(ROWS[1][1:], ROWS[2][1:]))),
     (0.5, ROWS[2][1:]),
     (-1.0, ROWS[0][1:]),
     (0.0, ROWS[1][1:]),
     (NAN, ROWS[2][1:])],  # a NaN incidence reads the last row
)
def test_coefficients_interpolate_and_hold_at_the_ends(alpha, expected):
    section = b.aero_section_table(20.0, ROWS)
    got = section.coeffs_at(alpha)
    assert isinstance(got, tuple) and len(got) == 6
    assert got == pytest.approx(expected, rel=1e-12)
    assert section.b_ref == 20.0


def test_constant_section_is_one_row_at_every_incidence():
    section = b.aero_section_constant(30.0, 0.08, 0.0, 0.0)
    for alpha in (-3.0, 0.0, 2.0, NAN):
        assert section.coeffs_at(alpha) == (0.08, 0.0, 0.0, 0.0, 0.0, 0.0)
    with pytest.raises(AttributeError):
        section.b_ref = 1.0


def test_flutter_derivatives_build():
    assert isinstance(b.AeroDerivatives.flat_plate(), b.AeroDerivatives)
    table = b.AeroDerivatives.tabulated([(0.5, 0, 0, 0, 0, 0, 0, 0, 0), (1.0, 1, 2, 3, 4, 5, 6, 7, 8)])
    assert isinstance(table, b.AeroDerivatives)


# --- the mean-wind field and the wind frame -------------------------------------------------

def test_peak_field_on_the_en_profile():
    field = b.WindField(en_profile(), (0.0, 1.0, 0.0), rho=1.25, peak=True,
                        turbulence=b.turbulence_en1991(1.0, 1.0, 0.05, 2.0))
    u = 26.0 * 0.19 * math.log(200.0)
    expected = 0.5 * 1.25 * u * u * (1.0 + 7.0 / math.log(200.0))
    assert field.velocity_pressure(10.0) == pytest.approx(expected, rel=1e-12)
    assert field.velocity_pressure(10.0) == pytest.approx(993.84, abs=0.01)
    assert field.velocity_pressure(10.0) / (0.5 * 1.25 * 26.0 ** 2) == pytest.approx(2.352, abs=5e-4)


@pytest.mark.parametrize("z", [0.5, 10.0, 40.0])
def test_turbulence_counts_only_for_a_peak_field(z):
    p = power_profile()
    mean = 0.5 * 1.225 * p.mean_velocity(z) ** 2
    dropped = b.WindField(p, (1.0, 0.0, 0.0), turbulence=b.turbulence_constant(0.2))
    peak = b.WindField(p, (1.0, 0.0, 0.0), peak=True, turbulence=b.turbulence_constant(0.2))
    assert dropped.velocity_pressure(z) == pytest.approx(mean, rel=1e-12)
    assert peak.velocity_pressure(z) == pytest.approx(2.4 * mean, rel=1e-12)
    assert peak.mean_velocity(z) == p.mean_velocity(z)


def test_field_below_a_log_profile_reads_none():
    field = b.WindField(log_profile(), (0.0, 3.0, 4.0))  # norm 5 accepted
    assert field.velocity_pressure(0.05) is None
    assert field.mean_velocity(0.05) is None


def test_set_bar_aero_replaces_and_accepts_any_id():
    field = b.WindField(power_profile(), (0.0, 1.0, 0.0))
    assert field.set_bar_aero(7, b.aero_section_constant(1.0, 1.0, 0.0, 0.0)) is None
    field.set_bar_aero(7, b.aero_section_constant(1.0, 2.0, 0.0, 0.0))
    field.set_bar_aero(-3, b.aero_section_constant(1.0, 3.0, 0.0, 0.0))


def test_set_bar_aero_holds_the_field_while_it_converts():
    # A conversion hook that reaches back into the field finds it held exclusively.
    field = b.WindField(power_profile(), (0.0, 1.0, 0.0))
    section = b.aero_section_constant(1.0, 1.0, 0.0, 0.0)
    seen = []

    class BarId:
        def __index__(self):
            for call in (lambda: field.mean_velocity(1.0), lambda: field.set_bar_aero(2, section)):
                with pytest.raises(RuntimeError) as info:
                    call()
                seen.append(str(info.value))
            return 1

    field.set_bar_aero(BarId(), section)
    assert seen == ["Already mutably borrowed", "Already borrowed"]
    assert field.mean_velocity(10.0) == 30.0  # released afterwards


S = math.sqrt(0.5)


@pytest.mark.parametrize(
    "ex, oy, oz, wind, expected",
    [((1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 0, 0), None),
     ((1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 1, 0), (0.0, 1.0, [0, 1, 0], [0, 0, 1], [1, 0, 0])),
     ((1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 1), (math.pi / 2, 1.0, [0, 0, 1], [0, -1, 0], [1, 0, 0])),
     ((1, 0, 0), (0, 1, 0), (0, 0, 1), (0.6, 0.8, 0), (0.0, 0.8, [0, 1, 0], [0, 0, 1], [1, 0, 0])),
     ((1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 2, 0), (0.0, 2.0, [0, 1, 0], [0, 0, 1], [1, 0, 0])),
     ((0, 0, 1), (S, S, 0), (-S, S, 0), (0, 1, 0), (math.pi / 4, 1.0, [0, 1, 0], [-1, 0, 0], [0, 0, 1]))],
)
def test_wind_frame(ex, oy, oz, wind, expected):
    got = b.wind_frame(ex, oy, oz, wind)
    if expected is None:
        assert got is None
        return
    alpha, yaw, drag, lift, axis = got
    assert alpha == pytest.approx(expected[0], abs=1e-15)
    assert yaw == pytest.approx(expected[1], rel=1e-15)
    for vector, want in zip((drag, lift, axis), expected[2:]):
        assert isinstance(vector, list)
        assert vector == pytest.approx(want, abs=1e-15)


# --- frequency grids, turbulence fields and wind points -------------------------------------

@pytest.mark.parametrize(
    "grid, expected",
    [((0.01, 1.0, 3), [0.01, 0.1, 1.0]),
     ((0.05, 2.0, 1), [0.05]),
     ((0.05, 2.0, 0), [0.05]),
     ((2.0, 0.5, 3), [2.0, 1.0, 0.5]),  # never validated: a descending list
     ((0.0, 1.0, 10), None)],  # accepted; only a field validation refuses it
)
def test_frequency_grid(grid, expected):
    freqs = b.FrequencyGrid(*grid).frequencies()
    if expected is not None:
        assert freqs == pytest.approx(expected, rel=1e-14)
        assert freqs[0] == grid[0]


SCALES = [[100.0, 0.0, 0.0], [0.0, 0.0, 0.0], [10.0, 0.0, 0.0]]


def turbulence_field(i_u=0.2, i_w=0.1, scales=SCALES, word="Von-Karman"):
    return b.TurbulenceField(b.turbulence_constant(i_u), b.turbulence_constant(i_w), scales, word, 8.0, 10.0,
                             b.FrequencyGrid(0.01, 1.0, 3))


@pytest.mark.parametrize("word", ["Kaimal", "von_karman", "von-karman", "Von Karman", "VONKARMAN", "v o n_k-a rman"])
def test_spectrum_words_are_folded(word):
    turbulence_field(word=word)


def test_length_scales_x_reads_the_first_column_of_u_and_w():
    tf = turbulence_field(scales=((100.0, 7.0, 8.0), [9.0, 1.0, 2.0], (10.0, 3.0, 4.0)))
    assert tf.length_scales_x() == (100.0, 10.0)


def test_wind_point_of_a_field_through_its_spectral_matrix():
    # WindPoint has no getters: the diagonal of the one-point matrix carries U, sigma and L.
    tf = turbulence_field()
    profile = log_profile()
    point = tf.wind_point(profile, (0.0, 0.0, 10.0))
    u = profile.mean_velocity(10.0)
    assert u == pytest.approx(26.4916, abs=1e-4)
    m = b.cross_spectral_velocity([point], "kaimal", 8.0, 10.0, 0.2)
    assert m[0][0] == pytest.approx(b.auto_spectrum("kaimal", "u", 0.2, u, 0.2 * u, 100.0), rel=1e-14)
    assert m[2][2] == pytest.approx(b.auto_spectrum("kaimal", "w", 0.2, u, 0.1 * u, 10.0), rel=1e-14)


def test_wind_point_with_zero_intensity_has_no_u_spectrum():
    point = turbulence_field(i_u=0.0).wind_point(log_profile(), (0.0, 0.0, 10.0))
    assert b.cross_spectral_velocity([point], "kaimal", 8.0, 10.0, 0.2)[0][0] == 0.0


def test_wind_point_constructor_does_not_validate():
    b.WindPoint((0, 0, 10), -5.0, 1, 1, 100, 10)


# --- signatures -----------------------------------------------------------------------------

CALLABLES = [
    (b.wind_profile_log, "(u_star, z0, kappa=0.4)"),
    (b.wind_profile_power, "(u_ref, z_ref, alpha)"),
    (b.wind_profile_en1991, "(v_b, z0, z_min, c_o=1.0, z0_ii=0.05)"),
    (b.turbulence_constant, "(iv)"),
    (b.turbulence_en1991, "(k_i, c_o, z0, z_min)"),
    (b.aero_section_constant, "(b_ref, cd, cl, cm)"),
    (b.aero_section_table, "(b_ref, rows)"),
    (b.wind_frame, "(ex, oy, oz, wind_dir)"),
    (b.auto_spectrum, "(spectrum, component, n, u, sigma, l_x)"),
    (b.davenport_coherence, "(n, dy, dz, u_j, u_k, c_y, c_z)"),
    (b.cross_spectral_velocity, "(points, spectrum, c_y, c_z, n)"),
    (b.WindField, "(profile, direction, rho=1.225, peak=False, turbulence=None, default_aero=None)"),
    (b.WindPoint, "(pos, u, sigma_u, sigma_w, l_u_x, l_w_x)"),
    (b.FrequencyGrid, "(n_min, n_max, n_points)"),
    (b.TurbulenceField, "(i_u, i_w, length_scales, spectrum, c_y, c_z, grid)"),
    (b.AeroDerivatives.flat_plate, "()"),
    (b.AeroDerivatives.tabulated, "(rows)"),
    (b.WindProfile.mean_velocity, "(self, /, z)"),
    (b.WindProfile.min_height, "(self, /)"),
    (b.Turbulence.intensity, "(self, /, z)"),
    (b.AeroSection.coeffs_at, "(self, /, alpha)"),
    (b.WindField.set_bar_aero, "(self, /, bar_id, aero)"),
    (b.WindField.mean_velocity, "(self, /, z)"),
    (b.WindField.velocity_pressure, "(self, /, z)"),
    (b.FrequencyGrid.frequencies, "(self, /)"),
    (b.TurbulenceField.wind_point, "(self, /, profile, pos)"),
    (b.TurbulenceField.length_scales_x, "(self, /)"),
    (b.Model.wind_loadcase, "(self, /, field, name=None)"),
]


@pytest.mark.parametrize("fn, text", CALLABLES, ids=[c[1] for c in CALLABLES])
def test_signatures(fn, text):
    assert str(inspect.signature(fn)) == text
