// Lowering decks into models: the records made, and the lowering's exact messages with positions.
#include "brq_io/deck.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using brq_io::IoError;
namespace load = brq_model::load;

// Parses the deck text, then lowers the deck into a model.
brq_model::Model lower(const std::string& text) { return brq_io::read_deck_yaml(text).lower(); }

struct Failure {
  std::string what;
  std::optional<brq_io::SourcePos> pos;
};

// Catches only IoError and checks that it is a model error; any other exception fails the test. A
// deck that lowers gives "no error" and no position, so the case's checks fail in plain words.
Failure lowering_failure(const std::string& text) {
  try {
    (void)lower(text);
  } catch (const IoError& e) {
    EXPECT_EQ(e.kind(), IoError::Kind::Model);
    return {e.what(), e.position()};
  }
  return {"no error", {}};
}

const std::string kPlane = "option: plane\n";

TEST(DeckLowering, KeepsDeckIdsOrderAndRecords) {
  // One deck that exercises repeated node ids, spellings of the section kinds and axes in mixed
  // case, releases, eccentricity, soil and load cases out of id order.
  const auto model = lower(
      "option: Spatiale\n"
      "nodes:\n  - {id: 7, x: 1, y: 2, z: 3}\n  - {id: 3, x: 0, y: 0, z: 0}\n  - {id: 7, x: 5, y: 0, z: 0}\n"
      "materials:\n  - {id: 4, name: steel, E: 2.1e11, rho: 7850}\n"
      "sections:\n  - {id: 9, kind: CONSTANT, props: {sx: 0.5}}\n"
      "  - {id: 2, kind: var_lin, props_or: {sx: 1}, props_ex: {sx: 2}, axis: zz}\n"
      "  - {id: 3, kind: var_lin, props_or: {sx: 1}, props_ex: {sx: 2}, axis: Z}\n"
      "  - {id: 4, kind: var_lin, props_or: {sx: 1}, props_ex: {sx: 2}}\n"
      "  - {id: 5, kind: var_para, props_or: {sx: 1}, props_mi: {iy: 2}, props_ex: {sx: 3}}\n"
      "bars:\n  - {id: 12, n1: 7, n2: 3, section: 9, material: 4, releases: [RY_OR, rz_ex, ry_or],"
      " ecc_or: [0, 0, 1], soil: [1, 2, 3, 4], soil_zones: [[1, 2, 3, 4, 5]]}\n"
      "cable_elements:\n  - {id: 5, n1: 7, n2: 3, l0: 2, ea: 3}\n"
      "load_cases:\n  - {id: 30, name: dead}\n  - {id: 10}\n");
  ASSERT_EQ(model.nodes.size(), 3u);
  EXPECT_EQ(model.nodes[0], (brq_model::Node{7, {1, 2, 3}}));
  // Nodes keep deck order, and a repeated id 7 gives a second node rather than replacing the
  // first.
  EXPECT_EQ(model.nodes[2].id, 7);
  EXPECT_EQ(model.option, brq_model::AnalysisOption::Spatiale);
  // The deck omits two material values, and the test expects 0.2, 9.81 and nullopt for the fields
  // it does not give.
  EXPECT_EQ(model.materials.at(0), (brq_model::Material{4, "steel", 2.1e11, 0.2, 7850.0, 9.81, std::nullopt}));
  const auto& constant = std::get<brq_model::SectionConstant>(model.sections.at(0).kind);
  EXPECT_EQ(model.sections[0].id, 9);
  EXPECT_EQ(constant.props.sx, 0.5);
  EXPECT_EQ(constant.props.ix, 0.0);
  EXPECT_FALSE(constant.props.sy || constant.props.sz);
  // The test expects "zz" to become 'z', "Z" to stay 'Z', and an absent axis to give 'y'.
  EXPECT_EQ(std::get<brq_model::SectionVarLin>(model.sections[1].kind).axis, 'z');
  EXPECT_EQ(std::get<brq_model::SectionVarLin>(model.sections[2].kind).axis, 'Z');
  EXPECT_EQ(std::get<brq_model::SectionVarLin>(model.sections[3].kind).axis, 'y');
  EXPECT_EQ(std::get<brq_model::SectionVarPara>(model.sections[4].kind).mi.iy, 2.0);
  const auto& bar = model.bars.at(0);
  EXPECT_EQ(bar.id, 12);
  // The three releases give two flags: names are read without regard to case, and ry_or written
  // twice sets one flag.
  EXPECT_EQ(bar.releases, (brq_model::EndReleases{true, false, false, true}));
  EXPECT_EQ(bar.ecc_or, (brq_model::Vec3{0, 0, 1}));
  EXPECT_FALSE(bar.ecc_ex);
  EXPECT_EQ(bar.soil, (brq_model::SoilProps{1, 2, 3, 4}));
  EXPECT_EQ(bar.soil_zones.at(0), (brq_model::SoilZone{{1, 2, 3, 4}, 5}));
  // The cable element's last field is 0.0 when the deck gives none.
  EXPECT_EQ(model.cable_elements.at(0), (brq_model::CableElement{5, 7, 3, 2.0, 3.0, 0.0}));
  ASSERT_EQ(model.load_cases.size(), 2u);
  // Load cases stay in deck order, 30 before 10, not sorted by id.
  EXPECT_EQ(model.load_cases[0].id, 30);
  EXPECT_EQ(model.load_cases[0].name, "dead");
  EXPECT_EQ(model.load_cases[1].id, 10);
  EXPECT_TRUE(model.warping_sections.empty());
}

TEST(DeckLowering, SupportsAndTheirKinds) {
  std::string full = "[";
  // Builds "[1, 2, ..., 21]", the 21 numbers elastic_full needs.
  for (int k = 1; k <= 21; ++k) full += std::to_string(k) + (k < 21 ? ", " : "]");
  const auto model = lower(kPlane +
                           "supports:\n  - {node: 1, fixed: [DX, dy, rz, dx]}\n  - {node: 2}\n"
                           "  - {node: 3, elastic_diag: [1, 2, 3, 4, 5, 6], rot_alpha: 0.5}\n"
                           "  - {node: 4, elastic_diag: [1], elastic_full: " + full + "}\n");
  // "DX", "dy", "rz" and a repeated "dx" set three flags, with no error for the repeat.
  EXPECT_EQ(model.supports.at(0).blocked, (brq_model::Flags6{true, true, false, false, false, true}));
  EXPECT_TRUE(std::holds_alternative<brq_model::SupportRigid>(model.supports[0].kind));
  // A support with neither fixed nor elastic values is rigid.
  EXPECT_TRUE(std::holds_alternative<brq_model::SupportRigid>(model.supports[1].kind));
  const auto& diag = std::get<brq_model::SupportElasticDiag>(model.supports[2].kind);
  EXPECT_EQ(diag.stiffness[5], 6.0);
  EXPECT_EQ(model.supports[2].rot_alpha, 0.5);
  // With elastic_full present, the one-entry elastic_diag raises no error and the full matrix is
  // kept.
  const auto& packed = std::get<brq_model::SupportElasticFull>(model.supports[3].kind).packed;
  EXPECT_EQ(packed[0], 1.0);
  EXPECT_EQ(packed[20], 21.0);
}

TEST(DeckLowering, EveryLoadTypeAndAlias) {
  const auto model = lower(kPlane +
      "load_cases:\n  - id: 1\n    loads:\n"
      "      - {type: nodal_force, node: 2, fx: 1, mz: 6, frame: sideways}\n"
      "      - {type: bar_uniform, bar: 1, fy: -2, frame: LOC}\n"
      "      - {type: bar_linear, bar: 1, w2: [0, 1, 0], x1: 0.25}\n"
      "      - {type: bar_parabolic, bar: 1, w1: [1, 0, 0], wmid: [2, 0, 0], w2: [3, 0, 0], frame: PRO}\n"
      "      - {type: bar_concentrated, bar: 1, at: 0.5, fy: 4}\n"
      "      - {type: DEFOR, bar: 1, eps_x: 1e-4}\n"
      "      - {type: defor_uni, bar: 1, kappa_z: 2}\n"
      "      - {type: defor_lin, bar: 1, e1: [1, 2, 3, 4]}\n"
      "      - {type: defor_con, bar: 1, at: 0.3, jump: [1, 0, 0, 0]}\n"
      "      - {type: defor_dy_dz, bar: 1, at: 0.2, vy: 0.1}\n"
      "      - {type: support_disp, node: 1, dy: -0.01}\n"
      "      - {type: Thermal_Gradient, bar: 1, gy: 5, fx: 99}\n"
      "      - {type: self_weight, gz: -9.81}\n"
      "      - {type: self_weight}\n");
  const auto& loads = model.load_cases.at(0).loads;
  ASSERT_EQ(loads.size(), 14u);
  using F = brq_model::LoadFrame;
  // The frame word "sideways" passes for nodal_force, though the same word fails for bar_uniform
  // below; the record carries no frame.
  EXPECT_EQ(loads[0], brq_model::Load(load::NodalForce{2, {1, 0, 0, 0, 0, 6}}));
  EXPECT_EQ(loads[1], brq_model::Load(load::BarUniform{1, F::Local, {0, -2, 0}}));
  // An absent w1 becomes zero and x2 becomes 1.0, while the given x1 of 0.25 is kept.
  EXPECT_EQ(loads[2], brq_model::Load(load::BarLinear{1, F::Global, {0, 0, 0}, {0, 1, 0}, 0.25, 1.0}));
  EXPECT_EQ(loads[3], brq_model::Load(load::BarParabolic{1, F::Projected, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(loads[4], brq_model::Load(load::BarConcentrated{1, F::Global, 0.5, {0, 4, 0}}));
  // The type name is read without regard to case, and "DEFOR" yields the same record kind as
  // defor_uni.
  EXPECT_EQ(loads[5], brq_model::Load(load::ImposedStrain{1, 1e-4, 0, 0, 0}));
  EXPECT_EQ(loads[6], brq_model::Load(load::ImposedStrain{1, 0, 0, 0, 2}));
  EXPECT_EQ(loads[7], brq_model::Load(load::ImposedStrainLinear{1, 0.0, 1.0, {1, 2, 3, 4}, {0, 0, 0, 0}}));
  EXPECT_EQ(loads[8], brq_model::Load(load::Dislocation{1, 0.3, {1, 0, 0, 0}}));
  EXPECT_EQ(loads[9], brq_model::Load(load::ShearDislocation{1, 0.2, 0.1, 0.0}));
  // Only the given component is set; the other five stay nullopt.
  EXPECT_EQ(loads[10], brq_model::Load(load::SupportDisp{1, {std::nullopt, -0.01, std::nullopt, std::nullopt,
                                                             std::nullopt, std::nullopt}}));
  // Thermal_Gradient takes gy and leaves out fx: 99 without an error.
  EXPECT_EQ(loads[11], brq_model::Load(load::Thermal{1, 0.0, 5.0, 0.0}));
  EXPECT_EQ(loads[12], brq_model::Load(load::SelfWeight{{0, 0, -9.81}}));
  // self_weight without components gives a zero vector.
  EXPECT_EQ(loads[13], brq_model::Load(load::SelfWeight{{0, 0, 0}}));
}

// combinations and envelopes are accepted when absent, null, an empty list or an empty map.
TEST(DeckLowering, DeclarativeBlocksPassOnlyWhenEmpty) {
  for (const char* block : {"", "combinations:\n", "combinations: null\n", "combinations: []\n", "combinations: {}\n",
                            "envelopes: ~\n"})
    EXPECT_NO_THROW(lower(kPlane + block)) << block;
}

TEST(DeckLowering, MessagesAreExactAndLocated) {
  // The shared tail of the message; each case puts the block's name in front of it.
  const std::string comb =
      "` is present in the YAML deck but the YAML front-end does not lower declarative COMB/ENV (use the "
      "programmatic API or a legacy deck); remove the block or leave it empty";
  struct Case {
    std::string text;
    std::string message;
    std::size_t line;
  } cases[] = {
      {"option: planar\n", "unknown option 'planar'", 1},
      {kPlane + "combinations: \"\"\n", "`combinations" + comb, 2},
      {kPlane + "combinations: 0\nenvelopes: [1]\n", "`combinations" + comb, 2},
      {kPlane + "envelopes: {a: 1}\n", "`envelopes" + comb, 2},
      {kPlane + "sections:\n  - {id: 4, kind: Tapered}\n", "section 4 unknown kind 'tapered'", 3},
      {kPlane + "sections:\n  - {id: 4, kind: \"\"}\n", "section 4 unknown kind ''", 3},
      {kPlane + "sections:\n  - {id: 4, kind: 1}\n", "section 4 unknown kind '1'", 3},
      {kPlane + "sections:\n  - {id: 4, kind: constant, props_or: {sx: 1}}\n", "section 4 constant requires props", 3},
      {kPlane + "sections:\n  - {id: 4, kind: var_lin, props_ex: {sx: 1}}\n", "section 4 var_lin requires props_or", 3},
      {kPlane + "sections:\n  - {id: 4, kind: var_lin, props_or: {sx: 1}}\n", "section 4 var_lin requires props_ex", 3},
      {kPlane + "sections:\n  - {id: 4, kind: var_para}\n", "section 4 var_para requires props_or", 3},
      {kPlane + "sections:\n  - {id: 4, kind: var_para, props_or: {}, props_ex: {}}\n",
       "section 4 var_para requires props_mi", 3},
      {kPlane + "sections:\n  - {id: 4, kind: var_para, props_or: {}, props_mi: {}}\n",
       "section 4 var_para requires props_ex", 3},
      {kPlane + "sections:\n  - {id: 4, kind: var_lin, props_or: {}, props_ex: {}, axis: \"éy\"}\n",
       "section 4 VAR LIN axis 'é' (must be 'y' or 'z')", 3},
      {kPlane + "bars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1, releases: [ry]}\n", "unknown release 'ry'", 3},
      {kPlane + "bars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1, releases: [rz_or, RY_OR]}\n",
       "release 'ry_or' acts on rotation DOF index 4, which is inactive under Plane", 3},
      {"option: grill\nbars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1, releases: [ry_ex, rz_ex]}\n",
       "release 'rz_ex' acts on rotation DOF index 5, which is inactive under Grill", 3},
      {kPlane + "supports:\n  - {node: 1, fixed: [x]}\n", "unknown DOF 'x'", 3},
      {kPlane + "supports:\n  - {node: 1, fixed: [dx, DZ]}\n",
       "DOF 'dz' is inactive under Plane (only the option's active DOFs may be fixed)", 3},
      {"option: grill\nsupports:\n  - {node: 1, fixed: [dz, rx, ry, dx]}\n",
       "DOF 'dx' is inactive under Grill (only the option's active DOFs may be fixed)", 3},
      {kPlane + "supports:\n  - {node: 1, fixed: [q], elastic_diag: [1]}\n", "unknown DOF 'q'", 3},
      {kPlane + "supports:\n  - {node: 5, elastic_diag: [1, 2, 3, 4, 5]}\n",
       "support node 5 elastic_diag needs 6 entries (dx,dy,dz,rx,ry,rz), got 5", 3},
      {kPlane + "supports:\n  - {node: 5, elastic_diag: [1, 2, 3, 4, 5, 6], elastic_full: [1]}\n",
       "support node 5 elastic_full needs 21 entries (column-packed lower triangle), got 1", 3},
      {kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: DEFOR}\n", "imposed_strain requires 'bar'", 5},
      {kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: nodal_force, bar: 1}\n", "nodal_force requires 'node'", 5},
      {kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: support_disp}\n", "support_disp requires 'node'", 5},
      {kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: thermal_uniform}\n", "thermal requires 'bar'", 5},
      {kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: defor_dy_dz}\n", "shear_dislocation requires 'bar'", 5},
      {kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: bar_uniform, bar: 1, frame: Sideways}\n",
       "unknown load frame 'sideways'", 5},
      {kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: imposed_strain_parabolic, bar: 1}\n",
       "unsupported load type 'imposed_strain_parabolic'", 5},
  };
  // EXPECT_EQ moves on to the next case when it fails, but a missing position stops the test at
  // ASSERT_TRUE.
  for (const auto& c : cases) {
    const Failure f = lowering_failure(c.text);
    EXPECT_EQ(f.what, "model error: " + c.message) << c.text;
    ASSERT_TRUE(f.pos) << c.text;
    EXPECT_EQ(f.pos->line, c.line) << c.text;
  }
}

TEST(DeckLowering, FailuresCarryTheRecordPath) {
  // The second load has an unknown type, so the failure points into the loads list.
  const Failure f = lowering_failure(kPlane + "load_cases:\n  - id: 1\n    loads:\n      - {type: self_weight}\n      - {type: x}\n");
  ASSERT_TRUE(f.pos);
  EXPECT_EQ(*f.pos, (brq_io::SourcePos{6, 9, "load_cases[0].loads[1]"}));
  // located gives source, line and column, then the path.
  EXPECT_EQ(brq_io::located("deck.yaml", *f.pos), "deck.yaml:6:9: load_cases[0].loads[1]");
}

TEST(DeckLowering, ParseFrameWords) {
  using F = brq_model::LoadFrame;
  EXPECT_EQ(brq_io::parse_frame("GLO"), F::Global);
  EXPECT_EQ(brq_io::parse_frame("local"), F::Local);
  EXPECT_EQ(brq_io::parse_frame("Projected"), F::Projected);
  // The trailing blank is not trimmed, so "global " is refused.
  EXPECT_THROW(brq_io::parse_frame("global "), IoError);
}

}  // namespace
