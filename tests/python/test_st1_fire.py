"""Converted fire decks run to the end with the numbers of their own units: a polygon section drawn
off its centroid heats and carries as the centred one, a deck in kN (or N) gives the fire results
of the same deck in MN scaled by its unit, and a concrete block without a strength still gives its
fire material."""

import pytest

from test_st1_convert import run
from test_st1_sections import PLANE, convert_file, run_quietly

# Two bars on three nodes, pinned and rolled, a light midspan load and a thrust along the axis.
FRAME = (PLANE + "NOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nAPPUI 1 DX DY\nAPPUI 3 DY\n")
FIRE_CASE = "FEU 1\nDUREE 30\nFIN\nINCENDIE 4\nFEU 1 CHARG 1\nFIN\n"


def rectangle(dy, dz):
    """A 0.3 x 0.5 polygon section, counter-clockwise, its third edge exposed, moved by (dy, dz)."""
    rows = [(-0.15, -0.25, ""), (0.15, -0.25, " EXPOSITION 1"), (0.15, 0.25, ""), (-0.15, 0.25, "")]
    return "".join(f"Y {y + dy!r} Z {z + dz!r}{e}\n" for y, z, e in rows)


def polygon_deck(points):
    return (FRAME + "EXPOSITION 1 CN\nSECTION 1\nPERIMETRE\n" + points + "MAILLE 0.02 MATERIAU 1\nFIN\n"
            "CARA 1,2 SECTION 1\nCONS 1,2 E 3E4\nCHARG 1\nNOEUD 2 FY -0.001\nNOEUD 3 FX -0.5\nFIN\n" + FIRE_CASE)


def close(a, b, tol=1e-9):
    scale = max(max(abs(x) for x in a), max(abs(x) for x in b), 1e-300)
    return all(abs(x - y) <= tol * scale for x, y in zip(a, b)) and len(a) == len(b)


def end_forces(namespace, words):
    res, bars = namespace["fire_res"], namespace["bars"]
    return [res.bar_force_at(bars[b], w, xi) for b in (1, 2) for w in words for xi in (0.0, 1.0)]


def test_a_polygon_drawn_from_its_corner_solves_as_the_centred_one(tmp_path):
    centred = polygon_deck(rectangle(0.0, 0.0))
    corner = polygon_deck(rectangle(0.15, 0.25))
    script = convert_file(tmp_path, corner)
    assert ("# NOTE: fire section 1 has its centroid at (0.15, 0.25) of its drawing; its fire mesh is moved by "
            "(-0.15, -0.25) onto the bar axis") in script
    assert "has its centroid at" not in convert_file(tmp_path, centred)
    moved, _ = run_quietly(script)
    plain, _ = run_quietly(convert_file(tmp_path, centred))
    assert moved["fire_res"].iterations == plain["fire_res"].iterations
    germs = [c for g in moved["_mesh_1"].germs() for c in g]
    assert close(germs, [c for g in plain["_mesh_1"].germs() for c in g])
    assert close(moved["_temps_1"], plain["_temps_1"])
    assert max(moved["_temps_1"]) > 300.0
    words = ("N", "Ty", "Mz")
    assert close(end_forces(moved, words), end_forces(plain, words))
    res, nodes = moved["fire_res"], moved["nodes"]
    assert res.node_disp(nodes[2], "dy") == pytest.approx(plain["fire_res"].node_disp(nodes[2], "dy"), rel=1e-9)


def slab_deck(modulus, force):
    """A reinforced slab strip under a midspan load and a thrust, in the unit whose MN is `force`."""
    return (FRAME + "ACIER 1\nDIAMETRE 0.025\nFIN\nARMATURE 2\nACIER 1 NOMBRE 5 ENROBAGE INF 0.05\n"
            "ACIER 1 NOMBRE 5 ENROBAGE SUP 0.05\nFIN\nEXPOSITION 1 CN\n"
            "SECTION 1\nEPAISSEUR 0.3 INF 1 MAILLE 0.02 MATERIAU 1\nFIN\nCARA 1,2 SECTION 1 ARMA 2\n"
            f"CONS 1,2 E {modulus}\nCHARG 1\nNOEUD 2 FY {-0.01 * force!r}\nNOEUD 3 FX {-0.5 * force!r}\nFIN\n" + FIRE_CASE)


@pytest.mark.parametrize("modulus, force, unit", [
    ("3E7", 1e3, "kN and stresses in kPa"),
    ("3E10", 1e6, "N and stresses in Pa"),
])
def test_a_deck_in_kn_or_n_gives_the_fire_results_of_its_mn_twin(tmp_path, modulus, force, unit):
    script = convert_file(tmp_path, slab_deck(modulus, force))
    assert (f"# NOTE: the heated bars' concrete modulus [{float(modulus):.0f}] reads as forces in {unit}; the fire "
            f"materials, given in MPa, are scaled by {force:.0f} into the deck's stresses.") in script
    scaled, _ = run_quietly(script)
    twin_script = convert_file(tmp_path, slab_deck("3E4", 1.0))
    assert "reads as forces in MN and stresses in MPa, the fire materials' own units." in twin_script
    twin, _ = run_quietly(twin_script)
    assert scaled["_temps_1"] == twin["_temps_1"]
    assert scaled["fire_res"].iterations == twin["fire_res"].iterations
    words = ("N", "Ty", "Mz")
    assert close([f / force for f in end_forces(scaled, words)], end_forces(twin, words))
    nodes = scaled["nodes"]
    disp = [scaled["fire_res"].node_disp(nodes[n], w) for n in (2, 3) for w in ("dx", "dy", "rz")]
    assert close(disp, [twin["fire_res"].node_disp(nodes[n], w) for n in (2, 3) for w in ("dx", "dy", "rz")])
    state, twin_state = scaled["fire_res"].bar_state(1), twin["fire_res"].bar_state(1)
    assert close(state.steel_stress(), [s * force for s in twin_state.steel_stress()])


def test_a_modulus_of_no_unit_is_noted_and_left_unscaled(tmp_path):
    script = convert_file(tmp_path, slab_deck("1E6", 1.0))
    assert ("# NOTE: the heated bars' concrete modulus [1000000] tells no unit system (about 3e4: MN and MPa, 3e7: kN "
            "and kPa, 3e10: N and Pa) -- the fire solve takes the loads as MN and the fire materials in MPa, "
            "unscaled.") in script
    assert "_fmat_1 = brasquel.fire_material(\"siliceous\", 1.5, 2500, 18000, 30)\n" in script
    run_quietly(script)


@pytest.mark.parametrize("block", ["UU 0.02 RHO_FEU 2400 GRANULAT CAL EMISSIVITE 0.8", "RH 70 T_THERM FCK 30"])
def test_a_concrete_block_without_strength_keeps_its_materials(tmp_path, block):
    deck = polygon_deck(rectangle(0.0, 0.0)).replace("CONS 1,2 E 3E4\n", "") + f"MATERIAU 1\n{block}\nFIN\n"
    script = convert_file(tmp_path, deck)
    assert ("# NOTE: MATERIAU 1 gives no FCK -- no time-dependent brasquel.Concrete is written for it (its creep and "
            "shrinkage laws need a strength); its material keeps E = 35000, a fire section on it takes fck 30") in script
    assert "mats[1] = m.add_material(E=35000, nu=0.2" in script
    assert ", 18000, 30)\n" in script
    namespace, out = run_quietly(script)
    assert namespace["concretes"] == {}
    assert namespace["fire_res"].num_bars == 2 and "fire_solve: " in out
