// Lateral-torsional buckling: the uniform-moment closed form through the reduced member and through
// a frame member, the sign of the moment, the mode, the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/buckling.hpp"
#include "frame_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using refusal_table::expect_refusals;
using refusal_table::Refusal;

using namespace brq_analysis::dynamics;
using namespace brq_model;

constexpr double kPi = std::numbers::pi;

// Elastic critical moment of a fork-supported member under uniform moment: π/L·√(EI_weak·GJ)·√(1 +
// π²·EI_w/(L²·GJ)). The tests measure the computed multipliers against it.
double closed_form(double ei_weak, double gj, double ei_w, double l) {
  return kPi / l * std::sqrt(ei_weak * gj) * std::sqrt(1.0 + kPi * kPi * ei_w / (l * l * gj));
}

// IPE 300 in N and m: E 210 GPa, ν 0.3.
constexpr double kE = 210e9, kNu = 0.3;
// Section constants in m², m⁴ and m⁶. kIzWeak is the weak-axis inertia and kIyMajor the major one;
// Girder places them on local y or z.
constexpr double kIzWeak = 6.038e-6, kIyMajor = 8.356e-5, kIt = 2.012e-7, kIw = 1.259e-7, kArea = 5.381e-3;
const double kG = kE / (2.0 * (1.0 + kNu));
// Reference M_cr for the 6 m span, in N·m. The first test pins it near 90.38 kN·m.
const double kIpeMcr = closed_form(kE * kIzWeak, kG * kIt, kE * kIw, 6.0);

// A 6 m member of three collinear bars along X, ends supported, uniform moment `m` about local y
// (or, with the inertias swapped, about local z).
struct Girder {
  frame_fixtures::Builder b;
  // The default m = 1 N·m lets the buckling multiplier read directly as M_cr in N·m.
  explicit Girder(double m = 1.0, bool major_about_z = false) {
    b.model.materials[0].e = kE;
    b.model.materials[0].nu = kNu;
    // The swap puts the major inertia on iz, so the moment must then act about rz; see the axis
    // choice below.
    b.model.sections[0].kind =
        major_about_z ? SectionConstant{Props{.sx = kArea, .ix = kIt, .iy = kIzWeak, .iz = kIyMajor}}
                      : SectionConstant{Props{.sx = kArea, .ix = kIt, .iy = kIyMajor, .iz = kIzWeak}};
    // Warping constants for section 1, carrying Iw. Clearing them is one of the refusals below.
    b.model.warping_sections.push_back(WarpingSection{1, kIw, 0.0});
    // Nodes 1 to 4 sit at x = 0, 2, 4, 6 m, and bars 1 to 3 chain them end to end in the order the
    // member lists rely on.
    for (int i = 0; i <= 3; ++i) b.node(2.0 * i);
    for (int i = 1; i <= 3; ++i) b.bar(i, i + 1);
    // Flags are in dx, dy, dz, rx, ry, rz order. Node 1 blocks all translations and twist and
    // leaves both bending rotations free. Node 4 also frees dx, so the member has fork ends and is
    // held axially at one end only.
    b.support(1, Flags6{true, true, true, true, false, false});
    b.support(4, Flags6{false, true, true, true, false, false});
    const std::size_t axis = major_about_z ? 5 : 4;
    // Equal and opposite end moments on component 4 (ry) or 5 (rz) give a uniform moment m over
    // the whole 6 m.
    b.load_case({frame_fixtures::nodal(1, axis, m), frame_fixtures::nodal(4, axis, -m)});
  }
};

TEST(LateralTorsional, UniformMomentMatchesTheClosedForm) {
  EXPECT_NEAR(kIpeMcr / 1e3, 90.38, 5e-3);
  // Reduced member with 20 elements and the IPE rigidities EI_weak, GJ and EI_w.
  const BucklingMode reduced = ltb_critical_uniform_moment(20, kE * kIzWeak, kG * kIt, kE * kIw, 0.0, 6.0);
  EXPECT_NEAR(reduced.factor / kIpeMcr, 1.0, 1e-4);
  EXPECT_TRUE(reduced.warping_admitted);
  // The shape has 21 nodes of four DOFs each. The fork indices below put w at offset 0 and φ at
  // offset 2 of each node.
  ASSERT_EQ(reduced.shape.size(), 84u);
  // Fork ends: w and φ are zero at both end nodes.
  for (std::size_t i : {0u, 2u, 80u, 82u}) EXPECT_EQ(reduced.shape[i], 0.0);
  // Exactly one entry equals 1 and no entry exceeds 1 in magnitude, so the mode is scaled by its
  // largest entry.
  EXPECT_EQ(std::count(reduced.shape.begin(), reduced.shape.end(), 1.0), 1);
  for (double v : reduced.shape) EXPECT_LE(std::fabs(v), 1.0);

  const std::vector<std::int64_t> member{1, 2, 3};
  // The frame path takes bars 1 to 3 as the member and load case 0 as the reference state.
  const BucklingMode framed = lateral_torsional_buckling(Girder().b.model, member, 0);
  EXPECT_NEAR(framed.factor / kIpeMcr, 1.0, 1e-4);
  // 484 entries fit forty reduced elements per bar: 3 bars give 121 nodes of four DOFs each. The
  // member-order refusal below fits the same count.
  EXPECT_EQ(framed.shape.size(), 4u * 121u);
  // A reversed moment on the doubly symmetric section gives the same multiplier.
  EXPECT_NEAR(lateral_torsional_buckling(Girder(-1.0).b.model, member, 0).factor, framed.factor,
              1e-9 * framed.factor);
  // With iy the smaller inertia the weak axis is y and the major-axis moment is Mz.
  EXPECT_NEAR(lateral_torsional_buckling(Girder(1.0, true).b.model, member, 0).factor / kIpeMcr, 1.0, 1e-4);
  // With 2 kN·m the multiplier halves.
  EXPECT_NEAR(lateral_torsional_buckling(Girder(2e3).b.model, member, 0).factor * 2e3, framed.factor,
              1e-9 * framed.factor);
}

// Fork conditions only at the member's ends: a frame support on an interior joint, here blocking its
// lateral translation and twist, leaves the reduced member free there.
TEST(LateralTorsional, InteriorFrameSupportsAreNotRestraints) {
  const std::vector<std::int64_t> member{1, 2, 3};
  const double free_joints = lateral_torsional_buckling(Girder().b.model, member, 0).factor;
  Girder braced;
  // Only dy and rx are blocked, which are the lateral translation and the twist for a member
  // bending about y. The multiplier must match the unbraced one to 1e-12.
  braced.b.support(2, Flags6{false, true, false, true, false, false});
  braced.b.support(3, Flags6{false, true, false, true, false, false});
  EXPECT_NEAR(lateral_torsional_buckling(braced.b.model, member, 0).factor / free_joints, 1.0, 1e-12);
}

// Under axial compression the Wagner term N·i0² counts, with i0² = ipol/A and ipol = iy + iz when
// the section gives none.
TEST(LateralTorsional, PolarInertiaDefaultsToTheSumOfTheInertias) {
  const std::vector<std::int64_t> member{1, 2, 3};
  auto with_ipol = [&](std::optional<double> ipol) {
    Girder g;
    std::get<SectionConstant>(g.b.model.sections[0].kind).props.ipol = ipol;
    // A force of −2e5 N along dx at node 4 pushes toward node 1, which holds dx. The member is
    // therefore compressed and the Wagner term applies.
    g.b.model.load_cases[0].loads.push_back(frame_fixtures::nodal(4, 0, -2e5));
    return lateral_torsional_buckling(g.b.model, member, 0).factor;
  };
  const double absent = with_ipol(std::nullopt);
  // An omitted ipol and an explicit iy + iz must give bit-identical multipliers.
  EXPECT_EQ(absent, with_ipol(kIyMajor + kIzWeak));
  // Doubling ipol doubles i0², so under the same compression the multiplier drops.
  EXPECT_LT(with_ipol(2.0 * (kIyMajor + kIzWeak)), absent);
  // The compressed girder must buckle at a lower multiplier than the girder under moment alone.
  EXPECT_LT(absent, lateral_torsional_buckling(Girder().b.model, member, 0).factor);
}

TEST(LateralTorsional, OneElementIsAccepted) {
  const BucklingMode one = ltb_critical_uniform_moment(1, 1.0, 1.0, 1.0, 0.0, 1.0);
  // With a single element on a unit problem, the test asks only that the multiplier land above the
  // exact value.
  EXPECT_GT(one.factor, closed_form(1.0, 1.0, 1.0, 1.0));
}

// In N·mm a girder's M_cr lies far above 1e9; its eigenvalue 1/M_cr is still a multiplier.
TEST(LateralTorsional, LargeCriticalMomentInNewtonMillimetres) {
  // Units are N and mm: E and G in N/mm², inertias in mm⁴, Iw in mm⁶ and L in mm. Forty elements
  // must still recover M_cr to 1e-4.
  const double ei = 210000.0 * 1.5e8, gj = 80769.0 * 6e6, eiw = 210000.0 * 8e13, l = 10275.0;
  const double expected = closed_form(ei, gj, eiw, l);
  EXPECT_NEAR(expected, 2.46e9, 0.01e9);
  EXPECT_NEAR(ltb_critical_uniform_moment(40, ei, gj, eiw, 0.0, l).factor / expected, 1.0, 1e-4);
}

TEST(LateralTorsional, Refusals) {
  // Prefix shared by every member-level refusal. The validation refusals expect only "model error:
  // ".
  const std::string u = "assembly error: unsupported: ";
  const std::vector<std::int64_t> member{1, 2, 3};
  // Each variant starts from the default girder and applies exactly one change, so each case
  // departs from a working member in one respect.
  auto girder_with = [](const std::function<void(Model&)>& change) {
    Girder g;
    change(g.b.model);
    return g.b.model;
  };
  auto props_with = [&](const std::function<void(Props&)>& change) {
    return girder_with([&](Model& m) { change(std::get<SectionConstant>(m.sections[0].kind).props); });
  };
  auto plane_props_with = [&](const std::function<void(Props&)>& change) {
    Model m = props_with(change);
    // The plane option and the empty load-case list are set together. The iy and ix cases still
    // report the section message, so section checks run before the reference case index is looked
    // at.
    m.option = AnalysisOption::Plane;
    m.load_cases.clear();
    return m;
  };
  const Model second_section = girder_with([](Model& m) {
    // Bar 2 gets a copy of section 1 under id 2, so the two sections differ only by id.
    m.sections.push_back(m.sections[0]);
    m.sections.back().id = 2;
    m.bars[1].section = 2;
  });
  const Model variable = girder_with([](Model& m) {
    const Props p = std::get<SectionConstant>(m.sections[0].kind).props;
    // A linear variation between identical end props is still refused, so the variant kind alone
    // triggers the refusal.
    m.sections[0].kind = SectionVarLin{p, p};
  });
  const Model no_warping = girder_with([](Model& m) { m.warping_sections.clear(); });
  // Moving node 2 onto node 1 makes bar 1 zero-length.
  const Model degenerate = girder_with([](Model& m) { m.nodes[1].pos = m.nodes[0].pos; });
  // Lifting node 3 by 0.5 m off the X axis breaks collinearity.
  const Model bent = girder_with([](Model& m) { m.nodes[2].pos.y = 0.5; });
  const Model unsupported_end = girder_with([](Model& m) {
    // Drops node 4's support, which was the last one pushed, and supports node 3 instead, leaving
    // one member end free.
    m.supports.pop_back();
    m.supports.push_back(Support{3, Flags6{false, true, true, true, false, false}, SupportRigid{}, std::nullopt});
  });
  const Model unloaded = girder_with([](Model& m) { m.load_cases[0].loads.clear(); });
  // Bar 1 now ends at node 99, which does not exist. The no-bars case uses this model yet expects
  // the empty-member message, so an empty list is refused before validation.
  const Model invalid = girder_with([](Model& m) { m.bars[0].n2 = 99; });
  // Per-element lists of length one and zero for ltb_solve. It takes nine per-element lists, then
  // two restraint lists with one entry more than the element count.
  const std::vector<double> one{1.0}, none;
  const std::vector<bool> ends{true, true}, free_ends{false, false};
  // The expected texts also pin the order of checks. n_elem is reported ahead of a negative
  // ei_weak, a NaN gj fails the > 0 test, and the order counts 4·(n+1): 2000 elements give 8004.
  const std::vector<Refusal> cases{
      {"no bars", [&] { lateral_torsional_buckling(invalid, {}, 0); }, u + "LTB: the member has no bars"},
      {"invalid model", [&] { lateral_torsional_buckling(invalid, member, 0); }, "model error: "},
      {"unknown bar", [] { lateral_torsional_buckling(Girder().b.model, std::vector<std::int64_t>{1, 9}, 0); },
       u + "LTB: unknown bar id 9"},
      {"two sections", [&] { lateral_torsional_buckling(second_section, member, 0); },
       u + "LTB: the member must share one section and one material across all its bars"},
      {"variable section", [&] { lateral_torsional_buckling(variable, member, 0); },
       u + "LTB: the member section must be constant (prismatic) — variable sections are not supported by the "
           "reduced LTB element"},
      {"no warping constants", [&] { lateral_torsional_buckling(no_warping, member, 0); },
       u + "LTB: section 1 has no warping constants (Iw, βx) — add a Model::warping_sections entry; the 12-DOF "
           "frame element cannot form the Wagner term without the warping DOF (diagnostics, not silence)"},
      // The plane option validates only the in-plane inertia: the member checks see the others.
      {"iy", [&] { lateral_torsional_buckling(plane_props_with([](Props& p) { p.iy = 0.0; }), member, 0); },
       u + "LTB: the section needs positive iy and iz (both bending inertias)"},
      {"ix", [&] { lateral_torsional_buckling(plane_props_with([](Props& p) { p.ix = -1.0; }), member, 0); },
       u + "LTB: the section needs a positive ix (St-Venant torsion constant)"},
      {"iy == iz", [&] {
         // iz one ulp below iy is still refused as equal, so a spread that small counts as
         // ambiguous.
         lateral_torsional_buckling(props_with([](Props& p) { p.iz = std::nextafter(p.iy, 0.0); }), member, 0);
       },
       u + "LTB: iy == iz — the major/minor bending axis is ambiguous for this section"},
      {"case", [] { lateral_torsional_buckling(Girder().b.model, std::vector<std::int64_t>{1, 2, 3}, 1); },
       u + "LTB: reference load case 1 out of range"},
      // Validation refuses a zero-length bar before the member checks see it.
      {"zero-length bar", [&] { lateral_torsional_buckling(degenerate, member, 0); }, "model error: "},
      {"reversed order", [] { lateral_torsional_buckling(Girder().b.model, std::vector<std::int64_t>{2, 1}, 0); },
       u + "LTB: the member bars are not connected end-to-end (chain order matters)"},
      {"not straight", [&] { lateral_torsional_buckling(bent, member, 0); },
       u + "LTB: the member is not straight (its bars are not collinear)"},
      {"end not supported", [&] { lateral_torsional_buckling(unsupported_end, member, 0); },
       u + "LTB: both member end nodes must be supported (fork / simply-supported conditions are assumed — "
           "restrain lateral translation and twist at the ends)"},
      {"no moment", [&] { lateral_torsional_buckling(unloaded, member, 0); },
       u + "LTB: no positive critical multiplier — the reference state does not buckle laterally-torsionally"},
      {"n_elem", [] { ltb_critical_uniform_moment(0, -1.0, 1.0, 1.0, 0.0, 1.0); }, u + "LTB: n_elem must be >= 1"},
      {"NaN rigidity", [] { ltb_critical_uniform_moment(4, 1.0, NAN, 1.0, 0.0, 1.0); },
       u + "LTB: ei_weak, gj, ei_w and l must all be > 0"},
      {"zero length", [] { ltb_critical_uniform_moment(4, 1.0, 1.0, 1.0, 0.0, 0.0); },
       u + "LTB: ei_weak, gj, ei_w and l must all be > 0"},
      {"order limit", [] { ltb_critical_uniform_moment(1000000, 1.0, 1.0, 1.0, 0.0, 1.0); },
       u + "LTB: reduced member of order 4000004 exceeds the dense limit of 8000"},
      {"first order above the limit", [] { ltb_critical_uniform_moment(2000, 1.0, 1.0, 1.0, 0.0, 1.0); },
       u + "LTB: reduced member of order 8004 exceeds the dense limit of 8000"},
      {"member order limit", [&] {
         // 51 bars of forty elements each give 2041 nodes, order 8164. Node 52 at the far end is
         // unsupported, so the order limit is checked before the end supports.
         Girder g;
         std::vector<std::int64_t> long_member;
         // Nodes 5 to 52 at x = 8 … 102 m, with bars 4 to 51 continuing the chain.
         for (int i = 4; i <= 51; ++i) g.b.node(2.0 * i);
         for (int i = 4; i <= 51; ++i) long_member.push_back(g.b.bar(i, i + 1).id);
         // Bars 1 to 3 go first, so the chain runs in order from node 1.
         long_member.insert(long_member.begin(), {1, 2, 3});
         lateral_torsional_buckling(g.b.model, long_member, 0);
       },
       u + "LTB: reduced member of order 8164 exceeds the dense limit of 8000"},
      {"empty member", [&] { ltb_solve(none, none, none, none, none, none, none, none, none, {true}, {true}); },
       u + "LTB: empty member"},
      {"short list", [&] { ltb_solve(one, one, none, one, one, one, one, one, one, ends, ends); },
       u + "LTB: every per-element list must hold 1 entries (got 0)"},
      {"short restraints", [&] { ltb_solve(one, one, one, one, one, one, one, one, one, {true}, ends); },
       u + "LTB: every restraint list must hold 2 entries (got 1)"},
      {"unrestrained", [&] { ltb_solve(one, one, one, one, one, one, one, one, one, free_ends, free_ends); },
       u + "LTB: the elastic stiffness is not positive-definite (check restraints / rigidities)"},
  };
  expect_refusals(cases);
}

}  // namespace
