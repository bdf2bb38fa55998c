// Exact segment tests on boundaries (no tolerance): orientation signs of double cross products.
#pragma once

#include <span>

#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall::polygon {

// True when the closed segments pq and rs share a point.
bool segments_meet(Point p, Point q, Point r, Point s);

// p on the segment ac: inside its bounding box, ends included, with an exactly zero cross product.
bool on_segment(Point p, Point a, Point c);

// The even-odd ray from p towards +y crosses the edge between vk and vj (exactly one end above p).
bool ray_crosses(Point p, Point vj, Point vk);

// True when two edges of the closed boundary that are not neighbours share a point (for three
// vertices every edge neighbours the others: a collinear triangle is left to the area check).
// Repeated consecutive vertices count as one.
bool self_intersecting(std::span<const Point> boundary);

// Even-odd ray cast towards +y over the edges of `boundary`, from the last vertex to vertex 0 first.
bool inside_even_odd(Point p, std::span<const Point> boundary);

}  // namespace brq_thinwall::polygon
