// Id -> position of the first record with that id, over one record list that grows at its end.
// Records appended to the list behind its back are indexed on the next lookup; any other edit of
// the list (an erase, a changed id) must be followed by reset().
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "brq_model/model.hpp"
#include "brq_model/next_id.hpp"

namespace brq_model {

template <typename Record, auto KeyOf>
class FirstPositions {
 public:
  std::optional<std::size_t> find(const std::vector<Record>& records, Id id) {
    catch_up(records);
    const auto it = first_.find(id);
    if (it == first_.end()) return std::nullopt;
    return it->second;
  }
  // The counter after the largest id, from 1 for an empty list (spent when the largest id is the
  // top of the range).
  NextId next_free(const std::vector<Record>& records) {
    catch_up(records);
    if (first_.empty()) return NextId();
    return NextId::after(max_);
  }
  void reset() {
    first_.clear();
    seen_ = 0;
    max_ = std::numeric_limits<Id>::min();
  }

 private:
  void catch_up(const std::vector<Record>& records) {
    if (records.size() < seen_) reset();
    for (; seen_ < records.size(); ++seen_) {
      const Id id = KeyOf(records[seen_]);
      first_.try_emplace(id, seen_);
      max_ = std::max(max_, id);
    }
  }
  std::unordered_map<Id, std::size_t> first_;
  std::size_t seen_ = 0;
  Id max_ = std::numeric_limits<Id>::min();
};

inline Id id_of(const Node& r) { return r.id; }
inline Id id_of(const Bar& r) { return r.id; }
inline Id id_of(const Section& r) { return r.id; }
inline Id id_of(const Material& r) { return r.id; }
inline Id node_of(const Support& r) { return r.node; }

}  // namespace brq_model
