// Decks whose ids reach the top of the int64 range read, lower and solve as any other: taking the
// largest id leaves nothing to step past.
#include "brq_io/deck.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/results/static_results.hpp"

namespace {

// The largest int64; an id here has no larger id after it, so the cases check that reading,
// lowering and solving never need one.
constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();

// A 4 m beam on two supports under 10 per metre, its node, bar and load-case ids as given.
std::string beam(const std::string& n1, const std::string& n2, const std::string& bar, const std::string& cases) {
  // Node n1 is held in dx and dy and node n2 in dy, so the 10 per metre over 4 m (40 in all)
  // splits into 20 at each support, the value the reactions are checked against.
  return "option: Plane\n"
         "materials:\n  - {id: 1, E: 2.0e11}\n"
         "sections:\n  - {id: 1, kind: constant, props: {sx: 0.01, iz: 1.0e-4}}\n"
         "nodes:\n  - {id: " + n1 + ", x: 0, y: 0, z: 0}\n  - {id: " + n2 + ", x: 4, y: 0, z: 0}\n"
         "bars:\n  - {id: " + bar + ", n1: " + n1 + ", n2: " + n2 + ", section: 1, material: 1}\n"
         "supports:\n  - {node: " + n1 + ", fixed: [dx, dy]}\n  - {node: " + n2 + ", fixed: [dy]}\n"
         "load_cases:\n" + cases;
}

// One YAML list item, indented to sit under `load_cases:`; joining two of them gives a deck with
// two cases.
std::string load_case(const std::string& id, const std::string& bar) {
  return "  - id: " + id + "\n    loads:\n      - {type: bar_uniform, bar: " + bar + ", fy: -10}\n";
}

TEST(DeckTopIds, NodeBarAndLoadCaseIdsAtTheTopSolve) {
  const std::string top = std::to_string(kTop), below = std::to_string(kTop - 1);
  // Each row puts the top id in one place. The last row lists its nodes as top then top - 1 and
  // its cases as top then 3, and the checks below expect that declared order after lowering.
  const struct {
    const char* what;
    std::string deck;
    std::int64_t n1, n2, bar, first_case;
  } decks[] = {
      {"load case", beam("1", "2", "1", load_case(top, "1")), 1, 2, 1, kTop},
      {"node", beam(below, top, "1", load_case("1", "1")), kTop - 1, kTop, 1, 1},
      {"bar", beam("1", "2", top, load_case("1", top)), 1, 2, kTop, 1},
      {"all three, the top case first", beam(top, below, top, load_case(top, top) + load_case("3", top)), kTop,
       kTop - 1, kTop, kTop},
  };
  for (const auto& d : decks) {
    SCOPED_TRACE(d.what);
    const brq_model::Model model = brq_io::read_deck_yaml(d.deck).lower();
    ASSERT_EQ(model.nodes.size(), 2u);
    EXPECT_EQ(model.nodes[0].id, d.n1);
    EXPECT_EQ(model.nodes[1].id, d.n2);
    EXPECT_EQ(model.bars.at(0).id, d.bar);
    EXPECT_EQ(model.load_cases.at(0).id, d.first_case);
    const auto results = brq_analysis::solve_static(model);
    for (std::size_t c = 0; c < model.load_cases.size(); ++c) {
      // Half of the 40 total load at each support, compared with a relative tolerance of 1e-12.
      EXPECT_NEAR(*results.reaction(c, d.n1, 1), 20.0, 1e-12 * 20.0);
      EXPECT_NEAR(*results.reaction(c, d.n2, 1), 20.0, 1e-12 * 20.0);
      // Each result case carries the id of the model case at the same index, including an id of
      // kTop.
      EXPECT_EQ(results.cases[c].case_id, model.load_cases[c].id);
    }
  }
}

}  // namespace
