// The (max, min) of an effect over numbered placement positions, evaluated on the worker pool in
// fixed chunks and reduced in position order, so the result (down to the sign of a zero) is
// that of a serial sweep whatever the number of threads. Memory stays bounded for any count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::detail {

// Largest number of sweep intervals: keeps steps + 1 and the chunk arithmetic from wrapping; far
// beyond any useful sweep.
inline constexpr std::uint64_t kMaxSweepSteps = std::uint64_t{1} << 62;

struct Extreme {
  double max = -std::numeric_limits<double>::infinity();
  double min = std::numeric_limits<double>::infinity();
  bool any = false;  // some position gave a number

  // Strict comparisons keep the first of equal values, as a serial sweep does.
  void add(double v) {
    if (std::isnan(v)) return;
    any = true;
    if (v > max) max = v;
    if (v < min) min = v;
  }
  void merge(const Extreme& later) {
    if (!later.any) return;
    any = true;
    if (later.max > max) max = later.max;
    if (later.min < min) min = later.min;
  }
  // Nothing but NaN is reported as NaN rather than as the untouched (−∞, +∞).
  std::pair<double, double> result() const {
    if (!any) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return {max, min};
  }
};

// `fold(acc, k)` over positions 0..count−1 (count ≥ 1), `chunk` positions per task, each task
// into its own fresh accumulator; the accumulators are merged in position order. `fold` must be
// callable concurrently. The calling thread asks the host for a stop before each group of chunks,
// so a sweep of any length answers Ctrl-C within one group.
template <typename Acc, typename Fold>
Acc fold_over_positions(std::uint64_t count, std::uint64_t chunk, Fold&& fold) {
  // Chunks of one group run in parallel; groups run one after another.
  constexpr std::uint64_t kChunksPerGroup = 4096;
  const std::uint64_t chunks = count / chunk + (count % chunk != 0 ? 1 : 0);
  Acc total;
  for (std::uint64_t g0 = 0; g0 < chunks; g0 += kChunksPerGroup) {
    brq_model::check_interrupt();
    const std::uint64_t g1 = std::min(chunks, g0 + std::min(kChunksPerGroup, chunks - g0));
    const std::vector<Acc> slots =
        brq_model::parallel_map_ordered<Acc>(static_cast<std::size_t>(g1 - g0), 1, [&](std::size_t i) {
          const std::uint64_t c = g0 + i;
          Acc local;
          const std::uint64_t end = std::min(count, c * chunk + chunk);
          for (std::uint64_t k = c * chunk; k < end; ++k) fold(local, k);
          return local;
        });
    for (const Acc& s : slots) total.merge(s);
  }
  return total;
}

// (max, min) of `effect(k)` over positions 0..count−1, as fold_over_positions.
template <typename Effect>
std::pair<double, double> extreme_over_positions(std::uint64_t count, std::uint64_t chunk, Effect&& effect) {
  return fold_over_positions<Extreme>(count, chunk, [&](Extreme& e, std::uint64_t k) { e.add(effect(k)); }).result();
}

}  // namespace brq_analysis::detail
