/*
 * Tests for `validate`, which checks a `Model` and returns an `Index` of positions by id, or
 * throws a `ModelError` carrying a kind and an exact message. A small base model is built once per
 * case, changed by a mutation lambda, and then validated. `kFailures` pairs each mutation with the
 * kind and text the first failing check must report. `kPasses` lists mutations that must be
 * accepted. Separate tests cover a parabolic section whose reciprocal touches zero, the positions
 * in the returned index, `check_translational_restraint` on NaN springs, and `validate_load_case`
 * given an index built for a larger model.
 */
#include "brq_model/validate.hpp"

#include "brq_model/builder.hpp"
#include "brq_model/number_text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <limits>
#include <numbers>
#include <string>

namespace brq_model {
namespace {

// Messages print these as NaN, inf and -inf, so the expected texts below spell them that way.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Kind = ModelError::Kind;

// Sets only the four properties every option may need, through designated initialisers. Every
// other `Props` field keeps its default, which the "optional fields" pass shows is accepted when
// left alone.
Props props(double sx, double ix, double iy, double iz) { return Props{.sx = sx, .ix = ix, .iy = iy, .iz = iz}; }

// Two bars 1-2 (length 4, along x) and 2-3 (length 3, along z), fixed at node 1; material 2 has
// no thermal coefficient. Load case 7 holds one valid load of most kinds.
Model base_model() {
  // Nodes, materials, the section and the bar are numbered as they are added, which is why the
  // bars below can name nodes 1 to 3, section 1 and materials 1 and 2, and why the messages quote
  // those ids.
  ModelBuilder b;
  b.add_node(0, 0, 0);
  b.add_node(4, 0, 0);
  b.add_node(4, 0, 3);
  Material steel;
  steel.e = 2.1e11;
  steel.nu = 0.3;
  steel.rho = 7850;
  steel.alpha_temp = 1.2e-5;
  b.add_material(steel);
  // Only E is set here, so material 2 has no alpha_temp. `Thermal{2, 0, 0, 0}` in case 7 still
  // passes, while `Thermal{2, 0, 1, 0}` is refused, so only a non-zero thermal load needs the
  // coefficient.
  Material concrete;
  concrete.e = 3e10;
  b.add_material(concrete);
  // All four properties equal 1, so the section is valid under Spatiale, Plane and Grill alike
  // until a mutation changes it.
  b.add_section(SectionConstant{props(1, 1, 1, 1)});
  Bar bar;
  bar.n1 = 1;
  bar.n2 = 2;
  bar.section = 1;
  bar.material = 1;
  b.add_bar(bar);
  // The same `Bar` is reused, so bar 2 keeps section 1 from the first assignment and only its
  // nodes and material change.
  bar.n1 = 2;
  bar.n2 = 3;
  bar.material = 2;
  b.add_bar(bar);
  // All six degrees of freedom are blocked on node 1, which satisfies the translational-restraint
  // check. Several mutations clear or weaken exactly this support.
  b.add_support(Support{1, {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
  // Sets the id the next load case receives, which is why every load message reads "case 7".
  b.next.load_case = 7;
  // The nodal force must stay first, because `nodal_force` reads `loads[0]` through `std::get`.
  // Every other load is valid, so each added or altered load is the only fault in its case.
  b.add_load_case().loads = {load::NodalForce{2, {1, 2, 3, 4, 5, 6}},
                             load::BarUniform{1, LoadFrame::Global, {0, 0, -1}},
                             load::BarLinear{1, LoadFrame::Local, {0, 0, 1}, {0, 0, 2}, 0.2, 0.8},
                             load::ImposedStrainLinear{2, 0.0, 1.0, {}, {}},
                             load::Dislocation{2, 0.5, {}},
                             load::ShearDislocation{2, 0.0, 1, 1},
                             load::BarConcentrated{1, LoadFrame::Global, 1.0, {0, 0, -5}},
                             load::SupportDisp{1, {}},
                             load::Thermal{1, 10, 0, 0},
                             load::Thermal{2, 0, 0, 0},
                             load::SelfWeight{}};
  return b.model;
}

// Always id 1 with positive ea and w, so tests vary only the anchors and l0, or overwrite one
// value after the call.
CableElement cable(Id n1, Id n2, double l0) {
  CableElement c;
  c.id = 1;
  c.n1 = n1;
  c.n2 = n2;
  c.l0 = l0;
  c.ea = 1e6;
  c.w = 10;
  return c;
}

// Nodes 1 and 3 are 5 apart (h = 4): a valid hanging cable.
void add_cable(Model& m) { m.cable_elements.push_back(cable(1, 3, 5.1)); }

// Valid only while section 0 is still a `SectionConstant`. `std::get` throws
// `std::bad_variant_access` otherwise, so mutations that replace the section kind never call this
// afterwards.
Props& section_props(Model& m) { return std::get<SectionConstant>(m.sections[0].kind).props; }
load::NodalForce& nodal_force(Model& m) { return std::get<load::NodalForce>(m.load_cases[0].loads[0]); }
// Appends to the one load case, id 7. The base loads stay in front of the appended one.
void add_load(Model& m, Load l) { m.load_cases[0].loads.push_back(l); }
// Under plane and grill, bar 2 turns into the XY plane (along y), as a bar of a plane frame or a
// grillage lies, and the nodal force keeps to the option's components.
void lay_flat(Model& m) { m.nodes[2].pos = {4, 3, 0}; }
// Plane keeps dx, dy and rz active, so the nodal force keeps only components 0, 1 and 5 non-zero.
// Otherwise the nodal-force option check would fire before the fault under test.
void to_plane(Model& m) {
  m.option = AnalysisOption::Plane;
  lay_flat(m);
  nodal_force(m).values = {1, 1, 0, 0, 0, 1};
}
// Grill keeps dz, rx and ry, components 2 to 4. A non-zero fx, fy or rz would be refused, as the
// "grill nodal" failure shows.
void to_grill(Model& m) {
  m.option = AnalysisOption::Grill;
  lay_flat(m);
  nodal_force(m).values = {0, 0, 3, 4, 5, 0};
}

// `what` labels the case in `SCOPED_TRACE`. `mutate` runs on a fresh base model. `kind` and
// `message` must both match the thrown `ModelError`.
struct Failure {
  const char* what;
  std::function<void(Model&)> mutate;
  Kind kind;
  std::string message;
};

// Each entry holds a single fault, except the last three, which plant two faults to pin down which
// check runs first.
const Failure kFailures[] = {
    // index
    {"duplicate node", [](Model& m) { m.nodes.push_back({2, {9, 9, 9}}); }, Kind::Duplicate, "duplicate node id 2"},
    {"duplicate cable element",
     [](Model& m) {
       // Both calls create id 1, so the second push makes a duplicate while each cable is
       // otherwise valid.
       add_cable(m);
       add_cable(m);
     },
     Kind::Duplicate, "duplicate cable element id 1"},
    // materials
    {"E zero", [](Model& m) { m.materials[0].e = 0; }, Kind::Material, "material 1: E must be finite and > 0 (got 0)"},
    {"E infinite", [](Model& m) { m.materials[0].e = kInf; }, Kind::Material,
     "material 1: E must be finite and > 0 (got inf)"},
    {"second material", [](Model& m) { m.materials[1].e = -5; }, Kind::Material,
     "material 2: E must be finite and > 0 (got -5)"},
    {"nu 0.5", [](Model& m) { m.materials[0].nu = 0.5; }, Kind::Material, "material 1: nu must be in (-1, 0.5) (got 0.5)"},
    {"nu -1", [](Model& m) { m.materials[0].nu = -1; }, Kind::Material, "material 1: nu must be in (-1, 0.5) (got -1)"},
    {"nu NaN", [](Model& m) { m.materials[0].nu = kNaN; }, Kind::Material,
     "material 1: nu must be in (-1, 0.5) (got NaN)"},
    {"g_dyn zero", [](Model& m) { m.materials[0].g_dyn = 0; }, Kind::Material,
     "material 1: g_dyn must be finite and > 0 (got 0)"},
    {"rho negative", [](Model& m) { m.materials[0].rho = -1; }, Kind::Material,
     "material 1: rho must be finite and >= 0 (got -1)"},
    {"rho NaN", [](Model& m) { m.materials[0].rho = kNaN; }, Kind::Material,
     "material 1: rho must be finite and >= 0 (got NaN)"},
    {"alpha_temp infinite", [](Model& m) { m.materials[0].alpha_temp = kInf; }, Kind::Material,
     "material 1: alpha_temp must be finite (got inf)"},
    // sections
    {"spatiale ix zero", [](Model& m) { section_props(m).ix = 0; }, Kind::Section,
     "section 1: ix must be > 0 for this option (got 0)"},
    {"plane iz negative",
     [](Model& m) {
       // Plane needs iz, so a negative iz is refused even though the constant section is otherwise
       // complete.
       m.option = AnalysisOption::Plane;
       section_props(m).iz = -2;
     },
     Kind::Section, "section 1: iz must be > 0 for this option (got -2)"},
    {"grill iy zero",
     [](Model& m) {
       // Grill needs iy, so zero is refused here while ix and iz stay 1.
       m.option = AnalysisOption::Grill;
       section_props(m).iy = 0;
     },
     Kind::Section, "section 1: iy must be > 0 for this option (got 0)"},
    {"unrequired sx still finite",
     [](Model& m) {
       // sx is not required under Grill, yet any value it holds must still be finite.
       m.option = AnalysisOption::Grill;
       section_props(m).sx = kNaN;
     },
     Kind::Section, "section 1: sx must be finite (got NaN)"},
    {"sy zero", [](Model& m) { section_props(m).sy = 0; }, Kind::Section, "section 1: sy must be finite and > 0 (got 0)"},
    {"ipol negative", [](Model& m) { section_props(m).ipol = -1; }, Kind::Section,
     "section 1: ipol must be finite and > 0 (got -1)"},
    {"vy infinite", [](Model& m) { section_props(m).vy = kInf; }, Kind::Section, "section 1: vy must be finite (got inf)"},
    {"extz NaN", [](Model& m) { section_props(m).extz = kNaN; }, Kind::Section, "section 1: extz must be finite (got NaN)"},
    {"var lin axis x", [](Model& m) { m.sections[0].kind = SectionVarLin{props(1, 1, 1, 1), props(1, 1, 1, 1), 'x'}; },
     Kind::Unsupported, "unsupported feature: section 1 VAR LIN axis 'x' (must be 'y' or 'z')"},
    {"var lin axis control char",
     [](Model& m) { m.sections[0].kind = SectionVarLin{props(1, 1, 1, 1), props(1, 1, 1, 1), '\n'}; },
     Kind::Unsupported, "unsupported feature: section 1 VAR LIN axis '\\n' (must be 'y' or 'z')"},
    {"var lin extremity", [](Model& m) { m.sections[0].kind = SectionVarLin{props(1, 1, 1, 1), props(1, 1, 1, 0), 'y'}; },
     Kind::Section, "section 1: ex iz must be > 0 for this option (got 0)"},
    {"var para mid ix", [](Model& m) { m.sections[0].kind = SectionVarPara{props(1, 1, 1, 1), props(1, 0, 1, 1), props(1, 1, 1, 1)}; },
     Kind::Section, "section 1: mi ix must be > 0 for this option (got 0)"},
    // Plane does not use ix: left out at every station it is 0 along the bar, but the reciprocal
    // of a 0 at one station only cannot be interpolated.
    {"var para ix given at two stations under plane",
     [](Model& m) {
       // Only the mid station's ix is 0. Because the reciprocal of 0 cannot be interpolated, the
       // mix is refused, whereas 0 at all three stations would be accepted.
       to_plane(m);
       m.sections[0].kind = SectionVarPara{props(1, 1, 1, 1), props(1, 0, 1, 1), props(1, 1, 1, 1)};
     },
     Kind::Section,
     "section 1: ix must be given at all three stations or left out at all three (got or ix 1, mi ix 0, ex ix 1): a "
     "parabolic variation interpolates its reciprocal"},
    {"var para iz left out under plane",
     [](Model& m) {
       // All three iz are 0, and iz is required under Plane. The origin station is reported, so
       // the per-station check names "or" before "mi" and "ex".
       to_plane(m);
       m.sections[0].kind = SectionVarPara{props(1, 0, 0, 0), props(1, 0, 0, 0), props(1, 0, 0, 0)};
     },
     Kind::Section, "section 1: or iz must be > 0 for this option (got 0)"},
    {"var para reciprocal turning negative inside the bar",
     [](Model& m) {
       // The reciprocals are about 8333, 500 and 244. The parabola through them at xi 0, 0.5 and 1
       // is about 15154 xi² − 23244 xi + 8333, lowest at xi = 23244/30309 ≈ 0.767. It is about
       // −580 there, so iz would turn negative inside the bar even though every station is
       // positive.
       m.sections[0].kind =
           SectionVarPara{props(1, 1, 1, 1.2e-4), props(1, 1, 1, 2e-3), props(1, 1, 1, 4.1e-3)};
     },
     Kind::Section,
     "section 1: iz must stay > 0 along the bar, but interpolated through its reciprocals from or iz 0.00012, mi iz "
     "0.002, ex iz 0.0041 it leaves the positive range near xi = 0.767"},
    {"var para shear area turning negative inside the bar",
     [](Model& m) {
       // Gives the shear area sy the same three values as the iz case above, showing that shear
       // areas go through the same reciprocal test and are reported at the same xi.
       SectionVarPara s{props(1, 1, 1, 1), props(1, 1, 1, 1), props(1, 1, 1, 1)};
       s.or_.sy = 1.2e-4;
       s.mi.sy = 2e-3;
       s.ex.sy = 4.1e-3;
       m.sections[0].kind = s;
     },
     Kind::Section,
     "section 1: sy must stay > 0 along the bar, but interpolated through its reciprocals from or sy 0.00012, mi sy "
     "0.002, ex sy 0.0041 it leaves the positive range near xi = 0.767"},
    // 1/1e-308 is finite but four times it is not: the interpolation would overflow at mid-span.
    {"var para station too small to interpolate",
     [](Model& m) { m.sections[0].kind = SectionVarPara{props(1, 1, 1, 1), props(1e-308, 1, 1, 1), props(1, 1, 1, 1)}; },
     Kind::Section,
     "section 1: sx must stay > 0 along the bar, but interpolated through its reciprocals from or sx 1, mi sx 0." +
         std::string(307, '0') + "1, ex sx 1 it leaves the positive range near xi = 0.500"},
    {"var para station too small to invert",
     [](Model& m) { m.sections[0].kind = SectionVarPara{props(1, 1, 1, 1), props(5e-324, 1, 1, 1), props(1, 1, 1, 1)}; },
     Kind::Section,
     "section 1: sx must stay > 0 along the bar, but interpolated through its reciprocals from or sx 1, mi sx 0." +
         std::string(323, '0') + "5, ex sx 1 it leaves the positive range near xi = 0.500"},
    // warping sections
    {"warping unknown section", [](Model& m) { m.warping_sections.push_back({9, 1.0, 0.0}); }, Kind::Section,
     "section 9: warping_sections references an unknown section id"},
    {"warping iw zero", [](Model& m) { m.warping_sections.push_back({1, 0.0, 0.0}); }, Kind::Section,
     "section 1: warping constant iw must be finite and > 0 (got 0)"},
    {"warping beta_x NaN", [](Model& m) { m.warping_sections.push_back({1, 1.0, kNaN}); }, Kind::Section,
     "section 1: warping beta_x must be finite (got NaN)"},
    // node coordinates
    {"NaN coordinate", [](Model& m) { m.nodes[2].pos.y = kNaN; }, Kind::NodeCoordinate,
     "node 3 coordinates must be finite (got x=4, y=NaN, z=3)"},
    // An infinite coordinate would make len_tol infinite and every bar "zero length".
    {"infinite coordinate of an unused node", [](Model& m) { m.nodes.push_back({9, {kInf, 0, 0}}); },
     Kind::NodeCoordinate, "node 9 coordinates must be finite (got x=inf, y=0, z=0)"},
    // bars
    {"bar roll angle NaN", [](Model& m) { m.bars[1].beta = kNaN; }, Kind::BarValue, "bar 2: beta must be finite (got NaN)"},
    {"bar origin offset infinite", [](Model& m) { m.bars[0].ecc_or = Vec3{0, kInf, 0}; }, Kind::BarValue,
     "bar 1: ecc_or must be finite (got x=0, y=inf, z=0)"},
    {"bar extremity offset NaN", [](Model& m) { m.bars[0].ecc_ex = Vec3{0.1, 0, kNaN}; }, Kind::BarValue,
     "bar 1: ecc_ex must be finite (got x=0.1, y=0, z=NaN)"},
    {"soil modulus NaN", [](Model& m) { m.bars[0].soil = SoilProps{1, 1, 1, kNaN}; }, Kind::BarValue,
     "bar 1: soil kmx must be finite (got NaN)"},
    {"soil zone modulus infinite",
     [](Model& m) { m.bars[0].soil_zones = {{SoilProps{1, 1, 1, 1}, 2}, {SoilProps{1, kInf, 1, 1}, 4}}; },
     Kind::BarValue, "bar 1: soil_zones zone 1 kfy must be finite (got inf)"},
    {"bar missing origin", [](Model& m) { m.bars[0].n1 = 5; }, Kind::BarMissingNode, "bar 1 references missing node 5"},
    {"bar missing extremity", [](Model& m) { m.bars[0].n2 = 6; }, Kind::BarMissingNode,
     "bar 1 references missing node 6"},
    {"bar missing section", [](Model& m) { m.bars[0].section = 4; }, Kind::BarMissingSection,
     "bar 1 references missing section 4"},
    {"bar missing material", [](Model& m) { m.bars[1].material = 4; }, Kind::BarMissingMaterial,
     "bar 2 references missing material 4"},
    {"bar on one node", [](Model& m) { m.bars[0].n2 = 1; }, Kind::ZeroLengthBar, "bar 1 has zero length"},
    {"coincident nodes in a kilometre model",
     [](Model& m) {
       // Node 1 is moved 3000 away, so bar 1 becomes 3004 long and the model far larger. Bar 2's
       // nodes then coincide exactly, and bar 2 must still be caught despite the larger model.
       m.nodes[0].pos = {-3000, 0, 0};
       m.nodes[2].pos = m.nodes[1].pos;
     },
     Kind::ZeroLengthBar, "bar 2 has zero length"},
    {"all nodes coincide",
     [](Model& m) {
       // Both bars collapse to a point. The message names bar 1, the first bar in the list.
       for (Node& n : m.nodes) n.pos = {1, 1, 1};
     },
     Kind::ZeroLengthBar, "bar 1 has zero length"},
    {"soil zones repeat an end",
     [](Model& m) { m.bars[0].soil_zones = {{SoilProps{}, 2}, {SoilProps{}, 2}}; }, Kind::Unsupported,
     "unsupported feature: bar 1 soil_zones must be strictly ascending within (0, L]; zone 1 ends at 2 (after 2)"},
    {"soil zone at the origin", [](Model& m) { m.bars[0].soil_zones = {{SoilProps{}, 0}}; }, Kind::Unsupported,
     "unsupported feature: bar 1 soil_zones must be strictly ascending within (0, L]; zone 0 ends at 0 (after 0)"},
    {"soil zone NaN", [](Model& m) { m.bars[0].soil_zones = {{SoilProps{}, 1}, {SoilProps{}, kNaN}}; },
     Kind::Unsupported,
     "unsupported feature: bar 1 soil_zones must be strictly ascending within (0, L]; zone 1 ends at NaN (after 1)"},
    {"soil zones short of the end", [](Model& m) { m.bars[0].soil_zones = {{SoilProps{}, 2}, {SoilProps{}, 3.9}}; },
     Kind::Unsupported, "unsupported feature: bar 1 soil_zones last zone ends at 3.9 but must reach the bar length 4"},
    {"soil with shear area even with zero moduli",
     [](Model& m) {
       // Default `SoilProps` has all moduli zero, yet its presence alone counts as a foundation
       // when combined with a shear area.
       m.bars[0].soil = SoilProps{};
       section_props(m).sy = 0.8;
     },
     Kind::Unsupported,
     "unsupported feature: bar 1 combines a Winkler foundation with reduced shear sections (sy/sz), which is not "
     "allowed"},
    {"soil zones with shear area at a varying station",
     [](Model& m) {
       // The shear area appears only at the extremity station of a linear section shared by both
       // bars. The soil zones sit on bar 2, so bar 2 is the one named.
       Props ex = props(1, 1, 1, 1);
       ex.sz = 0.5;
       m.sections[0].kind = SectionVarLin{props(1, 1, 1, 1), ex, 'z'};
       m.bars[1].soil_zones = {{SoilProps{1, 1, 1, 1}, 3}};
     },
     Kind::Unsupported,
     "unsupported feature: bar 2 combines a Winkler foundation with reduced shear sections (sy/sz), which is not "
     "allowed"},
    {"soil with eccentricity",
     [](Model& m) {
       // The soil moduli and the offset need not both be non-zero everywhere: an offset at the
       // extremity end alone is enough to refuse the combination.
       m.bars[0].soil = SoilProps{1, 1, 1, 0};
       m.bars[0].ecc_ex = Vec3{0, 0, 0.1};
     },
     Kind::Unsupported,
     "unsupported feature: bar 1 combines an eccentric rigid link (EXC) with a Winkler foundation, which is not "
     "supported (the foundation would attach at bar-end, not node, DOFs)"},
    // Rolled by an angle that is not a multiple of pi, a bar of a Plane or Grill model bends through
    // the other inertia too.
    {"plane bar rolled without iy",
     [](Model& m) {
       // Under Plane iy is normally unused. A roll of 0.3 rad mixes in the other bending plane, so
       // iy becomes required for this bar.
       to_plane(m);
       section_props(m).iy = 0;
       m.bars[0].beta = 0.3;
     },
     Kind::Section, "section 1: iy must be > 0 for bar 1, whose roll angle 0.3 is not a multiple of pi (got 0)"},
    {"grill bar rolled a quarter turn without iz at one linear station",
     [](Model& m) {
       // Grill normally needs iy, not iz. Rolled by −pi/2, bar 2 bends through iz, and the
       // extremity station's iz of 0 is refused. The angle is printed with all its digits.
       to_grill(m);
       m.sections[0].kind = SectionVarLin{props(1, 1, 1, 1), props(1, 1, 1, 0), 'y'};
       m.bars[1].beta = -std::numbers::pi / 2;
     },
     Kind::Section,
     "section 1: ex iz must be > 0 for bar 2, whose roll angle -1.5707963267948966 is not a multiple of pi (got 0)"},
    {"rolled plane bar whose parabolic iy turns negative inside it",
     [](Model& m) {
       // ix is 0 at all three stations, which Plane allows. Only iy, required because of the roll
       // of 2 rad, carries the same reciprocal dip as the iz cases, found again near xi 0.767.
       to_plane(m);
       m.sections[0].kind = SectionVarPara{props(1, 0, 1.2e-4, 1), props(1, 0, 2e-3, 1), props(1, 0, 4.1e-3, 1)};
       m.bars[0].beta = 2;
     },
     Kind::Section,
     "section 1: iy must stay > 0 along bar 1, whose roll angle 2 is not a multiple of pi, but interpolated through "
     "its reciprocals from or iy 0.00012, mi iy 0.002, ex iy 0.0041 it leaves the positive range near xi = 0.767"},
    // Out of the XY plane, the option's degrees of freedom reach every action of a bar: its axial
    // force and both bending planes under a grillage's vertical loads, its torsion and out-of-plane
    // bending under a plane frame's.
    {"vertical bar of a plane frame without ix",
     [](Model& m) {
       // `to_plane` laid node 3 at (4, 3, 0). Moving it back to (4, 0, 3) makes bar 2 vertical,
       // out of the XY plane.
       to_plane(m);
       m.nodes[2].pos = {4, 0, 3};
       section_props(m).ix = 0;
     },
     Kind::Section, "section 1: ix must be > 0 for bar 2, whose chord leaves the XY plane (got 0)"},
    {"sloping grillage bar without sx",
     [](Model& m) {
       // After `lay_flat`, node 3 is at (4, 3, 0.3), so bar 2 rises 0.3 over 3, far above the
       // rounding slope that the passes allow.
       to_grill(m);
       m.nodes[2].pos.z = 0.3;
       section_props(m).sx = 0;
     },
     Kind::Section, "section 1: sx must be > 0 for bar 2, whose chord leaves the XY plane (got 0)"},
    {"plane bar whose end offset tilts its chord, without iy",
     [](Model& m) {
       // Only the extremity offset has a z component, so bar 1's chord runs from z 0 to z 0.5
       // although both of its nodes lie in the plane.
       to_plane(m);
       section_props(m).iy = 0;
       m.bars[0].ecc_ex = Vec3{0, 0, 0.5};
     },
     Kind::Section, "section 1: iy must be > 0 for bar 1, whose chord leaves the XY plane (got 0)"},
    {"grillage bar out of the plane whose parabolic iz turns negative inside it",
     [](Model& m) {
       // Node 3 at (4, 3, 1) takes bar 2 out of the plane, so the unused iz is required along it,
       // and its reciprocal dip is reported near xi 0.767.
       to_grill(m);
       m.nodes[2].pos.z = 1;
       m.sections[0].kind = SectionVarPara{props(1, 1, 1, 1.2e-4), props(1, 1, 1, 2e-3), props(1, 1, 1, 4.1e-3)};
     },
     Kind::Section,
     "section 1: iz must stay > 0 along bar 2, whose chord leaves the XY plane, but interpolated through its "
     "reciprocals from or iz 0.00012, mi iz 0.002, ex iz 0.0041 it leaves the positive range near xi = 0.767"},
    // supports
    {"support missing node", [](Model& m) { m.supports[0].node = 8; }, Kind::SupportMissingNode,
     "support references missing node 8"},
    {"spring NaN",
     [](Model& m) {
       // Stiffness components run kx, ky, kz, krx, kry, krz, as the reported names for indices 0
       // and 5 show.
       SupportElasticDiag k;
       k.stiffness[0] = kNaN;
       m.supports[0].kind = k;
     },
     Kind::SupportStiffness, "support on node 1: stiffness kx must be finite (got NaN)"},
    {"rotational spring infinite",
     [](Model& m) {
       // Index 0 is a finite translational spring, so only the infinite rotational spring at index
       // 5 is at fault.
       SupportElasticDiag k;
       k.stiffness[0] = 1e6;
       k.stiffness[5] = kInf;
       m.supports[0].kind = k;
     },
     Kind::SupportStiffness, "support on node 1: stiffness krz must be finite (got inf)"},
    {"full spring matrix entry infinite",
     [](Model& m) {
       // A packed entry of −inf is reported by its packed position, not by a component name.
       SupportElasticFull k;
       k.packed[0] = 1e6;
       k.packed[3] = -kInf;
       m.supports[0].kind = k;
     },
     Kind::SupportStiffness, "support on node 1: stiffness matrix packed entry 3 must be finite (got -inf)"},
    {"support frame angle NaN", [](Model& m) { m.supports[0].rot_alpha = kNaN; }, Kind::SupportFrame,
     "support on node 1: rot_alpha must be finite (got NaN)"},
    {"support frame angle infinite", [](Model& m) { m.supports[0].rot_alpha = -kInf; }, Kind::SupportFrame,
     "support on node 1: rot_alpha must be finite (got -inf)"},
    // cable elements
    {"cable under grill before its values",
     [](Model& m) {
       // The anchor node 99 is missing and l0 is NaN, yet the option check on cables is the one
       // reported, so it comes before the cable's values and nodes.
       m.option = AnalysisOption::Grill;
       m.cable_elements.push_back(cable(1, 99, kNaN));
     },
     Kind::Unsupported,
     "unsupported feature: cable elements require the SPATIALE option (a catenary needs dx, dy, dz and the global -Z "
     "weight; Grill auto-blocks some of them — docs/21 s.5.4 rule 11)"},
    {"cable l0 before ea",
     [](Model& m) {
       // Both values are NaN and l0 is reported. Together with the case below, where ea is
       // reported before a negative l0, this shows finiteness is checked before the ranges.
       add_cable(m);
       m.cable_elements[0].l0 = kNaN;
       m.cable_elements[0].ea = kNaN;
     },
     Kind::CableElement, "cable element 1: l0 must be finite (got NaN)"},
    {"cable w infinite",
     [](Model& m) {
       // Only w is changed, so the infinite weight is the lone fault.
       add_cable(m);
       m.cable_elements[0].w = kInf;
     },
     Kind::CableElement, "cable element 1: w must be finite (got inf)"},
    {"cable ea before l0",
     [](Model& m) {
       // ea of 0 is reported ahead of l0 of −1, so among the range checks ea comes first.
       add_cable(m);
       m.cable_elements[0].ea = 0;
       m.cable_elements[0].l0 = -1;
     },
     Kind::CableElement, "cable element 1: ea must be > 0 (got 0)"},
    {"cable l0 negative",
     [](Model& m) {
       // A finite negative l0 passes the finiteness check and is refused by the positivity check.
       add_cable(m);
       m.cable_elements[0].l0 = -1;
     },
     Kind::CableElement, "cable element 1: l0 must be > 0 (got -1)"},
    {"cable w negative",
     [](Model& m) {
       // w may be 0 but not negative. The weightless taut cable among the passes shows 0 is
       // allowed.
       add_cable(m);
       m.cable_elements[0].w = -0.5;
     },
     Kind::CableElement, "cable element 1: w must be >= 0 (got -0.5)"},
    {"cable missing node", [](Model& m) { m.cable_elements.push_back(cable(1, 9, 5)); }, Kind::CableMissingNode,
     "cable element 1 references missing node 9"},
    {"cable anchors coincide", [](Model& m) { m.cable_elements.push_back(cable(1, 1, 5)); }, Kind::CableElement,
     "cable element 1: anchor nodes 1 and 1 coincide (chord 0 <= len_tol 0.000000005)"},
    // With every node at one point the tolerance is the smallest normal double, not 0.
    {"cable anchors coincide in a model of one point",
     [](Model& m) {
       // Bars are removed first, so no zero-length bar is reported before the cable. All nodes at
       // one point leave the tolerance at the smallest normal double, which the message prints in
       // full.
       m.bars.clear();
       for (Node& n : m.nodes) n.pos = {7, -2, 1};
       m.cable_elements.push_back(cable(1, 2, 5));
     },
     Kind::CableElement,
     "cable element 1: anchor nodes 1 and 2 coincide (chord 0 <= len_tol 0." + std::string(307, '0') +
         "22250738585072014)"},
    {"cable vertical", [](Model& m) { m.cable_elements.push_back(cable(2, 3, 5.1)); }, Kind::CableElement,
     "cable element 1: vertical chord (horizontal projection 0 vs scale 5.1): the (H,V) catenary parameterization "
     "degenerates; vertical hangers are the E10a follow-up"},
    {"cable chord exactly at the stretch limit",
     [](Model& m) {
       // The chord from node 1 to node 3 is 21 = 20 × (1 + 0.05), exactly the stretched length.
       // The limit is refused when reached, not only when exceeded.
       m.nodes[2].pos = {21, 0, 0};
       m.cable_elements.push_back(cable(1, 3, 20));
     },
     Kind::CableElement,
     "cable element 1: chord 21 exceeds the stretched length 21 the linear-elastic catenary admits (l0 = 20, max mean "
     "strain 0.05)"},
    {"cable weightless and slack",
     [](Model& m) {
       // The chord of 5 equals l0, so the cable is slack, and with w = 0 nothing fixes its shape.
       m.cable_elements.push_back(cable(1, 3, 5));
       m.cable_elements[0].w = 0;
     },
     Kind::CableElement,
     "cable element 1: weightless (w = 0) and slack (chord 5 <= l0 5): zero tension, indeterminate geometry — a cable "
     "cannot push"},
    {"cable with unilateral support",
     [](Model& m) {
       // The cable itself is valid. Only the unilateral kind of the one support is at fault.
       add_cable(m);
       m.supports[0].kind = SupportUnilateral{};
     },
     Kind::Unsupported,
     "unsupported feature: cable elements combined with DECOL unilateral supports: no driver couples the uplift "
     "active-set with the cable Newton (rejected by design pending a combined driver; docs/21 s.5.4 charter)"},
    // translational restraint
    {"no supports", [](Model& m) { m.supports.clear(); }, Kind::NoTranslationalRestraint,
     "no support or Winkler foundation restrains any translation: the structure has a rigid-body translation mode "
     "(singular stiffness)"},
    {"rotations only", [](Model& m) { m.supports[0].blocked = {false, false, false, true, true, true}; },
     Kind::NoTranslationalRestraint,
     "no support or Winkler foundation restrains any translation: the structure has a rigid-body translation mode "
     "(singular stiffness)"},
    {"elastic springs absent despite blocked flags", [](Model& m) { m.supports[0].kind = SupportElasticDiag{}; },
     Kind::NoTranslationalRestraint,
     "no support or Winkler foundation restrains any translation: the structure has a rigid-body translation mode "
     "(singular stiffness)"},
    {"elastic springs zero or rotational",
     [](Model& m) {
       // Translational stiffnesses that are zero or absent do not restrain, and the rotational 5s
       // do not count.
       SupportElasticDiag k;
       k.stiffness = {0.0, std::nullopt, 0.0, 5.0, 5.0, 5.0};
       m.supports[0].kind = k;
     },
     Kind::NoTranslationalRestraint,
     "no support or Winkler foundation restrains any translation: the structure has a rigid-body translation mode "
     "(singular stiffness)"},
    {"full spring matrix without translational diagonal",
     [](Model& m) {
       SupportElasticFull k;
       k.packed[1] = 3;   // kxy
       k.packed[15] = 3;  // krx
       m.supports[0].kind = k;
     },
     Kind::NoTranslationalRestraint,
     "no support or Winkler foundation restrains any translation: the structure has a rigid-body translation mode "
     "(singular stiffness)"},
    // load cases
    {"nodal force missing node", [](Model& m) { add_load(m, load::NodalForce{9, {}}); }, Kind::LoadCaseMissingRef,
     "load case 7 references missing node 9"},
    {"support displacement missing node", [](Model& m) { add_load(m, load::SupportDisp{9, {}}); },
     Kind::LoadCaseMissingRef, "load case 7 references missing node 9"},
    {"uniform missing bar", [](Model& m) { add_load(m, load::BarUniform{9, LoadFrame::Global, {}}); },
     Kind::LoadCaseMissingRef, "load case 7 references missing bar 9"},
    {"parabolic missing bar", [](Model& m) { add_load(m, load::BarParabolic{9}); }, Kind::LoadCaseMissingRef,
     "load case 7 references missing bar 9"},
    {"imposed strain missing bar", [](Model& m) { add_load(m, load::ImposedStrain{9}); }, Kind::LoadCaseMissingRef,
     "load case 7 references missing bar 9"},
    {"parabolic strain missing bar", [](Model& m) { add_load(m, load::ImposedStrainParabolic{9}); },
     Kind::LoadCaseMissingRef, "load case 7 references missing bar 9"},
    {"linear missing bar before its range", [](Model& m) { add_load(m, load::BarLinear{9, {}, {}, {}, 2, 1}); },
     Kind::LoadCaseMissingRef, "load case 7 references missing bar 9"},
    {"thermal missing bar", [](Model& m) { add_load(m, load::Thermal{9, 1, 0, 0}); }, Kind::LoadCaseMissingRef,
     "load case 7 references missing bar 9"},
    {"concentrated missing bar", [](Model& m) { add_load(m, load::BarConcentrated{9}); }, Kind::LoadCaseMissingRef,
     "load case 7 references missing bar 9"},
    {"dislocation missing bar", [](Model& m) { add_load(m, load::Dislocation{9}); }, Kind::LoadCaseMissingRef,
     "load case 7 references missing bar 9"},
    {"second case quotes its own id",
     [](Model& m) {
       // A second case with id 8 holds a fault, and the message quotes 8, not the first case's 7.
       LoadCase lc;
       lc.id = 8;
       lc.loads = {load::ShearDislocation{9}};
       m.load_cases.push_back(lc);
     },
     Kind::LoadCaseMissingRef, "load case 8 references missing bar 9"},
    {"plane nodal fz",
     [](Model& m) {
       // fz is component 2, inactive under Plane. Here it is the only non-zero component.
       m.option = AnalysisOption::Plane;
       nodal_force(m).values = {0, 0, 1, 0, 0, 0};
     },
     Kind::Unsupported,
     "unsupported feature: nodal force on node 2 (case 7) has a non-zero dz component (1), which is inactive under "
     "Plane"},
    {"plane nodal my NaN",
     [](Model& m) {
       // A NaN ry counts as non-zero and is reported by the option check as Unsupported, so that
       // check runs before the finiteness check of load values.
       m.option = AnalysisOption::Plane;
       nodal_force(m).values = {1, 1, 0, 0, kNaN, 1};
     },
     Kind::Unsupported,
     "unsupported feature: nodal force on node 2 (case 7) has a non-zero ry component (NaN), which is inactive under "
     "Plane"},
    {"grill nodal first of fx fy mz",
     [](Model& m) {
       // Components 0 and 1 are zero, and the non-zero rz at index 5 is the one reported.
       m.option = AnalysisOption::Grill;
       nodal_force(m).values = {0, 0, 1, 1, 1, -2};
     },
     Kind::Unsupported,
     "unsupported feature: nodal force on node 2 (case 7) has a non-zero rz component (-2), which is inactive under "
     "Grill"},
    {"bar linear reversed", [](Model& m) { add_load(m, load::BarLinear{1, {}, {}, {}, 0.8, 0.2}); }, Kind::Unsupported,
     "unsupported feature: bar_linear on bar 1 needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1=0.8, x2=0.2)"},
    {"bar linear beyond the end", [](Model& m) { add_load(m, load::BarLinear{1, {}, {}, {}, 0.5, 1.5}); },
     Kind::Unsupported, "unsupported feature: bar_linear on bar 1 needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1=0.5, x2=1.5)"},
    {"bar linear NaN", [](Model& m) { add_load(m, load::BarLinear{1, {}, {}, {}, kNaN, 1}); }, Kind::Unsupported,
     "unsupported feature: bar_linear on bar 1 needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1=NaN, x2=1)"},
    {"imposed strain linear negative", [](Model& m) { add_load(m, load::ImposedStrainLinear{2, -0.1, 1}); },
     Kind::Unsupported,
     "unsupported feature: imposed_strain_linear on bar 2 needs 0 ≤ x1 ≤ x2 ≤ 1 (got x1=-0.1, x2=1)"},
    {"dislocation beyond the end", [](Model& m) { add_load(m, load::Dislocation{2, 1.5}); }, Kind::Unsupported,
     "unsupported feature: dislocation 'at'=1.5 on bar 2 must be in [0,1]"},
    {"shear dislocation before the origin", [](Model& m) { add_load(m, load::ShearDislocation{2, -0.1}); },
     Kind::Unsupported, "unsupported feature: dislocation 'at'=-0.1 on bar 2 must be in [0,1]"},
    {"concentrated NaN", [](Model& m) { add_load(m, load::BarConcentrated{1, {}, kNaN}); }, Kind::Unsupported,
     "unsupported feature: bar_concentrated 'at'=NaN on bar 1 must be in [0,1]"},
    // load values: a NaN or an infinity anywhere in a load is named with its load
    {"nodal force NaN", [](Model& m) { nodal_force(m).values[3] = kNaN; }, Kind::LoadValue,
     "nodal_force on node 2 (case 7) has a non-finite mx (NaN)"},
    {"uniform load infinite", [](Model& m) { add_load(m, load::BarUniform{2, LoadFrame::Local, {0, -kInf, 0}}); },
     Kind::LoadValue, "bar_uniform on bar 2 (case 7) has a non-finite wy (-inf)"},
    {"linear load end value", [](Model& m) { add_load(m, load::BarLinear{1, {}, {0, 0, 1}, {kNaN, 0, 0}, 0, 0.5}); },
     Kind::LoadValue, "bar_linear on bar 1 (case 7) has a non-finite wx2 (NaN)"},
    {"parabolic load mid value", [](Model& m) { add_load(m, load::BarParabolic{1, {}, {}, {0, kNaN, 0}, {}}); },
     Kind::LoadValue, "bar_parabolic on bar 1 (case 7) has a non-finite wym (NaN)"},
    {"concentrated force", [](Model& m) { add_load(m, load::BarConcentrated{1, {}, 0.5, {0, 0, kInf}}); },
     Kind::LoadValue, "bar_concentrated on bar 1 (case 7) has a non-finite fz (inf)"},
    {"imposed curvature", [](Model& m) { add_load(m, load::ImposedStrain{2, 0, 0, kNaN, 0}); }, Kind::LoadValue,
     "imposed_strain on bar 2 (case 7) has a non-finite kappa_y (NaN)"},
    {"linear imposed strain end", [](Model& m) { add_load(m, load::ImposedStrainLinear{2, 0.1, 0.9, {}, {0, 0, 0, kNaN}}); },
     Kind::LoadValue, "imposed_strain_linear on bar 2 (case 7) has a non-finite e2[3] (NaN)"},
    {"parabolic imposed strain mid", [](Model& m) { add_load(m, load::ImposedStrainParabolic{2, {}, {0, kInf, 0, 0}, {}}); },
     Kind::LoadValue, "imposed_strain_parabolic on bar 2 (case 7) has a non-finite emid[1] (inf)"},
    {"dislocation jump", [](Model& m) { add_load(m, load::Dislocation{2, 0.5, {kNaN, 0, 0, 0}}); }, Kind::LoadValue,
     "dislocation on bar 2 (case 7) has a non-finite jump[0] (NaN)"},
    {"shear dislocation slip", [](Model& m) { add_load(m, load::ShearDislocation{2, 0.5, kNaN, 0}); },
     Kind::LoadValue, "shear_dislocation on bar 2 (case 7) has a non-finite vy (NaN)"},
    {"support displacement", [](Model& m) {
       // `disp` is indexed like the nodal force, so index 3 is reported as rx.
       load::SupportDisp d{1, {}};
       d.disp[3] = -kInf;
       add_load(m, d);
     },
     Kind::LoadValue, "support_disp on node 1 (case 7) has a non-finite rx (-inf)"},
    {"thermal gradient NaN", [](Model& m) { add_load(m, load::Thermal{1, 0, 0, kNaN}); }, Kind::LoadValue,
     "thermal on bar 1 (case 7) has a non-finite gz (NaN)"},
    {"gravity NaN", [](Model& m) { add_load(m, load::SelfWeight{{kNaN, 0, -9.81}}); }, Kind::LoadValue,
     "self_weight (case 7) has a non-finite gx (NaN)"},
    {"thermal gradient without alpha_temp", [](Model& m) { add_load(m, load::Thermal{2, 0, 1, 0}); },
     Kind::Unsupported, "unsupported feature: thermal load on bar 2 but material 2 has no alpha_temp"},
    // the first failing check wins
    {"material before bar",
     [](Model& m) {
       // Bar 1's node 99 is missing and material 2's nu is out of range. The material is reported,
       // so materials are checked before bars.
       m.bars[0].n1 = 99;
       m.materials[1].nu = 0.7;
     },
     Kind::Material, "material 2: nu must be in (-1, 0.5) (got 0.7)"},
    {"bar before support",
     [](Model& m) {
       // The support's node and bar 2's section are both missing. The bar is reported, so bars
       // come before supports.
       m.supports[0].node = 99;
       m.bars[1].section = 99;
     },
     Kind::BarMissingSection, "bar 2 references missing section 99"},
    {"duplicate before everything",
     [](Model& m) {
       // The copy repeats bar id 1. The duplicate is reported ahead of material 1's NaN E, so the
       // id check comes before material checks.
       m.materials[0].e = kNaN;
       m.bars.push_back(m.bars[0]);
     },
     Kind::Duplicate, "duplicate bar id 1"},
};

// Any exception other than `ModelError` escapes the `catch` and fails the test with that
// exception.
TEST(Validate, EachFaultIsReportedWithItsKindAndText) {
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.what);
    Model m = base_model();
    f.mutate(m);
    try {
      validate(m);
      // Reached only if `validate` returns, meaning the planted fault went unnoticed.
      ADD_FAILURE() << "validation passed";
    } catch (const ModelError& e) {
      EXPECT_EQ(e.what(), f.message);
      // Compared as ints so that gtest can print a mismatch of the enum.
      EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(f.kind));
    }
  }
}

// A mutation that must leave the model valid. `what` labels it in the trace.
struct Pass {
  const char* what;
  std::function<void(Model&)> mutate;
};

const Pass kPasses[] = {
    {"the base model", [](Model&) {}},
    {"nu -0.99", [](Model& m) { m.materials[0].nu = -0.99; }},
    {"rho negative zero", [](Model& m) { m.materials[0].rho = -0.0; }},
    {"var lin axis Z", [](Model& m) { m.sections[0].kind = SectionVarLin{props(1, 1, 1, 1), props(2, 2, 2, 2), 'Z'}; }},
    {"var para needs only the properties plane uses",
     [](Model& m) {
       // ix and iy are 0 at all three stations, the way Plane may leave out properties it does not
       // use, while sx and iz vary and stay positive.
       to_plane(m);
       m.sections[0].kind = SectionVarPara{props(1, 0, 0, 1), props(2, 0, 0, 3), props(1, 0, 0, 1)};
     }},
    // A property the option does not use may take any sign along the bar, as a constant's may.
    {"var para unused properties of any sign under grill",
     [](Model& m) {
       // These are the iz values that fail as a parabola under Spatiale. Grill does not use iz or
       // sx, so their sign and shape go unchecked, with sx even negative.
       to_grill(m);
       m.sections[0].kind = SectionVarPara{props(-1, 1, 1, 1.2e-4), props(-1, 1, 1, 2e-3), props(-2, 1, 1, 4.1e-3)};
     }},
    // 1/iz = 1000, 250, 500: convex, lowest 218.75 at xi = 0.625.
    {"var para reciprocal with a positive interior minimum",
     [](Model& m) { m.sections[0].kind = SectionVarPara{props(1, 1, 1, 1e-3), props(1, 1, 1, 4e-3), props(1, 1, 1, 2e-3)}; }},
    {"soil beside soil zones is never read",
     [](Model& m) {
       // The NaN modulus in `soil` would be refused on its own, but zones are given and `soil` is
       // then not checked.
       m.bars[0].soil = SoilProps{kNaN, 0, 0, 0};
       m.bars[0].soil_zones = {{SoilProps{1, 1, 1, 1}, 4}};
     }},
    {"values of an empty load segment are never read", [](Model& m) {
       // x1 = x2 gives a load segment of zero length, so the NaN and infinity in its values are
       // not checked.
       add_load(m, load::BarLinear{1, {}, {kNaN, 0, 0}, {}, 0.5, 0.5});
       add_load(m, load::ImposedStrainLinear{2, 1, 1, {kInf, 0, 0, 0}, {}});
     }},
    // k·pi with pi and the product rounded: the other inertia's share sin²β is below rounding.
    {"plane bars rolled by multiples of pi without iy",
     [](Model& m) {
       // Both multiples of pi keep bars 1 and 2 in-plane, so iy of 0 still passes under Plane.
       to_plane(m);
       section_props(m).iy = 0;
       m.bars[0].beta = std::numbers::pi;
       m.bars[1].beta = -3 * std::numbers::pi;
     }},
    {"grill bar rolled by a million half turns without iz",
     [](Model& m) {
       // 1e6 × pi, rounded, lies far from an exact multiple in absolute terms, yet its sine
       // squared is still judged negligible, so iz of 0 passes.
       to_grill(m);
       section_props(m).iz = 0;
       m.bars[0].beta = 1e6 * std::numbers::pi;
     }},
    {"plane needs neither ix nor iy",
     [](Model& m) {
       // Both ix and iy are left at 0 while the bars lie in the XY plane unrolled.
       to_plane(m);
       section_props(m).ix = 0;
       section_props(m).iy = 0;
     }},
    {"grill needs neither sx nor iz",
     [](Model& m) {
       // A negative iz is accepted, not only a zero one, because Grill does not use it.
       to_grill(m);
       section_props(m).sx = 0;
       section_props(m).iz = -1;
     }},
    // A chord whose slope out of the XY plane is below 1e-8 lies in it up to rounding; offsets
    // alike at both ends move the bar, not its chord.
    {"plane bars moved out of the plane whole, or out of it by rounding",
     [](Model& m) {
       // Equal z offsets at both ends of bar 1 lift the bar but keep its chord level. Node 3's z
       // of 2e-8 over bar 2's horizontal 3 gives a slope of about 6.7e-9, below 1e-8.
       to_plane(m);
       section_props(m).ix = 0;
       section_props(m).iy = 0;
       m.bars[0].ecc_or = m.bars[0].ecc_ex = Vec3{0, 0, 0.5};
       m.nodes[2].pos.z = 2e-8;
     }},
    {"grillage bar out of the plane by rounding",
     [](Model& m) {
       // A slope of about −6.7e-9 below the plane is treated like the positive one.
       to_grill(m);
       section_props(m).sx = 0;
       section_props(m).iz = 0;
       m.nodes[2].pos.z = -2e-8;
     }},
    {"a bar out of the plane with every property",
     [](Model& m) {
       // Bar 2 leaves the plane, but the constant section has every property at 1, so nothing
       // extra is missing.
       to_plane(m);
       m.nodes[2].pos = {4, 0, 3};
     }},
    {"optional fields present and valid",
     [](Model& m) {
       // sy, sz and ipol must be positive when present, while the offsets vy to extz may be
       // negative.
       Props& p = section_props(m);
       p.sy = p.sz = p.ipol = 0.5;
       p.vy = p.wy = p.vz = p.wz = p.exty = p.extz = -0.2;
     }},
    {"warping section", [](Model& m) { m.warping_sections.push_back({1, 2.0, -0.5}); }},
    {"short bar well above the tolerance", [](Model& m) { m.nodes[1].pos = {1e-6, 0, 0}; }},
    {"soil zones within rounding of the length",
     [](Model& m) { m.bars[0].soil_zones = {{SoilProps{}, 2}, {SoilProps{}, 4.000001}}; }},
    {"no bars and no supports",
     [](Model& m) {
       // Without bars, the absence of supports is not refused. The loads are replaced because the
       // base loads name bars 1 and 2.
       m.bars.clear();
       m.supports.clear();
       m.load_cases[0].loads = {load::NodalForce{1, {}}};
     }},
    {"soil alone restrains", [](Model& m) {
       // A Winkler foundation on a bar stands in for supports in the translational-restraint
       // check.
       m.supports.clear();
       m.bars[1].soil = SoilProps{1, 1, 1, 1};
     }},
    {"soil zones alone restrain", [](Model& m) {
       // A single zone ending at bar 1's length of 4 restrains just as `soil` does.
       m.supports.clear();
       m.bars[0].soil_zones = {{SoilProps{1, 1, 1, 1}, 4}};
     }},
    {"elastic spring along y", [](Model& m) {
       // The blocked flags are cleared. A positive translational spring is enough to restrain,
       // regardless of the flags.
       SupportElasticDiag k;
       k.stiffness[1] = 1e6;
       m.supports[0].kind = k;
       m.supports[0].blocked = {};
     }},
    {"full spring matrix kzz", [](Model& m) {
       // In the packing, index 11 is kzz, a translational diagonal entry, so it restrains.
       SupportElasticFull k;
       k.packed[11] = 1e6;
       m.supports[0].kind = k;
     }},
    {"unilateral support blocking dz", [](Model& m) {
       // A unilateral support counts as restraining through its blocked dz.
       m.supports[0].kind = SupportUnilateral{};
       m.supports[0].blocked = {false, false, true, false, false, false};
     }},
    {"hanging cable", add_cable},
    {"weightless taut cable", [](Model& m) {
       // The chord of 5 over l0 of 4.9 is a mean strain of about 0.02, under the 0.05 limit, and
       // taut, so w = 0 is allowed.
       m.cable_elements.push_back(cable(1, 3, 4.9));
       m.cable_elements[0].w = 0;
     }},
    {"bar linear and concentrated at the ends", [](Model& m) {
       // Positions 0 and 1 are inclusive for every positioned load, including the zero-length
       // segments at each end.
       add_load(m, load::BarLinear{1, {}, {}, {}, 0, 0});
       add_load(m, load::BarLinear{1, {}, {}, {}, 1, 1});
       add_load(m, load::BarConcentrated{2, {}, 0});
       add_load(m, load::Dislocation{2, 1});
     }},
};

// The counterpart of the failure test: each mutation is applied to a fresh base model and must not
// throw.
TEST(Validate, ModelsWithinTheRulesPass) {
  for (const Pass& p : kPasses) {
    SCOPED_TRACE(p.what);
    Model m = base_model();
    p.mutate(m);
    EXPECT_NO_THROW(validate(m));
  }
}

// 1/iz = a·((ξ − c)² − dip): a parabola tangent to 0 (dip 0) keeps iz positive, growing without
// bound at c, and passes whichever way the rounding of its lowest value falls (about one vertex in
// three rounds below 0 here); one that truly dips below 0, however little, is refused there.
TEST(Validate, VarParaTangentToZeroPassesAndADipIsRefused) {
  // With dip 0, the reciprocal touches zero at c. For example, a = 1 and c = 0.25 give 1/iz =
  // 0.0625, 0.0625 and 0.5625 at the stations, so iz = 16, 16 and about 1.78. A dip of 1e-9 makes
  // it cross zero near c.
  for (const double dip : {0.0, 1e-9}) {
    for (const double a : {1e-6, 1.0, 1e6}) {
      for (int k = 5; k <= 95; ++k) {
        // At c = 0.5, the reciprocal at the mid station is exactly 0 (times a), so iz there would
        // be 1/0.
        if (k == 50) continue;  // the mid station itself would be infinite
        const double c = k / 100.0;
        // Each station's iz is the reciprocal of the parabola at that xi, so the validator's
        // interpolation rebuilds this same parabola.
        const auto station = [&](double xi) { return props(1, 1, 1, 1.0 / (a * ((xi - c) * (xi - c) - dip))); };
        SCOPED_TRACE(testing::Message() << "dip " << dip << ", a " << a << ", c " << c);
        Model m = base_model();
        m.sections[0].kind = SectionVarPara{station(0.0), station(0.5), station(1.0)};
        // Tangent parabolas must pass whichever way the rounding of the vertex value falls.
        if (dip == 0.0) {
          EXPECT_NO_THROW(validate(m));
          continue;
        }
        try {
          validate(m);
          ADD_FAILURE() << "validation passed";
        } catch (const ModelError& e) {
          const std::string text = e.what();
          // `rfind` with position 0 returns 0 only when the text starts with the given prefix.
          EXPECT_EQ(text.rfind("section 1: iz must stay > 0 along the bar", 0), 0u) << text;
          // The reported xi, printed to three decimals, must match c, the vertex of the dipping
          // parabola.
          EXPECT_NE(text.find(fmt("near xi = {}", num_fixed(c, 3))), std::string::npos) << text;
        }
      }
    }
  }
}

// The nodes are listed out of id order, so the index must map each id to its list position rather
// than to the id itself.
TEST(Validate, ReturnsTheIndexOfTheModel) {
  Model m = base_model();
  m.nodes = {{30, {4, 0, 3}}, {10, {0, 0, 0}}, {20, {4, 0, 0}}};
  m.bars[0].n1 = 10;
  m.bars[0].n2 = 20;
  m.bars[1].n1 = 20;
  m.bars[1].n2 = 30;
  m.supports[0].node = 10;
  // Replaced because the base loads name node 2 and node 1, which no longer exist under the new
  // ids.
  m.load_cases[0].loads = {load::NodalForce{20, {}}};
  const Index index = validate(m);
  // Node 30 is listed first, so its position is 0.
  EXPECT_EQ(index.nodes.at(30), 0u);
  EXPECT_EQ(index.nodes.at(10), 1u);
  EXPECT_EQ(index.nodes.at(20), 2u);
  // Ids 2 of the material and of the bar come second in their lists, so both map to position 1.
  EXPECT_EQ(index.materials.at(2), 1u);
  EXPECT_EQ(index.bars.at(2), 1u);
}

// Called on its own, without the finiteness checks that would refuse a NaN spring, a NaN
// translational stiffness counts as present.
TEST(CheckTranslationalRestraint, NaNStiffnessCountsAsRestraining) {
  Model m = base_model();
  SupportElasticDiag k;
  k.stiffness[2] = kNaN;
  m.supports[0].kind = k;
  EXPECT_NO_THROW(check_translational_restraint(m));
  SupportElasticFull full;
  // Entries 1, 11 and 15 are labelled kxy, kzz and krx elsewhere in the file, which places entry 6
  // on kyy in this packing, so the NaN sits on a translational diagonal entry.
  full.packed[6] = kNaN;
  m.supports[0].kind = full;
  EXPECT_NO_THROW(check_translational_restraint(m));
}

}  // namespace
}  // namespace brq_model

namespace brq_model {
namespace {

// The load-case step on its own, with an index of a larger model (a working copy that lost
// bars): a thermal load then points past the bar list, which must not be read.
TEST(ValidateLoadCase, StaleIndexIsRefusedNotRead) {
  // The index records bar 2 at position 1. After the `pop_back`, `small` has only position 0.
  Model big = base_model();
  const Index stale = build_index(big);
  Model small = big;
  small.bars.pop_back();
  LoadCase lc;
  lc.id = 3;
  lc.loads = {load::Thermal{2, 5, 0, 0}};
  // The thermal load on bar 2 resolves to position 1, outside `small.bars`, and must end in
  // `std::out_of_range` instead of a read past the end.
  EXPECT_THROW(validate_load_case(small, stale, lc), std::out_of_range);
  // Bar 1's position, 0, is still valid in `small`, and material 1 has alpha_temp, so this load
  // passes.
  lc.loads = {load::Thermal{1, 5, 0, 0}};  // bar 1 is still at its indexed position
  EXPECT_NO_THROW(validate_load_case(small, stale, lc));
}

}  // namespace
}  // namespace brq_model
