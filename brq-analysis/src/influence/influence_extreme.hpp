// The (max, min) of an effect over numbered placement positions, evaluated on the worker pool in
// fixed chunks and reduced in position order, so the result (down to the sign of a zero) is
// that of a serial sweep whatever the number of threads. Memory stays bounded for any count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// Load evaluations (an axle's ordinate, a wheel's surface value, a segment's integral) a thread
// runs between two looks for Ctrl-C: a few milliseconds on any line or surface, so a convoy of
// thousands of axles answers as soon as one of a single axle, and a look (tens of nanoseconds)
// costs nothing measurable.
inline constexpr std::uint32_t kEvaluationsPerLook = std::uint32_t{1} << 18;

// The poll of a sweep on the calling thread that evaluates `loads` loads at each position, ticked
// once per position.
inline brq_model::InterruptPoll sweep_poll(std::size_t loads) {
  return brq_model::InterruptPoll::per_units(loads, kEvaluationsPerLook);
}

// The evaluations this thread has run since it last looked, carried over the tasks of every sweep
// it works on: tasks of a few short positions add up to a look as surely as one long task does.
inline thread_local std::uint64_t evaluations_since_look = 0;

// Counts `evaluations` about to run on this thread and looks for Ctrl-C once a look's worth has
// run since the last look.
inline void count_evaluations(std::uint64_t evaluations) {
  std::uint64_t& since = evaluations_since_look;
  since += evaluations;
  if (since < kEvaluationsPerLook) return;
  since %= kEvaluationsPerLook;  // the rest carries on: tasks just short of a look each still look
  brq_model::check_interrupt();
}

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

// Most evaluations in one task. The calling thread, once out of tasks, waits for the other
// threads' last tasks without looking for Ctrl-C: a convoy so long that `chunk` positions pass
// this gets fewer positions per task (down to one), so that wait stays a few milliseconds.
inline constexpr std::uint64_t kEvaluationsPerTask = std::uint64_t{1} << 22;

// `fold(acc, k)` over positions 0..count−1 (count ≥ 1), `chunk` positions per task (fewer for a
// convoy of more than kEvaluationsPerTask / chunk loads), each task into its own fresh
// accumulator; the accumulators are merged in position order. `fold` evaluates `loads` loads and
// must be callable concurrently. Every thread looks for Ctrl-C as its work counter passes a look's
// worth (count_evaluations), within a task as between tasks, so a sweep answers within
// milliseconds of work whatever its numbers of positions and loads; only a calling thread that has
// run out of tasks waits, for one task of another thread at most.
template <typename Acc, typename Fold>
Acc fold_over_positions(std::uint64_t count, std::uint64_t chunk, std::size_t loads, Fold&& fold) {
  // Chunks of one group run in parallel; groups run one after another.
  constexpr std::uint64_t kChunksPerGroup = 4096;
  const std::uint64_t per_position = std::max<std::uint64_t>(loads, 1);
  const std::uint64_t per_task = std::clamp<std::uint64_t>(kEvaluationsPerTask / per_position, 1, chunk);
  // A long convoy looks between the positions of a task, a short one between tasks.
  const std::uint64_t per_look = std::max<std::uint64_t>(kEvaluationsPerLook / per_position, 1);
  const std::uint64_t chunks = count / per_task + (count % per_task != 0 ? 1 : 0);
  Acc total;
  for (std::uint64_t g0 = 0; g0 < chunks; g0 += kChunksPerGroup) {
    brq_model::check_interrupt();
    const std::uint64_t g1 = std::min(chunks, g0 + std::min(kChunksPerGroup, chunks - g0));
    const std::vector<Acc> slots =
        brq_model::parallel_map_ordered<Acc>(static_cast<std::size_t>(g1 - g0), 1, [&](std::size_t i) {
          const std::uint64_t c = g0 + i;
          Acc local;
          const std::uint64_t end = std::min(count, c * per_task + per_task);
          for (std::uint64_t k0 = c * per_task; k0 < end; k0 += per_look) {
            const std::uint64_t k1 = std::min(end, k0 + per_look);
            count_evaluations((k1 - k0) * per_position);
            for (std::uint64_t k = k0; k < k1; ++k) fold(local, k);
          }
          return local;
        });
    for (const Acc& s : slots) total.merge(s);
  }
  return total;
}

// (max, min) of `effect(k)` over positions 0..count−1, as fold_over_positions.
template <typename Effect>
std::pair<double, double> extreme_over_positions(std::uint64_t count, std::uint64_t chunk, std::size_t loads,
                                                 Effect&& effect) {
  return fold_over_positions<Extreme>(count, chunk, loads, [&](Extreme& e, std::uint64_t k) {
           e.add(effect(k));
         }).result();
}

}  // namespace brq_analysis::detail
