// The voids of a polygon by their bounding boxes, widened along y by far more than a ray cast's
// crossing can round past a boundary's box: two voids whose widened boxes are apart can neither
// meet nor hold a vertex of each other, so only the others need the exact tests.
#pragma once

#include <cstddef>
#include <vector>

#include "edge_grid.hpp"

namespace brq_thinwall::polygon {

class VoidBoxes {
 public:
  explicit VoidBoxes(const std::vector<std::vector<Point>>& voids);

  // The voids before n whose widened boxes overlap that of void n, ascending.
  std::vector<std::size_t> earlier_neighbours(std::size_t n) const;

 private:
  std::vector<Edge> boxes_;  // each widened box as its diagonal
  EdgeCells cells_;
};

}  // namespace brq_thinwall::polygon
