/*
 * Checks emit_load_cases, which writes each load case as lcN = m.load_case(name), with N the
 * case's position in the list, then one call per load and a blank line. The fixtures hold bars 1
 * to 4 with a single unnamed case 1, so each load's line can be compared alone. Other tests cover
 * loads on a bar the model lacks, the quoting of case names, the gravity that self_weight takes
 * from the materials, and, through whole scripts, soil zone lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using namespace brq_st1::emit;
using brq_model::Load;
using brq_model::LoadFrame;
using brq_model::Material;
namespace load = brq_model::load;

// Returns only the load case text of model m, written into a fresh string.
std::string cases_of(const brq_model::Model& m) {
  std::string out;
  emit_load_cases(out, m);
  return out;
}

// One load case over bars 1 to 4.
brq_model::Model with_loads(std::vector<Load> loads) {
  // Four bars and no nodes, yet the expected lines keep loads on nodes 3 and 5.
  brq_model::Model m;
  for (const brq_model::Id id : {1, 2, 3, 4}) {
    m.bars.push_back({});
    m.bars.back().id = id;
  }
  // Id 1 with no name, which the expected header writes as "case 1".
  m.load_cases.push_back({1, std::nullopt, std::move(loads)});
  return m;
}

TEST(EmitLoadCases, OneLinePerLoad) {
  using F3 = brq_model::F3;
  const double nan = std::nan("");
  // BarLinear's last two fields are start and end positions. 0 and 0.9999999999995 count as the
  // whole bar and add no x1/x2, 0.2 and 0.8 are written out, and a NaN start is written as
  // float('nan'). SupportDisp writes only the given components, such as dx=1 and rz=2 for the
  // first and sixth entries.
  const std::vector<std::pair<Load, std::string>> cases{
      {load::NodalForce{3, {1, 2, 3, 4, 5, 6}}, "lc0.nodal_force(nodes[3], fx=1, fy=2, fz=3, mx=4, my=5, mz=6)"},
      {load::BarUniform{4, LoadFrame::Global, F3{0, 0, -10}},
       "lc0.bar_uniform(bars[4], wx=0, wy=0, wz=-10, local=False, projected=False)"},
      {load::BarUniform{4, LoadFrame::Local, F3{}}, "lc0.bar_uniform(bars[4], wx=0, wy=0, wz=0, local=True, projected=False)"},
      {load::BarUniform{4, LoadFrame::Projected, F3{}},
       "lc0.bar_uniform(bars[4], wx=0, wy=0, wz=0, local=False, projected=True)"},
      {load::BarLinear{2, LoadFrame::Global, F3{1, 2, 3}, F3{4, 5, 6}, 0, 0.9999999999995},
       "lc0.bar_linear(bars[2], wx1=1, wy1=2, wz1=3, wx2=4, wy2=5, wz2=6, local=False, projected=False)"},
      {load::BarLinear{2, LoadFrame::Global, F3{}, F3{}, 0.2, 0.8},
       "lc0.bar_linear(bars[2], wx1=0, wy1=0, wz1=0, wx2=0, wy2=0, wz2=0, local=False, projected=False, x1=0.2, x2=0.8)"},
      {load::BarLinear{2, LoadFrame::Global, F3{}, F3{}, nan, 1},
       "lc0.bar_linear(bars[2], wx1=0, wy1=0, wz1=0, wx2=0, wy2=0, wz2=0, local=False, projected=False, "
       "x1=float('nan'), x2=1)"},
      {load::BarParabolic{2, LoadFrame::Local, F3{0, 0, -1}, F3{0, 0, -4}, F3{0, 0, -1}},
       "lc0.bar_parabolic(bars[2], wx0=0, wy0=0, wz0=-1, wxm=0, wym=0, wzm=-4, wx1=0, wy1=0, wz1=-1, local=True, "
       "projected=False)"},
      {load::ImposedStrain{1, 1e-4, 0, 2, 3}, "lc0.imposed_strain(bars[1], eps_x=0.0001, kappa_x=0, kappa_y=2, kappa_z=3)"},
      {load::ImposedStrainLinear{1, 0.25, 0.75, {1, 2, 3, 4}, {5, 6, 7, 8}},
       "lc0.imposed_strain_linear(bars[1], x1=0.25, x2=0.75, e1=[1, 2, 3, 4], e2=[5, 6, 7, 8])"},
      {load::ImposedStrainParabolic{1, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}},
       "lc0.imposed_strain_parabolic(bars[1], e0=[1, 0, 0, 0], emid=[2, 0, 0, 0], e1=[3, 0, 0, 0])"},
      {load::Dislocation{3, 0.25, {0, 0, 0, 0.001}}, "lc0.dislocation(bars[3], at=0.25, jump=[0, 0, 0, 0.001])"},
      {load::ShearDislocation{3, 0.25, 0.002, 0}, "lc0.shear_dislocation(bars[3], at=0.25, vy=0.002, vz=0)"},
      {load::SupportDisp{5, {std::nullopt, std::nullopt, -0.01}}, "lc0.support_disp(nodes[5], dz=-0.01)"},
      {load::SupportDisp{5, {1.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2.0}},
       "lc0.support_disp(nodes[5], dx=1, rz=2)"},
      {load::SupportDisp{5, {}}, "lc0.support_disp(nodes[5], )"},
      {load::Thermal{1, 20, 0, HUGE_VAL}, "lc0.thermal(bars[1], dt=20, gy=0, gz=float('nan'))"},
      {load::SelfWeight{{0, 0, -3}}, "lc0.self_weight(gx=0, gy=0, gz=-3)"},
      {load::BarConcentrated{4, LoadFrame::Local, 0.5, F3{0, 0, -5}},
       "lc0.bar_concentrated(bars[4], at=0.5, fx=0, fy=0, fz=-5, local=True, projected=False)"},
  };
  // Each load sits alone in case 1, so the expected text is the case header, the load's line and
  // the closing blank line.
  for (const auto& [l, line] : cases)
    EXPECT_EQ(cases_of(with_loads({l})), "lc0 = m.load_case(\"case 1\")\n" + line + "\n\n");
}

// bars[9] would stop the script: the loads on a bar the model lacks are left out, with one note.
TEST(EmitLoadCases, LoadsOnAMissingBarAreLeftOut) {
  // Bar 9 appears twice but its note is written once, ahead of the kept load on bar 1.
  const auto on_9 = load::Thermal{9, 20, 0, 0};
  EXPECT_EQ(cases_of(with_loads({on_9, load::Thermal{1, 20, 0, 0}, on_9})),
            "lc0 = m.load_case(\"case 1\")\n# NOTE: load case 1 names bar 9, which the model does not have -- its "
            "loads on it are skipped.\nlc0.thermal(bars[1], dt=20, gy=0, gz=0)\n\n");
}

TEST(EmitLoadCases, HandlesNamesAndEmptyModels) {
  // A model without load cases writes nothing.
  EXPECT_EQ(cases_of(brq_model::Model{}), "");
  brq_model::Model m;
  // The duplicate id 1 still gets its own lc1, and a name replaces "case N". In the third name,
  // double quotes become single quotes while the backslash and the newline are escaped.
  m.load_cases = {{1, std::nullopt, {}}, {1, "b", {}}, {-3, "say \"hi\" C:\\New\n", {}}};
  EXPECT_EQ(cases_of(m), "lc0 = m.load_case(\"case 1\")\n\nlc1 = m.load_case(\"b\")\n\n"
                         "lc2 = m.load_case(\"say 'hi' C:\\\\New\\n\")\n\n");
}

TEST(EmitLoadCases, SelfWeightTakesTheGravityOfTheFirstMassBearingMaterial) {
  // Material with gravity g_dyn and optional density rho; in the expected results, only materials
  // with rho count as mass-bearing.
  const auto mat = [](double g_dyn, brq_model::OptF rho) { return Material{1, std::nullopt, 1, 0.2, rho, g_dyn, {}}; };
  const std::string note = "# NOTE: mass-bearing materials disagree on g_dyn; self_weight uses g_dyn=9.81 -- the static "
                           "self-weight of bars with a different g_dyn is approximate (split the load case per material "
                           "if exactness is needed).\n";
  const std::string sw = "lc0.self_weight(gx=0, gy=0, gz=-9.81)\n";
  struct Case {
    std::vector<Material> materials;
    brq_model::F3 g;
    std::string lines;
  };
  // The expected gz equals the load's gz scaled by g_dyn/9.81 of the first mass-bearing material.
  // So 2*9.81 with g_dyn 10 gives 20, and -9.81 gives -10 through the second material because the
  // first has no rho. With no mass-bearing material, -2 stays -2. Gaps of 5e-12 and 1e-11 between
  // neighbours count as agreement, so no note appears.
  const std::vector<Case> cases{
      {{mat(9.81, 2.5), mat(9.81, 1.0)}, {0, 0, -9.81}, sw},
      {{mat(9.81, 2.5), mat(10, 1.0)}, {0, 0, -9.81}, note + sw},
      {{mat(9.81, std::nullopt), mat(10, 2.5)}, {0, 0, -9.81}, "lc0.self_weight(gx=0, gy=0, gz=-10)\n"},
      {{mat(10, 2.5)}, {0, 0, 2 * 9.81}, "lc0.self_weight(gx=0, gy=0, gz=20)\n"},  // a combined copy keeps its factor
      {{mat(10, std::nullopt)}, {0, 0, -2}, "lc0.self_weight(gx=0, gy=0, gz=-2)\n"},
      {{mat(9.81, 1), mat(9.81 + 5e-12, 1), mat(9.81 + 1e-11, 1)}, {0, 0, -9.81}, sw},  // neighbours agree
      {{mat(9.81, 1)}, {0, 0, 0}, "lc0.self_weight(gx=0, gy=0, gz=0)\n"},
  };
  for (const auto& c : cases) {
    auto m = with_loads({load::SelfWeight{c.g}, load::NodalForce{1, {}}});
    // A second, identical case checks that the self_weight line, and any note, are written again
    // under lc1.
    m.load_cases.push_back(m.load_cases[0]);
    m.materials = c.materials;
    const std::string body = c.lines + "lc0.nodal_force(nodes[1], fx=0, fy=0, fz=0, mx=0, my=0, mz=0)\n\n";
    std::string second = body;
    // Turns each lc0 into lc1 by editing its digit; the search resumes at the edited spot, which
    // no longer matches.
    for (std::size_t at = second.find("lc0"); at != std::string::npos; at = second.find("lc0", at)) second[at + 2] = '1';
    EXPECT_EQ(cases_of(m), "lc0 = m.load_case(\"case 1\")\n" + body + "lc1 = m.load_case(\"case 1\")\n" + second);
  }
}

// Runs the whole converter on deck text. Bar 1's zone ends at 9.9999999995 and gets no padding,
// while bar 2's ends at 9.99 of 10 and gets a zero-stiffness zone up to 10. Each zone is written
// as five numbers, with KFY second, KFZ third and XL last.
TEST(EmitScript, SoilLinesAndPadding) {
  const auto script = brq_st1::testing::script_of(
      "GENER 4 NOEUD X 0 10\nGENER 3 BARRE DE 1 1 A 2 1\nCARA PSE 1 ZONE KFZ 5 XL 9.9999999995\n"
      "CARA PSE 2 ZONE KFZ 5 XL 3 ZONE KFY 2 XL 9.99\nEXC 2 OR 0 1 0\nEXC 3 OR 0 1 0");
  EXPECT_NE(script.find("# NOTE: bar 2 has EXC eccentricities AND a Winkler foundation"), std::string::npos);
  EXPECT_NE(script.find("bars[3] = m.add_bar(nodes[3], nodes[4], section=secs[1], material=mats[1], beta=0, "
                        "ecc_or=[0, 1, 0])\n\n"
                        "m.bar_soil_zones(bars[1], [[0, 0, 5, 0, 9.9999999995]])\n"
                        "# NOTE: bar 2 soil zones stop at 9.99 but the bar is 10 long; the uncovered span had no soil -- "
                        "padded with an explicit zero-stiffness zone so the model is valid.\n"
                        "m.bar_soil_zones(bars[2], [[0, 0, 5, 0, 3], [0, 2, 0, 0, 9.99], [0, 0, 0, 0, 10]])\n\n"),
            std::string::npos)
      << script;
  // A deck built directly, with soil springs on bar 7, writes a single bar_soil call.
  brq_st1::builder::Deck deck;
  brq_model::Bar bar;
  bar.id = 7;
  bar.soil = brq_model::SoilProps{1, 2, 3, 4};
  deck.model.bars = {bar};
  EXPECT_NE(deck_to_python(deck).find("m.bar_soil(bars[7], kfx=1, kfy=2, kfz=3, kmx=4)\n\n"), std::string::npos);
}

}  // namespace
