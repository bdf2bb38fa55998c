/*
 * Checks eval_resu_static and eval_resu_dynamic against small hand-built models and results,
 * comparing the rendered text byte for byte or checking titles, row counts and single cells. The
 * helpers build a three-node, two-bar model and cases whose displacement and reaction values
 * encode node position and component. results_over maps node ids to those positions. Each test
 * assembles a ResuBlock of items and looks at the tables produced, including the notes that stand
 * in for sources without data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "brq_output/dynamic.hpp"
#include "brq_output/evaluator.hpp"

namespace {

using namespace brq_output;
using ir::ItemKind;
using ir::ResuSource;
using ir::Selector;

// Nodes 1, 2, 3 on X; bars 1 (1-2) and 2 (2-3) of section 1 (A 2, Iz 4, vy 0.5, wy 0.25).
brq_model::Model two_bars(brq_model::AnalysisOption option = brq_model::AnalysisOption::Plane) {
  brq_model::Model m;
  m.option = option;
  // Each node id doubles as its x coordinate, so the nodes sit at x = 1, 2 and 3.
  for (brq_model::Id id : {1, 2, 3}) m.nodes.push_back(brq_model::Node{id, {static_cast<double>(id), 0.0, 0.0}});
  brq_model::Props p;
  p.sx = 2.0;
  p.iz = 4.0;
  p.iy = 1.0;
  p.vy = 0.5;
  p.wy = 0.25;
  m.sections.push_back(brq_model::Section{1, std::nullopt, brq_model::SectionConstant{p}});
  m.bars.push_back(brq_model::Bar{.id = 1, .n1 = 1, .n2 = 2, .section = 1});
  m.bars.push_back(brq_model::Bar{.id = 2, .n1 = 2, .n2 = 3, .section = 1});
  return m;
}

// f_local holds the origin's six components first and the extremity's six after, so N sits at
// indices 0 and 6 and Mz at 11.
brq_analysis::BarForces bar_record(std::int64_t bar, std::array<double, 12> f) {
  brq_analysis::BarForces r;
  r.bar = bar;
  r.f_local = f;
  return r;
}

// Case `case_id` over `node_ids`: displacement dof k of node at position p is base + 10p + k.
brq_analysis::CaseResult case_of(std::int64_t case_id, std::size_t nodes, double base) {
  brq_analysis::CaseResult c;
  c.case_id = case_id;
  for (std::size_t p = 0; p < nodes; ++p)
    for (std::size_t k = 0; k < 6; ++k) {
      // For base 100, position 1 and component 5 the value is 115. Reactions are the negatives, so
      // every reaction is distinguishable from every displacement.
      c.u_full.push_back(base + 10.0 * p + k);
      c.reactions.push_back(-(base + 10.0 * p + k));
    }
  return c;
}

brq_analysis::StaticResults results_over(std::vector<std::int64_t> node_ids, std::vector<brq_analysis::CaseResult> cases) {
  brq_analysis::StaticResults r;
  // The map is id to position, matching case_of's layout, so a sub-model can hold ids that do not
  // start at position 0.
  for (std::size_t p = 0; p < node_ids.size(); ++p) r.node_positions[node_ids[p]] = p;
  r.cases = std::move(cases);
  return r;
}

// Defaults to a selector of every record.
ir::ResuItem item(ItemKind kind, Selector s = Selector::every()) { return ir::ResuItem{kind, std::move(s)}; }

std::string rendered(const std::vector<render::Table>& tables) {
  std::string out;
  // The extra newline after each table gives the blank lines between tables in the expected text.
  for (const auto& t : tables) out += t.render() + "\n";
  return out;
}

std::vector<std::string> titles(const std::vector<render::Table>& tables) {
  std::vector<std::string> out;
  for (const auto& t : tables) out.push_back(t.title);
  return out;
}

// A tie: local end forces -10 at the origin, +10 at the extremity.
brq_analysis::StaticResults tie_results() {
  auto c = case_of(1, 3, 0.0);
  c.bar_forces.push_back(bar_record(1, {-10, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0}));
  return results_over({1, 2, 3}, {c});
}

// With N = 10 and no moments, each stress is N/A = 10/2 = 5; under conv both N and the stresses
// change sign.
TEST(StaticEval, TieEndForcesAndStressesFollowConv) {
  const auto model = two_bars();
  auto barre = item(ItemKind::Barre, Selector::list({1}));
  barre.bar.contrg = true;
  const ir::ResuBlock block{ResuSource::Charg, 1, {barre}};
  const auto results = tie_results();
  EXPECT_EQ(rendered(evaluator::eval_resu_static(block, model, results, false)),
            "EFFORT CHARG 1 (N+ = tension)\n"
            " BARRE  END           N          Ty          Mz\n"
            "     1    0    1.0000e1    0.0000e0    0.0000e0\n"
            "     1    1    1.0000e1    0.0000e0    0.0000e0\n\n"
            "CONTRG CHARG 1 (N+ = tension)\n"
            " BARRE  END        S_VY        S_WY        S_VZ        S_WZ\n"
            "     1    0    5.0000e0    5.0000e0    5.0000e0    5.0000e0\n"
            "     1    1    5.0000e0    5.0000e0    5.0000e0    5.0000e0\n\n");
  EXPECT_EQ(rendered(evaluator::eval_resu_static(block, model, results, true)),
            "EFFORT CHARG 1 (N+ = compression)\n"
            " BARRE  END           N          Ty          Mz\n"
            "     1    0   -1.0000e1    0.0000e0    0.0000e0\n"
            "     1    1   -1.0000e1    0.0000e0    0.0000e0\n\n"
            "CONTRG CHARG 1 (N+ = compression)\n"
            " BARRE  END        S_VY        S_WY        S_VZ        S_WZ\n"
            "     1    0   -5.0000e0   -5.0000e0   -5.0000e0   -5.0000e0\n"
            "     1    1   -5.0000e0   -5.0000e0   -5.0000e0   -5.0000e0\n\n");
}

TEST(StaticEval, ContrgBendingAndZeroProperties) {
  auto model = two_bars();
  auto c = case_of(1, 3, 0.0);
  // Extremity Mz = 8, N = 4: S_VY = 4/2 - 8·0.5/4 = 1, S_WY = 2 + 8·0.25/4 = 2.5.
  c.bar_forces.push_back(bar_record(1, {0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8}));
  const auto results = results_over({1, 2, 3}, {c});
  auto barre = item(ItemKind::Barre, Selector::list({1}));
  barre.bar.contrg = true;
  const ir::ResuBlock block{ResuSource::Charg, 1, {barre}};
  auto tables = evaluator::eval_resu_static(block, model, results, false);
  // One EFFORT and one CONTRG table.
  ASSERT_EQ(tables.size(), 2u);
  // rfind picks the extremity row, END 1, of bar 1.
  EXPECT_EQ(tables[1].render().substr(tables[1].render().rfind("     1    1")),
            "     1    1    1.0000e0    2.5000e0    2.0000e0    2.0000e0\n");
  // Iz = 0 leaves the bending part out; A = 0 the axial part too.
  std::get<brq_model::SectionConstant>(model.sections[0].kind).props.iz = 0.0;
  // With Iz = 0, S_VY and S_WY fall to N/A = 4/2 = 2.
  tables = evaluator::eval_resu_static(block, model, results, false);
  EXPECT_NE(tables[1].render().find("     1    1    2.0000e0    2.0000e0"), std::string::npos);
  std::get<brq_model::SectionConstant>(model.sections[0].kind).props.sx = 0.0;
  tables = evaluator::eval_resu_static(block, model, results, false);
  EXPECT_NE(tables[1].render().find("     1    1    0.0000e0    0.0000e0    0.0000e0    0.0000e0"), std::string::npos);
  // A bar whose section is unknown gives no rows.
  model.bars[0].section = 9;
  tables = evaluator::eval_resu_static(block, model, results, false);
  EXPECT_EQ(tables[1].rows.size(), 0u);
}

// COMB, ETAT, PHASAGE and SURCH have no case lookup, and CHARG 9 has no case with id 9. Each
// source yields exactly one note, whose NOTE header follows 60 spaces.
TEST(StaticEval, SourcesWithoutDataGiveOneNote) {
  const auto model = two_bars();
  const auto results = tie_results();
  const std::vector<ir::ResuItem> items{item(ItemKind::Noeud), item(ItemKind::Barre), item(ItemKind::Cable)};
  for (const auto& [source, id, title] : {std::tuple{ResuSource::Comb, 1, "RESU COMB 1"},
                                         std::tuple{ResuSource::Etat, 1, "RESU ETAT 1"},
                                         std::tuple{ResuSource::Phasage, 1, "RESU PHASAGE 1"},
                                         std::tuple{ResuSource::Surch, 1, "RESU SURCH 1"},
                                         std::tuple{ResuSource::Charg, 9, "RESU CHARG 9"}}) {
    const auto tables = evaluator::eval_resu_static(ir::ResuBlock{source, id, items}, model, results, false);
    ASSERT_EQ(tables.size(), 1u) << title;
    EXPECT_EQ(tables[0].render(), std::string(title) + "\n" + std::string(60, ' ') +
                                      "NOTE\nsource not available (unsupported result type or not yet computed); "
                                      "nothing to display\n");
  }
}

// BARRE gives two tables, its EFFORT note and its DEPLA/PRESS note, and MODE gives none, so five
// items give five tables.
TEST(StaticEval, EnvNoteSequence) {
  auto barre = item(ItemKind::Barre);
  barre.bar.depla = barre.bar.press = true;
  const ir::ResuBlock block{
      ResuSource::Env, 3, {item(ItemKind::Noeud), item(ItemKind::Appui), barre, item(ItemKind::Cable), item(ItemKind::Mode)}};
  const auto tables = evaluator::eval_resu_static(block, two_bars(), tie_results(), false);
  EXPECT_EQ(titles(tables), (std::vector<std::string>{"NOEUD ENV 3", "APPUI ENV 3", "EFFORT ENV 3", "BARRE ENV 3", "CABLE ENV 3"}));
  EXPECT_EQ(std::get<std::string>(tables[2].rows[0][0].value),
            "ENV 3 produced no EFFORT table (dangling/unknown envelope id, or no matching bars)");
  EXPECT_EQ(std::get<std::string>(tables[3].rows[0][0].value),
            "DEPLA/PRESS not produced for an ENV source (envelopes carry per-bar EFFORT min/max only)");
  EXPECT_EQ(std::get<std::string>(tables[4].rows[0][0].value), "CABLE output not yet implemented in RESU");
}

// The CONTRG table keeps six columns (BARRE, END and four stresses) whatever the option.
TEST(StaticEval, ColumnSetsFollowTheModelOption) {
  const struct {
    brq_model::AnalysisOption option;
    const char* node_header;
    const char* force_header;
  } cases[] = {
      {brq_model::AnalysisOption::Plane, " NOEUD          DX          DY          RZ", " BARRE  END           N          Ty          Mz"},
      {brq_model::AnalysisOption::Grill, " NOEUD          DZ          RX          RY", " BARRE  END          Tz          Mx          My"},
      {brq_model::AnalysisOption::Spatiale,
       " NOEUD          DX          DY          DZ          RX          RY          RZ",
       " BARRE  END           N          Ty          Tz          Mx          My          Mz"},
  };
  for (const auto& c : cases) {
    auto barre = item(ItemKind::Barre);
    barre.bar.contrg = true;
    const ir::ResuBlock block{ResuSource::Charg, 1, {item(ItemKind::Noeud), barre}};
    const auto tables = evaluator::eval_resu_static(block, two_bars(c.option), tie_results(), false);
    ASSERT_EQ(tables.size(), 3u);
    // The substring starts just past the title line and its newline, so it holds the header line.
    EXPECT_EQ(tables[0].render().substr(tables[0].title.size() + 1, std::string(c.node_header).size() + 1),
              std::string(c.node_header) + "\n");
    EXPECT_EQ(tables[1].render().substr(tables[1].title.size() + 1, std::string(c.force_header).size() + 1),
              std::string(c.force_header) + "\n");
    EXPECT_EQ(tables[2].columns.size(), 6u);
  }
}

// A staging sub-model holds nodes 2 and 3 at positions 0 and 1, and bar 2 only.
TEST(StaticEval, SubModelResultsAreReadById) {
  // Two nodes with base 100: node 2 at position 0 shows 100, 101 and 105, and node 3 at position 1
  // shows 110, 111 and 115.
  auto c = case_of(1, 2, 100.0);
  c.bar_forces.push_back(bar_record(2, {-1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
  const auto results = results_over({2, 3}, {c});
  auto barre = item(ItemKind::Barre);
  barre.bar.depla = true;
  const ir::ResuBlock block{ResuSource::Charg, 1, {item(ItemKind::Noeud), item(ItemKind::Appui), barre}};
  const auto tables = evaluator::eval_resu_static(block, two_bars(), results, false);
  // NOEUD, APPUI, EFFORT and DEPLA tables; node 1 is not in the case, so its rows are skipped.
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[0].render(),
            "NOEUD CHARG 1\n"
            " NOEUD          DX          DY          RZ\n"
            "     2    1.0000e2    1.0100e2    1.0500e2\n"
            "     3    1.1000e2    1.1100e2    1.1500e2\n");
  EXPECT_EQ(tables[1].rows.size(), 2u);
  EXPECT_EQ(tables[2].rows.size(), 2u);  // bar 2 only
  EXPECT_EQ(tables[3].render(),
            "DEPLA CHARG 1\n"
            " BARRE  NOEUD          DX          DY          RZ\n"
            "     2      2    1.0000e2    1.0100e2    1.0500e2\n"
            "     2      3    1.1000e2    1.1100e2    1.1500e2\n");
}

TEST(StaticEval, FirstCaseOfARepeatedIdIsShown) {
  const auto results = results_over({1, 2, 3}, {case_of(1, 3, 0.0), case_of(1, 3, 1000.0)});
  const ir::ResuBlock block{ResuSource::Charg, 1, {item(ItemKind::Noeud, Selector::list({1}))}};
  const auto tables = evaluator::eval_resu_static(block, two_bars(), results, false);
  // The first case has base 0, so node 1's DX is 0; the second case would give 1000.
  EXPECT_EQ(tables[0].rows[0][1].value, render::Cell::num(0.0).value);
}

// Spatiale shows all six columns. The global table has a row for every node the case holds, not
// only the two supports.
TEST(StaticEval, SupportsGlobalAndInTheSupportFrame) {
  auto model = two_bars(brq_model::AnalysisOption::Spatiale);
  model.supports.push_back(brq_model::Support{.node = 3, .rot_alpha = std::numbers::pi / 2});
  model.supports.push_back(brq_model::Support{.node = 1, .rot_alpha = 0.0});
  const auto results = results_over({1, 2, 3}, {case_of(1, 3, 0.0)});
  auto appui = item(ItemKind::Appui);
  auto global = evaluator::eval_resu_static(ir::ResuBlock{ResuSource::Charg, 1, {appui}}, model, results, false);
  ASSERT_EQ(global[0].title, "APPUI CHARG 1 (global)");
  ASSERT_EQ(global[0].rows.size(), 3u);
  appui.loc = true;
  auto local = evaluator::eval_resu_static(ir::ResuBlock{ResuSource::Charg, 1, {appui}}, model, results, false);
  ASSERT_EQ(local[0].title, "APPUI CHARG 1 (support frame)");
  const auto value = [](const render::Table& t, std::size_t row, std::size_t col) {
    return std::get<double>(t.rows[row][col].value);
  };
  // Node 1 (α = 0) keeps the global values; node 3 (α = π/2): r'x = ry, r'y = -rx, r'z = rz.
  for (std::size_t col = 1; col <= 6; ++col) EXPECT_EQ(value(local[0], 0, col), value(global[0], 0, col));
  EXPECT_NEAR(value(local[0], 2, 1), value(global[0], 2, 2), 1e-12);
  EXPECT_NEAR(value(local[0], 2, 2), -value(global[0], 2, 1), 1e-12);
  EXPECT_EQ(value(local[0], 2, 3), value(global[0], 2, 3));
  EXPECT_NEAR(value(local[0], 2, 4), value(global[0], 2, 5), 1e-12);
  // A model whose index cannot be built gives the note alone.
  model.nodes.push_back(brq_model::Node{1, {}});
  local = evaluator::eval_resu_static(ir::ResuBlock{ResuSource::Charg, 1, {appui}}, model, results, false);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].title, "APPUI CHARG 1");
  EXPECT_EQ(std::get<std::string>(local[0].rows[0][0].value).rfind("cannot build the support-frame (LOC) table: ", 0), 0u);
}

// The model lists nodes 1, 2, 3, 2, and node_positions sends id 2 to position 3, so both node-2
// rows read DX = 10·3 + 0 = 30.
TEST(StaticEval, RepeatedNodeIdShowsTheLaterNodeTwice) {
  auto model = two_bars();
  model.nodes.push_back(brq_model::Node{2, {}});
  auto results = results_over({1, 2, 3}, {case_of(1, 4, 0.0)});
  results.node_positions[2] = 3;  // the later node wins, as the solve's map does
  const auto tables =
      evaluator::eval_resu_static(ir::ResuBlock{ResuSource::Charg, 1, {item(ItemKind::Noeud)}}, model, results, false);
  ASSERT_EQ(tables[0].rows.size(), 4u);
  EXPECT_EQ(tables[0].rows[1][1].value, render::Cell::num(30.0).value);
  EXPECT_EQ(tables[0].rows[3][1].value, render::Cell::num(30.0).value);
}

brq_analysis::dynamics::ModalResult three_modes() {
  brq_analysis::dynamics::ModalResult m;
  for (int k = 1; k <= 3; ++k) {
    brq_analysis::dynamics::Mode mode;
    mode.frequency = k;
    // Mode 3 gets an infinite period so that its rendering can be checked.
    mode.period = k == 3 ? std::numeric_limits<double>::infinity() : 1.0 / k;
    mode.mass_ratio = {0.1 * k, 0.2 * k, 0.0, 0, 0, 0};
    m.modes.push_back(mode);
  }
  return m;
}

// {2, 1, 2} shows modes 2 then 1: the listed order is kept and the repeat is dropped. {0, 7} names
// no mode and leaves the header alone, while mode 3's period prints as inf.
TEST(DynamicEval, ModeSelectionAndInfinitePeriod) {
  const auto modal = three_modes();
  const ir::ResuBlock block{ResuSource::Charg, 1,
                            {item(ItemKind::Mode, Selector::list({2, 1, 2})), item(ItemKind::Mode, Selector::list({0, 7})),
                             item(ItemKind::Mode, Selector::list({3}))}};
  const auto tables = dynamic::eval_resu_dynamic(block, &modal, nullptr, nullptr);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].render(),
            "MODE\n"
            "  MODE        FREQ      PERIOD      MRAT_X      MRAT_Y      MRAT_Z\n"
            "     2    2.0000e0   5.0000e-1   2.0000e-1   4.0000e-1    0.0000e0\n"
            "     1    1.0000e0    1.0000e0   1.0000e-1   2.0000e-1    0.0000e0\n");
  EXPECT_EQ(tables[1].render(), "MODE\n  MODE        FREQ      PERIOD      MRAT_X      MRAT_Y      MRAT_Z\n");
  EXPECT_NE(tables[2].render().find("         inf"), std::string::npos);
}

// SPECTRE with an empty list still gives the ALL row with base shear 5, and NOEUD adds nothing
// here. With no response the SPECTRE table disappears, and MODE never shows because no modal
// result is passed.
TEST(DynamicEval, SpectreAllRowAndMissingResults) {
  brq_analysis::dynamics::SpectralResponse response;
  response.modal_base_shears = {3.0, 4.0};
  response.base_shear = 5.0;
  const std::vector<double> factors{2.0, 8.0};
  const ir::ResuBlock block{ResuSource::Charg, 1,
                            {item(ItemKind::Mode), item(ItemKind::Spectre, Selector::list({})),
                             item(ItemKind::Flambement), item(ItemKind::Noeud)}};
  auto tables = dynamic::eval_resu_dynamic(block, nullptr, &response, &factors);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].render(), "SPECTRE\n  MODE       VBASE\n   ALL    5.0000e0\n");
  EXPECT_EQ(tables[1].render(), "FLAMBEMENT\n  MODE      LAMBDA\n     1    2.0000e0\n     2    8.0000e0\n");
  tables = dynamic::eval_resu_dynamic(block, nullptr, nullptr, &factors);
  EXPECT_EQ(titles(tables), std::vector<std::string>{"FLAMBEMENT"});
}

}  // namespace
