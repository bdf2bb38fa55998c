// Exact segment tests on polygon boundaries.
#include "segments.hpp"

#include <algorithm>
#include <vector>

#include "brq_model/interrupt.hpp"

namespace brq_thinwall::polygon {

namespace {

int orientation(Point a, Point b, Point c) {
  const double v = (b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y);
  return (v > 0.0) - (v < 0.0);
}

bool in_box(Point p, Point a, Point b) {
  return std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y) && std::min(a.z, b.z) <= p.z &&
         p.z <= std::max(a.z, b.z);
}

Point vertex(std::span<const Point> b, std::size_t i) { return b[i % b.size()]; }

// The ring without repeated vertices: a zero-length edge would otherwise make its two
// neighbours, which share its point, look like a crossing.
std::vector<Point> distinct_vertices(std::span<const Point> ring) {
  auto same = [](Point p, Point q) { return p.y == q.y && p.z == q.z; };
  std::vector<Point> out;
  for (const Point& p : ring)
    if (out.empty() || !same(out.back(), p)) out.push_back(p);
  while (out.size() > 1 && same(out.back(), out.front())) out.pop_back();
  return out;
}

}  // namespace

bool segments_meet(Point p, Point q, Point r, Point s) {
  const int o1 = orientation(p, q, r), o2 = orientation(p, q, s);
  const int o3 = orientation(r, s, p), o4 = orientation(r, s, q);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;  // proper crossing
  return (o1 == 0 && in_box(r, p, q)) || (o2 == 0 && in_box(s, p, q)) || (o3 == 0 && in_box(p, r, s)) ||
         (o4 == 0 && in_box(q, r, s));
}

bool self_intersecting(std::span<const Point> ring) {
  const std::vector<Point> b = distinct_vertices(ring);
  const std::size_t n = b.size();
  for (std::size_t i = 0; i < n; ++i) {
    brq_model::check_interrupt();  // every edge against every other: seconds at 40,000 vertices
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through vertex 0
      if (segments_meet(b[i], vertex(b, i + 1), b[j], vertex(b, j + 1))) return true;
    }
  }
  return false;
}

bool boundaries_meet(std::span<const Point> a, std::span<const Point> b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    brq_model::check_interrupt();
    for (std::size_t j = 0; j < b.size(); ++j)
      if (segments_meet(a[i], vertex(a, i + 1), b[j], vertex(b, j + 1))) return true;
  }
  return false;
}

bool inside_even_odd(Point p, std::span<const Point> b) {
  bool inside = false;
  for (std::size_t j = 0, k = b.size() - 1; j < b.size(); k = j++) {
    const Point vj = b[j], vk = b[k];
    if ((p.z < vj.z) != (p.z < vk.z) && p.y < vj.y + (p.z - vj.z) * (vk.y - vj.y) / (vk.z - vj.z)) inside = !inside;
  }
  return inside;
}

bool on_boundary(Point p, std::span<const Point> b) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    const Point a = b[i], c = vertex(b, i + 1);
    if (in_box(p, a, c) && (p.y - a.y) * (c.z - a.z) - (p.z - a.z) * (c.y - a.y) == 0.0) return true;
  }
  return false;
}

}  // namespace brq_thinwall::polygon
