// Orientation and in-circle tests of the triangulation, in plain doubles without tolerance: a
// zero (or rounding-level) value counts as "not strictly", so co-circular corners of a grid
// keep the triangles already there.
#pragma once

#include "brq_analysis/delaunay/delaunay.hpp"

namespace brq_analysis::delaunay::detail {

// Twice the signed area of (a, b, p): positive when p lies left of a->b.
inline double orient(const Point& a, const Point& b, const Point& p) {
  return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// Positive when p lies strictly inside the circumcircle of the counter-clockwise (a, b, c).
inline double incircle(const Point& a, const Point& b, const Point& c, const Point& p) {
  const double adx = a[0] - p[0], ady = a[1] - p[1];
  const double bdx = b[0] - p[0], bdy = b[1] - p[1];
  const double cdx = c[0] - p[0], cdy = c[1] - p[1];
  const double ab = adx * bdy - ady * bdx;
  const double bc = bdx * cdy - bdy * cdx;
  const double ac = adx * cdy - ady * cdx;
  const double alift = adx * adx + ady * ady;
  const double blift = bdx * bdx + bdy * bdy;
  const double clift = cdx * cdx + cdy * cdy;
  return ab * clift + (bc * alift - blift * ac);
}

}  // namespace brq_analysis::delaunay::detail
