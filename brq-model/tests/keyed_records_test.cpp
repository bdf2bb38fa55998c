#include <gtest/gtest.h>

#include <limits>

#include "brq_model/builder.hpp"
#include "brq_model/model_error.hpp"

namespace brq_model {
namespace {

std::vector<Id> node_ids(const Model& m) {
  std::vector<Id> ids;
  for (const auto& n : m.nodes) ids.push_back(n.id);
  return ids;
}

TEST(KeyedRecords, PutUpdatesTheFirstRecordInPlaceOrAppends) {
  ModelBuilder b;
  b.put_node({4, {1, 0, 0}});
  b.put_node({2, {2, 0, 0}});
  b.put_node({4, {9, 9, 9}});
  EXPECT_EQ(node_ids(b.model), (std::vector<Id>{4, 2}));
  EXPECT_EQ(b.model.nodes[0].pos, (Vec3{9, 9, 9}));
  // A duplicate appended behind the builder's back is never the one found.
  b.model.nodes.push_back({2, {5, 5, 5}});
  b.model.nodes.push_back({7, {7, 0, 0}});
  ASSERT_NE(b.find_node(2), nullptr);
  EXPECT_EQ(b.find_node(2)->pos.x, 2);
  EXPECT_EQ(b.find_node(7)->pos.x, 7);
  EXPECT_EQ(b.find_node(3), nullptr);
}

TEST(KeyedRecords, SupportsAreKeyedByNode) {
  ModelBuilder b;
  b.put_support({5, {true}, SupportRigid{}, std::nullopt});
  b.put_support({5, {false, true}, SupportRigid{}, 0.3});
  ASSERT_EQ(b.model.supports.size(), 1u);
  EXPECT_EQ(b.find_support(5)->blocked, (Flags6{false, true}));
  EXPECT_EQ(b.find_support(5)->rot_alpha, 0.3);
}

TEST(KeyedRecords, NextFreeIdIsMaxPlusOne) {
  ModelBuilder b;
  EXPECT_EQ(b.next_free_node_id(), 1);
  b.put_node({-3, {}});
  EXPECT_EQ(b.next_free_node_id(), -2);
  b.put_node({10, {}});
  b.put_node({4, {}});
  EXPECT_EQ(b.next_free_node_id(), 11);
  b.remove_node(10);
  EXPECT_EQ(b.next_free_node_id(), 5);
  b.put_node({std::numeric_limits<Id>::max(), {}});
  try {  // no id is left past the largest, and none is handed out twice
    b.next_free_node_id();
    ADD_FAILURE() << "an id past the largest";
  } catch (const ModelError& e) {
    EXPECT_STREQ(e.what(), "no id left after node 9223372036854775807");
    EXPECT_EQ(e.kind(), ModelError::Kind::IdRange);
  }
  Bar bar;
  bar.id = 8;
  b.put_bar(bar);
  EXPECT_EQ(b.next_free_bar_id(), 9);
  EXPECT_EQ(b.next_free_section_id(), 1);
  EXPECT_EQ(b.next_free_material_id(), 1);
}

TEST(KeyedRecords, RemoveKeepsTheOrderAndTheMapsRight) {
  ModelBuilder b;
  for (Id id : {5, 3, 8, 1}) b.put_node({id, {static_cast<double>(id), 0, 0}});
  EXPECT_TRUE(b.remove_node(3));
  EXPECT_FALSE(b.remove_node(3));
  EXPECT_EQ(node_ids(b.model), (std::vector<Id>{5, 8, 1}));
  EXPECT_EQ(b.find_node(1)->pos.x, 1);  // positions after the removed one moved down
  b.put_node({8, {80, 0, 0}});
  EXPECT_EQ(b.model.nodes[1].pos.x, 80);
  Bar bar;
  bar.id = 2;
  b.put_bar(bar);
  EXPECT_TRUE(b.remove_bar(2));
  EXPECT_TRUE(b.model.bars.empty());
  b.put_support({1, {}, SupportRigid{}, std::nullopt});
  EXPECT_TRUE(b.remove_support(1));
  EXPECT_EQ(b.find_support(1), nullptr);
}

TEST(KeyedRecords, ReindexFollowsEditsMadeOutsideTheBuilder) {
  ModelBuilder b;
  b.put_node({1, {}});
  b.put_node({2, {}});
  b.model.nodes[0].id = 9;
  b.reindex();
  EXPECT_EQ(b.find_node(1), nullptr);
  EXPECT_EQ(b.find_node(9), &b.model.nodes[0]);
  b.model.nodes.clear();  // a shrunk list is reindexed by itself
  EXPECT_EQ(b.find_node(9), nullptr);
}

}  // namespace
}  // namespace brq_model
