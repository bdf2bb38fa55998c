// A convoy pattern moving at constant speed along a deck path of stations, spread on the
// stations' DOFs with the linear shape functions of the path: a point load splits between the
// two stations around it, a uniform load integrates the same hat weights over its extent.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"
#include "numbered_model.hpp"
#include "moving_convoy_rows.hpp"
#include "zero_rows.hpp"

namespace brq_analysis::dynamics {
namespace {

struct Station {
  double s = 0.0;
  std::optional<std::size_t> equation;  // absent when the DOF is blocked
};

class PathLoads {
 public:
  explicit PathLoads(std::vector<Station> stations) : st_(std::move(stations)) {
    for (const Station& s : st_) s_.push_back(s.s);
  }

  // A point load at x; nothing outside [s_first, s_last].
  void axle(std::vector<double>& row, double x, double load) const {
    if (st_.empty() || std::isnan(x) || x < s_.front() || x > s_.back()) return;
    const std::size_t i = first_at_or_beyond(x);
    if (i == 0) {
      add(row, 0, load);
      return;
    }
    const double ds = s_[i] - s_[i - 1];
    add(row, i - 1, load * (s_[i] - x) / ds);
    add(row, i, load * (x - s_[i - 1]) / ds);
  }

  // Intensity w over [a, b]: on each path interval the part inside [a, b] has length ℓ and
  // midpoint m, and the hat of each end station integrates to w·ℓ times its value at m.
  void segment(std::vector<double>& row, double a, double b, double w) const {
    // fmax and fmin would take the path's ends for a NaN bound.
    if (st_.size() < 2 || std::isnan(a) || std::isnan(b)) return;
    const double lo = std::fmax(a, s_.front()), hi = std::fmin(b, s_.back());
    if (!(hi > lo)) return;
    for (std::size_t i = std::max<std::size_t>(first_at_or_beyond(lo), 1); i < st_.size(); ++i) {
      const double from = std::fmax(lo, s_[i - 1]), to = std::fmin(hi, s_[i]);
      if (to > from) {
        const double part = w * (to - from), mid = 0.5 * (from + to), ds = s_[i] - s_[i - 1];
        add(row, i - 1, part * (s_[i] - mid) / ds);
        add(row, i, part * (mid - s_[i - 1]) / ds);
      }
      if (s_[i] >= hi) break;
    }
  }

 private:
  std::size_t first_at_or_beyond(double x) const {
    return static_cast<std::size_t>(std::lower_bound(s_.begin(), s_.end(), x) - s_.begin());
  }
  void add(std::vector<double>& row, std::size_t station, double share) const {
    if (st_[station].equation) row[*st_[station].equation] += share;
  }

  std::vector<Station> st_;
  std::vector<double> s_;
};

// A NaN position would place no load at all and read as an empty deck.
void require_finite(const std::string& what, double value) {
  if (!std::isfinite(value))
    detail::refuse(brq_model::fmt("moving_convoy_force_history: {} = {} must be finite", what, value));
}

void require_finite_inputs(const fascicule61::ConvoyPattern& pattern, double speed, double r0, double dt) {
  require_finite("speed", speed);
  require_finite("r0", r0);
  require_finite("dt", dt);
  for (std::size_t i = 0; i < pattern.axles.size(); ++i) {
    require_finite(brq_model::fmt("axle {} offset", i), pattern.axles[i].first);
    require_finite(brq_model::fmt("axle {} load", i), pattern.axles[i].second);
  }
  for (std::size_t i = 0; i < pattern.segments.size(); ++i) {
    const fascicule61::PatternSegment& s = pattern.segments[i];
    require_finite(brq_model::fmt("segment {} start", i), s.start);
    require_finite(brq_model::fmt("segment {} length", i), s.length);
    require_finite(brq_model::fmt("segment {} total", i), s.total);
  }
}

}  // namespace

namespace detail {

ForceHistory moving_convoy_rows(const brq_model::Model& model, std::span<const PathStation> path,
                                const fascicule61::ConvoyPattern& pattern, std::size_t comp, const StepCount& steps,
                                double speed, double r0, double dt) {
  if (comp >= 6) detail::refuse(brq_model::fmt("moving_convoy_force_history: comp {} must be a DOF in 0..6", comp));
  require_finite_inputs(pattern, speed, r0, dt);
  if (!model.cable_elements.empty())
    throw AnalysisError(AnalysisError::CableRegime{
        "moving-convoy dynamic excitation",
        "tangent-state moving products about a converged solve_cable_static state (docs/21 s.5.4 rule 3)"});
  const detail::NumberedModel nm = detail::number_model(model);
  std::vector<Station> stations;
  stations.reserve(path.size());
  for (const auto& [node, s] : path) {
    const auto found = nm.index.nodes.find(node);
    if (found == nm.index.nodes.end())
      detail::refuse(brq_model::fmt("moving_convoy_force_history: missing node {}", node));
    stations.push_back({s, nm.dofs.equation(brq_assembly::kDofsPerNode * found->second + comp)});
  }
  for (std::size_t i = 1; i < stations.size(); ++i)
    if (!(stations[i - 1].s < stations[i].s))
      detail::refuse("moving_convoy_force_history: path stations must be strictly ascending in s");

  const PathLoads loads(std::move(stations));
  ForceHistory out = zero_rows(steps, nm.dofs.n_free);
  const double advance = speed * dt;
  brq_model::InterruptPoll poll(64);
  for (std::size_t k = 0; k < out.size(); ++k) {
    poll.tick();
    const double r = r0 + advance * static_cast<double>(k);
    for (const auto& [offset, load] : pattern.axles) loads.axle(out[k], r + offset, load);
    for (const fascicule61::PatternSegment& seg : pattern.segments) {
      if (!(seg.length > 0.0)) continue;
      const double a = r + seg.start;
      loads.segment(out[k], a, a + seg.length, seg.total / seg.length);
    }
  }
  return out;
}

}  // namespace detail

ForceHistory moving_convoy_force_history(const brq_model::Model& model, std::span<const PathStation> path,
                                         const fascicule61::ConvoyPattern& pattern, std::size_t comp,
                                         std::uint64_t nsteps, double speed, double r0, double dt) {
  return detail::moving_convoy_rows(model, path, pattern, comp, {"moving_convoy_force_history", "nsteps", nsteps},
                                    speed, r0, dt);
}

}  // namespace brq_analysis::dynamics
