// Numbering per analysis option and supports, support-frame rotations.
#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace brq_assembly::test {
namespace {

using brq_model::AnalysisOption;
using Map = std::vector<std::optional<std::size_t>>;
constexpr std::nullopt_t X = std::nullopt;

struct NumberingCase {
  const char* name;
  AnalysisOption option;
  brq_model::Flags6 support_on_first;
  Map expected;
};

// Two nodes; the first carries a support.
TEST(DofMapTest, NumbersFreeComponentsNodeByNodePerOption) {
  const std::vector<NumberingCase> cases = {
      {"spatiale, nothing blocked", AnalysisOption::Spatiale, kFree,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"spatiale, pinned", AnalysisOption::Spatiale, {true, true, true, false, false, false},
       {X, X, X, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"plane, dx blocked", AnalysisOption::Plane, {true, false, false, false, false, false},
       {X, 0, X, X, X, 1, 2, 3, X, X, X, 4}},
      {"grill, dz blocked", AnalysisOption::Grill, {false, false, true, false, false, false},
       {X, X, X, 0, 1, X, X, X, 2, 3, 4, X}},
      {"grill, blocking an option-blocked component changes nothing", AnalysisOption::Grill,
       {true, false, false, false, false, false}, {X, X, 0, 1, 2, X, X, X, 3, 4, 5, X}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelBuilder b(c.option);
    const Id n1 = b.node(0, 0, 0);
    b.node(1, 0, 0);
    b.support(n1, c.support_on_first);
    const DofMap dofs = DofMap::build(b.model, brq_model::build_index(b.model));
    EXPECT_EQ(dofs.map, c.expected);
    EXPECT_EQ(dofs.n_nodes, 2u);
    EXPECT_EQ(dofs.dofs_per_node, 6u);
    std::size_t free = 0;
    for (const auto& e : c.expected) free += e.has_value();
    EXPECT_EQ(dofs.n_free, free);
  }
}

TEST(DofMapTest, TwoSupportsOnOneNodeBothBlock) {
  ModelBuilder b;
  const Id n1 = b.node(0, 0, 0);
  b.node(1, 0, 0);
  b.support(n1, {true, false, false, false, false, false});
  b.support(n1, {false, false, false, false, false, true});
  const DofMap dofs = DofMap::build(b.model, brq_model::build_index(b.model));
  EXPECT_EQ(dofs.map, (Map{X, 0, 1, 2, 3, X, 4, 5, 6, 7, 8, 9}));
}

TEST(DofMapTest, Errors) {
  struct ErrorCase {
    const char* name;
    ModelBuilder model;
    const char* text;
  };
  std::vector<ErrorCase> cases;
  {
    ModelBuilder b;
    b.node(0, 0, 0);
    b.support(42, kAll);
    cases.push_back({"support on an unknown node", b, "bad reference: support node 42"});
  }
  {
    ModelBuilder b;
    cases.push_back({"no nodes", b, "no free DOFs after supports"});
  }
  {
    ModelBuilder b(AnalysisOption::Plane);
    const Id n = b.node(0, 0, 0);
    b.support(n, {true, true, false, false, false, true});
    cases.push_back({"plane node with its three components blocked", b, "no free DOFs after supports"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DofMap::build(c.model.model, brq_model::build_index(c.model.model));
      ADD_FAILURE() << "no error";
    } catch (const AssemblyError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST(NodeRotationsTest, OnlyNonZeroAnglesOnKnownNodesLaterSupportWins) {
  ModelBuilder b;
  const Id n1 = b.node(0, 0, 0);
  const Id n2 = b.node(1, 0, 0);
  const Id n3 = b.node(2, 0, 0);
  b.support(n1, kAll, brq_model::SupportRigid{}, 0.0);
  b.support(n2, kAll, brq_model::SupportRigid{}, 0.3);
  b.support(n2, kAll, brq_model::SupportRigid{}, std::numbers::pi / 2);
  b.support(99, kAll, brq_model::SupportRigid{}, 1.0);
  (void)n3;
  const NodeRotations r = node_rotations(b.model, brq_model::build_index(b.model));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FALSE(r[0]);
  EXPECT_FALSE(r[2]);
  ASSERT_TRUE(r[1]);
  // Support-frame dx acts along global Y, dy along global −X, in both the translation and
  // rotation blocks.
  const Mat6& m = *r[1];
  for (std::size_t o : {0u, 3u}) {
    EXPECT_NEAR(m[6 * (o + 1) + o + 0], 1.0, 1e-15);  // global Y row, support dx column
    EXPECT_NEAR(m[6 * (o + 0) + o + 1], -1.0, 1e-15);  // global X row, support dy column
    EXPECT_NEAR(m[6 * (o + 0) + o + 0], 0.0, 1e-15);
    EXPECT_EQ(m[6 * (o + 2) + o + 2], 1.0);
  }
  EXPECT_EQ(m[6 * 0 + 3], 0.0);
}

}  // namespace
}  // namespace brq_assembly::test
