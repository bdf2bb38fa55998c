"""Every refusal of the wind inputs, spectra and mean-wind load case: exception type, exact text
and the note naming the argument of a failed conversion."""

import pytest

import brasquel as b

NAN = float("nan")
INF = float("inf")

PROFILE = "wind: profile parameter '{}' is non-physical (got {}); it must be finite and positive"
TURB = "wind: turbulence-intensity model invalid - "
SECTION = "wind: aerodynamic section invalid - "
SCANLAN = "wind: Scanlan flutter-derivative table invalid - "
POINT = "wind: spectral wind point inconsistent - "
LENGTH = "wind: turbulence integral length scale invalid - "
COHERENCE = "wind: Davenport coherence coefficient invalid - "
SPECTRUM = "unknown spectrum '{}' (use 'kaimal' or 'von_karman')"
COMPONENT = "unknown velocity component '{}' (use 'u', 'v' or 'w')"


def power():
    return b.wind_profile_power(30.0, 10.0, 0.16)


def const(iv=0.1):
    return b.turbulence_constant(iv)


def grid():
    return b.FrequencyGrid(0.01, 1.0, 3)


def point(pos=(0.0, 0.0, 10.0), u=20.0, sigma_u=2.0, sigma_w=1.0, l_u_x=100.0, l_w_x=10.0):
    return b.WindPoint(pos, u, sigma_u, sigma_w, l_u_x, l_w_x)


def csv(*points, c_y=8.0, c_z=10.0, n=0.1):
    return lambda: b.cross_spectral_velocity(list(points), "kaimal", c_y, c_z, n)


def tfield(scales=((100.0, 0, 0), (0, 0, 0), (10.0, 0, 0)), word="kaimal"):
    return b.TurbulenceField(const(), const(), scales, word, 8.0, 10.0, grid())


def one_bar(z=10.0, length=5.0, second_node=None):
    m = b.Model()
    n1 = m.add_node(0.0, 0.0, z)
    n2 = m.add_node(length, 0.0, z)
    mat = m.add_material(E=2.0e8)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    m.add_bar(n1, second_node or n2, sec, mat)
    return m


def wind(profile=None, default=True):
    section = b.aero_section_constant(3.0, 1.2, 0.3, 0.05) if default else None
    return b.WindField(profile or power(), (0.0, 1.0, 0.0), default_aero=section)


ROW7 = (0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0)

# (label, call, exception type, exact text, note or None)
CASES = [
    # profiles: stored order, first failure wins
    ("log u_star", lambda: b.wind_profile_log(0.0, 0.05), ValueError, PROFILE.format("u_star", 0), None),
    ("log z0", lambda: b.wind_profile_log(2.0, -1.0), ValueError, PROFILE.format("z0", -1), None),
    ("log kappa", lambda: b.wind_profile_log(2.0, 0.05, kappa=0.0), ValueError, PROFILE.format("kappa", 0), None),
    ("power u_ref", lambda: b.wind_profile_power(NAN, 10.0, 0.1), ValueError, PROFILE.format("u_ref", "NaN"), None),
    ("power z_ref", lambda: b.wind_profile_power(30.0, 0.0, 0.1), ValueError, PROFILE.format("z_ref", 0), None),
    ("power alpha", lambda: b.wind_profile_power(30.0, 10.0, NAN), ValueError, PROFILE.format("alpha", "NaN"), None),
    ("en v_b", lambda: b.wind_profile_en1991(INF, 0.05, 2.0), ValueError, PROFILE.format("v_b", "inf"), None),
    ("en z0_ii", lambda: b.wind_profile_en1991(26.0, 0.05, 2.0, z0_ii=0.0), ValueError,
     PROFILE.format("z0_ii", 0), None),
    ("en c_o before z_min", lambda: b.wind_profile_en1991(26.0, 0.3, -1.0, c_o=0.0), ValueError,
     PROFILE.format("c_o", 0), None),
    ("en z_min", lambda: b.wind_profile_en1991(26.0, 0.3, -1.0), ValueError, PROFILE.format("z_min", -1), None),
    ("en z_min at z0", lambda: b.wind_profile_en1991(26.0, 0.3, 0.3), ValueError,
     PROFILE.format("z_min (must exceed z0)", 0.3), None),
    ("profile z text", lambda: b.wind_profile_log(2.0, 0.05).mean_velocity("10"), TypeError,
     "must be real number, not str", "while processing 'z'"),
    # turbulence laws
    ("constant iv", lambda: b.turbulence_constant(-0.1), ValueError,
     TURB + "constant intensity must be finite and >= 0 (got -0.1)", None),
    ("en k_I", lambda: b.turbulence_en1991(-1.0, 1.0, 0.05, 2.0), ValueError,
     TURB + "k_I must be finite and >= 0 (got -1)", None),
    ("en c_o", lambda: b.turbulence_en1991(1.0, 0.0, 0.05, 2.0), ValueError,
     TURB + "c_o must be finite and > 0 (got 0)", None),
    ("en turbulence z0", lambda: b.turbulence_en1991(1.0, 1.0, 0.0, 2.0), ValueError,
     TURB + "z0 must be finite and > 0 (got 0)", None),
    ("en turbulence z_min", lambda: b.turbulence_en1991(1.0, 1.0, 0.05, 0.05), ValueError,
     TURB + "z_min must be finite and exceed z0 (got 0.05)", None),
    # aerodynamic sections
    ("b_ref", lambda: b.aero_section_constant(0.0, 1.2, 0.0, 0.0), ValueError,
     SECTION + "b_ref must be finite and > 0 (got 0)", None),
    ("empty table", lambda: b.aero_section_table(20.0, []), ValueError, SECTION + "coefficient table is empty", None),
    ("non-finite row before order", lambda: b.aero_section_table(
        20.0, [(0.1, 1, 0, 0, 0, 0, 0), (0.2, NAN, 0, 0, 0, 0, 0), (0.0, 1, 0, 0, 0, 0, 0)]), ValueError,
     SECTION + "row 1 has a non-finite value", None),
    ("equal incidences", lambda: b.aero_section_table(20.0, [(0.1, 1, 0, 0, 0, 0, 0), (0.1, 1, 0, 0, 0, 0, 0)]),
     ValueError, SECTION + "incidence column must be strictly ascending (row 1 alpha 0.1 <= previous 0.1)", None),
    ("row as list", lambda: b.aero_section_table(20.0, [list(ROW7)]), TypeError,
     "'list' object cannot be converted to 'PyTuple'", "while processing 'rows'"),
    ("row of 6", lambda: b.aero_section_table(20.0, [ROW7[:6]]), ValueError,
     "expected tuple of length 7, but got tuple of length 6", "while processing 'rows'"),
    ("rows as str", lambda: b.aero_section_table(20.0, "rows"), TypeError, "Can't extract `str` to `Vec`",
     "while processing 'rows'"),
    ("cd text", lambda: b.aero_section_constant(1.0, "x", 0.0, 0.0), TypeError, "must be real number, not str",
     "while processing 'cd'"),
    # flutter derivatives
    ("scanlan empty", lambda: b.AeroDerivatives.tabulated([]), ValueError,
     SCANLAN + "flutter-derivative table is empty", None),
    ("scanlan K zero", lambda: b.AeroDerivatives.tabulated([(0.0,) * 9]), ValueError,
     SCANLAN + "row 0 reduced frequency K = 0 must be > 0", None),
    ("scanlan non-finite", lambda: b.AeroDerivatives.tabulated([(1.0, 0, 0, 0, 0, 0, 0, 0, INF)]), ValueError,
     SCANLAN + "row 0 has a non-finite value", None),
    ("scanlan order", lambda: b.AeroDerivatives.tabulated([(2.0,) + (0,) * 8, (1.5,) + (0,) * 8]), ValueError,
     SCANLAN + "reduced-frequency column must be strictly ascending (row 1 K = 1.5 <= previous 2)", None),
    ("scanlan 8 items", lambda: b.AeroDerivatives.tabulated([(1.0,) * 8]), ValueError,
     "expected tuple of length 9, but got tuple of length 8", "while processing 'rows'"),
    # the mean-wind field
    ("peak without turbulence", lambda: b.WindField(power(), (1.0, 0.0, 0.0), peak=True), ValueError,
     "peak velocity pressure (peak=True) requires a turbulence model (pass turbulence=...)", None),
    ("rho zero", lambda: b.WindField(power(), (1.0, 0.0, 0.0), rho=0.0), ValueError,
     "wind: air density rho must be finite and > 0 (got 0); q = 1/2 rho v^2 is otherwise meaningless", None),
    ("rho negative", lambda: b.WindField(power(), (1.0, 0.0, 0.0), rho=-1.225), ValueError,
     "wind: air density rho must be finite and > 0 (got -1.225); q = 1/2 rho v^2 is otherwise meaningless", None),
    ("direction zero", lambda: b.WindField(power(), (0.0, 0.0, 0.0)), ValueError,
     "wind: mean-wind direction vector is degenerate (norm 0); supply a non-zero direction", None),
    ("direction tiny", lambda: b.WindField(power(), (1e-13, 0.0, 0.0)), ValueError,
     "wind: mean-wind direction vector is degenerate (norm 0.0000000000001); supply a non-zero direction", None),
    ("direction list", lambda: b.WindField(power(), [1.0, 0.0, 0.0]), TypeError,
     "'list' object cannot be converted to 'PyTuple'", "while processing 'direction'"),
    ("profile type", lambda: b.WindField(const(), (1.0, 0.0, 0.0)), TypeError,
     "'Turbulence' object is not an instance of 'WindProfile'", "while processing 'profile'"),
    ("peak int", lambda: b.WindField(power(), (1.0, 0.0, 0.0), peak=1), TypeError,
     "'int' object cannot be converted to 'PyBool'", "while processing 'peak'"),
    ("turbulence type", lambda: b.WindField(power(), (1.0, 0.0, 0.0), turbulence=power()), TypeError,
     "'WindProfile' object is not an instance of 'Turbulence'", "while processing 'turbulence'"),
    ("set_bar_aero type", lambda: wind().set_bar_aero(1, const()), TypeError,
     "'Turbulence' object is not an instance of 'AeroSection'", "while processing 'aero'"),
    # frequency grids, turbulence fields and wind points
    ("n_points negative", lambda: b.FrequencyGrid(0.1, 1.0, -1), OverflowError,
     "can't convert negative int to unsigned", "while processing 'n_points'"),
    ("n_points float", lambda: b.FrequencyGrid(0.1, 1.0, 2.0), TypeError,
     "'float' object cannot be interpreted as an integer", "while processing 'n_points'"),
    ("two rows of scales", lambda: tfield(scales=[[100.0, 0, 0], [10.0, 0, 0]]), ValueError,
     "expected a sequence of length 3 (got 2)", "while processing 'length_scales'"),
    ("davenport word", lambda: tfield(word="davenport"), ValueError, SPECTRUM.format("davenport"), None),
    ("non-ASCII word", lambda: tfield(word="vön karman"), ValueError, SPECTRUM.format("vönkarman"), None),
    ("word after every conversion", lambda: b.TurbulenceField(const(), const(), [[1.0] * 3] * 3, "foo", 8.0, 10.0, 3),
     TypeError, "'int' object is not an instance of 'FrequencyGrid'", "while processing 'grid'"),
    ("pos list", lambda: b.WindPoint([0.0, 0.0, 1.0], 1, 1, 1, 1, 1), TypeError,
     "'list' object cannot be converted to 'PyTuple'", "while processing 'pos'"),
    ("profile below z0", lambda: tfield().wind_point(b.wind_profile_log(2.0, 0.05), (0.0, 0.0, 0.01)), ValueError,
     POINT + "mean-velocity profile cannot be evaluated (or is <= 0) at z = 0.01", None),
    ("zero L_u^x", lambda: tfield(scales=((0.0, 0, 0), (0, 0, 0), (10.0, 0, 0))).wind_point(power(), (0, 0, 10.0)),
     ValueError, LENGTH + "l_u_x must be finite and > 0 (got 0)", None),
    ("wind_point profile type", lambda: tfield().wind_point(const(), (0.0, 0.0, 10.0)), TypeError,
     "'Turbulence' object is not an instance of 'WindProfile'", "while processing 'profile'"),
    # point validation through the cross-spectral matrix
    ("position", csv(point(pos=(0.0, NAN, 10.0), u=0.0)), ValueError,
     POINT + "position must be finite (got [0.0, NaN, 10.0])", None),
    ("position large", csv(point(pos=(1e20, INF, -2.5))), ValueError,
     POINT + "position must be finite (got [1e20, inf, -2.5])", None),
    ("point u", csv(point(), point(u=0.0)), ValueError, POINT + "mean velocity u must be finite and > 0 (got 0)", None),
    ("point u negative", csv(point(u=-5.0)), ValueError,
     POINT + "mean velocity u must be finite and > 0 (got -5)", None),
    ("sigma_u", csv(point(sigma_u=-1.0, sigma_w=-1.0)), ValueError,
     POINT + "sigma_u must be finite and >= 0 (got -1)", None),
    ("sigma_w", csv(point(sigma_w=NAN)), ValueError, POINT + "sigma_w must be finite and >= 0 (got NaN)", None),
    ("l_u_x", csv(point(l_u_x=0.0, l_w_x=0.0)), ValueError, LENGTH + "l_u_x must be finite and > 0 (got 0)", None),
    ("l_w_x", csv(point(l_w_x=-1.0)), ValueError, LENGTH + "l_w_x must be finite and > 0 (got -1)", None),
    ("matrix c_y first", csv(point(u=0.0), c_y=-1.0, n=0.0), ValueError,
     COHERENCE + "C_y must be finite and >= 0 (got -1)", None),
    ("matrix c_z", csv(point(u=0.0), c_z=INF, n=0.0), ValueError,
     COHERENCE + "C_z must be finite and >= 0 (got inf)", None),
    ("matrix n before points", csv(point(u=0.0), n=0.0), ValueError,
     POINT + "frequency n must be finite and > 0 (got 0)", None),
    ("points as str", lambda: b.cross_spectral_velocity("ab", "kaimal", 8.0, 10.0, 0.1), TypeError,
     "Can't extract `str` to `Vec`", "while processing 'points'"),
    ("point of another type", lambda: b.cross_spectral_velocity([point(), 3], "kaimal", 8.0, 10.0, 0.1), TypeError,
     "'int' object is not an instance of 'WindPoint'", "while processing 'points'"),
    ("matrix word", lambda: b.cross_spectral_velocity([], "Davenport", 8.0, 10.0, 0.1), ValueError,
     SPECTRUM.format("davenport"), None),
    # auto-spectrum and coherence
    ("spectrum before component", lambda: b.auto_spectrum("foo", "x", 0.1, 20.0, 2.0, 100.0), ValueError,
     SPECTRUM.format("foo"), None),
    ("words after every conversion", lambda: b.auto_spectrum("foo", "x", 0.1, 20.0, 2.0, None), TypeError,
     "must be real number, not NoneType", "while processing 'l_x'"),
    ("component", lambda: b.auto_spectrum("kaimal", "x", 0.1, 20.0, 2.0, 100.0), ValueError,
     COMPONENT.format("x"), None),
    ("component not trimmed", lambda: b.auto_spectrum("kaimal", "U ", 0.1, 20.0, 2.0, 100.0), ValueError,
     COMPONENT.format("u "), None),
    ("component not folded", lambda: b.auto_spectrum("kaimal", "u_", 0.1, 20.0, 2.0, 100.0), ValueError,
     COMPONENT.format("u_"), None),
    ("spectrum n", lambda: b.auto_spectrum("kaimal", "v", 0.0, 20.0, 2.0, 100.0), ValueError,
     POINT + "frequency n must be finite and > 0 (got 0)", None),
    ("spectrum u", lambda: b.auto_spectrum("kaimal", "u", 0.1, -5.0, 2.0, 100.0), ValueError,
     POINT + "mean velocity u must be finite and > 0 (got -5)", None),
    ("spectrum sigma", lambda: b.auto_spectrum("kaimal", "w", 0.1, 20.0, -1.0, 100.0), ValueError,
     POINT + "turbulence std-dev sigma must be finite and >= 0 (got -1)", None),
    ("spectrum L", lambda: b.auto_spectrum("von_karman", "u", 0.1, 20.0, 2.0, 0.0), ValueError,
     LENGTH + "along-wind integral length scale must be finite and > 0 (got 0)", None),
    ("spectrum word type", lambda: b.auto_spectrum(1, "u", 0.1, 20.0, 2.0, 1.0), TypeError,
     "'int' object cannot be converted to 'PyString'", "while processing 'spectrum'"),
    ("coherence c_y", lambda: b.davenport_coherence(0.5, 10.0, 5.0, 20.0, 25.0, -1.0, NAN), ValueError,
     COHERENCE + "C_y must be finite and >= 0 (got -1)", None),
    ("coherence c_z", lambda: b.davenport_coherence(-1.0, 10.0, 5.0, 20.0, 25.0, 8.0, NAN), ValueError,
     COHERENCE + "C_z must be finite and >= 0 (got NaN)", None),
    ("coherence n", lambda: b.davenport_coherence(-1.0, 10.0, 5.0, 0.0, 25.0, 8.0, 10.0), ValueError,
     POINT + "frequency n must be finite and >= 0 (got -1)", None),
    ("coherence speeds", lambda: b.davenport_coherence(0.5, 10.0, 5.0, 0.0, 25.0, 8.0, 10.0), ValueError,
     POINT + "mean velocities must be finite and > 0 (got U_j=0, U_k=25)", None),
    ("wind_frame list", lambda: b.wind_frame((1, 0, 0), (0, 1, 0), [0, 0, 1], (0, 1, 0)), TypeError,
     "'list' object cannot be converted to 'PyTuple'", "while processing 'oz'"),
    ("wind_frame length", lambda: b.wind_frame((1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 1)), ValueError,
     "expected tuple of length 3, but got tuple of length 2", "while processing 'wind_dir'"),
    # the mean-wind load case
    ("no section", lambda: one_bar().wind_loadcase(wind(default=False)), ValueError,
     "wind: bar 1 has no aerodynamic section and no default was provided - its wind force is undefined "
     "(assign an AeroSection or set default_aero)", None),
    ("below z0", lambda: one_bar(z=0.05).wind_loadcase(wind(b.wind_profile_log(2.0, 0.05))), ValueError,
     "wind: node 1 height z = 0.05 is out of the profile's valid range (must exceed 0.05); the mean-velocity "
     "profile cannot be evaluated there", None),
    ("power at zero", lambda: one_bar(z=0.0).wind_loadcase(wind()), ValueError,
     "wind: node 1 height z = 0 is out of the profile's valid range (must exceed 0); the mean-velocity "
     "profile cannot be evaluated there", None),
    ("zero length", lambda: one_bar(length=0.0).wind_loadcase(wind()), ValueError,
     "wind: bar 1 has zero length - no wind incidence can be formed", None),
    ("missing node", lambda: one_bar(second_node=9).wind_loadcase(wind()), ValueError,
     "wind: bar 1 references missing node 9", None),
    ("field type", lambda: one_bar().wind_loadcase(power()), TypeError,
     "'WindProfile' object is not an instance of 'WindField'", "while processing 'field'"),
    ("name type", lambda: one_bar().wind_loadcase(wind(), 3), TypeError,
     "'int' object cannot be converted to 'PyString'", "while processing 'name'"),
]


@pytest.mark.parametrize("label, call, kind, text, note", CASES, ids=[c[0] for c in CASES])
def test_refusal(label, call, kind, text, note):
    with pytest.raises(kind) as info:
        call()
    assert type(info.value) is kind
    assert str(info.value) == text
    assert getattr(info.value, "__notes__", None) == ([note] if note else None)
