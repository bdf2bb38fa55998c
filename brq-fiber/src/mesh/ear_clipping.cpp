// Ear clipping: the first convex corner whose triangle holds no other remaining vertex (inside or
// on it) is cut off, and the scan restarts from the front of the list.
#include "mesh/ear_clipping.hpp"

#include <numeric>

#include "mesh/polygon.hpp"

namespace brq_fiber::mesh::detail {

namespace {

bool inside_or_on(const Point& a, const Point& b, const Point& c, const Point& p) {
  return cross(sub(b, a), sub(p, a)) >= 0.0 && cross(sub(c, b), sub(p, b)) >= 0.0 &&
         cross(sub(a, c), sub(p, c)) >= 0.0;
}

bool is_ear(std::span<const Point> v, const std::vector<std::size_t>& list, std::size_t a) {
  const std::size_t m = list.size();
  const std::size_t prev = list[(a + m - 1) % m], cur = list[a], next = list[(a + 1) % m];
  if (!(cross(sub(v[cur], v[prev]), sub(v[next], v[prev])) > 0.0)) return false;
  for (std::size_t other : list) {
    if (other == prev || other == cur || other == next) continue;
    if (inside_or_on(v[prev], v[cur], v[next], v[other])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::array<std::size_t, 3>> ear_clip(std::span<const Point> polygon) {
  std::vector<std::size_t> list(polygon.size());
  std::iota(list.begin(), list.end(), std::size_t{0});
  std::vector<std::array<std::size_t, 3>> triangles;
  while (list.size() > 3) {
    const std::size_t m = list.size();
    std::size_t a = 0;
    while (a < m && !is_ear(polygon, list, a)) ++a;
    if (a == m) {
      for (std::size_t r = 1; r + 1 < m; ++r) triangles.push_back({list[0], list[r], list[r + 1]});
      return triangles;
    }
    triangles.push_back({list[(a + m - 1) % m], list[a], list[(a + 1) % m]});
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(a));
  }
  if (list.size() == 3) triangles.push_back({list[0], list[1], list[2]});
  return triangles;
}

}  // namespace brq_fiber::mesh::detail
