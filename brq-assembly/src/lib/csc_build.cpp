// Per-column stable sort and in-order merge of duplicate entries.
#include "csc_build.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/touched_pages.hpp"

namespace brq_assembly::detail {
namespace {

// Columns sorted between two looks for Ctrl-C (on the calling thread's share of them).
constexpr std::size_t kColumnsSortedPerInterruptCheck = 1024;

// Columns are short (a few node blocks): insertion sort, stable, in place.
constexpr std::size_t kInsertionSortLimit = 48;

// Stable sort of one column's slots by row, carrying each value with its row. Short columns use
// insertion sort in place. Longer ones sort an index permutation with std::stable_sort and then
// gather both arrays through temporaries, because rows and values are separate arrays and cannot
// be sorted as pairs.
void sort_column(std::uint32_t* rows, double* values, std::size_t len) {
  if (len <= kInsertionSortLimit) {
    for (std::size_t i = 1; i < len; ++i) {
      const std::uint32_t r = rows[i];
      const double v = values[i];
      std::size_t k = i;
      // The strict > stops at an equal row, so duplicates keep their stream order. With >= they
      // would be reversed, and the later sum would run in a different floating-point order.
      for (; k > 0 && rows[k - 1] > r; --k) {
        rows[k] = rows[k - 1];
        values[k] = values[k - 1];
      }
      rows[k] = r;
      values[k] = v;
    }
    return;
  }
  // For example, rows {5, 2, 5} with values {a, b, c} give order {1, 0, 2}, which becomes rows {2,
  // 5, 5} and values {b, a, c}.
  std::vector<std::size_t> order(len);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rows[a] < rows[b]; });
  std::vector<std::uint32_t> r(len);
  std::vector<double> v(len);
  for (std::size_t i = 0; i < len; ++i) {
    r[i] = rows[order[i]];
    v[i] = values[order[i]];
  }
  std::copy(r.begin(), r.end(), rows);
  std::copy(v.begin(), v.end(), values);
}

// Merges runs of equal rows in place; returns the number of distinct rows.
std::size_t merge_sorted(std::uint32_t* rows, double* values, std::size_t len) {
  // `out` indexes the last distinct row written and is followed by the sum in left-to-right order.
  // For example, rows {2, 5, 5, 7} with values {1, 2, 3, 4} become rows {2, 5, 7} with values {1,
  // 5, 4}, and 3 is returned.
  if (len == 0) return 0;
  std::size_t out = 0;
  for (std::size_t i = 1; i < len; ++i) {
    if (rows[i] == rows[out]) {
      values[out] += values[i];
    } else {
      ++out;
      rows[out] = rows[i];
      values[out] = values[i];
    }
  }
  return out + 1;
}

}  // namespace

// Rewrites each chunk's count for column j as the running total of the earlier chunks. For
// example, counts 3, 0, 2 become offsets 0, 3, 3, and start[j+1] = start[j] + 5. The total is
// summed in 64 bits so an overflowing column is caught before it is used.
void place_chunks(std::size_t n, std::vector<std::vector<std::uint32_t>>& counts, std::vector<std::size_t>& start) {
  start.assign(n + 1, 0);
  for (std::size_t j = 0; j < n; ++j) {
    std::uint64_t in_column = 0;
    for (std::vector<std::uint32_t>& count : counts) {
      const std::uint64_t here = count[j];
      count[j] = static_cast<std::uint32_t>(in_column);
      in_column += here;
    }
    if (in_column > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("sparse column too long");
    start[j + 1] = start[j] + in_column;
  }
}

std::size_t chunk_count(std::size_t items) {
  constexpr std::size_t kMinItems = 4096;
  // The value is items/4096, clamped to between 1 and the worker count. For example, 10000 items
  // on 8 workers give 2 chunks, and 100 items give 1; max(…, 1) covers a count of zero workers.
  return std::clamp<std::size_t>(items / kMinItems, 1, std::max<std::size_t>(brq_model::worker_count(), 1));
}

// The first pass sorts and merges each column inside its own bucket and records its distinct count
// at distinct[j+1]. Columns share no slots, so they run in parallel.
brq_solver::CscMatrix merge_columns(std::size_t n, ColumnBuckets& buckets) {
  std::vector<std::size_t> distinct(n + 1, 0);
  brq_model::parallel_for_ordered(n, 1, [&](std::size_t j) {
    if (j % kColumnsSortedPerInterruptCheck == 0) brq_model::check_interrupt();
    const std::size_t b = buckets.start[j];
    const std::size_t len = buckets.start[j + 1] - b;
    sort_column(buckets.rows.get() + b, buckets.values.get() + b, len);
    distinct[j + 1] = merge_sorted(buckets.rows.get() + b, buckets.values.get() + b, len);
  });

  brq_solver::CscMatrix m;
  m.n = n;
  m.colptr = std::move(distinct);
  // Prefix sum from counts to column starts, for example {0, 2, 3, 1} → {0, 2, 5, 6}.
  for (std::size_t j = 0; j < n; ++j) m.colptr[j + 1] += m.colptr[j];
  brq_model::resize_on_touched_pages(m.rowind, m.colptr[n]);
  brq_model::resize_on_touched_pages(m.values, m.colptr[n]);
  // This pass needs the finished colptr, since each column's destination depends on every earlier
  // column. Merged entries sit at the front of each bucket, so len entries are copied from
  // buckets.start[j].
  brq_model::parallel_for_ordered(n, 1, [&](std::size_t j) {
    const std::size_t from = buckets.start[j];
    const std::size_t to = m.colptr[j];
    const std::size_t len = m.colptr[j + 1] - to;
    std::copy_n(buckets.rows.get() + from, len, m.rowind.data() + to);
    std::copy_n(buckets.values.get() + from, len, m.values.data() + to);
  });
  return m;
}

}  // namespace brq_assembly::detail
