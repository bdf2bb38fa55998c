"""Readers of degree-of-freedom, force-component, bar-end and result-source words."""

import pytest

DOF = "unknown DOF '{}'"
COMPONENT = "unknown component '{}'"
END = "end must be 'origin' or 'extremity' (got '{}')"
KIND = "unknown result-ref kind '{}' (case/comb/env/etat/phasage/spectre/historique)"


@pytest.mark.parametrize(
    "reader, word, expected",
    [
        ("dof_index", "dx", 0), ("dof_index", "Dy", 1), ("dof_index", "dZ", 2),
        ("dof_index", "rx", 3), ("dof_index", "RY", 4), ("dof_index", "RZ", 5),
        ("parse_component", "N", 0), ("parse_component", "ty", 1), ("parse_component", "TZ", 2),
        ("parse_component", "mX", 3), ("parse_component", "My", 4), ("parse_component", "MZ", 5),
        ("parse_end", "o", 0), ("parse_end", "OR", 0), ("parse_end", "Origin", 0),
        ("parse_end", "E", 1), ("parse_end", "EX", 1), ("parse_end", "extremity", 1),
    ],
)
def test_accepted_words(probe, reader, word, expected):
    assert getattr(probe, reader)(word) == expected


@pytest.mark.parametrize(
    "reader, word, message",
    [
        ("dof_index", "r z", DOF.format("r z")),
        ("dof_index", "DX ", DOF.format("dx ")),
        ("dof_index", "", DOF.format("")),
        ("dof_index", "\u00c9X", DOF.format("\u00c9x")),  # only ASCII letters are lowered
        ("parse_component", "Fx", COMPONENT.format("fx")),
        ("parse_component", " n", COMPONENT.format(" n")),
        ("parse_end", "end", END.format("end")),
        ("parse_end", "", END.format("")),
        ("parse_end", "Origine", END.format("origine")),
    ],
)
def test_unknown_words(probe, reader, word, message):
    with pytest.raises(ValueError) as err:
        getattr(probe, reader)(word)
    assert str(err.value) == message


@pytest.mark.parametrize(
    "word, kind",
    [("case", 0), ("COMB", 1), ("env", 2), ("Etat", 3), ("Phasage", 4), ("spectre", 5),
     ("HISTORIQUE", 6)],
)
def test_result_refs(probe, word, kind):
    assert probe.parse_result_ref(word, 7) == (kind, 7)
    assert probe.parse_result_ref(word, -(2**63)) == (kind, -(2**63))


@pytest.mark.parametrize("word", ["charg", "CASES", "", "case "])
def test_unknown_result_ref(probe, word):
    with pytest.raises(ValueError) as err:
        probe.parse_result_ref(word, 1)
    assert str(err.value) == KIND.format(word.lower())


@pytest.mark.parametrize(
    "text, pieces",
    [
        ("", []),
        ("   \t\n", []),
        ("dx", ["dx"]),
        ("  dx  dy ", ["dx", "dy"]),
        ("dx\u2003dy\u00a0dz\u3000rx\u0085ry", ["dx", "dy", "dz", "rx", "ry"]),
        ("d\u00e9x\u200bdy", ["d\u00e9x\u200bdy"]),  # a zero-width space is not white space
        ("dx\x1cdy", ["dx\x1cdy"]),  # nor are the information separators
    ],
)
def test_split_at_unicode_white_space(probe, text, pieces):
    assert probe.split_words(text) == pieces
