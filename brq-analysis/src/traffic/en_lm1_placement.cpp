// EN 1991-2 LM1 lane numbering on notional lanes (§4.2.4): lanes 1 to 3 on the positions where
// they gain most over the other-lane density.
#include "brq_analysis/traffic/en_lm1_placement.hpp"

#include <algorithm>
#include <optional>

#include "brq_analysis/traffic/lane_placement.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "nan_extreme.hpp"

namespace brq_analysis::traffic {

namespace en_best_lane_assignment {

namespace {

struct Choice {
  double value = 0.0;
  std::optional<std::size_t> column;  // none: the row stays unassigned
};

double best_value(const std::vector<std::vector<double>>& rows, std::size_t columns, std::size_t depth,
                  std::vector<bool>& used, bool maximise);

// The exhaustive search's choice for row `depth` given the columns already used: leaving the row
// unassigned first, then each free column in ascending order, kept only when strictly better.
Choice best_choice(const std::vector<std::vector<double>>& rows, std::size_t columns, std::size_t depth,
                   std::vector<bool>& used, bool maximise) {
  Choice best{best_value(rows, columns, depth + 1, used, maximise), std::nullopt};
  for (std::size_t i = 0; i < columns; ++i) {
    if (used[i]) continue;
    used[i] = true;
    const double candidate = rows[depth][i] + best_value(rows, columns, depth + 1, used, maximise);
    used[i] = false;
    if (maximise ? candidate > best.value : candidate < best.value) best = {candidate, i};
  }
  return best;
}

// The best value of rows depth… alone, without building any assignment.
double best_value(const std::vector<std::vector<double>>& rows, std::size_t columns, std::size_t depth,
                  std::vector<bool>& used, bool maximise) {
  return depth == rows.size() ? 0.0 : best_choice(rows, columns, depth, used, maximise).value;
}

}  // namespace

// Row by row, the choice the exhaustive search keeps at that row, then the rows below with that
// column taken: the same value and assignment, with no assignment copied at every partial one.
Best rec(const std::vector<std::vector<double>>& rows, std::size_t columns, std::size_t depth,
         std::vector<bool>& used, bool maximise) {
  Best best{0.0, Assignment(rows.size())};
  for (std::size_t row = depth; row < rows.size(); ++row) {
    const Choice choice = best_choice(rows, columns, row, used, maximise);
    if (row == depth) best.value = choice.value;
    best.assignment[row] = choice.column;
    if (choice.column) used[*choice.column] = true;
  }
  for (std::size_t row = depth; row < rows.size(); ++row) {
    if (best.assignment[row]) used[*best.assignment[row]] = false;
  }
  return best;
}

}  // namespace en_best_lane_assignment

namespace {

constexpr std::size_t kNumberedLanes = 3;
constexpr double kOtherDensity = 2.5;  // kN/m² before αqr

std::vector<std::uint64_t> numbering(const en_best_lane_assignment::Assignment& assignment, std::size_t positions) {
  std::vector<std::uint64_t> lane_at(positions, 0);
  for (std::size_t r = 0; r < assignment.size(); ++r) {
    if (assignment[r]) lane_at[*assignment[r]] = r + 1;
  }
  return lane_at;
}

}  // namespace

EnLm1Placement en_lm1_worst_placement(const InfluenceLine& il, const EnNotionalLanes& lanes,
                                      EurocodeClass traffic_class, const std::optional<std::vector<double>>& weights,
                                      std::uint64_t steps) {
  // The exhaustive numbering search costs the cube of the position count.
  if (lanes.count == 0 || lanes.count > kMaxNumberedLanes) {
    throw TrafficError::lane_placement(kMaxNumberedLanes, lanes.roulable_width, lanes.count);
  }
  const auto n = static_cast<std::size_t>(lanes.count);
  if (weights) TrafficError::check_weights(*weights, lanes.count);
  EnLm1Placement result;
  result.weights = weights ? *weights : std::vector<double>(n, 1.0);
  const std::vector<double>& w = result.weights;
  const EnLm1Loads loads = en_lm1_loads(lanes, traffic_class);
  const std::size_t t = std::min(n, kNumberedLanes);
  std::vector<std::pair<double, double>> numbered;
  for (std::size_t r = 0; r < t; ++r) numbered.push_back(loads.lanes[r].worst_on(il, steps));

  LaneLoad other;
  other.udl = EurocodeAlpha::of(traffic_class).alpha_qr_udl * kOtherDensity * lanes.lane_width;
  const auto [other_max, other_min] = other.worst_on(il, steps);
  const auto [res_max, res_min] = loads.residual.worst_on(il, steps);

  double base_max = 0.0, base_min = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    base_max += adverse_max(w[k], other_max, other_min);
    base_min += adverse_min(w[k], other_max, other_min);
  }
  for (std::size_t k = 0; k < n; ++k) {
    result.residual_max = detail::larger_or_nan(result.residual_max, adverse_max(w[k], res_max, res_min));
    result.residual_min = detail::smaller_or_nan(result.residual_min, adverse_min(w[k], res_max, res_min));
  }

  std::vector<std::vector<double>> gain_max(t, std::vector<double>(n)), gain_min(t, std::vector<double>(n));
  for (std::size_t r = 0; r < t; ++r) {
    for (std::size_t k = 0; k < n; ++k) {
      gain_max[r][k] = adverse_max(w[k], numbered[r].first, numbered[r].second) -
                       adverse_max(w[k], other_max, other_min);
      gain_min[r][k] = adverse_min(w[k], numbered[r].first, numbered[r].second) -
                       adverse_min(w[k], other_max, other_min);
    }
  }
  std::vector<bool> used(n, false);
  const auto best_max = en_best_lane_assignment::rec(gain_max, n, 0, used, true);
  const auto best_min = en_best_lane_assignment::rec(gain_min, n, 0, used, false);
  result.max_numbering = numbering(best_max.assignment, n);
  result.min_numbering = numbering(best_min.assignment, n);
  result.max = base_max + result.residual_max + best_max.value;
  result.min = result.residual_min + base_min + best_min.value;
  return result;
}

}  // namespace brq_analysis::traffic
