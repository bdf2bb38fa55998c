// Pieces shared by the edge buckets: a boundary's edges, box overlap and the monotone cell index.
#include "edge_grid.hpp"

#include <algorithm>

namespace brq_thinwall::polygon {

// The modulo makes the last edge close the ring back to vertex 0; a one-point ring gives one
// degenerate edge, an empty ring none.
std::vector<Edge> ring_edges(std::span<const Point> ring) {
  std::vector<Edge> edges;
  edges.reserve(ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) edges.push_back({ring[i], ring[(i + 1) % ring.size()]});
  return edges;
}

// Reads ring.front(), so the ring must not be empty.
Edge bounding_diagonal(std::span<const Point> ring) {
  Edge box{ring.front(), ring.front()};
  for (const Point& p : ring) {
    box.a = {std::min(box.a.y, p.y), std::min(box.a.z, p.z)};
    box.b = {std::max(box.b.y, p.y), std::max(box.b.z, p.z)};
  }
  return box;
}

bool boxes_overlap(const Edge& e, const Edge& f) {
  const auto overlap = [](double a0, double a1, double b0, double b1) {
    // Closed intervals: [0,1] and [1,2] touch at 1 and count as overlapping.
    return std::max(std::min(a0, a1), std::min(b0, b1)) <= std::min(std::max(a0, a1), std::max(b0, b1));
  };
  return overlap(e.a.y, e.b.y, f.a.y, f.b.y) && overlap(e.a.z, e.b.z, f.a.z, f.b.z);
}

std::uint64_t detail::cell_index(double offset, double width, std::uint64_t last) {
  const double v = offset / width;
  // Negative, zero and NaN quotients all map to cell 0.
  if (!(v > 0.0)) return 0;
  // Clamped before the cast, which could not represent a larger quotient; offset 2.5 with width 1
  // gives 2.
  if (v >= static_cast<double>(last)) return last;
  return static_cast<std::uint64_t>(v);
}

}  // namespace brq_thinwall::polygon
