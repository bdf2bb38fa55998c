// Widened void boxes and their neighbours.
#include "void_boxes.hpp"

#include <algorithm>
#include <cmath>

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
    : boxes_(widened_boxes(voids)), cells_(boxes_) {}

std::vector<std::size_t> VoidBoxes::earlier_neighbours(std::size_t n) const {
  std::vector<std::size_t> out;
  cells_.any_near(boxes_[n], [&](std::size_t m) {
    if (m < n && boxes_overlap(boxes_[m], boxes_[n])) out.push_back(m);
    return false;
  });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace brq_thinwall::polygon
