// Permuted triangles of the input matrix for the numeric steps and the analysis.
#include "permuted_triangle.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>

#include "brq_model/interrupt.hpp"

namespace brq_solver::detail {
namespace {

// Columns placed between two looks for Ctrl-C: a pass over a million-DOF stiffness takes a
// tenth of a second or more.
constexpr std::size_t kColumnsPerInterruptCheck = 4096;

}  // namespace

// Two passes over the upper triangle of A, meaning the entries with row <= column. Entries below
// are skipped in both passes, so the counts match the fill. The first pass counts entries per
// destination column and the second places them. An entry (i, j) moves to inv_perm[i],
// inv_perm[j], ordered so that Upper keeps row <= column and Lower keeps row >= column. Example:
// with inv_perm = [2, 0, 1], entry (0, 2) gives pi 2 and pj 1, so Upper stores it in column 2, row
// 1 and Lower in column 1, row 2. Rows within a column follow input order and are not sorted.
PermutedTriangle permuted_triangle(const CscMatrix& m, const std::vector<Index>& inv_perm,
                                   Triangle triangle, std::vector<std::size_t>* sources) {
  const std::size_t n = m.n;
  PermutedTriangle t;
  t.colptr.assign(n + 1, 0);
  auto place = [&](std::size_t i, std::size_t j, auto&& visit) {
    const Index pi = inv_perm[i];
    const Index pj = inv_perm[j];
    const Index lo = pi < pj ? pi : pj;
    const Index hi = pi < pj ? pj : pi;
    if (triangle == Triangle::Upper) {
      visit(hi, lo);  // column, row
    } else {
      visit(lo, hi);
    }
  };
  for (std::size_t j = 0; j < n; ++j) {
    if (j % kColumnsPerInterruptCheck == 0) brq_model::check_interrupt();
    for (std::size_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) {
      if (m.rowind[p] <= j) place(m.rowind[p], j, [&](Index col, Index) { ++t.colptr[col + 1]; });
    }
  }
  // The prefix sum turns the counts into column starts; next then advances one slot for each
  // placed entry.
  for (std::size_t j = 0; j < n; ++j) t.colptr[j + 1] += t.colptr[j];
  std::vector<Index> next(t.colptr.begin(), t.colptr.end() - 1);
  t.rowind.resize(static_cast<std::size_t>(t.colptr[n]));
  t.values.resize(t.rowind.size());
  // sources[q] records the input position p, so refilling the values of a matrix with the same
  // pattern is a single gather.
  if (sources) sources->resize(t.rowind.size());
  for (std::size_t j = 0; j < n; ++j) {
    if (j % kColumnsPerInterruptCheck == 0) brq_model::check_interrupt();
    for (std::size_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) {
      if (m.rowind[p] > j) continue;
      place(m.rowind[p], j, [&](Index col, Index row) {
        const Index q = next[col]++;
        t.rowind[q] = row;
        t.values[q] = m.values[p];
        if (sources) (*sources)[std::size_t(q)] = p;
      });
    }
  }
  return t;
}

namespace {

// Strictly ascending also rules out duplicate rows, because equal rows fail the test.
bool rows_strictly_ascending(const CscMatrix& m) {
  for (std::size_t j = 0; j < m.n; ++j) {
    if (j % kColumnsPerInterruptCheck == 0) brq_model::check_interrupt();
    for (std::size_t p = m.colptr[j] + 1; p < m.colptr[j + 1]; ++p) {
      if (m.rowind[p] <= m.rowind[p - 1]) return false;
    }
  }
  return true;
}

// Columns already sorted without duplicates (as the assembly builds them): each column's upper
// part is its leading run of rows <= the column.
PermutedTriangle leading_upper(const CscMatrix& m) {
  PermutedTriangle out;
  out.colptr.assign(m.n + 1, 0);
  for (std::size_t j = 0; j < m.n; ++j) {
    if (j % kColumnsPerInterruptCheck == 0) brq_model::check_interrupt();
    // Rows ascend, so the upper part ends at the first row above j: column 3 with rows {1, 3, 5}
    // keeps 2 entries.
    std::size_t p = m.colptr[j];
    while (p < m.colptr[j + 1] && m.rowind[p] <= j) ++p;
    out.colptr[j + 1] = out.colptr[j] + Index(p - m.colptr[j]);
  }
  out.rowind.resize(std::size_t(out.colptr[m.n]));
  out.values.resize(out.rowind.size());
  for (std::size_t j = 0; j < m.n; ++j) {
    if (j % kColumnsPerInterruptCheck == 0) brq_model::check_interrupt();
    const auto q = std::size_t(out.colptr[j]);
    const auto len = std::size_t(out.colptr[j + 1]) - q;
    std::copy_n(m.rowind.begin() + std::ptrdiff_t(m.colptr[j]), len, out.rowind.begin() + std::ptrdiff_t(q));
    std::copy_n(m.values.begin() + std::ptrdiff_t(m.colptr[j]), len, out.values.begin() + std::ptrdiff_t(q));
  }
  return out;
}

}  // namespace

// The fast path copies each column's leading run. Otherwise the identity permutation yields A's
// upper triangle unsorted. Each column is then stable-sorted by row and equal rows are merged, so
// rows {2, 0, 2} with values {a, b, c} become rows {0, 2} with values {b, a + c}, summed in input
// order.
PermutedTriangle summed_upper(const CscMatrix& m) {
  if (rows_strictly_ascending(m)) return leading_upper(m);
  std::vector<Index> identity(m.n);
  std::iota(identity.begin(), identity.end(), Index(0));
  PermutedTriangle t = permuted_triangle(m, identity, Triangle::Upper);
  PermutedTriangle out;
  out.colptr.assign(m.n + 1, 0);
  out.rowind.reserve(t.rowind.size());
  out.values.reserve(t.values.size());
  std::vector<std::pair<Index, double>> column;
  for (std::size_t j = 0; j < m.n; ++j) {
    column.clear();
    for (Index p = t.colptr[j]; p < t.colptr[j + 1]; ++p) {
      column.emplace_back(t.rowind[p], t.values[p]);
    }
    std::stable_sort(column.begin(), column.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t q = 0; q < column.size(); ++q) {
      if (q > 0 && column[q].first == column[q - 1].first) {
        out.values.back() += column[q].second;
      } else {
        out.rowind.push_back(column[q].first);
        out.values.push_back(column[q].second);
      }
    }
    out.colptr[j + 1] = Index(out.rowind.size());
  }
  return out;
}

// Diagonal entries of a column are summed before the root is taken; a column with no diagonal
// entry gives 0, and a negative sum gives NaN.
std::vector<double> diagonal_roots(const PermutedTriangle& triangle, std::size_t n) {
  std::vector<double> roots(n, 0.0);
  for (std::size_t j = 0; j < n; ++j)
    for (Index p = triangle.colptr[j]; p < triangle.colptr[j + 1]; ++p)
      if (std::size_t(triangle.rowind[p]) == j) roots[j] += triangle.values[p];
  for (double& r : roots) r = std::sqrt(r);
  return roots;
}

}  // namespace brq_solver::detail
