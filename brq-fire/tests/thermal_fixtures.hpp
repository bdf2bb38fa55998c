// Meshes, material and closed-form conduction answers shared by the thermal tests.
#pragma once

#include <cmath>
#include <vector>

#include "brq_fiber/material/fire_material.hpp"
#include "brq_fiber/mesh/fiber_mesh.hpp"

namespace brq_fire::testing {

using brq_fiber::mesh::FiberMesh;
using brq_fiber::mesh::Point;

// At or below 20 °C the properties are those of 20 °C: λ = 1.333028, ρ = 2300, c_p = 900.
inline const brq_fiber::material::FireMaterial kConcrete{false, 1.5, 2300.0, 30e9, 30e6, false};
inline const double kLambda = 1.333028;
inline const double kDiffusivity = kLambda / (2300.0 * 900.0);

inline std::vector<Point> rectangle(double w, double h) { return {{0, 0}, {w, 0}, {w, h}, {0, h}}; }

// Semi-infinite solid from 0 with its face held at ts from t = 0.
inline double wall_solution(double ts, double x, double t) {
  return ts * std::erfc(x / (2.0 * std::sqrt(kDiffusivity * t)));
}

// Semi-infinite solid from 0 under convection h to a gas at tg from t = 0.
inline double robin_solution(double tg, double h, double x, double t) {
  const double at = kDiffusivity * t;
  const double eta = x / (2.0 * std::sqrt(at));
  const double b = h * std::sqrt(at) / kLambda;
  return tg * (std::erfc(eta) - std::exp(h * x / kLambda + b * b) * std::erfc(eta + b));
}

inline double heat_content(const FiberMesh& m, const std::vector<double>& t) {
  double s = 0.0;
  for (std::size_t c = 0; c < t.size(); ++c) s += m.areas[c] * t[c];
  return s;
}

}  // namespace brq_fire::testing
