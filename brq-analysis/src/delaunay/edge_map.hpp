// Directed edge (u, v) -> position of the triangle that owns it, as an open-addressing hash table
// with linear probing and backward-shift deletion (no tombstones, so lookups stay short however
// many insertions and removals the triangulation makes).
#pragma once

#include "brq_analysis/delaunay/delaunay.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace brq_analysis::delaunay::detail {

class EdgeMap {
 public:
  explicit EdgeMap(std::size_t expected_entries);

  std::optional<Index> find(Index u, Index v) const;
  void set(Index u, Index v, Index triangle);
  void erase(Index u, Index v);

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // no edge has u = v = 2^32 - 1
  struct Slot {
    std::uint64_t key = kEmpty;
    Index triangle = 0;
  };

  static std::uint64_t key_of(Index u, Index v) { return (std::uint64_t{u} << 32) | v; }
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow();

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 0;
  std::size_t size_ = 0;
};

}  // namespace brq_analysis::delaunay::detail
