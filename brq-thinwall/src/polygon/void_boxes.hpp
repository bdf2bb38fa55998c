// The voids of a polygon by their bounding boxes, widened along y by far more than a ray cast's
// crossing can round past a boundary's box: two voids whose widened boxes are apart can neither
// meet nor hold a vertex of each other, so only the others need the exact tests.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "edge_grid.hpp"
#include "indexed_boundary.hpp"

namespace brq_thinwall::polygon {

class VoidBoxes {
 public:
  // Keeps a reference to the voids.
  explicit VoidBoxes(const std::vector<std::vector<Point>>& voids);

  // The voids before n whose widened boxes overlap that of void n, ascending.
  std::vector<std::size_t> earlier_neighbours(std::size_t n) const;

  // Voids n and m overlap or nest: their edges meet, or the first vertex of one is inside the
  // other (even-odd). The larger of the two is put in a grid of edges once, for all its pairs:
  // a large void beside many small ones costs what their edges cost.
  bool overlap(std::size_t n, std::size_t m) const;

 private:
  const IndexedBoundary& indexed(std::size_t n) const;

  const std::vector<std::vector<Point>>& voids_;
  std::vector<Edge> boxes_;  // each widened box as its diagonal
  EdgeCells cells_;
  mutable std::vector<std::unique_ptr<IndexedBoundary>> indexed_;  // made on first use
};

}  // namespace brq_thinwall::polygon
