// Square cells of edges: the cell width, each edge's cells or its place among the long ones, and
// the buckets of the cells that hold an edge.
#include <algorithm>
#include <cmath>
#include <utility>

#include "edge_grid.hpp"

namespace brq_thinwall::polygon {

namespace {

// Coordinates are halved before any difference is taken: a box from -1e308 to 1e308 keeps a
// finite width.
constexpr double kHalfCoordinate = 0.5;
// Cells a side at most, so that a cell is two 32-bit indices.
constexpr double kMostCellsASide = 0x1p30;
constexpr std::uint64_t kLastCell = std::uint64_t{1} << 31;

using CellEntry = std::pair<std::uint64_t, std::size_t>;  // cell key, edge

// Entries by cell key, made in edge order and kept so within a key: a stable radix sort on
// 11-bit digits (their counts stay in cache), a digit that all keys share skipped. Looks for
// Ctrl-C between passes.
void sort_by_cell(std::vector<CellEntry>& entries) {
  constexpr int kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  std::vector<CellEntry> sorted(entries.size());
  std::vector<std::size_t> count(kDigits + 1);
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    brq_model::check_interrupt();
    const auto digit = [shift](const CellEntry& e) {
      return static_cast<std::size_t>(e.first >> shift) & (kDigits - 1);
    };
    std::fill(count.begin(), count.end(), 0);
    for (const CellEntry& e : entries) ++count[digit(e) + 1];
    if (std::find(count.begin(), count.end(), entries.size()) != count.end()) continue;  // one digit for all
    for (std::size_t d = 1; d <= kDigits; ++d) count[d] += count[d - 1];
    for (const CellEntry& e : entries) sorted[count[digit(e)]++] = e;
    entries.swap(sorted);
  }
}

}  // namespace

EdgeCells::EdgeCells(std::vector<Edge> edges) : edges_(std::move(edges)) {
  const std::size_t n = edges_.size();
  is_long_.assign(n, false);
  start_.push_back(0);
  if (n == 0) return;
  double y1 = edges_[0].a.y * kHalfCoordinate, z1 = edges_[0].a.z * kHalfCoordinate;
  y0_ = y1;
  z0_ = z1;
  std::vector<double> sides;
  sides.reserve(n);
  for (const Edge& e : edges_) {
    const double ay = e.a.y * kHalfCoordinate, az = e.a.z * kHalfCoordinate;
    const double by = e.b.y * kHalfCoordinate, bz = e.b.z * kHalfCoordinate;
    y0_ = std::min({y0_, ay, by});
    y1 = std::max({y1, ay, by});
    z0_ = std::min({z0_, az, bz});
    z1 = std::max({z1, az, bz});
    sides.push_back(std::max(std::fabs(ay - by), std::fabs(az - bz)));
  }
  // Cells as wide as the median edge: a fine arc puts a few edges in each.
  std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(n / 2), sides.end());
  const double width = std::max(sides[n / 2], std::max(y1 - y0_, z1 - z0_) / kMostCellsASide);
  scale_ = width > 0.0 && std::isfinite(1.0 / width) ? 1.0 / width : 0.0;

  std::vector<CellEntry> cells;
  for (std::size_t i = 0; i < n; ++i) {
    spans_.push_back(span_of(edges_[i]));
    const Span& s = spans_.back();
    if (cell_count(s) > kLongCells) {
      is_long_[i] = true;
      long_.push_back(i);
      continue;
    }
    for (std::uint64_t col = s.col0; col <= s.col1; ++col)
      for (std::uint64_t row = s.row0; row <= s.row1; ++row) cells.emplace_back(key_of({col, row}), i);
  }
  sort_by_cell(cells);
  entries_.reserve(cells.size());
  for (std::size_t u = 0; u < cells.size(); ++u) {
    if (u == 0 || cells[u].first != cells[u - 1].first) {
      if (u > 0) start_.push_back(u);
      keys_.push_back(cells[u].first);
    }
    entries_.push_back(cells[u].second);
  }
  if (!cells.empty()) start_.push_back(cells.size());
}

EdgeCells::Span EdgeCells::span_of(const Edge& e) const {
  const auto col = [&](double y) { return detail::cell_index(y * kHalfCoordinate - y0_, scale_, kLastCell); };
  const auto row = [&](double z) { return detail::cell_index(z * kHalfCoordinate - z0_, scale_, kLastCell); };
  return {col(std::min(e.a.y, e.b.y)), col(std::max(e.a.y, e.b.y)), row(std::min(e.a.z, e.b.z)),
          row(std::max(e.a.z, e.b.z))};
}

std::size_t EdgeCells::bucket_of(const Cell& c) const {
  const std::uint64_t key = key_of(c);
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
  return it != keys_.end() && *it == key ? static_cast<std::size_t>(it - keys_.begin()) : keys_.size();
}

}  // namespace brq_thinwall::polygon
