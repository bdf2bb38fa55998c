// Influence surfaces over a rectangular grid of deck nodes (rows transverse, columns
// longitudinal): one influence line over every grid node, bilinear look-up, and the worst
// placement of a wheel pattern swept over the deck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis {

// Offset (dx along x, dy along y) from the pattern's reference point, and load.
struct Wheel {
  double dx = 0.0;
  double dy = 0.0;
  double load = 0.0;
  friend bool operator==(const Wheel&, const Wheel&) = default;
};

// Queries assume `xs` and `ys` non-decreasing, never throw, and treat points off the grid as 0.
struct InfluenceSurface {
  std::vector<double> xs;      // x of each column, from the first row
  std::vector<double> ys;      // y of each row, from its first node
  std::vector<double> values;  // row-major: values[i·xs.size() + j] is row i, column j

  // Bilinear ordinate; 0 outside [xs.front(), xs.back()] × [ys.front(), ys.back()]; NaN for a
  // NaN coordinate. A surface whose `values` is shorter than xs.size()·ys.size() reads 0.
  double at(double x, double y) const;

  // (max, min) of Σ load·at(X + dx, Y + dy) over (max(steps_x,1)+1)·(max(steps_y,1)+1)
  // reference positions. NaN effects are ignored; when every position gives NaN the result is
  // (NaN, NaN).
  std::pair<double, double> place_pattern_extreme(std::span<const Wheel> wheels, std::uint64_t steps_x,
                                                  std::uint64_t steps_y) const;

  // As place_pattern_extreme, and with `both_sens` also for the pattern mirrored along x.
  std::pair<double, double> convoy_extreme(std::span<const Wheel> wheels, std::uint64_t steps_x,
                                           std::uint64_t steps_y, bool both_sens) const;
};

// Throws AnalysisError: "assembly error: unsupported: influence_surface: empty node grid" and
// "… node grid must be rectangular" before any work, then any error of influence_line.
InfluenceSurface influence_surface(const brq_model::Model& model, const InfluenceEffect& effect,
                                   std::span<const std::vector<std::uint64_t>> node_grid,
                                   std::size_t load_comp);

}  // namespace brq_analysis
