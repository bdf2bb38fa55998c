// Exact segment tests on polygon boundaries.
#include "segments.hpp"

#include <algorithm>
#include <vector>

#include "edge_grid.hpp"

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
  // Segments whose boxes are apart share no point, though the orientation signs of nearly
  // collinear segments far apart can round to a crossing.
  if (!boxes_overlap({p, q}, {r, s})) return false;
  const int o1 = orientation(p, q, r), o2 = orientation(p, q, s);
  const int o3 = orientation(r, s, p), o4 = orientation(r, s, q);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;  // proper crossing
  return (o1 == 0 && in_box(r, p, q)) || (o2 == 0 && in_box(s, p, q)) || (o3 == 0 && in_box(p, r, s)) ||
         (o4 == 0 && in_box(q, r, s));
}

bool on_segment(Point p, Point a, Point c) {
  return in_box(p, a, c) && (p.y - a.y) * (c.z - a.z) - (p.z - a.z) * (c.y - a.y) == 0.0;
}

bool ray_crosses(Point p, Point vj, Point vk) {
  return (p.z < vj.z) != (p.z < vk.z) && p.y < vj.y + (p.z - vj.z) * (vk.y - vj.y) / (vk.z - vj.z);
}

bool self_intersecting(std::span<const Point> ring) {
  const std::vector<Point> b = distinct_vertices(ring);
  const std::size_t n = b.size();
  const EdgeCells grid(ring_edges(b));
  return grid.any_pair([&](std::size_t i, std::size_t j) {
    if (j == i + 1 || (i == 0 && j == n - 1)) return false;  // neighbours share a vertex
    const Edge &e = grid.edge(i), &f = grid.edge(j);
    return segments_meet(e.a, e.b, f.a, f.b);
  });
}

bool inside_even_odd(Point p, std::span<const Point> b) {
  bool inside = false;
  for (std::size_t j = 0, k = b.size() - 1; j < b.size(); k = j++)
    if (ray_crosses(p, b[j], b[k])) inside = !inside;
  return inside;
}

}  // namespace brq_thinwall::polygon
