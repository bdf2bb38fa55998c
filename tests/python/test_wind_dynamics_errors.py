"""Every refusal of the buffeting force functions, the synthesis, the temporal options and the
wind analyses' arguments: exception type, exact text and the note naming a failed conversion;
and the signatures of every callable."""

import inspect

import pytest

import brasquel as b

NAN = float("nan")
COEFFS = (1.0, 0.2, 0.05, 0.0, 3.0, 1.0)
SECTION = "wind: aerodynamic section invalid - "
DIMS = "wind: spectral matrix dimensions mismatched - "
GRID = "wind: temporal-synthesis grid invalid - "
COHERENCE = "wind: Davenport coherence coefficient invalid - "


def point(pos=(0.0, 0.0, 10.0)):
    return b.WindPoint(pos, 20.0, 2.0, 1.0, 100.0, 10.0)


def station(b_ref=10.0, rho=1.2, coeffs=COEFFS):
    return b.BuffetingStation(point(), coeffs, b_ref, rho)


def sfield(points=None, c_y=8.0, n_up=1.0, n_freq=10, word="kaimal"):
    return b.StochasticWindField([point()] if points is None else points, word, c_y, 10.0, n_up, n_freq)


def one_bar():
    m = b.Model()
    mat = m.add_material(E=2.0e8, rho=250.0)
    sec = m.add_section(sx=0.02, ix=1e-4, iy=2e-4, iz=3e-4)
    n1, n2 = m.add_node(0.0, 0.0, 10.0), m.add_node(10.0, 0.0, 10.0)
    m.add_bar(n1, n2, sec, mat)
    m.support(n1, "dx dy dz rx ry rz")
    m.support(n2, "dx dz rx ry rz")
    return m


def tfield():
    c = b.turbulence_constant(0.1)
    return b.TurbulenceField(c, c, ((100.0, 0, 0), (0, 0, 0), (10.0, 0, 0)), "kaimal", 0.0, 0.0,
                             b.FrequencyGrid(0.1, 2.0, 4))


def wfield():
    return b.WindField(b.wind_profile_power(30.0, 10.0, 0.16), (0.0, 1.0, 0.0),
                       default_aero=b.aero_section_constant(3.0, 1.2, 0.0, 0.0))


def analysis(name, **change):
    m = one_bar()
    args = dict(modes=m.modal_analysis(), field=tfield(), aero=wfield(), zeta=0.02,
                derivs=b.AeroDerivatives.flat_plate(), sweep=b.FlutterSweep(1.0, 2.0, 1),
                opts=b.TemporalWindOptions(1.0, 10, 0.0, 0.001), seed=1, dt=0.1, n_steps=10)
    names = {"spectral_buffeting": ("modes", "field", "aero", "zeta"),
             "spectral_buffeting_aeroelastic": ("modes", "field", "aero", "zeta"),
             "temporal_wind": ("field", "aero", "seed", "dt", "n_steps", "opts"),
             "flutter_speed": ("modes", "aero", "derivs", "zeta", "sweep")}[name]
    args.update(change)
    extra = {k: v for k, v in change.items() if k not in names}
    return lambda: getattr(m, name)(*[args[k] for k in names], **extra)


CASES = [
    # (call, exception, text, argument named by the note)
    (lambda: b.BuffetingStation(point(), [1, 0, 0, 0, 0, 0], 10.0), TypeError, None, "coeffs"),
    (lambda: b.BuffetingStation(point(), (1, 0, 0, 0, 0), 10.0), ValueError,
     "expected tuple of length 6, but got tuple of length 5", "coeffs"),
    (lambda: b.BuffetingStation((0, 0, 10), COEFFS, 10.0), TypeError,
     "'tuple' object is not an instance of 'WindPoint'", "point"),
    (lambda: b.BuffetingStation(point(), COEFFS, None), TypeError, None, "b_ref"),
    (lambda: b.buffeting_force_map([], 0.0), ValueError,
     "wind: spectral wind point inconsistent - frequency n must be finite and > 0 (got 0)", None),
    (lambda: b.buffeting_force_map([station(b_ref=0.0)], 0.1), ValueError,
     SECTION + "b_ref must be finite and > 0 (got 0)", None),
    (lambda: b.buffeting_force_map([station(rho=0.0)], 0.1), ValueError,
     "wind: air density rho must be finite and > 0 (got 0); q = 1/2 rho v^2 is otherwise meaningless", None),
    (lambda: b.buffeting_force_map([station(coeffs=(1, NAN, 0, 0, 0, 0))], 0.1), ValueError,
     SECTION + "aerodynamic coefficients must be finite", None),
    (lambda: b.buffeting_force_map([point()], 0.1), TypeError,
     "'WindPoint' object is not an instance of 'BuffetingStation'", "stations"),
    (lambda: b.force_cross_psd([[1, 2], [3]], [[1]]), ValueError, "matrix rows must all have the same length", None),
    (lambda: b.force_cross_psd([[1]], [[1, 2], [3]]), ValueError, "matrix rows must all have the same length", None),
    (lambda: b.force_cross_psd([[1, 2]], [[1]]), ValueError, DIMS + "B_a must be square (got 1x2)", None),
    (lambda: b.force_cross_psd([[1]], [[1, 2]]), ValueError, DIMS + "S_vv must be square (got 1x2)", None),
    (lambda: b.force_cross_psd([[1]], [[1, 0], [0, 1]]), ValueError,
     DIMS + "B_a (1x1) and S_vv (2x2) must match", None),
    (lambda: b.force_cross_psd("ab", [[1]]), TypeError, "Can't extract `str` to `Vec`", "b_a"),
    (lambda: b.force_cross_psd([[1]], ["ab"]), TypeError, "Can't extract `str` to `Vec`", "s_vv"),
    (lambda: b.buffeting_force_psd([station()], "gauss", -1.0, 10.0, 0.1), ValueError,
     "unknown spectrum 'gauss' (use 'kaimal' or 'von_karman')", None),
    (lambda: b.buffeting_force_psd([station()], "kaimal", -1.0, 10.0, 0.1), ValueError,
     COHERENCE + "C_y must be finite and >= 0 (got -1)", None),
    (lambda: b.StochasticWindField([point()], "gauss", 8.0, 10.0, 1.0, -1), OverflowError, None, "n_freq"),
    (lambda: b.StochasticWindField([point()], "Gau ss", 8.0, 10.0, 1.0, 4), ValueError,
     "unknown spectrum 'gauss' (use 'kaimal' or 'von_karman')", None),
    (lambda: b.StochasticWindField("p", "kaimal", 8.0, 10.0, 1.0, 4), TypeError,
     "Can't extract `str` to `Vec`", "points"),
    (lambda: b.synthesize_wind(sfield(points=[]), 0, 0.1, 10), ValueError,
     GRID + "at least one wind station (point) is required", None),
    (lambda: b.synthesize_wind(sfield(c_y=-1.0), 0, 0.1, 10), ValueError,
     COHERENCE + "C_y must be finite and >= 0 (got -1)", None),
    (lambda: b.synthesize_wind(sfield(n_up=0.0), 0, 0.1, 10), ValueError,
     GRID + "cutoff n_up must be finite and > 0 (got 0)", None),
    (lambda: b.synthesize_wind(sfield(n_freq=0), 0, 0.1, 10), ValueError,
     GRID + "n_freq (number of frequency intervals) must be >= 1", None),
    (lambda: b.synthesize_wind(sfield(), 0, 0.0, 10), ValueError,
     GRID + "time step dt must be finite and > 0 (got 0)", None),
    (lambda: b.synthesize_wind(sfield(), 0, 0.1, 0), ValueError, GRID + "n_steps must be >= 1", None),
    (lambda: b.synthesize_wind(sfield(n_up=10.0), 0, 0.1, 10), ValueError,
     GRID + "cutoff n_up = 10 exceeds the Nyquist frequency 1/(2 dt) = 5 of the time step", None),
    (lambda: b.synthesize_wind(sfield(n_freq=2**40, n_up=1.0), 0, 0.1, 10), ValueError,
     GRID + "1 stations over n_freq = 1099511627776 frequencies and n_steps = 10 steps exceed the limit of "
            "1073741824 stored values", None),
    (lambda: b.synthesize_wind(sfield(), -1, 0.1, 10), OverflowError, None, "seed"),
    (lambda: b.synthesize_wind([point()], 0, 0.1, 10), TypeError,
     "'list' object is not an instance of 'StochasticWindField'", "field"),
    (lambda: b.check_synthesized_psd(b.synthesize_wind(sfield(), 0, 0.1, 10), sfield([point(), point()])),
     ValueError, GRID + "history station count (u 1, w 1) does not match the field (2)", None),
    (lambda: b.check_synthesized_psd(sfield(), sfield()), TypeError,
     "'StochasticWindField' object is not an instance of 'WindHistories'", "hist"),
    (lambda: b.periodogram("abc", 1.0), TypeError, "Can't extract `str` to `Vec`", "x"),
    (lambda: b.periodogram([1.0, None], 1.0), TypeError, None, "x"),
    (lambda: b.TemporalWindOptions(1.0, -1, 0.0, 0.0), OverflowError, None, "n_freq"),
    (lambda: b.TemporalWindOptions(1.0, 10, 0.0, 0.0, 3), TypeError, None, "integrator"),
    (lambda: b.TemporalWindOptions(1.0, 10, 0.0, 0.0, "hht:0.2"), ValueError,
     "hht alpha 0.2 must lie in [-1/3, 0]", None),
    (lambda: b.FlutterSweep(1.0, 2.0, -1), OverflowError, None, "n_intervals"),
    (analysis("spectral_buffeting", modes=tfield()), TypeError,
     "'TurbulenceField' object is not an instance of 'ModalResult'", "modes"),
    (analysis("spectral_buffeting", aero=tfield()), TypeError,
     "'TurbulenceField' object is not an instance of 'WindField'", "aero"),
    (analysis("spectral_buffeting", zeta="0.02"), TypeError, None, "zeta"),
    (analysis("spectral_buffeting_aeroelastic", aeroelastic=1), TypeError, None, "aeroelastic"),
    (analysis("spectral_buffeting_aeroelastic", gust_period=None), TypeError, None, "gust_period"),
    (analysis("temporal_wind", opts=b.FlutterSweep(1.0, 2.0, 1)), TypeError,
     "'FlutterSweep' object is not an instance of 'TemporalWindOptions'", "opts"),
    (analysis("temporal_wind", seed=-1), OverflowError, None, "seed"),
    (analysis("temporal_wind", n_steps=1.0), TypeError, None, "n_steps"),
    (analysis("flutter_speed", sweep=(1.0, 2.0, 1)), TypeError,
     "'tuple' object is not an instance of 'FlutterSweep'", "sweep"),
    (analysis("flutter_speed", derivs=wfield()), TypeError,
     "'WindField' object is not an instance of 'AeroDerivatives'", "derivs"),
]


@pytest.mark.parametrize("call, error, text, note", CASES)
def test_refusal(call, error, text, note):
    with pytest.raises(error) as raised:
        call()
    if text is not None:
        assert str(raised.value) == text
    if note is None:
        assert not getattr(raised.value, "__notes__", [])
    else:
        assert f"while processing '{note}'" in raised.value.__notes__


@pytest.mark.parametrize("cls", ["WindSpectralResult", "WindTimeResult", "WindHistories", "PsdCheck", "FlutterResult"])
def test_results_have_no_constructor(cls):
    with pytest.raises(TypeError):
        getattr(b, cls)()


def test_results_are_read_only():
    r = one_bar().temporal_wind(tfield(), wfield(), 1, 0.1, 10, b.TemporalWindOptions(1.0, 10, 0.0, 0.001))
    with pytest.raises(AttributeError):
        r.dt = 1.0
    with pytest.raises(AttributeError):
        sfield().dn = 1.0


SIGNATURES = {
    b.BuffetingStation: "(point, coeffs, b_ref, rho=1.225)",
    b.StochasticWindField: "(points, spectrum, c_y, c_z, n_up, n_freq)",
    b.TemporalWindOptions: "(n_up, n_freq, rayleigh_alpha, rayleigh_beta, integrator='average')",
    b.FlutterSweep: "(u_min, u_max, n_intervals)",
    b.buffeting_force_map: "(stations, n)",
    b.force_cross_psd: "(b_a, s_vv)",
    b.buffeting_force_psd: "(stations, spectrum, c_y, c_z, n)",
    b.synthesize_wind: "(field, seed, dt, n_steps)",
    b.periodogram: "(x, dt)",
    b.check_synthesized_psd: "(hist, field)",
    b.Model.spectral_buffeting: "(self, /, modes, field, aero, zeta, gust_period=600.0)",
    b.Model.spectral_buffeting_aeroelastic: "(self, /, modes, field, aero, zeta, gust_period=600.0, aeroelastic=True)",
    b.Model.temporal_wind: "(self, /, field, aero, seed, dt, n_steps, opts)",
    b.Model.flutter_speed: "(self, /, modes, aero, derivs, zeta, sweep, mode_indices=None)",
    b.StochasticWindField.frequencies: "(self, /)",
    b.WindHistories.n_stations: "(self, /)",
    b.WindHistories.time: "(self, /, k)",
    b.PsdCheck.max_rel_error_u: "(self, /, j, floor)",
    b.PsdCheck.max_rel_error_w: "(self, /, j, floor)",
    b.PsdCheck.variance_ratio_u: "(self, /, j)",
    b.PsdCheck.variance_ratio_w: "(self, /, j)",
}
SIGNATURES.update({getattr(b.WindSpectralResult, n): "(self, /, node, comp)"
                   for n in ("psd_at", "rms_at", "mean_at", "peak_at", "peak_factor_at", "extremes_at")})
SIGNATURES.update({getattr(b.WindTimeResult, n): "(self, /, node, comp)"
                   for n in ("mean_at", "rms_at", "extremes_at", "fluct_range_at")})


@pytest.mark.parametrize("callable_, text", SIGNATURES.items(), ids=lambda v: getattr(v, "__qualname__", ""))
def test_signature(callable_, text):
    assert str(inspect.signature(callable_)) == text
