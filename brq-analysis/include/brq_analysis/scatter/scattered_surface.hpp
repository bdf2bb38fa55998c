// Influence surfaces over scattered deck nodes (skew or curved decks, irregular meshes): the
// plan positions are triangulated, ordinates interpolate linearly inside each triangle, and a
// uniform bucket grid of triangle ids finds the triangles near a point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "brq_analysis/delaunay/delaunay.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/influence/influence_surface.hpp"  // Wheel
#include "brq_model/model.hpp"

namespace brq_analysis::scatter {

using Point = delaunay::Point;        // plan position (x, y)
using Triangle = delaunay::Triangle;  // counter-clockwise indices into the points
using TriangleId = std::uint32_t;     // position in the triangle list

// Samples the surface cannot be built from: points and values of different lengths, or a
// non-finite coordinate (it would reach the integer cell conversions).
class ScatterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Uniform bucket grid over the triangles' bounding boxes; each cell lists, in triangle order, the
// triangles whose box (grown by one cell on every side) touches it.
struct TriGrid {
  static constexpr std::size_t kMaxCellsPerAxis = std::size_t{1} << 20;

  std::vector<std::vector<TriangleId>> cells;  // cell (ix, iy) is cells[ix + iy·nx]
  double x0 = 0.0;                             // lower-left corner
  double y0 = 0.0;
  double cell_w = 1.0;
  double cell_h = 1.0;
  std::size_t nx = 1;  // 1 ..= kMaxCellsPerAxis
  std::size_t ny = 1;

  // Ids of the cell holding (x, y); a point off the grid falls into the nearest border cell and
  // a NaN coordinate counts as the first column or row.
  std::span<const TriangleId> candidates(double x, double y) const;
};

// An immutable value made only by from_samples, so its triangles and grid always match its
// points. Queries are read-only and never throw.
class ScatteredInfluenceSurface {
 public:
  // Triangulates `points` in their own order (a repeated position is a vertex under its first
  // index only) and files the triangles into the bucket grid. Throws ScatterError for lengths
  // that differ or a non-finite coordinate; more than 2^32 − 1 triangles is an internal fault
  // (std::logic_error).
  static ScatteredInfluenceSurface from_samples(std::vector<Point> points, std::vector<double> values);

  ScatteredInfluenceSurface() { grid_.cells.resize(1); }  // no samples: every query reads 0

  const std::vector<Point>& points() const { return points_; }
  const std::vector<double>& values() const { return values_; }
  const std::vector<Triangle>& triangles() const { return triangles_; }
  const TriGrid& grid() const { return grid_; }

  // Linear interpolation of the vertex values at (x, y); nothing when the point lies outside the
  // triangle (a barycentric weight below −1e-9, or NaN), the triangle is degenerate
  // (|det| < 1e-300) or names a point the surface lacks.
  std::optional<double> eval_tri(const Triangle& triangle, double x, double y) const;

  // Longest of the three edge lengths (NaN ignored); NaN for a vertex outside `points`.
  static double tri_longest_edge(std::span<const Point> points, const Triangle& triangle);

  // Median of the triangles' longest edges (element T/2 in IEEE total order); 0 without triangles.
  double median_edge() const;

  struct Hit {
    TriangleId triangle = 0;
    double value = 0.0;
  };
  // The first candidate triangle that contains (x, y), and its value there.
  std::optional<Hit> locate(double x, double y) const;

  // The located value; 0 when no triangle contains the point, NaN for a NaN coordinate.
  double at(double x, double y) const;

  // The located value when the containing triangle's longest edge is at most `max_edge`, nothing
  // otherwise (no containing triangle, a triangle bridging a gap in the deck); NaN for a NaN
  // coordinate.
  std::optional<double> at_within_deck(double x, double y, double max_edge) const;

  // (max, min) of Σ load·at(X + dx, Y + dy) over (Mx + 1)·(My + 1) reference positions sweeping
  // the bounding box of all points, Mx = max(steps_x, 1), My = max(steps_y, 1); (0, 0) without
  // wheels or points. NaN effects are ignored; when every position gives NaN (a NaN offset or
  // load) the result is (NaN, NaN).
  std::pair<double, double> place_pattern_extreme(std::span<const Wheel> wheels, std::uint64_t steps_x,
                                                  std::uint64_t steps_y) const;

  // As place_pattern_extreme, and with `both_sens` also for the pattern mirrored along x.
  std::pair<double, double> convoy_extreme(std::span<const Wheel> wheels, std::uint64_t steps_x,
                                           std::uint64_t steps_y, bool both_sens) const;

 private:
  std::vector<Point> points_;     // plan position of each sample, in node-list order
  std::vector<double> values_;    // ordinate of each sample
  std::vector<Triangle> triangles_;  // in the order the insertion leaves them
  TriGrid grid_;
};

// One influence line over `node_ids` (as influence_line: the same refusals, thrown unchanged as
// AnalysisError), one sample per listed node at its plan position (x, y), then from_samples.
ScatteredInfluenceSurface scattered_influence_surface(const brq_model::Model& model, const InfluenceEffect& effect,
                                                     std::span<const std::uint64_t> node_ids,
                                                     std::size_t load_comp);

}  // namespace brq_analysis::scatter
