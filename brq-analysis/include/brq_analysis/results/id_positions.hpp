// Reading a result's records by node or bar id without a scan: id -> position of the first
// record with that id, built once over the records instead of a scan at every read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace brq_analysis {

class IdPositions {
 public:
  IdPositions() = default;
  // Over `count` records, record i carrying the id `id_at(i)`; a repeated id keeps its first.
  // Ids in ascending order (the usual numbering) are kept as they are, 8 bytes a record, and
  // searched by halves; in any other order they go into a hash map.
  template <typename IdAt>
  IdPositions(std::size_t count, IdAt&& id_at) {
    ascending_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ascending_.push_back(id_at(i));
    if (std::is_sorted(ascending_.begin(), ascending_.end())) return;
    first_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) first_.try_emplace(ascending_[i], i);
    std::vector<std::int64_t>().swap(ascending_);
    hashed_ = true;
  }
  // Over a list of records, `id_of(record)` giving each one's id.
  template <typename Record, typename IdOf>
  static IdPositions of(const std::vector<Record>& records, IdOf&& id_of) {
    return IdPositions(records.size(), [&](std::size_t i) { return id_of(records[i]); });
  }

  std::optional<std::size_t> find(std::int64_t id) const {
    if (hashed_) {
      const auto it = first_.find(id);
      if (it == first_.end()) return std::nullopt;
      return it->second;
    }
    // The first of a run of equal ids.
    const auto it = std::lower_bound(ascending_.begin(), ascending_.end(), id);
    if (it == ascending_.end() || *it != id) return std::nullopt;
    return static_cast<std::size_t>(it - ascending_.begin());
  }

 private:
  bool hashed_ = false;
  std::vector<std::int64_t> ascending_;                   // the ids, when in ascending order
  std::unordered_map<std::int64_t, std::size_t> first_;  // otherwise id -> first position
};

// The id positions of many lists of one result (its cases), most of which carry the same ids in
// the same order: one index per distinct list, made at the first read of a list that needs one.
// A copy starts without indexes. Safe to read from several threads.
class SharedIdPositions {
 public:
  SharedIdPositions() = default;
  // noexcept: a list of values holding one moves them when it grows instead of copying them.
  SharedIdPositions(const SharedIdPositions&) noexcept {}
  SharedIdPositions& operator=(const SharedIdPositions& other) {
    if (this != &other) {
      const std::scoped_lock lock(mutex_);
      index_of_.clear();
      indexes_.clear();
    }
    return *this;
  }

  // The index of list `list`: that of an earlier indexed list `j` when `same_ids(j)` says both
  // carry the same ids in the same order, otherwise `build()`'s.
  template <typename SameIds, typename Build>
  const IdPositions& of(std::size_t list, SameIds&& same_ids, Build&& build) const {
    const std::scoped_lock lock(mutex_);
    if (list >= index_of_.size()) index_of_.resize(list + 1, kUnknown);
    std::size_t& slot = index_of_[list];
    if (slot == kUnknown) {
      for (std::size_t k = 0; k < indexes_.size() && slot == kUnknown; ++k)
        if (same_ids(indexes_[k].list)) slot = k;
      if (slot == kUnknown) {
        indexes_.push_back({list, std::make_unique<const IdPositions>(build())});
        slot = indexes_.size() - 1;
      }
    }
    return *indexes_[slot].positions;
  }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  struct Index {
    std::size_t list = 0;  // the list it was built over
    std::unique_ptr<const IdPositions> positions;
  };
  mutable std::mutex mutex_;
  mutable std::vector<std::size_t> index_of_;  // per list: its index, or kUnknown
  mutable std::vector<Index> indexes_;
};

}  // namespace brq_analysis
