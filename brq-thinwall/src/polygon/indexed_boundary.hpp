// A closed boundary with its edges in a grid of buckets: the tests of many points and edges
// against it cost what the nearby edges cost, with the predicates of segments.hpp.
#pragma once

#include <span>

#include "edge_grid.hpp"

namespace brq_thinwall::polygon {

class IndexedBoundary {
 public:
  explicit IndexedBoundary(std::span<const Point> boundary);

  // p on an edge (on_segment).
  bool on_boundary(Point p) const;
  // Even-odd ray cast towards +y over the edges (ray_crosses).
  bool inside_even_odd(Point p) const;
  // True when an edge of `other` meets an edge of this boundary (segments_meet, the edge of
  // `other` first).
  bool met_by(std::span<const Point> other) const;

 private:
  EdgeCells cells_;
  EdgeRows rows_;
};

}  // namespace brq_thinwall::polygon
