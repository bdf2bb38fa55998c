/*
 * Checks the Python text that emit_fire writes for a deck's fire analysis, comparing it whole or
 * by searching for fragments. fire_deck builds one shared deck, which each test edits before
 * fire() runs emit_fire with the names from names_after_solve. Expected text is assembled from
 * fixed fragments: kTempAtY and a unit note after the header, thermal() for each section's heating
 * block, and kClosing for the solve that ends a complete run. A change in any emitted wording,
 * number format or order shows up in every test that splices the same fragment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using namespace brq_st1::emit;
using namespace brq_st1::builder;
using brq_fire::curves::ExposureCurve;

// Python helper expected right after the unit note: it returns the temperature of the germ whose y
// lies nearest to y, keeps the earlier germ on a tie because the comparison is strictly less, and
// returns 20.0 when temps is empty.
const std::string kTempAtY =
    "def _temp_at_y(germs, temps, y):\n    best = temps[0] if temps else 20.0\n    bd = None\n"
    "    for (gy, _gz), t in zip(germs, temps):\n        d = abs(gy - y)\n        if bd is None or d < bd:\n"
    "            bd = d; best = t\n    return best\n";
// Tail expected only when the fire solve is written; the polygon test, whose INCENDIE names a load
// case the model lacks, ends with a note instead.
const std::string kClosing =
    "_fopts = brasquel.newton_options(periode=1, max_iterations=400)\n"
    "fire_res = _deck_ids(lambda: brasquel.fire_solve(m, _firebars, _fopts))\n__brq_solves__.append((\"fire\", fire_res))\n"
    "print(\"fire_solve: {} iterations over {} heated bar(s)\".format(fire_res.iterations, fire_res.num_bars))\n";

// Thermal block of section s heated with fire material m. The duration goes in as text, so
// fire_deck's 90.4 appears unrounded here while the header shows 90 min, and a deck without FEU
// passes "0".
std::string thermal(int s, int m, const std::string& duration) {
  const auto n = std::to_string(s);
  return "_hist_" + n + " = brasquel.fire_thermal_history(_mesh_" + n + ", _fmat_" + std::to_string(m) + ", _curv_" + n +
         ", _res_" + n + ", 0.7, 20, " + duration + ", 48)\n__brq_solves__.append((\"thermal_history\", _hist_" + n +
         "))\n_temps_" + n + " = _hist_" + n + ".final_temps()\nprint(\"section " + n +
         " thermal: {} steps, dt={:.4g} s, Tmax={:.1f} C\".format(_hist_" + n + ".n_steps, _hist_" + n +
         ".dt, max(_temps_" + n + ")))\n_reb_" + n + " = []\n";
}

// Bars of concrete material 1 (E in MPa) for the heated bars to be.
void add_bars(Deck& deck, std::initializer_list<std::int64_t> ids) {
  // Clearing first makes the call replace the bar list, so in the polygon test bars 1 to 3 are the
  // only bars and fire_deck's 10 and 20 are gone.
  deck.model.bars.clear();
  for (const auto id : ids) {
    brq_model::Bar bar;
    bar.id = id;
    bar.material = 1;
    deck.model.bars.push_back(bar);
  }
}

// Unit note produced when the heated bars' concrete has E 30000; with it the fire figures stay
// unscaled.
const std::string kMpaNote = "# NOTE: the heated bars' concrete modulus [30000] reads as forces in MN and stresses in "
                             "MPa, the fire materials' own units.\n";

// Shared fixture: load case 1, concrete 1 with E 30000, bars 10 and 20 both on fire section 1, two
// INCENDIE entries, one FEU with temperature 900 and duration 90.4, steel grade 4, and
// reinforcement set 2 in a slab meshed at 0.01 with fire material 3.
Deck fire_deck() {
  Deck deck;
  deck.model.load_cases = {brq_model::LoadCase{1}};
  brq_model::Material concrete;
  concrete.id = 1;
  concrete.e = 30000.0;
  deck.model.materials = {concrete};
  add_bars(deck, {10, 20});
  deck.incendie_defs = {IncendieDef{4, 9, 1}, IncendieDef{5, 1, 1}};
  deck.feu_defs = {FeuDef{1, std::nullopt, 900.0, 90.4}};
  // Exposure 1 has the hydrocarbon curve with resistance 0.05; exposure 2 has no curve and 0.3,
  // which the polygon test shows is dropped to 0.
  deck.fire_defs = {ExpositionDef{1, ExposureCurve::hydrocarbon(), 0.05}, ExpositionDef{2, std::nullopt, 0.3}};
  deck.acier_defs = {AcierDef{4, std::nullopt, "N_hot", 1e-4, 200000, 500}};
  // The boolean picks the face: with slab thickness 0.3, the true row sits at 0.05 - 0.15 = -0.1
  // with five bars at -0.4, -0.2, 0, 0.2 and 0.4 across width 1, and the false row with cover 0.04
  // sits at 0.15 - 0.04 = 0.11 with one bar at 0. The row naming steel 7, which has no ACIER
  // entry, adds no fibres to the expected output.
  deck.armature_defs = {ArmatureDef{2, std::nullopt, {{4, 5, 0.05, true}, {7, 2, 0.05, false}, {4, 1, 0.04, false}}}};
  deck.material_defs = {MaterialDef{3}};
  deck.material_defs[0].uu = 0.05;
  deck.fire_sections = {FireSectionDef{1, std::nullopt, 2, 0.01, 3, SlabShape{0.3, 1, 1, 2}}};
  // Pairs are bar id then fire section id, as the polygon test's notes for bars 2 and 4 show.
  deck.fire_section_bars = {{10, 1}, {20, 1}};
  return deck;
}

// Runs emit_fire into a fresh string, so each call's output stands alone.
std::string fire(const Deck& deck) {
  std::string out;
  auto names = brq_st1::testing::names_after_solve();
  emit_fire(out, deck, names);
  return out;
}

// The last INCENDIE sets the duration (90.4 shows 90 min); the section starts at 20 C whatever
// the FEU's temperature, with a note; the bars are the script's `bars` entries. Layer heights and
// bar positions are cover - t/2 and -0.4b + k 0.8b/(n-1) as computed in binary.
TEST(EmitFireSection, SlabWithReinforcement) {
  const auto deck = fire_deck();
  // The slab's thickness 0.3, width 1 and mesh 0.01 become _ep_1, _wd_1 and _ml_1, so the script
  // makes max(2, round(0.3/0.01)) = 30 layers by 2 columns of germs.
  EXPECT_EQ(fire(deck),
            "\n# ===== EXEC INCENDIE 5 -- transient thermal (90 min) + fire_solve (manual ch.12) =====\n"
            "# NOTE: FEU 1 TEMP 900 is a fire temperature; the sections start at 20 C and are heated through their "
            "EXPOSITION curves.\n" +
                kMpaNote + kTempAtY +
                "_fmat_3 = brasquel.fire_material(\"siliceous\", 3, 2500, 18000, 30)\n"
                "_ep_1 = 0.3; _wd_1 = 1; _ml_1 = 0.01\n"
                "_poly_1 = [(-_ep_1/2, -_wd_1/2), (_ep_1/2, -_wd_1/2), (_ep_1/2, _wd_1/2), (-_ep_1/2, _wd_1/2)]\n"
                "_ny_1 = max(2, int(round(_ep_1/_ml_1)))\n_nz_1 = 2\n"
                "_germs_1 = [(-_ep_1/2 + (a+0.5)*_ep_1/_ny_1, -_wd_1/2 + (b+0.5)*_wd_1/_nz_1) for a in range(_ny_1) "
                "for b in range(_nz_1)]\n_mesh_1 = brasquel.fiber_mesh(_poly_1, _germs_1, 0.0)\n"
                "_curv_1 = [None, brasquel.exposure_curve_hydrocarbon(), None, None]\n_res_1 = [0.0, 0.05, 0.0, 0]\n" +
                thermal(1, 3, "90.4") +
                "_grm_1 = _mesh_1.germs()\n"
                "_steel_4 = brasquel.steel_fire_reinforcing(200000, 500, \"N_hot\")\n"
                "_yy = -0.09999999999999999; _tt = _temp_at_y(_grm_1, _temps_1, _yy)\n"
                "_reb_1.append(brasquel.rebar_fiber(_yy, -0.4, 0.0001, _steel_4, _tt))\n"
                "_reb_1.append(brasquel.rebar_fiber(_yy, -0.2, 0.0001, _steel_4, _tt))\n"
                "_reb_1.append(brasquel.rebar_fiber(_yy, 0, 0.0001, _steel_4, _tt))\n"
                "_reb_1.append(brasquel.rebar_fiber(_yy, 0.20000000000000007, 0.0001, _steel_4, _tt))\n"
                "_reb_1.append(brasquel.rebar_fiber(_yy, 0.4, 0.0001, _steel_4, _tt))\n"
                "_yy = 0.10999999999999999; _tt = _temp_at_y(_grm_1, _temps_1, _yy)\n"
                "_reb_1.append(brasquel.rebar_fiber(_yy, 0, 0.0001, _steel_4, _tt))\n"
                "_firebars = []\n"
                "_firebars.append(brasquel.fire_bar(bars[10], _mesh_1, _fmat_3, _temps_1, _reb_1))\n"
                "_firebars.append(brasquel.fire_bar(bars[20], _mesh_1, _fmat_3, _temps_1, _reb_1))\n" + kClosing);
}

// A clockwise polygon turns with its exposures, each staying on its face (the hydrocarbon edge
// (0, 0)-(0, 6.4) comes third); an adiabatic face has no resistance; a degenerate
// polygon is left out with its bars; without the fire case's load case the solve is not written.
TEST(EmitFireSection, PolygonsAndSkippedParts) {
  auto deck = fire_deck();
  // Without FEU, the header reads 0 min and no FEU temperature note appears.
  deck.feu_defs.clear();
  // Only load case 2 exists while INCENDIE 5 names load case 1, so the output ends with a note
  // instead of kClosing.
  deck.model.load_cases = {brq_model::LoadCase{2}};
  // Section 7's edges carry exposures 1, 0, 2, 0 from (0,0)-(0,6.4) on. The emitted polygon is the
  // drawing in reverse order, shifted by its centroid (2.4, 3.2), so the old first edge becomes
  // the third. Curve index 2 thus gets the hydrocarbon curve with 0.05, and exposure 2, having no
  // curve, gets resistance 0. Section 8 has only two points.
  deck.fire_sections = {FireSectionDef{7, std::nullopt, 2, 0.01, 3, PolygonShape{{{0, 0}, {0, 6.4}, {4.8, 6.4}, {4.8, 0}},
                                                                                 {1, 0, 2, 0}}},
                        FireSectionDef{8, std::nullopt, std::nullopt, 0.01, 3, PolygonShape{{{0, 0}, {1, 1}}, {}}}};
  // Bar 3 sits on the degenerate section 8, bars 1 and 4 on section 7, and bar 2 on the undefined
  // section 9; bar 4 is not among the model's bars.
  deck.fire_section_bars = {{3, 8}, {1, 7}, {2, 9}, {4, 7}};
  add_bars(deck, {1, 2, 3});
  EXPECT_EQ(fire(deck),
            "\n# ===== EXEC INCENDIE 5 -- transient thermal (0 min) + fire_solve (manual ch.12) =====\n" + kMpaNote +
                kTempAtY +
                "# NOTE: fire section 8 has 2 polygon point(s) -- no thermal analysis; its bars are not heated.\n"
                "_fmat_3 = brasquel.fire_material(\"siliceous\", 3, 2500, 18000, 30)\n"
                "# NOTE: fire section 7 has its centroid at (2.4, 3.2) of its drawing; its fire mesh is moved by (-2.4, "
                "-3.2) onto the bar axis, the centroid that the cold section's properties are taken about.\n"
                "_poly_7 = [(2.4, -3.2), (2.4, 3.2), (-2.4, 3.2), (-2.4, -3.2)]\n"
                "_mesh_7 = brasquel.fire_section_mesh(_poly_7, 0.1, 0.025)\n"
                "_curv_7 = [None, None, brasquel.exposure_curve_hydrocarbon(), None]\n_res_7 = [0, 0, 0.05, 0]\n" +
                thermal(7, 3, "0") +
                "_firebars = []\n"
                "_firebars.append(brasquel.fire_bar(bars[1], _mesh_7, _fmat_3, _temps_7, _reb_7))\n"
                "# NOTE: bar 2 names fire section 9, which no SECTION block defines -- not heated.\n"
                "# NOTE: bar 4 on fire section 7 is not in the model -- not heated.\n"
                "# NOTE: INCENDIE 5 names load case 1, which the model lacks -- fire_solve needs exactly one load case; "
                "not run.\n");
  // With no INCENDIE the emitter writes nothing, not even the header.
  deck.incendie_defs.clear();
  EXPECT_EQ(fire(deck), "");
}

// The concretes' modulus tells the deck's units: a kN deck's fire materials are scaled into kPa,
// and an ACIER grade's own modulus tells whether its figures are MPa (the defaults) or already the
// deck's; moduli that tell no unit, or disagree, leave the MPa figures as they are, with a note.
TEST(EmitFireSection, FireMaterialsInTheDecksUnits) {
  // One deck variant: the concrete moduli (one per bar, in bar order), the steel grade's E and
  // fyk, the note expected right after the header, the note expected before the steel line, and
  // the expected numbers in the fire material and steel calls.
  struct Case {
    std::vector<double> concrete;
    double steel_e, steel_fyk;
    std::string unit_note, steel_note, fmat, steel;
  };
  const std::string kpa = "# NOTE: the heated bars' concrete modulus [30000000] reads as forces in kN and stresses in "
                          "kPa; the fire materials, given in MPa, are scaled by 1000 into the deck's stresses.\n";
  const std::string steel_kpa = "# NOTE: ACIER 4 modulus 200000000 reads as stresses in kPa; the grade is scaled from "
                                "them into the deck's.\n";
  // Traced: a 3e7 concrete scales fire material 18000, 30 by 1000. A 200000 steel is taken as MPa
  // and scaled to 2e8, 5e5 with no steel note, while a 2e8 steel is already kPa and stays as it
  // is. A 3e4 deck brings a kPa steel down to 200000, 500. Modulus 7 and the mixed concretes keep
  // the MPa figures unchanged.
  const std::vector<Case> cases{
      {{3e7}, 200000, 500, kpa, "", "18000000, 30000", "200000000, 500000"},
      {{3e7}, 2e8, 5e5, kpa, steel_kpa, "18000000, 30000", "200000000, 500000"},
      {{3e4}, 2e8, 5e5, kMpaNote, steel_kpa, "18000, 30", "200000, 500"},
      {{3e4}, 7, 500, kMpaNote,
       "# NOTE: ACIER 4 modulus 7 tells no unit (about 2e5: MPa, 2e8: kPa, 2e11: Pa) -- taken as MPa.\n", "18000, 30",
       "7, 500"},
      {{3e4, 3e7}, 200000, 500,
       "# NOTE: the heated bars' concrete modulus [30000, 30000000] tells no unit system (about 3e4: MN and MPa, 3e7: kN "
       "and kPa, 3e10: N and Pa) -- the fire solve takes the loads as MN and the fire materials in MPa, unscaled.\n",
       "", "18000, 30", "200000, 500"},
  };
  const std::string header = "\n# ===== EXEC INCENDIE 5 -- transient thermal (90 min) + fire_solve (manual ch.12) =====\n";
  for (const auto& c : cases) {
    auto deck = fire_deck();
    // Dropping the FEU temperature removes its note, which would otherwise sit between the header
    // and the unit note that the prefix check expects.
    deck.feu_defs[0].temperature.reset();
    deck.model.materials.clear();
    // Concrete k+1 goes to the k-th bar. fire_deck has two bars, so at most two concretes fit, and
    // with two the bars' moduli disagree.
    for (std::size_t k = 0; k < c.concrete.size(); ++k) {
      brq_model::Material concrete;
      concrete.id = static_cast<std::int64_t>(k + 1);
      concrete.e = c.concrete[k];
      deck.model.materials.push_back(concrete);
      deck.model.bars[k].material = concrete.id;
    }
    deck.acier_defs[0].e = c.steel_e;
    deck.acier_defs[0].fyk = c.steel_fyk;
    const auto out = fire(deck);
    // Only the header and unit note are compared exactly; the rest is checked by searching for the
    // steel and fire material lines.
    EXPECT_EQ(out.substr(0, header.size() + c.unit_note.size()), header + c.unit_note);
    const std::string steel = c.steel_note + "_steel_4 = brasquel.steel_fire_reinforcing(" + c.steel + ", \"N_hot\")\n";
    // Any steel note must come directly before the steel call, since both are searched as one
    // string.
    EXPECT_NE(out.find(steel), std::string::npos) << out;
    EXPECT_NE(out.find("_fmat_3 = brasquel.fire_material(\"siliceous\", 3, 2500, " + c.fmat + ")\n"), std::string::npos)
        << out;
  }
}

}  // namespace
