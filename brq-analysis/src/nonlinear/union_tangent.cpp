// Column-by-column merge of two sorted patterns, then per-entry sums on the worker pool.
#include "brq_analysis/nonlinear/union_tangent.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>

#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::nonlinear {
namespace {

// The IEEE-754 sign bit of a double: an XOR with it flips the sign of any value, zeros and NaN
// included.
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The merge relies on each operand being an n-order CSC matrix with consistent array sizes and
// strictly ascending rows in every column, so that each union row is emitted once and in order;
// anything else is rejected with invalid_argument.
void require_sorted_square(const brq_solver::CscMatrix& m, std::size_t n) {
  if (m.n != n || m.colptr.size() != n + 1 || m.rowind.size() != m.colptr[n] || m.values.size() != m.colptr[n])
    throw std::invalid_argument("tangent union: matrices of different orders or malformed");
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t p = m.colptr[c]; p < m.colptr[c + 1]; ++p)
      if (m.rowind[p] >= n || (p > m.colptr[c] && m.rowind[p] <= m.rowind[p - 1]))
        throw std::invalid_argument("tangent union: rows not strictly ascending within a column");
}

}  // namespace

// Builds the union pattern and, per union entry, its position in k and in templ (kAbsent where
// that operand lacks the row). Example: a column with rows {0, 3} in k and {3, 5} in templ gives
// union rows {0, 3, 5}, from_k {a, a+1, absent} and from_kg {absent, b, b+1}.
UnionTangent::UnionTangent(const brq_solver::CscMatrix& k, const brq_solver::CscMatrix& templ)
    : k_count_(k.values.size()), kg_count_(templ.values.size()) {
  const std::size_t n = k.n;
  require_sorted_square(k, n);
  require_sorted_square(templ, n);
  matrix_.n = n;
  matrix_.colptr.assign(n + 1, 0);
  // Disjoint patterns give the largest union, so reserving the sum avoids reallocation during the
  // merge.
  const std::size_t most = k.values.size() + templ.values.size();
  matrix_.rowind.reserve(most);
  from_k_.reserve(most);
  from_kg_.reserve(most);
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t a = k.colptr[c], b = templ.colptr[c];
    const std::size_t a_end = k.colptr[c + 1], b_end = templ.colptr[c + 1];
    while (a < a_end || b < b_end) {
      // An exhausted side reads as row n, which is above every valid row, so min always picks the
      // other side's row.
      const std::size_t ra = a < a_end ? k.rowind[a] : n, rb = b < b_end ? templ.rowind[b] : n;
      const std::size_t row = std::min(ra, rb);
      matrix_.rowind.push_back(row);
      from_k_.push_back(ra == row ? a++ : kAbsent);
      from_kg_.push_back(rb == row ? b++ : kAbsent);
    }
    matrix_.colptr[c + 1] = matrix_.rowind.size();
  }
  matrix_.values.assign(matrix_.rowind.size(), 0.0);
}

// Only the entry counts are checked against construction, so kg must lie on templ's pattern. The
// result is K − KG on the union pattern, returned by reference to the member that the next refill
// overwrites.
const brq_solver::CscMatrix& UnionTangent::refill(const brq_solver::CscMatrix& k, const brq_solver::CscMatrix& kg) {
  if (k.values.size() != k_count_ || kg.values.size() != kg_count_)
    throw std::invalid_argument("tangent union: a matrix changed its structure since construction");
  // Each task writes its own block of 32768 entries, so tasks never write the same entry; 100000
  // entries give 4 tasks.
  constexpr std::size_t kEntriesPerTask = 1 << 15;
  const std::size_t count = matrix_.values.size();
  brq_model::parallel_for_ordered((count + kEntriesPerTask - 1) / kEntriesPerTask, 1, [&](std::size_t t) {
    const std::size_t end = std::min(count, (t + 1) * kEntriesPerTask);
    for (std::size_t p = t * kEntriesPerTask; p < end; ++p) {
      // The order of the list build: seed −0.0, the elastic term, then the negated geometric one.
      // The sign is flipped on the bits: a compiler may fold v + (−g) into v − g, whose NaN keeps
      // the sign of g.
      double v = -0.0;
      // Adding to the −0.0 seed returns the first term unchanged, including a +0.0, so an entry
      // present in only one operand gets exactly that operand's value.
      if (from_k_[p] != kAbsent) v += k.values[from_k_[p]];
      if (from_kg_[p] != kAbsent) v += std::bit_cast<double>(std::bit_cast<std::uint64_t>(kg.values[from_kg_[p]]) ^ kSignBit);
      matrix_.values[p] = v;
    }
  });
  return matrix_;
}

}  // namespace brq_analysis::nonlinear
