// Compressed-column build from an ordered stream of (row, column, value) contributions.
//
// The stream is produced twice by the caller's `emit(sink)`: once to count the entries of each
// column, once to store them. Entries with the same (row, column) are summed in stream order
// (the first plus the second, plus the third …), exactly like a stable sort by (column, row)
// followed by an in-order merge; a sum that cancels stays in the pattern as an explicit zero.
// Rows are ascending within each column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_assembly::detail {

// Rows are held in 32 bits while duplicates are still present, which bounds the order.
inline constexpr std::size_t kMaxSparseOrder = std::numeric_limits<std::uint32_t>::max();

struct ColumnBuckets {
  std::vector<std::size_t> start;  // n + 1
  std::vector<std::uint32_t> rows;
  std::vector<double> values;
};

// Sorts every column by row (stably) and sums duplicates; returns the compressed matrix.
brq_solver::CscMatrix merge_columns(std::size_t n, ColumnBuckets& buckets);

template <typename Emit>
brq_solver::CscMatrix build_csc(std::size_t n, Emit&& emit) {
  if (n > kMaxSparseOrder)
    throw AssemblyError::sparse_build(brq_model::fmt("matrix order {} exceeds the index range", n));
  std::size_t total = 0;
  try {
    ColumnBuckets buckets;
    buckets.start.assign(n + 1, 0);
    emit([&](std::size_t row, std::size_t col, double) {
      if (row >= n || col >= n) throw std::out_of_range("sparse entry outside the matrix");
      ++buckets.start[col + 1];
    });
    for (std::size_t j = 0; j < n; ++j) buckets.start[j + 1] += buckets.start[j];
    total = buckets.start[n];
    buckets.rows.resize(total);
    buckets.values.resize(total);
    std::vector<std::size_t> next(buckets.start.begin(), buckets.start.end() - 1);
    emit([&](std::size_t row, std::size_t col, double value) {
      const std::size_t at = next[col]++;
      buckets.rows[at] = static_cast<std::uint32_t>(row);
      buckets.values[at] = value;
    });
    return merge_columns(n, buckets);
  } catch (const std::bad_alloc&) {
    throw AssemblyError::sparse_build(
        brq_model::fmt("out of memory for a matrix of order {} with {} entries", n, total));
  } catch (const std::length_error&) {
    throw AssemblyError::sparse_build(
        brq_model::fmt("out of memory for a matrix of order {} with {} entries", n, total));
  }
}

}  // namespace brq_assembly::detail
