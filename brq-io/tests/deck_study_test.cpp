// Whole decks: study entries, their checks, and decks solved against closed forms and against the
// same model built through the model builder.
#include "brq_io/deck.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_analysis/results/study_sections.hpp"
#include "brq_model/builder.hpp"

namespace {

using brq_io::IoError;

// Simply supported beam along X: span 4, uniform load 10 downwards, EI = 2e11 x 1e-4.
const std::string kBeam =
    "option: Plane\n"
    "materials:\n  - {id: 1, E: 2.0e11}\n"
    "sections:\n  - {id: 1, kind: constant, props: {sx: 0.01, iz: 1.0e-4}}\n"
    "nodes:\n  - {id: 1, x: 0, y: 0, z: 0}\n  - {id: 2, x: 4, y: 0, z: 0}\n"
    "bars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1}\n"
    "supports:\n  - {node: 1, fixed: [dx, dy]}\n  - {node: 2, fixed: [dy]}\n"
    "load_cases:\n  - id: 1\n    loads:\n      - {type: bar_uniform, bar: 1, fy: -10}\n";

// Same pattern as a reader-failure helper, but through load_deck_yaml_str, which also converts the
// deck. It expects an IoError of kind Model, and returns "no error" if loading succeeds.
std::string model_failure(const std::string& text) {
  try {
    (void)brq_io::load_deck_yaml_str(text);
  } catch (const IoError& e) {
    EXPECT_EQ(e.kind(), IoError::Kind::Model);
    return e.what();
  }
  return "no error";
}

// Closed forms for q = 10 and L = 4: each support takes qL/2 = 20. The moment at xi is
// qL²·xi(1−xi)/2, so xi 0.25 gives 3/32·160 = 15 and midspan gives 1/8·160 = 20. The midspan
// deflection is 5qL⁴/(384·EI) with EI = 2e7. Four divisions give five sections. Only magnitudes
// are compared, so sign conventions are not pinned.
TEST(DeckStudy, SimplySupportedBeamMatchesClosedForms) {
  auto [model, study] = brq_io::load_deck_yaml_str(kBeam + "study:\n  - {bar: 1, name: span, divisions: 4}\n");
  const double q = 10.0, L = 4.0, ei = 2.0e11 * 1.0e-4;
  const auto results = brq_analysis::solve_static(model);
  EXPECT_NEAR(*results.reaction(0, 1, 1), q * L / 2, 1e-9);
  EXPECT_NEAR(*results.reaction(0, 2, 1), q * L / 2, 1e-9);
  const auto rows = brq_analysis::study(results, study);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 5u);
  const double mz[] = {0.0, 3.0 / 32, 1.0 / 8, 3.0 / 32, 0.0};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(rows[0][k].xi, 0.25 * static_cast<double>(k));
    EXPECT_EQ(rows[0][k].name, "span");
    EXPECT_NEAR(std::abs(rows[0][k].forces[5]), mz[k] * q * L * L, 1e-9) << k;
  }
  EXPECT_NEAR(std::abs(rows[0][2].disp_local[1]), 5 * q * std::pow(L, 4) / (384 * ei), 1e-15);
}

// The three modes map to tags 0 (rel), 1 (abs) and 2 (divisions). rel keeps the order written,
// [0.5, 0.0], without sorting. An empty abs list and zero divisions both convert. A missing name
// stays absent.
TEST(DeckStudy, EntriesConvertInEachMode) {
  auto [model, study] = brq_io::load_deck_yaml_str(
      kBeam + "study:\n  - {bar: 1, rel: [0.5, 0.0]}\n  - {bar: 1, abs: []}\n  - {bar: 1, divisions: 0}\n");
  ASSERT_EQ(study.size(), 3u);
  EXPECT_EQ(study[0].abscissa.tag(), 0u);
  EXPECT_EQ(std::get<brq_model::SectionAbscissa::Rel>(study[0].abscissa.value).values, (std::vector<double>{0.5, 0.0}));
  EXPECT_EQ(study[1].abscissa.tag(), 1u);
  EXPECT_EQ(study[2].abscissa.tag(), 2u);
  EXPECT_FALSE(study[0].name);
}

// The checks run in a fixed order. First, each study entry must set exactly one mode. Next come
// section kinds, then bar references, then the divisions bound and NaN abscissas. This is why the
// bad section hides an unknown bar 8 but not a missing mode, and why 100001 divisions together
// with rel report the mode count.
TEST(DeckStudy, ChecksRunInOrderWithExactTexts) {
  const std::string bad_section = "  - {id: 9, kind: bogus}\n";
  std::string with_bad_section = kBeam;
  // The bad section goes in front of "nodes:", so it becomes a second entry of the sections list.
  with_bad_section.insert(with_bad_section.find("nodes:"), bad_section);
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {kBeam + "study:\n  - {bar: 1, divisions: 2, rel: [0.5]}\n",
       "study section on bar 1 must set exactly one of `divisions`, `rel`, `abs` (found 2)"},
      {kBeam + "study:\n  - {bar: 1}\n", "study section on bar 1 must set exactly one of `divisions`, `rel`, `abs` (found 0)"},
      {kBeam + "study:\n  - {bar: 1, divisions: 1, rel: [], abs: []}\n",
       "study section on bar 1 must set exactly one of `divisions`, `rel`, `abs` (found 3)"},
      {kBeam + "study:\n  - {bar: 8, divisions: 1}\n", "study section references unknown bar 8"},
      {with_bad_section + "study:\n  - {bar: 1}\n",
       "study section on bar 1 must set exactly one of `divisions`, `rel`, `abs` (found 0)"},
      {with_bad_section + "study:\n  - {bar: 8, divisions: 1}\n", "section 9 unknown kind 'bogus'"},
      {kBeam + "study:\n  - {bar: 1, divisions: 100001}\n",
       "study section divisions must be at most 100000 (got 100001)"},
      {kBeam + "study:\n  - {bar: 1, rel: [0.5, .nan]}\n",
       "study section abscissa 1 (counted from 0) is NaN: a section needs a position on the bar"},
      {kBeam + "study:\n  - {bar: 1, divisions: 100001, rel: []}\n",
       "study section on bar 1 must set exactly one of `divisions`, `rel`, `abs` (found 2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(model_failure(c.text), "model error: " + c.message) << c.text;
  // The divisions bound is inclusive: 100000 loads.
  EXPECT_NO_THROW(brq_io::load_deck_yaml_str(kBeam + "study:\n  - {bar: 1, divisions: 100000}\n"));
}

TEST(DeckStudy, DivisionsAboveTheBoundCarryTheEntryPosition) {
  try {
    (void)brq_io::load_deck_yaml_str(kBeam + "study:\n  - {bar: 1, rel: [0.5]}\n  - {bar: 1, divisions: 100001}\n");
    // Reached only if loading did not throw.
    FAIL();
  } catch (const IoError& e) {
    ASSERT_TRUE(e.position());
    EXPECT_EQ(e.position()->key_path, "study[1]");
    EXPECT_EQ(e.position()->line, 20u);
  }
}

// A two-bar spatial frame, not aligned with the axes, so that the frames of bar loads differ.
const std::string kFrame =
    "option: spatiale\n"
    "materials:\n  - {id: 1, E: 3.0e10, alpha_temp: 1.0e-5, rho: 2500}\n"
    "sections:\n  - {id: 1, kind: constant, props: {sx: 0.2, ix: 0.003, iy: 0.002, iz: 0.004, sy: 0.15}}\n"
    "nodes:\n  - {id: 1, x: 0, y: 0, z: 0}\n  - {id: 2, x: 3, y: 1, z: 2}\n  - {id: 3, x: 6, y: 0, z: 1}\n"
    "bars:\n  - {id: 1, n1: 1, n2: 2, section: 1, material: 1}\n  - {id: 2, n1: 2, n2: 3, section: 1, material: 1, beta: 0.3}\n"
    "supports:\n  - {node: 1, fixed: [dx, dy, dz, rx, ry, rz]}\n  - {node: 3, fixed: [dx, dy, dz, rx]}\n";

// Each deck load must solve exactly like the load built by hand. This covers short and mixed-case
// frame names (glo, loc, LOC, pro), the alternate type names (defor, defor_uni, thermal_gradient
// and others), and the defaults. Unnamed components are 0, defor_lin spans 0 to 1 with an empty
// e1, and unset support displacements are nullopt.
TEST(DeckStudy, DeckSolvesBitIdenticallyToTheBuilderModel) {
  namespace load = brq_model::load;
  using F = brq_model::LoadFrame;
  struct Case {
    std::string deck_load;
    brq_model::Load load;
  } cases[] = {
      {"{type: nodal_force, node: 2, fx: 1, fy: 2, fz: 3, mx: 4, my: 5, mz: 6}", load::NodalForce{2, {1, 2, 3, 4, 5, 6}}},
      {"{type: bar_uniform, bar: 1, fx: 1, fy: -2, fz: 3}", load::BarUniform{1, F::Global, {1, -2, 3}}},
      {"{type: bar_uniform, bar: 1, fy: -2, frame: glo}", load::BarUniform{1, F::Global, {0, -2, 0}}},
      {"{type: bar_uniform, bar: 2, fz: -2, frame: local}", load::BarUniform{2, F::Local, {0, 0, -2}}},
      {"{type: bar_uniform, bar: 2, fz: -2, frame: LOC}", load::BarUniform{2, F::Local, {0, 0, -2}}},
      {"{type: bar_uniform, bar: 2, fz: -2, frame: projected}", load::BarUniform{2, F::Projected, {0, 0, -2}}},
      {"{type: bar_uniform, bar: 2, fz: -2, frame: pro}", load::BarUniform{2, F::Projected, {0, 0, -2}}},
      {"{type: bar_linear, bar: 1, w1: [0, 0, -1], w2: [0, 0, -3], x1: 0.2, x2: 0.7, frame: loc}",
       load::BarLinear{1, F::Local, {0, 0, -1}, {0, 0, -3}, 0.2, 0.7}},
      {"{type: bar_parabolic, bar: 2, w1: [0, -1, 0], wmid: [0, -4, 0], w2: [0, -2, 0]}",
       load::BarParabolic{2, F::Global, {0, -1, 0}, {0, -4, 0}, {0, -2, 0}}},
      {"{type: bar_concentrated, bar: 1, at: 0.3, fx: 1, fz: -5, frame: pro}",
       load::BarConcentrated{1, F::Projected, 0.3, {1, 0, -5}}},
      {"{type: imposed_strain, bar: 1, eps_x: 1e-4, kappa_y: 1e-3}", load::ImposedStrain{1, 1e-4, 0, 1e-3, 0}},
      {"{type: defor, bar: 2, kappa_z: 2e-3}", load::ImposedStrain{2, 0, 0, 0, 2e-3}},
      {"{type: defor_uni, bar: 2, kappa_x: 1e-3}", load::ImposedStrain{2, 0, 1e-3, 0, 0}},
      {"{type: imposed_strain_linear, bar: 1, x1: 0.1, x2: 0.9, e1: [1e-4, 0, 0, 1e-3], e2: [0, 0, 2e-3, 0]}",
       load::ImposedStrainLinear{1, 0.1, 0.9, {1e-4, 0, 0, 1e-3}, {0, 0, 2e-3, 0}}},
      {"{type: defor_lin, bar: 2, e2: [1e-4, 0, 0, 0]}", load::ImposedStrainLinear{2, 0, 1, {}, {1e-4, 0, 0, 0}}},
      {"{type: dislocation, bar: 1, at: 0.4, jump: [1e-3, 0, 2e-3, 0]}", load::Dislocation{1, 0.4, {1e-3, 0, 2e-3, 0}}},
      {"{type: defor_con, bar: 2, at: 0.5, jump: [0, 1e-3, 0, 0]}", load::Dislocation{2, 0.5, {0, 1e-3, 0, 0}}},
      {"{type: shear_dislocation, bar: 1, at: 0.6, vy: 1e-3, vz: 2e-3}", load::ShearDislocation{1, 0.6, 1e-3, 2e-3}},
      {"{type: defor_dy_dz, bar: 2, at: 0.5, vz: 1e-3}", load::ShearDislocation{2, 0.5, 0, 1e-3}},
      {"{type: support_disp, node: 3, dz: -0.01, rx: 0.001}",
       load::SupportDisp{3, {std::nullopt, std::nullopt, -0.01, 0.001, std::nullopt, std::nullopt}}},
      {"{type: thermal, bar: 1, dt: 20, gz: 5}", load::Thermal{1, 20, 0, 5}},
      {"{type: thermal_uniform, bar: 2, dt: -10}", load::Thermal{2, -10, 0, 0}},
      {"{type: thermal_gradient, bar: 2, gy: 3}", load::Thermal{2, 0, 3, 0}},
      {"{type: self_weight, gx: 1, gy: -2, gz: -9.81}", load::SelfWeight{{1, -2, -9.81}}},
  };
  // One load case per entry, with ids in table order. Case k of the deck solve therefore pairs
  // with the k-th add_load_case.
  std::string deck = kFrame + "load_cases:\n";
  for (std::size_t k = 0; k < std::size(cases); ++k)
    deck += "  - id: " + std::to_string(k + 1) + "\n    loads:\n      - " + cases[k].deck_load + "\n";
  auto [from_deck, study] = brq_io::load_deck_yaml_str(deck);
  // The same frame without loads is lowered to a Model. It replaces the builder's model, so both
  // solves share identical nodes, bars and supports.
  brq_model::Model by_hand = brq_io::read_deck_yaml(kFrame).lower();
  brq_model::ModelBuilder builder(by_hand.option);
  builder.model = by_hand;
  for (const auto& c : cases) builder.add_load_case().loads.push_back(c.load);
  const auto a = brq_analysis::solve_static(from_deck);
  const auto b = brq_analysis::solve_static(builder.model);
  ASSERT_EQ(a.cases.size(), std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // The comparisons are exact equality on doubles, not tolerances. Both paths must produce
    // bit-identical displacements, reactions and full case results.
    EXPECT_EQ(a.cases[k].u_full, b.cases[k].u_full) << cases[k].deck_load;
    EXPECT_EQ(a.cases[k].reactions, b.cases[k].reactions) << cases[k].deck_load;
    EXPECT_TRUE(a.cases[k] == b.cases[k]) << cases[k].deck_load;
  }
}

}  // namespace
