// Moment sums of the boundaries, exterior minus voids.
#include <cmath>
#include <string>

#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_thinwall/polygon.hpp"
#include "brq_thinwall/thinwall_error.hpp"
#include "indexed_boundary.hpp"
#include "segments.hpp"
#include "void_boxes.hpp"

namespace brq_thinwall::polygon {

namespace {

using E = ThinWallError;

// s0 is twice the signed area; sy and sz are six times the first moments, syy and szz twelve times
// the second moments, and syz twenty-four times the product moment, all taken about the origin.
// The divisors in solid_props undo these factors.
struct Sums {
  double s0 = 0.0, sy = 0.0, sz = 0.0, syy = 0.0, szz = 0.0, syz = 0.0;
};

// Sums of one boundary, made positive whatever its orientation.
Sums boundary_sums(std::span<const Point> b) {
  // Every vertex is checked before any sum is taken, so a non-finite coordinate throws rather than
  // spreading into all six sums.
  for (const Point& p : b)
    if (!std::isfinite(p.y) || !std::isfinite(p.z)) throw E(E::NonFiniteInput{"polygon vertex"});
  Sums s;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // The modulo closes the ring, so the last edge runs from the last vertex back to vertex 0.
    const Point p = b[i], q = b[(i + 1) % b.size()];
    // w is twice the signed area of the triangle from the origin to edge pq, and each moment
    // weights it by a polynomial in the edge's ends. For the unit square taken anticlockwise from
    // (0,0), w is 0, 1, 1, 0, so s0 = 2.
    const double w = p.y * q.z - q.y * p.z;
    s.s0 += w;
    s.sy += (p.y + q.y) * w;
    s.sz += (p.z + q.z) * w;
    s.syy += (p.y * p.y + p.y * q.y + q.y * q.y) * w;
    s.szz += (p.z * p.z + p.z * q.z + q.z * q.z) * w;
    s.syz += (2.0 * p.y * p.z + p.y * q.z + q.y * p.z + 2.0 * q.y * q.z) * w;
  }
  // A clockwise ring gives a negative s0 (−2 for the unit square). All six sums are negated
  // together so that each moment keeps its sign relative to the area.
  if (s.s0 < 0.0) s = {-s.s0, -s.sy, -s.sz, -s.syy, -s.szz, -s.syz};
  return s;
}

// Void n against the exterior and the earlier voids.
Sums void_sums(const Polygon& poly, const IndexedBoundary& exterior, const VoidBoxes& boxes, std::size_t n) {
  const std::vector<Point>& v = poly.voids[n];
  if (v.size() < 3) throw E(E::VoidOutside{n});
  const Sums s = boundary_sums(v);
  // A zero-area void is refused here. The negated comparison also refuses a NaN sum.
  if (!(s.s0 > 0.0)) throw E(E::VoidOutside{n});
  for (const Point& p : v) {
    brq_model::check_interrupt();
    // Every vertex must lie strictly inside the exterior. A vertex on an exterior edge counts as
    // outside.
    if (exterior.on_boundary(p) || !exterior.inside_even_odd(p)) throw E(E::VoidOutside{n});
  }
  if (self_intersecting(v)) throw E(E::SelfIntersecting{brq_model::fmt("void {}", n)});
  if (exterior.met_by(v)) throw E(E::VoidOutside{n});
  // Only earlier voids are tested, so each pair is tested once and reported with the lower index
  // first.
  for (const std::size_t m : boxes.earlier_neighbours(n))
    if (boxes.overlap(n, m)) throw E(E::VoidsOverlap{m, n});
  return s;
}

}  // namespace

PolygonProps Polygon::solid_props() const {
  if (exterior.size() < 3) throw E(E::TooFewVertices{});
  Sums total = boundary_sums(exterior);
  if (self_intersecting(exterior)) throw E(E::SelfIntersecting{"exterior"});
  // The exterior is indexed only when there are voids to test against it; otherwise an empty
  // boundary is built and never queried.
  const IndexedBoundary indexed_exterior(voids.empty() ? std::span<const Point>{} : std::span<const Point>(exterior));
  const VoidBoxes void_boxes(voids);
  for (std::size_t n = 0; n < voids.size(); ++n) {
    const Sums s = void_sums(*this, indexed_exterior, void_boxes, n);
    // Each void's sums were already made positive, so subtracting them removes the void's area and
    // moments.
    total = {total.s0 - s.s0, total.sy - s.sy, total.sz - s.sz, total.syy - s.syy, total.szz - s.szz, total.syz - s.syz};
  }
  PolygonProps p;
  p.area = total.s0 / 2.0;
  // The negated test also refuses a NaN net area, for example one from overflowing sums.
  if (!(std::isfinite(p.area) && p.area > 0.0)) throw E(E::NetArea{p.area});
  p.centroid = {total.sy / (6.0 * p.area), total.sz / (6.0 * p.area)};
  // This applies the parallel-axis shift from the origin to the centroid. For the unit square, szz
  // = 4, so iy = 4/12 − 1·0.5² = 1/12.
  p.iy = total.szz / 12.0 - p.area * p.centroid.z * p.centroid.z;
  p.iz = total.syy / 12.0 - p.area * p.centroid.y * p.centroid.y;
  p.iyz = total.syz / 24.0 - p.area * p.centroid.y * p.centroid.z;
  p.principal = principal_axes(p.iy, p.iz, p.iyz);
  return p;
}

}  // namespace brq_thinwall::polygon
