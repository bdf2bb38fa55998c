// Open-addressing edge map of the triangulation.
#include "edge_map.hpp"

#include <algorithm>
#include <bit>

namespace brq_analysis::delaunay::detail {

EdgeMap::EdgeMap(std::size_t expected_entries) {
  // The capacity is a power of two of at least 16, so probing can wrap with a mask; 40 expected
  // entries give 64 slots.
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(expected_entries, 16));
  slots_.assign(capacity, Slot{});
  mask_ = capacity - 1;
  // home() keeps the top log2(capacity) bits of the multiplicative hash; 64 slots give shift 58
  // and indices 0 to 63.
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
}

std::optional<Index> EdgeMap::find(Index u, Index v) const {
  const std::uint64_t key = key_of(u, v);
  // The load stays below 3/4, so an empty slot always ends the probe.
  for (std::size_t i = home(key);; i = (i + 1) & mask_) {
    if (slots_[i].key == key) return slots_[i].triangle;
    if (slots_[i].key == kEmpty) return std::nullopt;
  }
}

void EdgeMap::set(Index u, Index v, Index triangle) {
  // With 64 slots, a call made when size_ is 48 grows the table first, since 4·49 = 196 > 192.
  if (4 * (size_ + 1) > 3 * slots_.size()) grow();  // keep the load below 3/4
  const std::uint64_t key = key_of(u, v);
  std::size_t i = home(key);
  while (slots_[i].key != kEmpty && slots_[i].key != key) i = (i + 1) & mask_;
  // Overwriting an existing key leaves size_ unchanged.
  if (slots_[i].key == kEmpty) ++size_;
  slots_[i] = {key, triangle};
}

void EdgeMap::erase(Index u, Index v) {
  const std::uint64_t key = key_of(u, v);
  std::size_t i = home(key);
  while (slots_[i].key != key) {
    if (slots_[i].key == kEmpty) return;
    i = (i + 1) & mask_;
  }
  // Shift later members of the probe run back into the hole when their home allows it.
  for (std::size_t j = (i + 1) & mask_; slots_[j].key != kEmpty; j = (j + 1) & mask_) {
    const std::size_t h = home(slots_[j].key);
    // Cyclic test of whether h lies in (i, j]; such an entry would become unreachable if it moved
    // to i, so it stays.
    const bool home_in_hole_to_j = i <= j ? (i < h && h <= j) : (i < h || h <= j);
    if (!home_in_hole_to_j) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
  --size_;
}

void EdgeMap::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, Slot{});
  mask_ = slots_.size() - 1;
  // Doubling the capacity adds one index bit, so the hash keeps one more top bit.
  shift_ -= 1;
  size_ = 0;
  for (const Slot& s : old) {
    if (s.key == kEmpty) continue;
    set(static_cast<Index>(s.key >> 32), static_cast<Index>(s.key), s.triangle);
  }
}

}  // namespace brq_analysis::delaunay::detail
