// The angle refinement of a biaxial capacity: the neutral axis is turned between two directions
// whose capacity moments lie on opposite sides of the action's moment.
#pragma once

#include <cmath>
#include <functional>
#include <optional>

#include "brq_rc/state.hpp"

namespace brq_rc::capacity {

inline constexpr int kAngleIterations = 100;         // regula falsi steps on the angle
inline constexpr double kParallelTolerance = 1e-9;  // |across| relative to |(My, Mz)|

struct AngleSample {
  double theta;    // neutral-axis turn from the action's moment direction
  state::Vec3 r;   // capacity point (N, My, Mz) for that turn
  double across;   // component of r's moment across the action's moment
};

// The capacity point for a turn of the neutral axis, none when no swept plane crosses the ray.
using RayPointAt = std::function<std::optional<state::Vec3>(double theta)>;
// The component of a point's moment across the action's moment.
using AcrossOf = std::function<double(const state::Vec3&)>;

inline bool parallel(const state::Vec3& r, double across) {
  return std::abs(across) <= kParallelTolerance * std::hypot(r[1], r[2]);
}

// Regula falsi (Illinois) between a and b, of opposite sides. Returns only a point whose moment is
// parallel to the action's; otherwise fails with RcError::OffRay (or NoBracket when a turn
// leaves the ray uncrossed).
state::Vec3 turn_to_ray(const RayPointAt& ray_point, const AcrossOf& across, AngleSample a, AngleSample b);

}  // namespace brq_rc::capacity
