// A hash of every bit of a result vector (FNV-1a over the doubles), for checking that two runs
// agree bit for bit.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace brq_bench {

inline std::uint64_t hash_doubles(const std::vector<double>& v, std::uint64_t h = 1469598103934665603ull) {
  for (double x : v) {
    h ^= std::bit_cast<std::uint64_t>(x);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace brq_bench
