// Compressed-column build from an ordered stream of (row, column, value) contributions.
//
// The stream is produced twice by the caller: once to count the entries of each column, once to
// store them. Entries with the same (row, column) are summed in stream order
// (the first plus the second, plus the third …), exactly like a stable sort by (column, row)
// followed by an in-order merge; a sum that cancels stays in the pattern as an explicit zero.
// Rows are ascending within each column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/out_of_memory.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_assembly::detail {

// Rows are held in 32 bits while duplicates are still present, which bounds the order.
inline constexpr std::size_t kMaxSparseOrder = std::numeric_limits<std::uint32_t>::max();

// Every entry of the stream in its column's slots. The slot arrays are left uninitialised: the
// parallel fill writes each slot once, and takes the first-touch page faults side by side.
struct ColumnBuckets {
  std::vector<std::size_t> start;  // n + 1
  std::unique_ptr<std::uint32_t[]> rows;
  std::unique_ptr<double[]> values;
};

// Sorts every column by row (stably) and sums duplicates; returns the compressed matrix.
brq_solver::CscMatrix merge_columns(std::size_t n, ColumnBuckets& buckets);

// Column starts and, per chunk, each column's first slot relative to its start: chunk c's
// entries of a column follow those of chunks 0..c−1. Throws std::length_error past 2³² entries
// of one column.
void place_chunks(std::size_t n, std::vector<std::vector<std::uint32_t>>& counts, std::vector<std::size_t>& start);

// The stream is cut into `chunks` consecutive parts, emit_chunk(c, sink) producing part c; the
// parts are counted and stored side by side on the worker pool, each in its own slots, so the
// matrix is the one the whole stream would give in order, bit for bit, whatever the number of
// chunks or threads. Memory: one 32-bit counter per column and chunk.
template <typename EmitChunk>
brq_solver::CscMatrix build_csc_chunked(std::size_t n, std::size_t chunks, EmitChunk&& emit_chunk) {
  if (n > kMaxSparseOrder)
    throw AssemblyError::sparse_build(brq_model::fmt("matrix order {} exceeds the index range", n));
  std::size_t total = 0;
  try {
    ColumnBuckets buckets;
    std::vector<std::vector<std::uint32_t>> counts(chunks, std::vector<std::uint32_t>(n, 0));
    brq_model::parallel_for_ordered(chunks, 1, [&](std::size_t c) {
      std::uint32_t* count = counts[c].data();
      emit_chunk(c, [&](std::size_t row, std::size_t col, double) {
        if (row >= n || col >= n) throw std::out_of_range("sparse entry outside the matrix");
        ++count[col];
      });
    });
    place_chunks(n, counts, buckets.start);
    total = buckets.start[n];
    buckets.rows.reset(new std::uint32_t[total]);
    buckets.values.reset(new double[total]);
    brq_model::parallel_for_ordered(chunks, 1, [&](std::size_t c) {
      std::uint32_t* next = counts[c].data();
      emit_chunk(c, [&](std::size_t row, std::size_t col, double value) {
        const std::size_t at = buckets.start[col] + next[col]++;
        buckets.rows[at] = static_cast<std::uint32_t>(row);
        buckets.values[at] = value;
      });
    });
    counts.clear();
    return merge_columns(n, buckets);
  } catch (const brq_model::OutOfMemory&) {
    throw;
  } catch (const std::bad_alloc&) {
    // Not an assembly error, which reads as a fault of the model (and which the soil solves take
    // for a mechanism, going on without memory).
    throw brq_model::OutOfMemory(
        total == 0 ? brq_model::fmt("out of memory building a sparse matrix of order {}", n)
                   : brq_model::fmt("out of memory building a sparse matrix of order {} with {} entries", n, total));
  } catch (const std::length_error&) {
    throw AssemblyError::sparse_build(
        brq_model::fmt("a column of a matrix of order {} holds more entries than the index range", n));
  }
}

// The whole stream as one part.
template <typename Emit>
brq_solver::CscMatrix build_csc(std::size_t n, Emit&& emit) {
  return build_csc_chunked(n, 1, [&](std::size_t, auto&& sink) { emit(sink); });
}

// Parts for a stream of `items` element matrices: one per worker thread, none of fewer than a few
// thousand elements (no result depends on the count).
std::size_t chunk_count(std::size_t items);

}  // namespace brq_assembly::detail
