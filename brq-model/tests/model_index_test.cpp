#include "brq_model/model.hpp"
#include "brq_model/model_error.hpp"

#include <gtest/gtest.h>

namespace {

using namespace brq_model;

TEST(ModelIndex, EmptyModelHasEmptyMaps) {
  const Index index = build_index(Model{});
  EXPECT_TRUE(index.nodes.empty());
  EXPECT_TRUE(index.bars.empty());
  EXPECT_TRUE(index.cable_elements.empty());
}

TEST(ModelIndex, MapsIdsToPositionsPerKind) {
  Model m;
  m.nodes = {{10, {}}, {1, {}}};
  m.bars = {{.id = 1, .n1 = 10, .n2 = 1}};
  const Index index = build_index(m);
  EXPECT_EQ(index.nodes.at(10), 0u);
  EXPECT_EQ(index.nodes.at(1), 1u);
  EXPECT_EQ(index.bars.at(1), 0u);  // node 1 and bar 1 live in separate namespaces
}

TEST(ModelIndex, FirstDuplicateInKindOrderIsReported) {
  struct Case { Model model; const char* message; };
  Model nodes_and_sections;
  nodes_and_sections.nodes = {{3, {}}, {3, {}}};
  nodes_and_sections.sections = {{.id = 1}, {.id = 1}};
  Model bars;
  bars.bars = {{.id = 7}, {.id = 7}};
  Model cables;
  cables.cable_elements = {{.id = 2}, {.id = 2}};
  Model cases_only;
  cases_only.load_cases = {{.id = 1}, {.id = 1}};
  const Case cases[] = {{nodes_and_sections, "duplicate node id 3"},
                        {bars, "duplicate bar id 7"},
                        {cables, "duplicate cable element id 2"}};
  for (const auto& c : cases) {
    try {
      build_index(c.model);
      ADD_FAILURE() << "expected " << c.message;
    } catch (const ModelError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_NO_THROW(build_index(cases_only));  // load cases are not indexed
}

TEST(ModelIndex, CloneWithoutCasesCopiesEverythingButCases) {
  Model m;
  m.option = AnalysisOption::Grill;
  m.nodes = {{1, {0, 0, 0}}, {2, {5, 0, 0}}};
  m.sections = {{.id = 1, .name = "S", .kind = SectionConstant{{.sx = 1.0}}}};
  m.bars = {{.id = 1, .n1 = 1, .n2 = 2, .soil_zones = {{{1, 2, 3, 4}, 5.0}}}};
  m.load_cases = {{.id = 1}, {.id = 2}, {.id = 3}};
  Model copy = clone_without_cases(m);
  EXPECT_TRUE(copy.load_cases.empty());
  copy.load_cases = m.load_cases;
  EXPECT_EQ(copy, m);
  copy.bars[0].soil_zones[0].x_end = 9.0;
  EXPECT_EQ(m.bars[0].soil_zones[0].x_end, 5.0);
}

}  // namespace
