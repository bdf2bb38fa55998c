// Delaunay triangulation of points of the plane: Bowyer-Watson insertion along a Hilbert curve,
// triangles as counter-clockwise triples of point indices. Deterministic for a given input.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace brq_analysis::delaunay {

using Point = std::array<double, 2>;  // (x, y)
using Index = std::uint32_t;          // position in the point sequence
using Triangle = std::array<Index, 3>;

// Refusal of input the triangulation cannot take: a non-finite coordinate, an insertion order
// naming a point that does not exist, or more points than a triangle index can address.
class DelaunayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The point indices sorted along a Hilbert curve of order 16 over the bounding square (ties by
// index), so that consecutive insertions are neighbours in the plane.
std::vector<Index> hilbert_insertion_order(std::span<const Point> points);

// Inserts points[order[0]], points[order[1]], ... and returns the triangles in the order the
// insertion leaves them. A point equal to one inserted before joins no triangle; fewer than three
// points or collinear points give no triangle.
std::vector<Triangle> delaunay_core(std::span<const Point> points, std::span<const Index> order);

// Hilbert order, then canonical form: each triple rotated so that its smallest index comes first,
// the triples sorted lexicographically.
std::vector<Triangle> delaunay_hilbert(std::span<const Point> points);

}  // namespace brq_analysis::delaunay
