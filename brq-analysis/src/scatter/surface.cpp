// The scattered surface from its samples, and its point queries: barycentric interpolation in
// the first candidate triangle that contains the point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "brq_model/number_text.hpp"
#include "scatter/scatter_grid.hpp"

namespace brq_analysis::scatter {
namespace {

constexpr double kDegenerateDet = 1e-300;
// Points on an edge, up to rounding, belong to the triangle.
constexpr double kWeightTolerance = -1e-9;
constexpr std::uint64_t kMaxTriangles = std::uint64_t{std::numeric_limits<TriangleId>::max()};

void check_samples(const std::vector<Point>& points, const std::vector<double>& values) {
  if (points.size() != values.size()) {
    throw ScatterError(brq_model::fmt("scattered influence surface: {} points but {} values", points.size(),
                                      values.size()));
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) {
      throw ScatterError(brq_model::fmt(
          "scattered influence surface: point {} has a non-finite coordinate ({}, {})", i, p[0], p[1]));
    }
  }
}

double length(const Point& a, const Point& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1];
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

ScatteredInfluenceSurface ScatteredInfluenceSurface::from_samples(std::vector<Point> points,
                                                                  std::vector<double> values) {
  check_samples(points, values);
  std::vector<delaunay::Index> order(points.size());
  std::iota(order.begin(), order.end(), delaunay::Index{0});
  std::vector<Triangle> triangles = delaunay::delaunay_core(points, order);
  if (triangles.size() > kMaxTriangles) {
    throw std::logic_error(
        brq_model::fmt("C10 grid index stores triangle ids as u32; got {} triangles", triangles.size()));
  }
  ScatteredInfluenceSurface s;
  s.grid_ = detail::build_tri_grid(points, triangles);
  s.points_ = std::move(points);
  s.values_ = std::move(values);
  s.triangles_ = std::move(triangles);
  return s;
}

std::optional<double> ScatteredInfluenceSurface::eval_tri(const Triangle& triangle, double x, double y) const {
  const std::size_t n = std::min(points_.size(), values_.size());
  if (triangle[0] >= n || triangle[1] >= n || triangle[2] >= n) return std::nullopt;
  const auto [ax, ay] = points_[triangle[0]];
  const auto [bx, by] = points_[triangle[1]];
  const auto [cx, cy] = points_[triangle[2]];
  const double det = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (!(std::abs(det) >= kDegenerateDet)) return std::nullopt;
  const double wb = ((x - ax) * (cy - ay) - (y - ay) * (cx - ax)) / det;
  const double wc = ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / det;
  const double wa = (1.0 - wb) - wc;
  // Written so that a NaN weight fails.
  if (!(wa >= kWeightTolerance && wb >= kWeightTolerance && wc >= kWeightTolerance)) return std::nullopt;
  return wa * values_[triangle[0]] + wb * values_[triangle[1]] + wc * values_[triangle[2]];
}

double ScatteredInfluenceSurface::tri_longest_edge(std::span<const Point> points, const Triangle& triangle) {
  const std::size_t n = points.size();
  if (triangle[0] >= n || triangle[1] >= n || triangle[2] >= n) return std::numeric_limits<double>::quiet_NaN();
  const Point& a = points[triangle[0]];
  const Point& b = points[triangle[1]];
  const Point& c = points[triangle[2]];
  return std::fmax(std::fmax(length(a, b), length(b, c)), length(c, a));
}

double ScatteredInfluenceSurface::median_edge() const {
  if (triangles_.empty()) return 0.0;
  std::vector<double> edges;
  edges.reserve(triangles_.size());
  for (const Triangle& t : triangles_) edges.push_back(tri_longest_edge(points_, t));
  return detail::median_total_order(std::move(edges));
}

std::optional<ScatteredInfluenceSurface::Hit> ScatteredInfluenceSurface::locate(double x, double y) const {
  for (const TriangleId id : grid_.candidates(x, y)) {
    if (id >= triangles_.size()) continue;
    if (const auto v = eval_tri(triangles_[id], x, y)) return Hit{id, *v};
  }
  return std::nullopt;
}

double ScatteredInfluenceSurface::at(double x, double y) const {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  const auto hit = locate(x, y);
  return hit ? hit->value : 0.0;
}

std::optional<double> ScatteredInfluenceSurface::at_within_deck(double x, double y, double max_edge) const {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  const auto hit = locate(x, y);
  if (!hit || !(tri_longest_edge(points_, triangles_[hit->triangle]) <= max_edge)) return std::nullopt;
  return hit->value;
}

}  // namespace brq_analysis::scatter
