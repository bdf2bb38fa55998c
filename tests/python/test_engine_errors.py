"""Engine errors reach Python as ValueError with exactly their text."""

import pytest


@pytest.mark.parametrize(
    "kind, text, message",
    [
        ("analysis", "bar 3 references missing node 9", "model error: bar 3 references missing node 9"),
        ("fiber_engine", "strain plane did not converge", "strain plane did not converge"),
        ("section", "empty section", "empty section"),
        ("hereditary_law", "bad law", "bad law"),
        ("hereditary", "t", "t grid must be non-empty and strictly ascending"),
        ("io", "no such file", "read error: no such file"),
        ("wind", "wind: mean velocity u must be finite and > 0 (got 0)",
         "wind: mean velocity u must be finite and > 0 (got 0)"),
        ("wind_verr", "wind: x", "wind: x"),
        ("rc", "no rebar", "no rebar"),
        ("mesh", "mesh: no germs", "mesh: no germs"),
        ("ambient", "fck must lie in (0, 90]", "fck must lie in (0, 90]"),
        ("curve", "curve: empty table", "curve: empty table"),
        ("thermal", "dt must be > 0", "dt must be > 0"),
        ("steel_not_finite", "fy", "fy must be finite"),
        ("steel_not_positive", "E", "E must be > 0"),
        ("steel_beta", "1.5", "prestressing beta = 1.5 must lie in (0, 1]"),
        ("steel_beta", "0", "prestressing beta = 0 must lie in (0, 1]"),
        ("steel_beta", "nan", "prestressing beta = NaN must lie in (0, 1]"),
        ("mesh", "text\u00e9 with \u2265", "text\u00e9 with \u2265"),
    ],
)
def test_display_text_only(probe, kind, text, message):
    with pytest.raises(ValueError) as err:
        probe.engine_error(kind, text)
    assert type(err.value) is ValueError
    assert str(err.value) == message
    assert err.value.__cause__ is None and err.value.__context__ is None
    assert not hasattr(err.value, "__notes__")


def test_cable_error_keeps_its_own_text(probe):
    with pytest.raises(ValueError) as err:
        probe.engine_error("cable", "ea")
    assert "ea" in str(err.value) and not str(err.value).startswith("analysis failed")
