"""Study-section abscissae and declarations, CONTRG variations and generalized stresses."""

import math

import pytest

import brasquel
from brasquel import ContrgVariation, GeneralizedStress, SectionAbscissa, StudySpec

A = [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0]
M = [0.5, -1.0, 2.5, 0.0, 10.0, -3.0, 1.0]
B = [3.0, 0.0, -1.0, 8.0, 2.0, 6.0, -7.0]


# --- SectionAbscissa ---------------------------------------------------------------------------


@pytest.mark.parametrize(
    "abscissa, length, sections",
    [
        (SectionAbscissa.rel([0.8, -0.2, 0.5, 0.5]), 10.0,
         [(0.0, 0.0), (5.0, 0.5), (5.0, 0.5), (8.0, 0.8)]),
        (SectionAbscissa.abs([2.5, 12.0]), 10.0, [(2.5, 0.25), (10.0, 1.0)]),
        (SectionAbscissa.abs([2.5, 12.0]), 0.0, [(0.0, 0.0), (0.0, 0.0)]),
        (SectionAbscissa.abs([2.5, 12.0]), -4.0, [(-0.0, 0.0), (-0.0, 0.0)]),
        (SectionAbscissa.abs([2.5]), float("nan"), [(float("nan"), 0.0)]),
        (SectionAbscissa.divisions(4), 8.0,
         [(0.0, 0.0), (2.0, 0.25), (4.0, 0.5), (6.0, 0.75), (8.0, 1.0)]),
        (SectionAbscissa.divisions(0), 3.0, [(0.0, 0.0), (3.0, 1.0)]),
        (SectionAbscissa.divisions(1), 3.0, [(0.0, 0.0), (3.0, 1.0)]),
        (SectionAbscissa.divisions(3), 1.0, [(0.0, 0.0), (1 / 3, 1 / 3), (2 / 3, 2 / 3), (1.0, 1.0)]),
        (SectionAbscissa.rel([]), 5.0, []),
        (SectionAbscissa.rel([2.0, 1.0, 1.5]), 2.0, [(2.0, 1.0), (2.0, 1.0), (2.0, 1.0)]),
    ],
)
def test_resolve(abscissa, length, sections):
    got = abscissa.resolve(length)
    assert len(got) == len(sections)
    for (s, xi), (s_exp, xi_exp) in zip(got, sections):
        assert xi == xi_exp
        assert (math.isnan(s) and math.isnan(s_exp)) or s == s_exp


def test_resolve_returns_new_lists_of_tuples():
    a = SectionAbscissa.rel([0.5])
    first = a.resolve(2.0)
    first.clear()
    assert a.resolve(2.0) == [(1.0, 0.5)]
    assert isinstance(a.resolve(2.0)[0], tuple)


@pytest.mark.parametrize(
    "abscissa, message",
    [(SectionAbscissa.rel([0.2, float("nan")]), "NaN"),
     (SectionAbscissa.divisions(2**40), "100000")],
)
def test_resolve_refuses_nan_and_huge_division_counts(abscissa, message):
    # A NaN cannot be sorted into place and 2**40 sections would exhaust memory.
    with pytest.raises(ValueError, match=message):
        abscissa.resolve(10.0)


@pytest.mark.parametrize(
    "abscissa, kind, text",
    [
        (SectionAbscissa.rel([0.5, 1]), "rel", "SectionAbscissa.rel([0.5, 1.0])"),
        (SectionAbscissa.abs([]), "abs", "SectionAbscissa.abs([])"),
        (SectionAbscissa.divisions(12), "divisions", "SectionAbscissa.divisions(12)"),
        (SectionAbscissa.divisions(2**64 - 1), "divisions",
         "SectionAbscissa.divisions(18446744073709551615)"),
    ],
)
def test_abscissa_kind_and_repr(abscissa, kind, text):
    assert abscissa.kind() == kind
    assert repr(abscissa) == text


@pytest.mark.parametrize(
    "value, text",
    [(0.0, "0.0"), (-0.0, "-0.0"), (1.0, "1.0"), (0.5, "0.5"), (-2.25, "-2.25"),
     (1e-4, "0.0001"), (9.99e-5, "9.99e-5"), (1e-5, "1e-5"), (1.5e-7, "1.5e-7"),
     (1e15, "1000000000000000.0"), (9999999999999998.0, "9999999999999998.0"),
     (1e16, "1e16"), (1.25e17, "1.25e17"), (-3e300, "-3e300"), (5e-324, "5e-324"),
     (0.1 + 0.2, "0.30000000000000004"), (123456.789, "123456.789"),
     (float("nan"), "NaN"), (float("inf"), "inf"), (float("-inf"), "-inf")],
)
def test_short_float_notation(value, text):
    assert repr(SectionAbscissa.abs([value])) == f"SectionAbscissa.abs([{text}])"


@pytest.mark.parametrize(
    "values, exc, message",
    [("0.5", TypeError, "Can't extract `str` to `Vec`"),
     ([0.5, "x"], TypeError, None),
     (0.5, TypeError, None)],
)
def test_abscissa_values_conversion(values, exc, message):
    for make in (SectionAbscissa.rel, SectionAbscissa.abs):
        with pytest.raises(exc) as info:
            make(values)
        if message:
            assert str(info.value) == message
        assert info.value.__notes__ == ["while processing 'values'"]


@pytest.mark.parametrize("n, exc", [(-1, OverflowError), (2**64, OverflowError),
                                    (2.0, TypeError), ("3", TypeError)])
def test_divisions_conversion(n, exc):
    with pytest.raises(exc) as info:
        SectionAbscissa.divisions(n)
    assert info.value.__notes__ == ["while processing 'n'"]


def test_abscissa_has_no_constructor():
    with pytest.raises(TypeError):
        SectionAbscissa()


# --- StudySpec --------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "name, shown",
    [(None, "None"), ("mid", 'Some("mid")'), ("", 'Some("")'),
     ('say "hi"', 'Some("say \\"hi\\"")'), ("a\\b", 'Some("a\\\\b")'),
     ("t\tn\nr\r0\x00", 'Some("t\\tn\\nr\\r0\\0")'), ("\x01\x1f\x7f", 'Some("\\u{1}\\u{1f}\\u{7f}")'),
     ("\x85", 'Some("\\u{85}")'), ("pile \u00e9t\u00e9 \u2014 \U0001F309", 'Some("pile \u00e9t\u00e9 \u2014 \U0001F309")')],
)
def test_study_spec_repr(name, shown):
    spec = StudySpec(3, SectionAbscissa.divisions(2), name)
    assert repr(spec) == f"StudySpec(bar=3, name={shown}, abscissa=SectionAbscissa.divisions(2))"


def test_study_spec_getters_and_resolve():
    abscissa = SectionAbscissa.abs([1.0, 4.0])
    spec = StudySpec(-7, abscissa, name="P1")
    assert spec.bar == -7 and spec.name == "P1"
    copy = spec.abscissa
    assert isinstance(copy, SectionAbscissa) and copy is not abscissa
    assert repr(copy) == "SectionAbscissa.abs([1.0, 4.0])"
    assert spec.resolve(8.0) == [(1.0, 0.125), (4.0, 0.5)]
    assert StudySpec(1, abscissa).name is None
    with pytest.raises(AttributeError):
        spec.bar = 2


@pytest.mark.parametrize(
    "args, exc, argument, message",
    [((1, [0.5]), TypeError, "abscissa", "'list' object is not an instance of 'SectionAbscissa'"),
     ((1, ContrgVariation.cte(A)), TypeError, "abscissa",
      "'ContrgVariation' object is not an instance of 'SectionAbscissa'"),
     ((1.0, SectionAbscissa.rel([])), TypeError, "bar", None),
     ((2**63, SectionAbscissa.rel([])), OverflowError, "bar", None),
     ((1, SectionAbscissa.rel([]), 5), TypeError, "name", None)],
)
def test_study_spec_conversion(args, exc, argument, message):
    with pytest.raises(exc) as info:
        StudySpec(*args)
    if message:
        assert str(info.value) == message
    assert info.value.__notes__ == [f"while processing '{argument}'"]


def test_study_section_is_not_built_from_python():
    with pytest.raises(TypeError):
        brasquel.StudySection()


# --- ContrgVariation, GeneralizedStress and contrg_coeffs --------------------------------------


def lin(x):
    return [a + (b - a) * x for a, b in zip(A, B)]


def para(x):
    return [a + x * (4 * m - b - 3 * a) + x * x * (2 * a + 2 * b - 4 * m) for a, m, b in zip(A, M, B)]


@pytest.mark.parametrize(
    "variation, xx, expected",
    [
        (ContrgVariation.cte(A), 7.0, A),
        (ContrgVariation.cte(A), float("nan"), A),
        (ContrgVariation.lin(A, B), 0.25, lin(0.25)),
        (ContrgVariation.lin(A, B), 1.5, lin(1.0)),
        (ContrgVariation.lin(A, B), -1.0, A),
        (ContrgVariation.para(A, M, B), 0.3, para(0.3)),
        (ContrgVariation.para(A, M, B), 2.0, para(1.0)),
        (ContrgVariation.para(A, M, B), -0.5, A),
    ],
)
def test_variation_at(variation, xx, expected):
    assert variation.at(xx) == expected


def test_para_passes_through_mid_station():
    got = ContrgVariation.para(A, M, B).at(0.5)
    assert got == pytest.approx(M, abs=1e-12)
    assert got == brasquel.contrg_coeffs(0.5, A, ex=B, mi=M)


@pytest.mark.parametrize(
    "kwargs, variation",
    [({}, ContrgVariation.cte(A)), ({"ex": None, "mi": None}, ContrgVariation.cte(A)),
     ({"ex": B}, ContrgVariation.lin(A, B)), ({"ex": B, "mi": M}, ContrgVariation.para(A, M, B))],
)
def test_contrg_coeffs_matches_the_variation(kwargs, variation):
    for xi in (-0.5, 0.0, 0.3, 1.0, 4.0):
        assert brasquel.contrg_coeffs(xi, A, **kwargs) == variation.at(xi)


def test_contrg_coeffs_errors():
    with pytest.raises(ValueError) as info:
        brasquel.contrg_coeffs(0.3, A, mi=M)
    assert str(info.value) == "contrg_coeffs: PARA needs both 'mi' and 'ex'"
    # Conversion comes first: a bad 'mi' station is reported even without 'ex'.
    with pytest.raises(ValueError) as info:
        brasquel.contrg_coeffs(0.3, A, mi=[1.0] * 6)
    assert str(info.value) == "expected a sequence of length 7 (got 6)"
    assert info.value.__notes__ == ["while processing 'mi'"]


@pytest.mark.parametrize(
    "make, argument",
    [(lambda: ContrgVariation.cte([1.0] * 6), "station"),
     (lambda: ContrgVariation.lin(A, [1.0] * 8), "ex"),
     (lambda: ContrgVariation.para(A, [0.0] * 6, B), "mi"),
     (lambda: brasquel.contrg_coeffs(0.0, [1.0] * 6), "or_")],
)
def test_station_length(make, argument):
    with pytest.raises(ValueError) as info:
        make()
    assert str(info.value).startswith("expected a sequence of length 7 (got ")
    assert info.value.__notes__ == [f"while processing '{argument}'"]


@pytest.mark.parametrize(
    "variation, kind",
    [(ContrgVariation.cte(A), "cte"), (ContrgVariation.lin(A, B), "lin"),
     (ContrgVariation.para(A, M, B), "para")],
)
def test_variation_kind_and_repr(variation, kind):
    assert variation.kind() == kind
    assert repr(variation) == f"ContrgVariation.{kind}(...)"
    stress = GeneralizedStress(1, 12, variation, "top fibre")
    assert stress.kind() == kind
    assert repr(stress) == f'GeneralizedStress(id=1, bar=12, name=Some("top fibre"), variation={kind})'


def test_generalized_stress_getters():
    variation = ContrgVariation.lin(A, B)
    stress = GeneralizedStress(-4, 9, variation)
    assert (stress.id, stress.bar, stress.name) == (-4, 9, None)
    assert repr(stress) == "GeneralizedStress(id=-4, bar=9, name=None, variation=lin)"
    copy = stress.variation
    assert copy is not variation and repr(copy) == "ContrgVariation.lin(...)"
    assert stress.coeffs_at(0.25) == variation.at(0.25) == copy.at(0.25)


def test_generalized_stress_refuses_other_variations():
    with pytest.raises(TypeError) as info:
        GeneralizedStress(1, 2, SectionAbscissa.rel([]))
    assert str(info.value) == "'SectionAbscissa' object is not an instance of 'ContrgVariation'"
    assert info.value.__notes__ == ["while processing 'variation'"]


# --- Results.generalized_stress_at and Results.contrg_table ------------------------------------


@pytest.fixture(scope="module")
def frame():
    """Two cantilever bars along X from a clamped node, two load cases with every moment."""
    m = brasquel.Model()
    n1 = m.add_node(0.0, 0.0, 0.0)
    n2 = m.add_node(4.0, 0.0, 0.0)
    n3 = m.add_node(10.0, 0.0, 0.0)
    mat = m.add_material(E=3.0e7)
    sec = m.add_section(sx=0.5, ix=0.03, iy=0.02, iz=0.01)
    b1 = m.add_bar(n1, n2, sec, mat)
    b2 = m.add_bar(n2, n3, sec, mat)
    m.support(n1, "dx dy dz rx ry rz")
    lc1 = m.load_case()
    lc1.nodal_force(n3, fx=10.0, fy=1.5, fz=-2.0, mx=0.3)
    lc1.bar_uniform(b1, wz=-4.0)
    lc2 = m.load_case()
    lc2.nodal_force(n3, fx=-6.0, fy=-0.5, fz=3.0)
    return m.solve(), (b1, b2)


def forces(res, bar, xi, case=0):
    return [res.bar_force_at(bar, c, xi, case) for c in ("N", "Ty", "Tz", "Mx", "My", "Mz")]


def test_generalized_stress_at(frame):
    res, (b1, _) = frame
    n_mid = res.bar_force_at(b1, "N", 0.5)
    assert res.generalized_stress_at(b1, [1, 0, 0, 0, 0, 0], constant=2.0, xi=0.5) == n_mid + 2.0
    coeffs = [0.5, -1.0, 2.0, 3.0, -0.25, 4.0]
    f = forces(res, b1, 0.3, case=1)
    expected = coeffs[0] * f[0]
    for c, v in zip(coeffs[1:], f[1:]):
        expected += c * v  # left to right, each product rounded first
    got = res.generalized_stress_at(b1, coeffs, constant=-1.5, xi=0.3, case=1)
    assert got == -1.5 + expected


def test_generalized_stress_at_does_not_clamp_xi(frame):
    res, (b1, _) = frame
    # The uniform load makes My quadratic, so xi = 1.5 differs from xi = 1.
    beyond = res.generalized_stress_at(b1, [0, 0, 0, 0, 1, 0], xi=1.5)
    assert beyond == res.bar_force_at(b1, "My", 1.5)
    assert beyond != res.bar_force_at(b1, "My", 1.0)


@pytest.mark.parametrize(
    "kwargs, exc, message",
    [({"bar": 1, "case": 2}, ValueError, "case 2 out of range"),
     ({"bar": 99}, ValueError, "no bar 99 in results"),
     ({"bar": 1, "coeffs": [1.0] * 7}, ValueError, "expected a sequence of length 6 (got 7)"),
     ({"bar": 1, "case": -1}, OverflowError, None)],
)
def test_generalized_stress_at_errors(frame, kwargs, exc, message):
    res, _ = frame
    args = {"coeffs": [1.0] * 6, **kwargs}
    with pytest.raises(exc) as info:
        res.generalized_stress_at(**args)
    if message:
        assert str(info.value) == message


def sigma(f, y, z, sx, iy, iz):
    s = f[0] / sx + 0.0 if sx != 0 else 0.0
    if iy != 0:
        s = (z * f[4]) / iy + s
    if iz != 0:
        s = s - (y * f[5]) / iz
    return s


FIBRES = [("top", 0.0, 0.3), ("corner", -0.2, -0.3), ("side", 0.25, 0.0)]


@pytest.mark.parametrize("end, xi", [("origin", 0.0), ("extremity", 1.0), ("E", 1.0), ("or", 0.0)])
@pytest.mark.parametrize("case", [0, 1])
def test_contrg_table_values(frame, end, xi, case):
    res, (b1, b2) = frame
    props = {b1: (0.5, 0.02, 0.01), b2: (0.25, 0.04, 0.0)}
    table = res.contrg_table(FIBRES, props, case=case, end=end)
    assert table.keyword() == "CONTRG"
    assert table.columns() == ["top", "corner", "side"]
    rows = table.rows()
    assert [label for label, _ in rows] == [f"bar {b1}", f"bar {b2}"]
    for (label, values), bar in zip(rows, (b1, b2)):
        f = forces(res, bar, xi, case)
        assert values == [sigma(f, y, z, *props[bar]) for _, y, z in FIBRES]
    assert table.render().startswith(f"# RESU CONTRG (case {case})\n")


def test_contrg_table_render_byte_exact():
    m = brasquel.Model()
    n1 = m.add_node(0.0, 0.0, 0.0)
    n2 = m.add_node(2.0, 0.0, 0.0)
    bar = m.add_bar(n1, n2, m.add_section(sx=1.0, ix=1.0, iy=1.0, iz=1.0), m.add_material(E=1e6))
    m.support(n1, "dx dy dz rx ry rz")
    m.load_case().nodal_force(n2, fx=10.0)
    res = m.solve()
    table = res.contrg_table([("top", 0.0, 0.3), ("axis", 0.0, 0.0)], {bar: (0.5, 0.02, 0.01)},
                             end="extremity")
    assert table.render() == (
        "# RESU CONTRG (case 0)\n"
        "      entity             top            axis\n"
        "       bar 1            20.0            20.0\n"
    )
    assert str(table) == table.render()


def test_contrg_table_without_fibres_keeps_rows(frame):
    res, (b1, b2) = frame
    table = res.contrg_table([], {b1: (1, 1, 1), b2: (1, 1, 1)})
    assert table.columns() == []
    assert table.rows() == [(f"bar {b1}", []), (f"bar {b2}", [])]


@pytest.mark.parametrize(
    "fibres, props, kwargs, message",
    [
        (FIBRES, {}, {}, "RESU: unknown bar 1"),
        (FIBRES, {1: (1, 1, 1)}, {}, "RESU: unknown bar 2"),
        (FIBRES, {}, {"case": 2}, "RESU: load case 2 out of range (have 2 case(s))"),
        (FIBRES, {}, {"case": 2, "end": "middle"},
         "end must be 'origin' or 'extremity' (got 'middle')"),
        ([], {}, {}, "RESU: unknown bar 1"),
    ],
)
def test_contrg_table_errors(frame, fibres, props, kwargs, message):
    res, _ = frame
    with pytest.raises(ValueError) as info:
        res.contrg_table(fibres, props, **kwargs)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "fibres, props, exc, argument",
    [
        ("top", {}, TypeError, "fibres"),
        ([("top", 0.0)], {}, ValueError, "fibres"),
        ([["top", 0.0, 0.3]], {}, TypeError, "fibres"),
        ([("top", "0", 0.3)], {}, TypeError, "fibres"),
        (FIBRES, [(1, (1, 1, 1))], TypeError, "props_by_bar"),
        (FIBRES, {1: [1, 1, 1]}, TypeError, "props_by_bar"),
        (FIBRES, {1: (1, 1)}, ValueError, "props_by_bar"),
        (FIBRES, {"1": (1, 1, 1)}, TypeError, "props_by_bar"),
        (FIBRES, {2**64: (1, 1, 1)}, OverflowError, "props_by_bar"),
    ],
)
def test_contrg_table_conversion(frame, fibres, props, exc, argument):
    res, _ = frame
    with pytest.raises(exc) as info:
        res.contrg_table(fibres, props)
    assert info.value.__notes__ == [f"while processing '{argument}'"]


def test_contrg_table_props_edited_during_conversion(frame):
    res, (b1, b2) = frame
    props = {b1: None, b2: (1.0, 1.0, 1.0)}

    class Clearing:
        def __float__(self):
            props.clear()  # runs while the dict is being read
            for k in range(100):
                props[1000 + k] = (1.0, 1.0, 1.0)
            return 1.0

    props[b1] = (Clearing(), 1.0, 1.0)
    table = res.contrg_table([("a", 0.0, 0.0)], props)
    # The items read are those the dict held when the call began.
    assert [label for label, _ in table.rows()] == [f"bar {b1}", f"bar {b2}"]
    assert b1 not in props
