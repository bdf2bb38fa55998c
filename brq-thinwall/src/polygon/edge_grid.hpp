// Buckets of straight edges by their bounding boxes: the edges near a box, the pairs of edges
// near each other and the edges across a horizontal line, without comparing every edge with
// every other.
//
// Cell indices are monotone in the coordinates, so two edges whose closed bounding boxes share a
// point share a cell: every pair that the exact tests can accept is a candidate, whatever the
// rounding.
#pragma once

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
// floor(offset * scale) clamped to [0, last]: monotone in the offset.
std::uint64_t cell_index(double offset, double scale, std::uint64_t last);
}  // namespace detail

// Square cells about as wide as a typical edge, only those that hold an edge stored. An edge
// whose box covers many cells (a long chord beside a fine arc) is kept apart and compared by its
// box with every edge.
class EdgeCells {
 public:
  // Edges with finite coordinates.
  explicit EdgeCells(std::vector<Edge> edges);

  const Edge& edge(std::size_t i) const { return edges_[i]; }

  // visit(i, j), i < j, once for every pair of edges that share a cell or whose boxes overlap
  // where one is long, until a visit returns true; true when one did. Looks for Ctrl-C between
  // candidates.
  template <typename Visit>
  bool any_pair(Visit&& visit) const {
    brq_model::InterruptPoll poll(4096);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const Cell here = cell_of_key(keys_[k]);
      for (std::size_t u = start_[k]; u < start_[k + 1]; ++u)
        for (std::size_t w = u + 1; w < start_[k + 1]; ++w) {
          poll.tick();
          const std::size_t i = entries_[u], j = entries_[w];  // ascending within a bucket
          if (first_common_cell(spans_[i], spans_[j]) == here && visit(i, j)) return true;
        }
    }
    for (const std::size_t i : long_) {
      for (std::size_t j = 0; j < edges_.size(); ++j) {
        poll.tick();
        if (j == i || (is_long_[j] && j < i) || !boxes_overlap(edges_[i], edges_[j])) continue;
        if (j < i ? visit(j, i) : visit(i, j)) return true;
      }
    }
    return false;
  }

  // visit(i) once for every edge that shares a cell with the box of e or whose box overlaps it
  // where one of them is long, until a visit returns true; true when one did.
  template <typename Visit>
  bool any_near(const Edge& e, Visit&& visit) const {
    const Span q = span_of(e);
    if (cell_count(q) > kLongCells) {
      for (std::size_t i = 0; i < edges_.size(); ++i)
        if (boxes_overlap(e, edges_[i]) && visit(i)) return true;
      return false;
    }
    for (std::uint64_t col = q.col0; col <= q.col1; ++col)
      for (std::uint64_t row = q.row0; row <= q.row1; ++row) {
        const Cell here{col, row};
        const std::size_t k = bucket_of(here);
        if (k == keys_.size()) continue;
        for (std::size_t u = start_[k]; u < start_[k + 1]; ++u) {
          const std::size_t i = entries_[u];
          if (first_common_cell(spans_[i], q) == here && visit(i)) return true;
        }
      }
    for (const std::size_t i : long_)
      if (boxes_overlap(e, edges_[i]) && visit(i)) return true;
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

  Span span_of(const Edge& e) const;
  std::size_t bucket_of(const Cell& c) const;  // keys_.size() for an empty cell

  std::vector<Edge> edges_;
  std::vector<Span> spans_;
  std::vector<bool> is_long_;
  std::vector<std::size_t> long_;     // long edges, ascending
  double y0_ = 0.0, z0_ = 0.0;        // low corner of the box, halved
  double scale_ = 0.0;                // cells per halved unit
  std::vector<std::uint64_t> keys_;   // cells that hold an edge, ascending
  std::vector<std::size_t> start_;    // bucket of keys_[k]: entries_[start_[k] .. start_[k + 1])
  std::vector<std::size_t> entries_;  // edge indices, ascending within a bucket
};

// Rows of cells across the whole width, about one per edge: the edges whose z-range holds a
// given z, for the ray casts along y.
class EdgeRows {
 public:
  // Edges with finite coordinates.
  explicit EdgeRows(std::vector<Edge> edges);

  const Edge& edge(std::size_t i) const { return edges_[i]; }

  // visit(i) once for every edge of the row that holds z: every edge whose z-range holds z is
  // among them.
  template <typename Visit>
  void each_in_row(double z, Visit&& visit) const {
    const std::size_t row = row_of(z);
    for (std::size_t u = start_[row]; u < start_[row + 1]; ++u) visit(entries_[u]);
  }

 private:
  std::size_t row_of(double z) const;

  std::vector<Edge> edges_;
  double z0_ = 0.0;                   // low end of the box, halved
  double scale_ = 0.0;                // rows per halved unit
  std::size_t rows_ = 1;
  std::vector<std::size_t> start_;    // row r: entries_[start_[r] .. start_[r + 1])
  std::vector<std::size_t> entries_;  // edge indices
};

}  // namespace brq_thinwall::polygon
