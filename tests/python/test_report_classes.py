"""Calculation-note classes (Report, Section, ReportRow), the citation guard and ResuTable."""

import inspect
import math
import re

import pytest

import brasquel

REFUSAL = (
    "REPORT: refusing to cite '{}' \u2014 no held clause text was supplied "
    "(v1 presents held citations only; it does not mint clause numbers)"
)


def one_row_report(row, heading="S"):
    section = brasquel.Section(heading)
    section.add_row(row)
    report = brasquel.Report("T")
    report.add_section(section)
    return report


def text_line(row):
    """The line of the row in the text render."""
    return one_row_report(row).render().splitlines()[-1]


def markdown_line(row):
    return one_row_report(row).render_markdown().splitlines()[-1]


# --- renders ----------------------------------------------------------------------------------


def test_empty_report_renders_its_title_alone():
    report = brasquel.Report("Pont sur la Loire")
    assert report.render() == "===== Pont sur la Loire =====\n"
    assert report.render_markdown() == "# Pont sur la Loire\n"


def test_section_without_rows():
    report = brasquel.Report("T")
    report.add_section(brasquel.Section("Supports"))
    assert report.render() == "===== T =====\n\n## Supports\n"
    assert report.render_markdown() == (
        "# T\n\n## Supports\n\n"
        "| Quantity | Value | Entity | Clause | Verdict |\n"
        "|---|---|---|---|---|\n"
    )


def test_full_report_both_renders_byte_exact():
    report = brasquel.Report("Note")
    s1 = brasquel.Section("Deck")
    s1.add_row(brasquel.ReportRow("M_Ed", 12.5, unit="kN", entity="bar 3"))
    s1.add_row(
        brasquel.ReportRow(
            "u", 0.02, unit="m", entity="node 7", citation="EN 1990 A2.4", verdict="ok", margin=0
        )
    )
    s2 = brasquel.Section("Piers")
    s2.add_row(brasquel.ReportRow("N", -3, citation="", verdict="fail", margin=-0.25))
    report.add_section(s1)
    report.add_section(s2)
    assert report.render() == (
        "===== Note =====\n"
        "\n## Deck\n"
        "  M_Ed = 12.5 kN  [bar 3]\n"
        "  u = 0.02 m  [node 7]  (EN 1990 A2.4)  -> OK (margin 0.0)\n"
        "\n## Piers\n"
        "  N = -3.0  []  ()  -> NOT OK (margin -0.25)\n"
    )
    assert report.render_markdown() == (
        "# Note\n"
        "\n## Deck\n\n"
        "| Quantity | Value | Entity | Clause | Verdict |\n"
        "|---|---|---|---|---|\n"
        "| M_Ed | 12.5 kN | bar 3 | - | - |\n"
        "| u | 0.02 m | node 7 | EN 1990 A2.4 | OK (margin 0.0) |\n"
        "\n## Piers\n\n"
        "| Quantity | Value | Entity | Clause | Verdict |\n"
        "|---|---|---|---|---|\n"
        "| N | -3.0 |  |  | NOT OK (margin -0.25) |\n"
    )
    assert str(report) == report.render()


@pytest.mark.parametrize(
    "value, text",
    [(3.0, "3.0"), (1e-7, "0.0"), (-1e-7, "-0.0"), (float("nan"), "NaN"), (float("inf"), "+inf"),
     (0.1234567, "0.123457"), (1234567, "1234567.0")],
)
def test_value_text(value, text):
    assert text_line(brasquel.ReportRow("q", value)) == f"  q = {text}  []"


def unescaped_pipes(line):
    """Positions of the column separators: pipes not preceded by an odd run of backslashes."""
    count = 0
    for m in re.finditer(r"(\\*)\|", line):
        if len(m.group(1)) % 2 == 0:
            count += 1
    return count


@pytest.mark.parametrize(
    "text",
    ["a|b", "a\\|b", "a\\\\|b", "line1\nline2", "cr\r\nlf", "trailing\\", "||", "\\", "\n|\n"],
)
def test_markdown_table_stays_valid_whatever_the_texts_hold(text):
    row = brasquel.ReportRow(text, 1.0, unit=text, entity=text, citation=text)
    rendered = one_row_report(row).render_markdown()
    table = rendered.split("\n\n")[-1].splitlines()
    assert len(table) == 3  # header, rule, one row: no cell broke its line
    assert all(unescaped_pipes(line) == 6 for line in table)


# --- ReportRow --------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "word, verdict",
    [("pass", "OK"), ("OK", "OK"), ("Pass", "OK"), ("fail", "NOT OK"), ("no", "NOT OK"),
     ("NotOk", "NOT OK"), ("NOT OK", "NOT OK"), ("not ok", "NOT OK")],
)
def test_verdict_words(word, verdict):
    row = brasquel.ReportRow("u", 1.0, verdict=word, margin=0.2)
    assert text_line(row) == f"  u = 1.0  []  -> {verdict} (margin 0.2)"


@pytest.mark.parametrize("word, quoted", [("failed", "failed"), ("", ""), ("PASSED", "passed"),
                                          (" ok", " ok")])
def test_unknown_verdict_word(word, quoted):
    with pytest.raises(ValueError) as info:
        brasquel.ReportRow("u", 1.0, verdict=word)
    assert str(info.value) == f"verdict must be 'pass'/'ok' or 'fail' (got '{quoted}')"


def test_defaults_and_margin_without_verdict():
    assert text_line(brasquel.ReportRow("fck", 35)) == "  fck = 35.0  []"
    assert markdown_line(brasquel.ReportRow("u", 1.0, margin=0.2)) == "| u | 1.0 |  | - | - |"
    # The margin is still converted without a verdict.
    with pytest.raises(TypeError) as info:
        brasquel.ReportRow("u", 1.0, margin="big")
    assert info.value.__notes__ == ["while processing 'margin'"]


@pytest.mark.parametrize(
    "kwargs, exc, argument",
    [({"unit": None}, TypeError, "unit"), ({"entity": 3}, TypeError, "entity"),
     ({"citation": 1.5}, TypeError, "citation"), ({"verdict": 1}, TypeError, "verdict"),
     ({"value": "1.0"}, TypeError, "value"), ({"value": None}, TypeError, "value")],
)
def test_row_argument_conversion(kwargs, exc, argument):
    args = {"quantity": "u", "value": 1.0, **kwargs}
    with pytest.raises(exc) as info:
        brasquel.ReportRow(**args)
    assert info.value.__notes__ == [f"while processing '{argument}'"]


def test_first_failing_conversion_wins_before_the_verdict_word():
    with pytest.raises(TypeError) as info:
        brasquel.ReportRow("u", 1.0, verdict="nonsense", margin="x")
    assert info.value.__notes__ == ["while processing 'margin'"]


# --- Section and Report -----------------------------------------------------------------------


def test_added_values_are_copies():
    row = brasquel.ReportRow("a", 1.0)
    section = brasquel.Section("S")
    section.add_row(row)
    section.add_row(row)  # the same row twice
    report = brasquel.Report("T")
    report.add_section(section)
    section.add_row(brasquel.ReportRow("late", 2.0))
    report.add_section(section)
    assert report.render() == (
        "===== T =====\n"
        "\n## S\n  a = 1.0  []\n  a = 1.0  []\n"
        "\n## S\n  a = 1.0  []\n  a = 1.0  []\n  late = 2.0  []\n"
    )


@pytest.mark.parametrize(
    "owner, method, wrong, argument, expected",
    [(lambda: brasquel.Section("S"), "add_row", lambda: brasquel.Section("X"), "row", "ReportRow"),
     (lambda: brasquel.Section("S"), "add_row", lambda: "row", "row", "ReportRow"),
     (lambda: brasquel.Report("R"), "add_section", lambda: brasquel.ReportRow("q", 1), "section",
      "Section")],
)
def test_add_refuses_other_objects(owner, method, wrong, argument, expected):
    target = owner()
    bad = wrong()
    with pytest.raises(TypeError) as info:
        getattr(target, method)(bad)
    assert str(info.value) == f"'{type(bad).__name__}' object is not an instance of '{expected}'"
    assert info.value.__notes__ == [f"while processing '{argument}'"]


def test_constructors_take_strings_only():
    for cls, arg in [(brasquel.Section, "heading"), (brasquel.Report, "title")]:
        with pytest.raises(TypeError) as info:
            cls(None)
        assert info.value.__notes__ == [f"while processing '{arg}'"]


# --- require_citation -------------------------------------------------------------------------


def test_require_citation_returns_held_text_verbatim():
    held = "  EN 1992-1-1 6.2.2(1) "
    assert brasquel.require_citation("EC2", held) == held
    assert brasquel.require_citation("X", held="x") == "x"


@pytest.mark.parametrize(
    "args",
    [("X",), ("X", None), ("X", "   "), ("X", ""), ("X", "\t\n\u00a0\u2003\u3000")],
)
def test_require_citation_refuses_missing_or_blank(args):
    with pytest.raises(ValueError) as info:
        brasquel.require_citation(*args)
    assert str(info.value) == REFUSAL.format("X")


def test_require_citation_keeps_text_with_non_white_content():
    # A zero-width space is not Unicode white space: the text is held.
    assert brasquel.require_citation("X", "\u200b") == "\u200b"


# --- signatures -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "obj, signature",
    [(brasquel.ReportRow,
      "(quantity, value, unit='', entity='', citation=None, verdict=None, margin=0.0)"),
     (brasquel.Section, "(heading)"), (brasquel.Report, "(title)"),
     (brasquel.require_citation, "(code, held=None)"),
     (brasquel.Section.add_row, "(self, /, row)"),
     (brasquel.Report.render_markdown, "(self, /)")],
)
def test_signatures(obj, signature):
    assert str(inspect.signature(obj)) == signature


def test_resu_table_has_no_constructor():
    with pytest.raises(TypeError):
        brasquel.ResuTable()
