// Distances from the held equations along the stiffness's couplings, turned into elimination stages.
#include "static/held_distance.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>

#include "brq_assembly/dof_map.hpp"

namespace brq_analysis::detail {
namespace {

// A coupling scaled to a unit diagonal below this is rounding of a transform, not a load path:
// the lateral plane of a straight beam is not reached through it.
constexpr double kCouplingShare = 1e-9;

constexpr std::size_t kUnreached = std::numeric_limits<std::size_t>::max();

// The equations held directly: their node held in a component the option leaves free elsewhere,
// a bar to such a node, or a spring on them.
std::vector<bool> held_equations(const StaticPipeline& pipe) {
  const brq_assembly::DofMap& dofs = pipe.dofs;
  const std::size_t per = dofs.dofs_per_node;
  std::vector<bool> held(dofs.n_free, false);
  // A component blocked on every node is the option's, not a support's.
  std::vector<bool> everywhere(per, dofs.n_nodes > 0);
  for (std::size_t p = 0; p < dofs.n_nodes; ++p)
    for (std::size_t c = 0; c < per; ++c)
      if (dofs.map[per * p + c]) everywhere[c] = false;
  std::vector<bool> held_node(dofs.n_nodes, false);
  for (std::size_t p = 0; p < dofs.n_nodes; ++p)
    for (std::size_t c = 0; c < per; ++c)
      if (!dofs.map[per * p + c] && !everywhere[c]) held_node[p] = true;
  const auto hold_node = [&](std::size_t p) {
    for (std::size_t c = 0; c < per; ++c)
      if (const auto e = dofs.map[per * p + c]) held[*e] = true;
  };
  for (std::size_t p = 0; p < dofs.n_nodes; ++p)
    if (held_node[p]) hold_node(p);
  for (const brq_assembly::BarKinematics& bar : pipe.bars) {
    if (held_node[bar.node_or]) hold_node(bar.node_ex);
    if (held_node[bar.node_ex]) hold_node(bar.node_or);
  }
  for (const brq_assembly::SpringTriplet& spring : pipe.springs) {
    if (spring.k == 0.0) continue;
    for (const std::size_t full : {spring.row, spring.col})
      if (const auto e = dofs.map[full]) held[*e] = true;
  }
  return held;
}

}  // namespace

std::vector<std::int64_t> stages_away_from_held(const StaticPipeline& pipe) {
  const brq_solver::CscMatrix& k = pipe.stiffness;
  std::vector<double> diagonal(k.n, 0.0);
  for (std::size_t j = 0; j < k.n; ++j)
    for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p)
      if (k.rowind[p] == j) diagonal[j] += k.values[p];
  const std::vector<bool> held = held_equations(pipe);
  // The node of each equation: a step between two equations of one node that the pattern couples
  // costs nothing, whatever its value, so that they share a stage (split, the elimination of one
  // before the other would fill a ladder).
  std::vector<std::size_t> node_of(k.n, 0);
  for (std::size_t full = 0; full < pipe.dofs.map.size(); ++full)
    if (const auto e = pipe.dofs.map[full]) node_of[*e] = full / pipe.dofs.dofs_per_node;
  std::vector<std::size_t> distance(k.n, kUnreached);
  std::deque<std::size_t> front;
  for (std::size_t e = 0; e < k.n; ++e)
    if (held[e]) {
      distance[e] = 0;
      front.push_back(e);
    }
  while (!front.empty()) {
    const std::size_t j = front.front();
    front.pop_front();
    for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) {
      const std::size_t i = k.rowind[p];
      const double a = k.values[p];
      const bool same_node = node_of[i] == node_of[j];
      if (!same_node && !(a * a > kCouplingShare * kCouplingShare * std::abs(diagonal[i] * diagonal[j]))) continue;
      const std::size_t d = distance[j] + (same_node ? 0 : 1);
      if (distance[i] != kUnreached && distance[i] <= d) continue;
      distance[i] = d;
      if (same_node)
        front.push_front(i);
      else
        front.push_back(i);
    }
  }
  std::size_t farthest = 0;
  for (const std::size_t d : distance)
    if (d != kUnreached) farthest = std::max(farthest, d);
  std::vector<std::int64_t> stages(k.n, 0);
  for (std::size_t e = 0; e < k.n; ++e)
    if (distance[e] != kUnreached) stages[e] = static_cast<std::int64_t>(farthest - distance[e]);
  return stages;
}

}  // namespace brq_analysis::detail
