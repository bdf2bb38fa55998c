// Square cells of edges: each grid's cell width, the cells of the edges short on it, and the
// buckets of the cells that hold an edge; the long edges go on to the next grid.
#include <algorithm>
#include <cmath>
#include <stdexcept>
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
  std::vector<std::size_t> level(edges_.size());
  for (std::size_t i = 0; i < level.size(); ++i) level[i] = i;
  while (!level.empty()) level = add_grid(std::move(level));
}

std::vector<std::size_t> EdgeCells::add_grid(std::vector<std::size_t> edges) {
  Grid& grid = grids_.emplace_back();
  const std::size_t n = edges.size();
  const Edge& first = edges_[edges.front()];
  double y1 = first.a.y * kHalfCoordinate, z1 = first.a.z * kHalfCoordinate;
  grid.y0 = y1;
  grid.z0 = z1;
  std::vector<double> sides;
  sides.reserve(n);
  for (const std::size_t i : edges) {
    const Edge& e = edges_[i];
    const double ay = e.a.y * kHalfCoordinate, az = e.a.z * kHalfCoordinate;
    const double by = e.b.y * kHalfCoordinate, bz = e.b.z * kHalfCoordinate;
    grid.y0 = std::min({grid.y0, ay, by});
    y1 = std::max({y1, ay, by});
    grid.z0 = std::min({grid.z0, az, bz});
    z1 = std::max({z1, az, bz});
    sides.push_back(std::max(std::fabs(ay - by), std::fabs(az - bz)));
  }
  // Cells as wide as the median edge: a fine arc puts a few edges in each, and at least half the
  // edges are short, so every grid holds fewer edges than the one before and grows wider.
  std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(n / 2), sides.end());
  grid.width = std::max(sides[n / 2], std::max(y1 - grid.y0, z1 - grid.z0) / kMostCellsASide);

  std::vector<CellEntry> cells;
  std::vector<std::size_t> long_edges;
  for (const std::size_t i : edges) {
    const Span s = grid.span_of(edges_[i]);
    if (cell_count(s) > kLongCells) {
      long_edges.push_back(i);
      continue;
    }
    const std::size_t u = grid.edges.size();
    grid.edges.push_back(i);
    grid.spans.push_back(s);
    for (std::uint64_t col = s.col0; col <= s.col1; ++col)
      for (std::uint64_t row = s.row0; row <= s.row1; ++row) cells.emplace_back(key_of({col, row}), u);
  }
  sort_by_cell(cells);
  grid.start.push_back(0);
  grid.entries.reserve(cells.size());
  for (std::size_t u = 0; u < cells.size(); ++u) {
    if (u == 0 || cells[u].first != cells[u - 1].first) {
      if (u > 0) grid.start.push_back(u);
      grid.keys.push_back(cells[u].first);
    }
    grid.entries.push_back(cells[u].second);
  }
  if (!cells.empty()) grid.start.push_back(cells.size());
  // The median edge spans at most three cells a side: a grid without a short edge would repeat
  // itself for ever.
  if (grid.edges.empty()) throw std::logic_error("polygon edge grid: no edge spans few cells");
  return long_edges;
}

EdgeCells::Span EdgeCells::Grid::span_of(const Edge& e) const {
  const auto col = [&](double y) { return detail::cell_index(y * kHalfCoordinate - y0, width, kLastCell); };
  const auto row = [&](double z) { return detail::cell_index(z * kHalfCoordinate - z0, width, kLastCell); };
  return {col(std::min(e.a.y, e.b.y)), col(std::max(e.a.y, e.b.y)), row(std::min(e.a.z, e.b.z)),
          row(std::max(e.a.z, e.b.z))};
}

std::size_t EdgeCells::Grid::bucket_of(const Cell& c) const {
  const std::uint64_t key = key_of(c);
  const auto it = std::lower_bound(keys.begin(), keys.end(), key);
  return it != keys.end() && *it == key ? static_cast<std::size_t>(it - keys.begin()) : keys.size();
}

}  // namespace brq_thinwall::polygon
