// A solid section bounded by one exterior polygon with polygonal voids, by closed-form polygon
// moment integrals. Boundaries are not closed (edge i runs from vertex i to vertex (i+1) mod n)
// and may be given in either orientation.
#pragma once

#include <vector>

#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall::polygon {

struct PolygonProps {
  double area = 0.0;  // net
  Point centroid;
  double iy = 0.0, iz = 0.0, iyz = 0.0;  // about the centroid
  Principal principal;
};

struct Polygon {
  std::vector<Point> exterior;
  std::vector<std::vector<Point>> voids;

  // Refuses a self-intersecting boundary, a void not strictly inside the exterior (a vertex
  // outside or on it, or an edge crossing or touching it) and voids that overlap or nest.
  PolygonProps solid_props() const;
};

}  // namespace brq_thinwall::polygon
