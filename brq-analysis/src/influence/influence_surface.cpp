// Influence surfaces over a rectangular node grid: one influence line over the flattened grid,
// bilinear look-up and the sweep of a wheel pattern over the deck.
#include "brq_analysis/influence/influence_surface.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"
#include "influence/convoy_placement.hpp"

namespace brq_analysis {
namespace {

constexpr double kZeroWidth = 2.220446049250313e-16;  // 2^-52

using PlanMap = std::unordered_map<std::uint64_t, std::pair<double, double>>;

// Plan position (x, y) of every node of the model by id.
PlanMap plan_positions(const brq_model::Model& model) {
  PlanMap plan;
  plan.reserve(model.nodes.size());
  for (const brq_model::Node& node : model.nodes)
    plan.emplace(static_cast<std::uint64_t>(node.id), std::pair{node.pos.x, node.pos.y});
  return plan;
}

[[noreturn]] void refuse_grid(const std::string& detail) {
  throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(detail)));
}

// Segment index and fraction of `v` along the non-decreasing `axis`; v inside the axis range.
std::pair<std::size_t, double> locate(const std::vector<double>& axis, double v) {
  const std::size_t n = axis.size();
  if (n == 1) return {0, 0.0};
  std::size_t j = static_cast<std::size_t>(std::lower_bound(axis.begin(), axis.end(), v) - axis.begin());
  j = std::min(j, n - 1);  // only an unsorted axis gets here with j = n
  const std::size_t i = j == 0 ? 0 : j - 1;
  const double width = axis[i + 1] - axis[i];
  if (std::abs(width) < kZeroWidth) return {i, 0.0};
  return {i, (v - axis[i]) / width};
}

// The grid's axes are non-decreasing: their ends bound the deck.
detail::PlanBox plan_box(const InfluenceSurface& s) {
  return {s.xs.front(), s.xs.back(), s.ys.front(), s.ys.back()};
}

// The grid's plan must be the rectangle its first row and first column span: columns ascending in
// X, rows in Y, and every node at (xs[column], ys[row]) to 1e-6 of the plan's size. A grid naming
// a node the model lacks is left to the sweep, which refuses it.
void require_rectangular_plan(const PlanMap& plan, std::span<const std::vector<std::uint64_t>> grid) {
  double x_lo = std::numeric_limits<double>::infinity(), x_hi = -x_lo;
  double y_lo = x_lo, y_hi = -x_lo;
  for (const auto& row : grid) {
    for (std::uint64_t id : row) {
      const auto it = plan.find(id);
      if (it == plan.end()) return;
      x_lo = std::min(x_lo, it->second.first);
      x_hi = std::max(x_hi, it->second.first);
      y_lo = std::min(y_lo, it->second.second);
      y_hi = std::max(y_hi, it->second.second);
    }
  }
  const auto at = [&](std::uint64_t id) { return plan.find(id)->second; };
  const std::vector<std::uint64_t>& first = grid.front();
  const char* const descending = "influence_surface: grid columns must ascend in X and rows in Y";
  for (std::size_t c = 1; c < first.size(); ++c)
    if (at(first[c]).first < at(first[c - 1]).first) refuse_grid(descending);
  for (std::size_t r = 1; r < grid.size(); ++r)
    if (at(grid[r].front()).second < at(grid[r - 1].front()).second) refuse_grid(descending);
  const double tolerance = 1e-6 * (1.0 + std::max(x_hi - x_lo, y_hi - y_lo));
  for (std::size_t r = 0; r < grid.size(); ++r) {
    const double y = at(grid[r].front()).second;
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      const auto [px, py] = at(grid[r][c]);
      if (std::hypot(px - at(first[c]).first, py - y) > tolerance) {
        const std::string detail = brq_model::fmt(
            "influence_surface: node {} (row {}, column {}) lies off the rectangular grid; use "
            "scattered_influence_surface for a skew or irregular deck",
            static_cast<std::int64_t>(grid[r][c]), r, c);
        refuse_grid(detail);
      }
    }
  }
}

}  // namespace

double InfluenceSurface::at(double x, double y) const {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  const std::size_t ncols = xs.size(), nrows = ys.size();
  if (ncols == 0 || nrows == 0 || values.size() / ncols < nrows) return 0.0;
  if (x < xs.front() || x > xs.back() || y < ys.front() || y > ys.back()) return 0.0;
  const auto [i, t] = locate(xs, x);
  const auto [r, u] = locate(ys, y);
  const std::size_t i1 = std::min(ncols - 1, i + 1);
  const std::size_t r1 = std::min(nrows - 1, r + 1);
  const auto v = [&](std::size_t row, std::size_t col) { return values[row * ncols + col]; };
  return (1.0 - u) * ((1.0 - t) * v(r, i) + t * v(r, i1)) + u * ((1.0 - t) * v(r1, i) + t * v(r1, i1));
}

std::pair<double, double> InfluenceSurface::place_pattern_extreme(std::span<const Wheel> wheels,
                                                                  std::uint64_t steps_x,
                                                                  std::uint64_t steps_y) const {
  if (wheels.empty() || xs.empty() || ys.empty()) return {0.0, 0.0};
  return detail::place_pattern_extreme(*this, plan_box(*this), wheels, steps_x, steps_y);
}

std::pair<double, double> InfluenceSurface::convoy_extreme(std::span<const Wheel> wheels, std::uint64_t steps_x,
                                                           std::uint64_t steps_y, bool both_sens) const {
  if (wheels.empty() || xs.empty() || ys.empty()) return {0.0, 0.0};
  return detail::convoy_extreme(*this, plan_box(*this), wheels, steps_x, steps_y, both_sens);
}

InfluenceSurface influence_surface(const brq_model::Model& model, const InfluenceEffect& effect,
                                   std::span<const std::vector<std::uint64_t>> node_grid,
                                   std::size_t load_comp) {
  if (node_grid.empty() || node_grid.front().empty()) refuse_grid("influence_surface: empty node grid");
  const std::size_t ncols = node_grid.front().size();
  for (const auto& row : node_grid)
    if (row.size() != ncols) refuse_grid("influence_surface: node grid must be rectangular");
  const PlanMap plan = plan_positions(model);
  require_rectangular_plan(plan, node_grid);

  std::vector<std::uint64_t> flat;
  flat.reserve(node_grid.size() * ncols);
  for (const auto& row : node_grid) flat.insert(flat.end(), row.begin(), row.end());
  const InfluenceLine line = influence_line(model, effect, flat, load_comp);

  // A node listed twice has one ordinate; the later sample wins, as any id map would have it.
  std::unordered_map<std::uint64_t, double> ordinate;
  ordinate.reserve(line.load_nodes.size());
  for (std::size_t k = 0; k < line.load_nodes.size() && k < line.values.size(); ++k)
    ordinate[line.load_nodes[k]] = line.values[k];

  InfluenceSurface surface;
  const auto coordinate = [&](std::uint64_t id) {
    const auto it = plan.find(id);
    return it == plan.end() ? std::pair{0.0, 0.0} : it->second;
  };
  for (std::uint64_t id : node_grid.front()) surface.xs.push_back(coordinate(id).first);
  for (const auto& row : node_grid) surface.ys.push_back(coordinate(row.front()).second);
  surface.values.reserve(flat.size());
  for (std::uint64_t id : flat) {
    const auto it = ordinate.find(id);
    surface.values.push_back(it == ordinate.end() ? 0.0 : it->second);
  }
  return surface;
}

}  // namespace brq_analysis
