// Polyline tendon in a bar's local frame and the deviation forces it exerts on the bar.
#pragma once

#include "brq_model/model.hpp"

#include <vector>

namespace brq_model::prestress {

struct DeviationForce {
  F3 position{};  // the vertex, bar-local
  F3 force{};     // P (u_out - u_in), bar-local
  friend bool operator==(const DeviationForce&, const DeviationForce&) = default;
};

struct CableTrace {
  Id bar = 0;
  std::vector<F3> points;  // bar-local [x, y, z], x the abscissa from the bar's origin
  double force = 0.0;      // effective tendon force P

  // One force per interior vertex, in order; none for fewer than three points. A zero-length
  // segment contributes a zero direction.
  std::vector<DeviationForce> deviation_forces() const;
  // P (u_last - u_first), the resultant of the deviation forces; zero for fewer than two points.
  F3 total_deviation() const;

  // One local BarConcentrated load per deviation force, placed at the vertex abscissa x / length
  // clamped to [0, 1]; none when length <= 0 or the trace is empty.
  std::vector<Load> equivalent_loads(double length) const;

  friend bool operator==(const CableTrace&, const CableTrace&) = default;
};

}  // namespace brq_model::prestress
