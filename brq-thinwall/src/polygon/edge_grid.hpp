// Buckets of straight edges by their bounding boxes: the edges near a box, the pairs of edges
// near each other and the edges across a horizontal line, without comparing every edge with
// every other.
//
// Cell indices are monotone in the coordinates, so two edges whose closed bounding boxes share a
// point share a cell: every pair that the exact tests can accept is a candidate, whatever the
// rounding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall::polygon {

struct Edge {
  Point a, b;
};

// The edges of a closed boundary: vertex i to vertex (i + 1) mod n.
std::vector<Edge> ring_edges(std::span<const Point> ring);

// A boundary's bounding box as the box of its diagonal: low corner to high corner. Not empty.
Edge bounding_diagonal(std::span<const Point> ring);

// The closed bounding boxes of e and f share a point.
bool boxes_overlap(const Edge& e, const Edge& f);

namespace detail {
// floor(offset / width) clamped to [0, last]: monotone in the offset. A division rather than a
// product with 1 / width, which overflows for a subnormal width.
std::uint64_t cell_index(double offset, double width, std::uint64_t last);
}  // namespace detail

// Square cells about as wide as a typical edge, only those that hold an edge stored. An edge
// whose box covers many cells there (a long chord beside a fine arc, the sides of deep ribs)
// goes to a coarser grid built the same way over the long edges alone, and so on up: each edge
// is compared with the edges near it on its own grid and with the longer ones near it above,
// never with every edge.
class EdgeCells {
 public:
  // Edges with finite coordinates.
  explicit EdgeCells(std::vector<Edge> edges);

  const Edge& edge(std::size_t i) const { return edges_[i]; }

  // visit(i, j), i < j, once for every pair of edges that share a cell on the coarser grid of
  // the two, until a visit returns true; true when one did. Every pair whose boxes overlap is
  // visited. Looks for Ctrl-C between candidates.
  template <typename Visit>
  bool any_pair(Visit&& visit) const {
    brq_model::InterruptPoll poll(4096);
    for (std::size_t g = 0; g < grids_.size(); ++g) {
      const Grid& grid = grids_[g];
      for (std::size_t k = 0; k < grid.keys.size(); ++k) {
        const Cell here = cell_of_key(grid.keys[k]);
        for (std::size_t u = grid.start[k]; u < grid.start[k + 1]; ++u)
          for (std::size_t w = u + 1; w < grid.start[k + 1]; ++w) {
            poll.tick();
            const std::size_t a = grid.entries[u], b = grid.entries[w];  // ascending within a bucket
            if (first_common_cell(grid.spans[a], grid.spans[b]) == here && visit(grid.edges[a], grid.edges[b]))
              return true;
          }
      }
      for (const std::size_t i : grid.edges)
        for (std::size_t above = g + 1; above < grids_.size(); ++above) {
          const bool met = grids_[above].any_near(edges_[i], [&](std::size_t j) {
            poll.tick();
            return i < j ? visit(i, j) : visit(j, i);
          });
          if (met) return true;
        }
    }
    return false;
  }

  // visit(i) once for every edge that shares a cell with the box of e on the edge's grid, until a
  // visit returns true; true when one did. Every edge whose box overlaps that of e is visited.
  template <typename Visit>
  bool any_near(const Edge& e, Visit&& visit) const {
    for (const Grid& grid : grids_)
      if (grid.any_near(e, visit)) return true;
    return false;
  }

 private:
  static constexpr std::uint64_t kLongCells = 64;  // an edge covering more cells is long

  struct Cell {
    std::uint64_t col = 0, row = 0;
    bool operator==(const Cell&) const = default;
  };
  struct Span {  // cells covered by an edge's bounding box, ends included
    std::uint64_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
  };
  // Where two spans are both counted: the low corner of their common cells.
  static Cell first_common_cell(const Span& s, const Span& t) {
    return {s.col0 > t.col0 ? s.col0 : t.col0, s.row0 > t.row0 ? s.row0 : t.row0};
  }
  static std::uint64_t cell_count(const Span& s) { return (s.col1 - s.col0 + 1) * (s.row1 - s.row0 + 1); }
  static std::uint64_t key_of(const Cell& c) { return c.col << 32 | c.row; }
  static Cell cell_of_key(std::uint64_t key) { return {key >> 32, key & 0xffffffffu}; }

  // One grid: the edges short on it, by index into edges_, ascending.
  struct Grid {
    double y0 = 0.0, z0 = 0.0;           // low corner of the box of the edges it was made from, halved
    double width = 0.0;                  // of a cell, in halved units
    std::vector<std::size_t> edges;      // edge of each entry
    std::vector<Span> spans;             // of each of those edges
    std::vector<std::uint64_t> keys;     // cells that hold an edge, ascending
    std::vector<std::size_t> start;      // bucket of keys[k]: entries[start[k] .. start[k + 1])
    std::vector<std::size_t> entries;    // positions in `edges`, ascending within a bucket

    Span span_of(const Edge& e) const;
    std::size_t bucket_of(const Cell& c) const;  // keys.size() for an empty cell

    // The edges of this grid that share a cell with the box of e, each once.
    template <typename Visit>
    bool any_near(const Edge& e, Visit&& visit) const {
      const Span q = span_of(e);
      const auto any_in_bucket = [&](std::size_t k, const Cell& here) {
        for (std::size_t u = start[k]; u < start[k + 1]; ++u)
          if (first_common_cell(spans[entries[u]], q) == here && visit(edges[entries[u]])) return true;
        return false;
      };
      if (cell_count(q) <= kLongCells) {
        for (std::uint64_t col = q.col0; col <= q.col1; ++col)
          for (std::uint64_t row = q.row0; row <= q.row1; ++row) {
            const Cell here{col, row};
            const std::size_t k = bucket_of(here);
            if (k != keys.size() && any_in_bucket(k, here)) return true;
          }
        return false;
      }
      // A box over many cells: the stored cells inside it, column by column.
      auto it = std::lower_bound(keys.begin(), keys.end(), key_of({q.col0, q.row0}));
      while (it != keys.end()) {
        const Cell here = cell_of_key(*it);
        if (here.col > q.col1) break;
        if (here.row < q.row0 || here.row > q.row1) {
          const Cell next = here.row < q.row0 ? Cell{here.col, q.row0} : Cell{here.col + 1, q.row0};
          it = std::lower_bound(it, keys.end(), key_of(next));
          continue;
        }
        if (any_in_bucket(static_cast<std::size_t>(it - keys.begin()), here)) return true;
        ++it;
      }
      return false;
    }
  };

  // The grid of `edges` (indices into edges_, ascending); the long ones are returned.
  std::vector<std::size_t> add_grid(std::vector<std::size_t> edges);

  std::vector<Edge> edges_;
  std::vector<Grid> grids_;  // finest first; each made from the edges long on the one before
};

// Rows of cells across the whole width, about one per edge: the edges whose z-range holds a
// given z, for the ray casts along y. Within a row the edges are kept by top and by bottom, so a
// ray above the tall edges of its row (a flange over deep ribs) or below them skips them.
class EdgeRows {
 public:
  // Edges with finite coordinates.
  explicit EdgeRows(std::vector<Edge> edges);

  const Edge& edge(std::size_t i) const { return edges_[i]; }

  // visit(i) once for every edge of the row that holds z whose top is above z or whose bottom is
  // at or below it (whichever are fewer): every edge whose z-range holds z and whose top is above
  // it (every edge a ray at height z can cross) is among them.
  template <typename Visit>
  void each_in_row(double z, Visit&& visit) const {
    const std::size_t row = row_of(z);
    const auto first = static_cast<std::ptrdiff_t>(start_[row]), last = static_cast<std::ptrdiff_t>(start_[row + 1]);
    const auto above = std::partition_point(tops_.begin() + first, tops_.begin() + last, [&](double t) { return t > z; });
    const auto below =
        std::partition_point(bottoms_.begin() + first, bottoms_.begin() + last, [&](double b) { return b <= z; });
    const bool by_top = above - tops_.begin() <= below - bottoms_.begin();
    const std::vector<std::size_t>& order = by_top ? by_top_ : by_bottom_;
    const std::ptrdiff_t end = by_top ? above - tops_.begin() : below - bottoms_.begin();
    for (std::ptrdiff_t u = first; u < end; ++u) visit(order[static_cast<std::size_t>(u)]);
  }

 private:
  std::size_t row_of(double z) const;

  std::vector<Edge> edges_;
  double z0_ = 0.0;                     // low end of the box, halved
  double row_height_ = 0.0;             // in halved units
  std::size_t rows_ = 1;
  std::vector<std::size_t> start_;      // row r: entries start_[r] .. start_[r + 1] of each order
  std::vector<std::size_t> by_top_;     // edge indices, highest top first within a row
  std::vector<double> tops_;            // the top of each of those
  std::vector<std::size_t> by_bottom_;  // edge indices, lowest bottom first within a row
  std::vector<double> bottoms_;         // the bottom of each of those
};

}  // namespace brq_thinwall::polygon
