// Ends and length of a wall branch.
#pragma once

#include <cmath>

#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall {

// Indexes nodes by b.a and b.b with no bounds check, so node indices must be validated before
// these are called.
inline const Point& start_of(const WallGraph& g, const Branch& b) { return g.nodes[b.a]; }
inline const Point& end_of(const WallGraph& g, const Branch& b) { return g.nodes[b.b]; }
inline double length_of(const WallGraph& g, const Branch& b) {
  // Length in the y-z plane: a branch from (0,0) to (3,4) has length 5.
  return std::hypot(end_of(g, b).y - start_of(g, b).y, end_of(g, b).z - start_of(g, b).z);
}
// Positive when v lies on the y-to-z side of u, as from (1,0) to (0,1).
inline double cross(Point u, Point v) { return u.y * v.z - u.z * v.y; }
inline Point minus(Point u, Point v) { return {u.y - v.y, u.z - v.z}; }

}  // namespace brq_thinwall
