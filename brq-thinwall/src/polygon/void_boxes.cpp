// Widened void boxes, their neighbours and the exact test of a pair.
#include "void_boxes.hpp"

#include <algorithm>
#include <cmath>

#include "segments.hpp"

namespace brq_thinwall::polygon {

namespace {

// A crossing abscissa of the even-odd cast lies within a few units of rounding of its edge's
// y-range (its ratio of z-offsets is at most one): 2^-40 of the largest |y| is some thousand times that.
constexpr double kWidening = 0x1p-40;

// The widened box of a void; a point box for a void that is refused before its pairs are tested
// (fewer than three vertices or one not finite), which keeps the cells finite.
Edge widened_box(const std::vector<Point>& ring) {
  const auto finite = [](const Point& p) { return std::isfinite(p.y) && std::isfinite(p.z); };
  if (ring.size() < 3 || !std::all_of(ring.begin(), ring.end(), finite)) return {};
  Edge box = bounding_diagonal(ring);
  const double margin = std::max(std::fabs(box.a.y), std::fabs(box.b.y)) * kWidening;
  box.a.y -= margin;
  box.b.y += margin;
  return box;
}

std::vector<Edge> widened_boxes(const std::vector<std::vector<Point>>& voids) {
  std::vector<Edge> boxes;
  boxes.reserve(voids.size());
  for (const auto& v : voids) boxes.push_back(widened_box(v));
  return boxes;
}

}  // namespace

VoidBoxes::VoidBoxes(const std::vector<std::vector<Point>>& voids)
    : voids_(voids), boxes_(widened_boxes(voids)), cells_(boxes_), indexed_(voids.size()) {}

std::vector<std::size_t> VoidBoxes::earlier_neighbours(std::size_t n) const {
  std::vector<std::size_t> out;
  cells_.any_near(boxes_[n], [&](std::size_t m) {
    if (m < n && boxes_overlap(boxes_[m], boxes_[n])) out.push_back(m);
    return false;
  });
  std::sort(out.begin(), out.end());
  return out;
}

bool VoidBoxes::overlap(std::size_t n, std::size_t m) const {
  const std::size_t large = voids_[n].size() >= voids_[m].size() ? n : m, small = large == n ? m : n;
  const IndexedBoundary& grid = indexed(large);
  const std::vector<Point>& s = voids_[small];
  return grid.met_by(s) || grid.inside_even_odd(s[0]) || inside_even_odd(voids_[large][0], s);
}

const IndexedBoundary& VoidBoxes::indexed(std::size_t n) const {
  if (!indexed_[n]) indexed_[n] = std::make_unique<IndexedBoundary>(voids_[n]);
  return *indexed_[n];
}

}  // namespace brq_thinwall::polygon
