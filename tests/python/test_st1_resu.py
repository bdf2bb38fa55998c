"""Strict RESU tables printed by the converted script after the ECRIRE text, and RESU, CONV and
SORTIE through both converter functions."""

import pytest

import brasquel

SPAN = ("OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
        "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
        "CHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN\n")


def printed(script, capsys):
    exec(compile(script, "converted.py", "exec"), {"__name__": "converted"})
    return capsys.readouterr().out


def test_tables_follow_the_ecrire_text(capsys):
    script = brasquel.import_st1(SPAN + "EXEC CHARG\nEC 'span'\nRESU CHARG 1\nAPPUI 1,3\nMODE TOUT\nFIN\n"
                                 "CONV EFFORT COMP\nRESU CHARG 1\nBARRE 2\nFIN\n")
    out = printed(script, capsys)
    lines = out[out.index("span\n"):].split("\n")
    # Values near zero carry round-off; the layout and the reactions do not.
    assert lines[:3] == ["span", "APPUI CHARG 1 (global)", " APPUI          DX          DY          RZ"]
    assert [line[:30] for line in lines[3:5]] == ["     1    0.0000e0    5.0000e1", "     3    0.0000e0    5.0000e1"]
    assert lines[5:8] == ["", "EFFORT CHARG 1 (N+ = compression)", " BARRE  END           N          Ty          Mz"]
    assert [line[:11] for line in lines[8:10]] == ["     2    0", "     2    1"]
    assert lines[10:] == [""]


@pytest.mark.parametrize("deck, message", [
    ("RESU CHARG 1\nNOEUD TOUT\nFIN", "line 3: malformed resu: no EXEC before RESU"),
    ("RESU FOO 1", "line 1: malformed resu: foo"),
    ("CONV EFFORT", "line 1: malformed conv: expected TRAC or COMP after CONV EFFORT, got None"),
    ("SORTIE 'x'", "line 1: unknown command `sortie`"),
])
def test_strict_refusals(deck, message):
    with pytest.raises(Exception, match=message.replace("`", ".")):
        brasquel.import_st1(deck)


def test_lenient_blocks_convert(tmp_path):
    path = tmp_path / "deck.st1"
    path.write_text(SPAN + "RESU CHARG 1\nNOEUD TOUT\nBARRE 1,,2\nFIN\nSORTIE 'res.txt'\nCONV EFFORT COMP\nRESU\n",
                    encoding="utf-8")
    script = brasquel.import_st1_file(str(path))
    assert "RESU item not lowered" in script
