#include "brq_analysis/results/id_positions.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using brq_analysis::IdPositions;
using brq_analysis::SharedIdPositions;

constexpr std::int64_t kLowestId = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighestId = std::numeric_limits<std::int64_t>::max();

std::optional<std::size_t> first_by_scan(const std::vector<std::int64_t>& ids, std::int64_t id) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return i;
  return std::nullopt;
}

// Ascending lists are searched by halves, the others hashed: both find what a scan from the
// front finds, for every id held and for ids around them that are not.
TEST(IdPositions, FindsTheFirstRecordOfAnId) {
  const struct {
    std::string name;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {"empty", {}},
      {"ascending", {1, 2, 5, 9}},
      {"ascending with repeats", {1, 2, 2, 2, 7, 7}},
      {"descending", {9, 5, 1}},
      {"unordered with repeats", {7, 3, 7, -4, 3}},
      {"sorted but for the last", {1, 2, 3, 0}},
      {"extremes ascending", {kLowestId, -1, 0, kHighestId}},
      {"extremes unordered", {kHighestId, kLowestId, 0}},
  };
  for (const auto& c : cases) {
    const IdPositions positions(c.ids.size(), [&](std::size_t i) { return c.ids[i]; });
    std::vector<std::int64_t> probes = {0, 4, -5, kLowestId, kHighestId};
    for (const std::int64_t id : c.ids) {
      probes.push_back(id);
      if (id > kLowestId) probes.push_back(id - 1);
      if (id < kHighestId) probes.push_back(id + 1);
    }
    for (const std::int64_t id : probes) EXPECT_EQ(positions.find(id), first_by_scan(c.ids, id)) << c.name << " " << id;
  }
}

// Lists with the same ids in the same order share one index, made at the first read that needs
// it, also when several threads ask at once.
TEST(SharedIdPositions, ListsWithTheSameIdsShareOneIndex) {
  const std::vector<std::vector<std::int64_t>> lists = {{4, 2, 9}, {1, 2, 3}, {4, 2, 9}, {4, 2}, {1, 2, 3}};
  const SharedIdPositions shared;
  std::atomic<int> builds = 0;
  const auto index_of = [&](std::size_t list) -> const IdPositions& {
    return shared.of(
        list, [&](std::size_t other) { return lists[other] == lists[list]; },
        [&] {
          ++builds;
          return IdPositions::of(lists[list], [](std::int64_t id) { return id; });
        });
  };
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      for (std::size_t k = 0; k < lists.size(); ++k) {
        const std::size_t list = (k + static_cast<std::size_t>(t)) % lists.size();
        for (const std::int64_t id : {1, 2, 3, 4, 9})
          EXPECT_EQ(index_of(list).find(id), first_by_scan(lists[list], id)) << list << " " << id;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(builds.load(), 3);
  EXPECT_EQ(&index_of(0), &index_of(2));
  EXPECT_EQ(&index_of(1), &index_of(4));
  EXPECT_NE(&index_of(0), &index_of(3));
  // A copy starts without indexes.
  const SharedIdPositions copy = shared;
  int copied_builds = 0;
  copy.of(0, [](std::size_t) { return true; }, [&] {
    ++copied_builds;
    return IdPositions();
  });
  EXPECT_EQ(copied_builds, 1);
}

}  // namespace
