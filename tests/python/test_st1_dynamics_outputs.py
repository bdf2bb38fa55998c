"""Converted lenient decks with spectral responses, time histories, SORTIE and RESU requests: the
scripts run, their figures match closed forms, and deck names print back as text; a fire slab heats
the bars tied to it."""

import math

import numpy as np
import pytest

import brasquel

from test_st1_convert import run
from test_st1_sections import PLANE, convert_file, run_quietly


def printed(script, capsys):
    run(script)
    return capsys.readouterr().out


CANTILEVER = (PLANE + "".join(f"NOEUD {i + 1} {i / 10} 0\n" for i in range(11)) +
              "".join(f"BARRE {i + 1} {i + 1} {i + 2}\n" for i in range(10)) +
              "CARA 1 A 10 SX 1 IZ 1E-6\nCONS 1 A 10 E 1E6 RO 10 G_DYN 10\nAPPUI 1 DX DY RZ\n")


def ec8_design(t, ag=1.0, tb=0.15, tc=0.5, td=2.0, q=1.0, beta=0.2):
    if t <= tb:
        return ag * (2 / 3 + t / tb * (2.5 / q - 2 / 3))
    plateau = ag * 2.5 / q
    if t <= tc:
        return plateau
    return max(plateau * tc / t if t <= td else plateau * tc * td / t ** 2, beta * ag)


def cantilever_srss_base_shear():
    """The cantilever's SRSS base shear along Y from its own matrices: ten bars of cubic bending
    shapes, EI = 1, line mass 1, rotary inertia rho*I = 1e-6 on linear shapes."""
    n, h = 10, 0.1
    k = np.array([[12, 6 * h, -12, 6 * h], [6 * h, 4 * h * h, -6 * h, 2 * h * h],
                  [-12, -6 * h, 12, -6 * h], [6 * h, 2 * h * h, -6 * h, 4 * h * h]]) / h ** 3
    m = h / 420 * np.array([[156, 22 * h, 54, -13 * h], [22 * h, 4 * h * h, 13 * h, -3 * h * h],
                            [54, 13 * h, 156, -22 * h], [-13 * h, -3 * h * h, -22 * h, 4 * h * h]])
    m[np.ix_([1, 3], [1, 3])] += 1e-6 * h / 6 * np.array([[2, 1], [1, 2]])
    big_k, big_m = np.zeros((2 * n + 2,) * 2), np.zeros((2 * n + 2,) * 2)
    for e in range(n):
        at = slice(2 * e, 2 * e + 4)
        big_k[at, at] += k
        big_m[at, at] += m
    big_k, big_m = big_k[2:, 2:], big_m[2:, 2:]  # node 1 clamped
    chol = np.linalg.cholesky(big_m)
    inv = np.linalg.inv(chol)
    omega2, y = np.linalg.eigh(inv @ big_k @ inv.T)
    phi = inv.T @ y  # mass-normalised
    r = np.tile([1.0, 0.0], n)  # rigid translation along Y
    periods, masses = 2 * np.pi / np.sqrt(omega2), (phi.T @ big_m @ r) ** 2
    return math.sqrt(sum((ec8_design(t) * mj) ** 2 for t, mj in zip(periods, masses)))


def test_spectrum_base_shear_matches_the_modes_and_the_strict_all_row(tmp_path, capsys):
    deck = (CANTILEVER + "SPECTRE 1\nEUROCODE REDUIT\nHORIZONTAL Y Q 1 AX 1 PERIODE 0.15 0.5 2\nFIN\n"
            "SPECTRE 2 REPONSE\nSPECTRE 1\nPOND Y 1\nSRSS\nFIN\nEXEC SPECTRE REPONSE 2\nRESU\nSPECTRE TOUT\nFIN\n")
    namespace = run(convert_file(tmp_path, deck))
    base = namespace["resp_base"][2]
    modal, spectrum = namespace["modal"], namespace["spectrum_1_1"]
    own = math.sqrt(sum((spectrum.sa(t) * mj) ** 2 for t, mj in zip(modal.periods(), modal.effective_mass(1))))
    assert base == pytest.approx(own, rel=1e-12)
    assert base == pytest.approx(cantilever_srss_base_shear(), rel=1e-8)
    capsys.readouterr()
    # The strict converter runs the same spectrum itself and prints its sum as the ALL row (Sci(4)).
    strict = brasquel.import_st1(CANTILEVER + "EXEC SPECTRE DIR Y AG 1 TB 0.15 TC 0.5 TD 2\nRESU CHARG 1\n"
                                 "SPECTRE TOUT\nFIN\n")
    lines = printed(strict, capsys).splitlines()
    table = lines[lines.index("SPECTRE"):]
    all_row = next(line.split() for line in table if line.split()[0] == "ALL")
    printed_value, exponent = float(all_row[1]), int(all_row[1].split("e")[1])
    assert abs(printed_value - base) <= 0.5e-4 * 10.0 ** exponent


def test_time_history_peak_of_a_step_ground_acceleration(tmp_path):
    # One axial DOF: m = rho A L / 3 = 1, k = EA/L = 4 pi^2; a step of 1 peaks at 2m/k.
    samples = "AX 1\n" * 51
    deck = (PLANE + f"NOEUD 1 0 0\nNOEUD 2 1 0\nBARRE 1 1 2\nCARA 1 SX 1 IZ 1E-6\nCONS 1 E {4 * math.pi ** 2!r} "
            "RO 30 G_DYN 10\nAPPUI 1 DX DY RZ\nAPPUI 2 DY RZ\nACCELEROGRAMME 1\nPAS_TEMPS 0.01\nACCELERATION\n" +
            samples + "FIN\nEXEC HISTORIQUE TOUT\n")
    namespace = run(convert_file(tmp_path, deck))
    peak, continuous = namespace["th_results"][1], 2.0 / (4 * math.pi ** 2)
    assert peak == pytest.approx(continuous, rel=1e-5)
    assert peak <= continuous


@pytest.mark.parametrize("sample, note", [
    ("AY 1", False),
    # A plane model's vertical axis is y: the vertical AZ moves it, as AY would.
    ("AZ 1", False),
    ("AY 1 AZ 5", True),
])
def test_vertical_ground_motion_of_a_plane_deck_moves_its_y_axis(tmp_path, sample, note):
    deck = (CANTILEVER + "ACCELEROGRAMME 1\nPAS_TEMPS 0.01\nACCELERATION\n" + f"{sample}\n" * 51 + "FIN\n"
            "EXEC HISTORIQUE TOUT\n")
    script = convert_file(tmp_path, deck)
    assert ("# NOTE: accelerogram 1 gives both AY and AZ; a plane model has one vertical axis (y), so AY drives it "
            "and AZ is not integrated.") in script if note else "AZ is not" not in script
    along_y = run(convert_file(tmp_path, deck.replace(sample, "AY 1")))["th_results"][1]
    assert along_y > 1e-3
    assert run(script)["th_results"][1] == pytest.approx(along_y, rel=1e-10)


SPAN = (PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
        "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
        "CHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN\n")


def test_resu_noeud_prints_the_midspan_deflection(tmp_path, capsys):
    out = printed(convert_file(tmp_path, SPAN + "RESU CHARG 1\nNOEUD 2\nFIN\nRESU CHARG 3\nNOEUD 2\nFIN\n"), capsys)
    line = next(l for l in out.splitlines() if l.startswith("RESU CHARG 1 NOEUD 2 disp:"))
    dy = float(line.split()[line.split().index("dy") + 1])
    assert dy == pytest.approx(-5 * 10 * 10 ** 4 / (384 * 3e7 * 0.01), rel=1e-9)
    assert "RESU CHARG 3" not in out


def test_grillage_resu_prints_the_out_of_plane_components(tmp_path, capsys):
    # A grillage cantilever, L 5, EI 1, tip load 1: dz = PL^3/3EI, ry = -PL^2/2EI, root My = -PL.
    deck = ("OPTION GRILL\nNOEUD 1 0 0\nNOEUD 2 5 0\nBARRE 1 1 2\nCARA 1 SX 1 IX 1 IY 1 IZ 1\nCONS 1 E 1\n"
            "APPUI 1 DX DY DZ RX RY RZ\nCHARG 1\nNOEUD 2 FZ 1\nFIN\nRESU CHARG 1\nNOEUD 2\nBARRE 1\nFIN\n")
    lines = printed(convert_file(tmp_path, deck), capsys).splitlines()
    disp = next(l for l in lines if l.startswith("RESU CHARG 1 NOEUD 2 disp:")).split()[6:]
    forces = next(l for l in lines if l.startswith("RESU CHARG 1 BARRE 1 effort @origin:")).split()[7:]
    assert disp[0::2] == ["dz", "rx", "ry"] and forces[0::2] == ["tz", "mx", "my"]
    assert [float(v) for v in disp[1::2]] == pytest.approx([125 / 3, 0.0, -12.5], rel=1e-9, abs=1e-9)
    assert float(forces[5]) == pytest.approx(-5.0, rel=1e-9)


@pytest.mark.parametrize("name", ['x") ; import os #', "a\\b", 'tri"""ple', "\\N{BULLET}", "plain.txt"])
def test_hostile_sortie_names_print_back_exactly(tmp_path, capsys, name):
    out = printed(convert_file(tmp_path, PLANE + f"SORTIE '{name}'\nSORTIE\n"), capsys)
    assert out.splitlines()[-2:] == [f"=== SORTIE: {name} ===", "=== SORTIE ==="]


def test_fire_bars_numbered_10_and_20_are_both_heated(tmp_path, capsys):
    # The fire chain works in MN and MPa: the load is a light 1 kN.
    deck = (PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 10 1 2\nBARRE 20 2 3\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
            "ACIER 1\nDIAMETRE 0.025\nFIN\nARMATURE 2\nACIER 1 NOMBRE 5 ENROBAGE INF 0.05\n"
            "ACIER 1 NOMBRE 5 ENROBAGE SUP 0.05\nFIN\nEXPOSITION 1 CN\n"
            "SECTION 1\nEPAISSEUR 0.3 INF 1 MAILLE 0.01 MATERIAU 1\nFIN\nCARA 10,20 SECTION 1 ARMA 2\n"
            "CONS 10,20 E 3E4\nCHARG 1\nNOEUD 2 FY -0.001\nFIN\nFEU 1\nTEMP 900 DUREE 30\nFIN\nINCENDIE 4\n"
            "FEU 1 CHARG 1\nFIN\n")
    script = convert_file(tmp_path, deck)
    assert "FEU 1 TEMP 900 is a fire temperature" in script
    namespace = run(script)
    assert namespace["fire_res"].num_bars == 2
    # 0.3/0.01 is 29.999999999999996: rounded, not truncated, it gives 30 germ rows.
    assert namespace["_ny_1"] == 30
    assert "fire_solve: " in capsys.readouterr().out


def test_clockwise_polygon_fire_section_heats_its_exposed_face(tmp_path, capsys):
    # The rectangle y in [-0.15, 0.15], z in [-0.25, 0.25] given clockwise; only its face y = +0.15
    # (the edge from the third point to the fourth) is exposed. Plain concrete carries the midspan
    # load under a 1 MN thrust (the fire chain works in MN and MPa).
    deck = (PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
            "EXPOSITION 1 CN\nSECTION 1\nPERIMETRE\nY -0.15 Z -0.25\nY -0.15 Z 0.25\nY 0.15 Z 0.25 EXPOSITION 1\n"
            "Y 0.15 Z -0.25\nMAILLE 0.02 MATERIAU 1\nFIN\nCARA 1,2 SECTION 1\nCONS 1,2 E 3E4\n"
            "CHARG 1\nNOEUD 2 FY -0.001\nNOEUD 3 FX -1\nFIN\nFEU 1\nDUREE 30\nFIN\nINCENDIE 4\nFEU 1 CHARG 1\nFIN\n")
    namespace = run(convert_file(tmp_path, deck))
    germs, temps = namespace["_mesh_1"].germs(), namespace["_temps_1"]
    face = [t for (y, _), t in zip(germs, temps) if y > 0.13]
    rest = [t for (y, _), t in zip(germs, temps) if y < 0.0]
    assert min(face) > 300.0
    assert max(rest) < 100.0
    assert namespace["fire_res"].num_bars == 2
    assert "fire_solve: " in capsys.readouterr().out


def reads_skipped(reader, name, section):
    return (f"# NOTE: {reader} reads `{name}`, which the script does not compute ({section} is skipped above) -- "
            "skipped.")


def massless(section, analysis, call):
    return (f"# NOTE: {section} -- no material of the model has a mass density (RO), so there is no mass to vibrate -- "
            f"{analysis} not run; give the materials RO to run {call}.")


# The cantilever without its density, and with a load case.
MASSLESS = CANTILEVER.replace(" RO 10 G_DYN 10", "") + "CHARG 1\nNOEUD 11 FY -1\nFIN\n"
RESPONSE = ("SPECTRE 1\nEUROCODE REDUIT\nHORIZONTAL Y Q 1 AX 1 PERIODE 0.15 0.5 2\nFIN\n"
            "SPECTRE 2 REPONSE\nSPECTRE 1\nPOND Y 1\nFIN\n")
GROUND = "ACCELEROGRAMME 1\nPAS_TEMPS 0.01\nACCELERATION\n" + "AY 1\n" * 5 + "FIN\n"
DYNAMIC_RESU = "RESU\nMODE TOUT\nSPECTRE TOUT\nHISTORIQUE\nFLAMBEMENT TOUT\nFIN\n"


@pytest.mark.parametrize("deck, notes, printed_lines", [
    # EXEC MODE has no mass: the responses and the RESU prints that read its modes say so.
    (MASSLESS + RESPONSE + "EXEC MODE\nEXEC SPECTRE REPONSE 2\n" + DYNAMIC_RESU,
     [massless("EXEC MODE", "modal analysis", "m.modal_analysis()"),
      reads_skipped("EXEC SPECTRE REPONSE", "modal", "EXEC MODE"), reads_skipped("RESU MODE", "modal", "EXEC MODE"),
      reads_skipped("RESU SPECTRE", "resp_base", "EXEC SPECTRE REPONSE")], []),
    # Without EXEC MODE the spectral section runs the modes itself, under the same rule.
    (MASSLESS + RESPONSE + "EXEC SPECTRE REPONSE 2\n" + DYNAMIC_RESU,
     [massless("EXEC SPECTRE REPONSE", "modal analysis", "m.modal_analysis()"),
      reads_skipped("RESU MODE", "modal", "EXEC SPECTRE REPONSE")], []),
    (MASSLESS + GROUND + "EXEC HISTORIQUE TOUT\n" + DYNAMIC_RESU,
     [massless("EXEC HISTORIQUE", "time history", "m.time_history()")],
     ["RESU HISTORIQUE peak |displacement| per accelerogram: {}"]),
    # Buckling with no load case, or under a case the fire case leaves out of the script.
    (CANTILEVER + "EXEC FLAMBEMENT\n" + DYNAMIC_RESU,
     ["# NOTE: EXEC FLAMBEMENT has no load case to buckle under (the deck defines none) -- skipped.",
      reads_skipped("RESU FLAMBEMENT", "lam", "EXEC FLAMBEMENT")], []),
    (PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
     "ACIER 1\nDIAMETRE 0.025\nFIN\nARMATURE 2\nACIER 1 NOMBRE 5 ENROBAGE INF 0.05\nFIN\nEXPOSITION 1 CN\n"
     "SECTION 1\nEPAISSEUR 0.3 INF 1 MAILLE 0.05 MATERIAU 1\nFIN\nCARA 1,2 SECTION 1 ARMA 2\nCONS 1,2 E 3E4\n"
     "CHARG 1\nNOEUD 2 FY -0.001\nFIN\nCHARG 2\nNOEUD 3 FX -1\nFIN\nFEU 1\nDUREE 5\nFIN\nINCENDIE 3\n"
     "FEU 1 CHARG 1\nFIN\nEXEC FLAMBEMENT CHARG 2\n" + DYNAMIC_RESU,
     ["# NOTE: EXEC FLAMBEMENT references CHARG 2, which is not a solved load case -- skipped.",
      reads_skipped("RESU FLAMBEMENT", "lam", "EXEC FLAMBEMENT")], ["fire_solve: "]),
    # A support on node -1 observes its reaction under a name Python takes.
    (PLANE + "NOEUD -1 0 0\nNOEUD 2 10 0\nNOEUD 3 20 0\nBARRE 1 -1 2\nBARRE 2 2 3\nCARA 1,2 SX 0.5 IZ 0.01\n"
     "CONS 1,2 E 3E7\nAPPUI -1 DX DY\nAPPUI 3 DY\nTABLIER\nBARRE 1,2\nZONE_TRANS\n1 LARG 3.5\nCLASSE TRAFIC 2\nFIN\n",
     [], ["SURCH LM1 reaction worst-placement at node -1: "]),
    # A tendon looped over SIMUL subdivisions whose bars the model lacks has no loop to write.
    (SPAN + "CONS 1,2 E 3E7\nMATERIAU 1\nFCK 30\nFIN\nPREC 1\nTENSION 1000 E 195000 SECTION 0.001\nFIN\n"
     "CABLE 1\nPREC 1 SIMUL 2\nBARRE 7\nFIN\nPHASAGE 1\nTENDRE 1\nETAT 'a'\nFIN\n",
     ["# NOTE: CABLE 1 names bar(s) [7] that the model does not have -- left out."], ["PHASAGE 1 solved; etats: "]),
], ids=["mode-massless", "spectre-massless", "historique-massless", "flambement-no-case", "flambement-fire-case",
        "surch-node-minus-1", "tendre-no-bar"])
def test_a_skipped_analysis_is_never_read(tmp_path, deck, notes, printed_lines):
    script = convert_file(tmp_path, deck)
    for note in notes:
        assert note + "\n" in script
    _, out = run_quietly(script)
    for line in printed_lines:
        assert line in out
