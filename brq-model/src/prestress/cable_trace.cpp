// Deviation forces of a polyline tendon and their bar loads.
#include "brq_model/prestress/cable_trace.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::prestress {
namespace {

// Unit vector from a to b; zero for a zero-length segment.
F3 direction(const F3& a, const F3& b) {
  const F3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len == 0.0) return {0.0, 0.0, 0.0};
  return {d[0] / len, d[1] / len, d[2] / len};
}

}  // namespace

std::vector<DeviationForce> CableTrace::deviation_forces() const {
  std::vector<DeviationForce> out;
  if (points.size() < 3) return out;
  out.reserve(points.size() - 2);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const F3 u_in = direction(points[i - 1], points[i]);
    const F3 u_out = direction(points[i], points[i + 1]);
    out.push_back({points[i],
                   {force * (u_out[0] - u_in[0]), force * (u_out[1] - u_in[1]), force * (u_out[2] - u_in[2])}});
  }
  return out;
}

F3 CableTrace::total_deviation() const {
  if (points.size() < 2) return {0.0, 0.0, 0.0};
  const F3 u_in = direction(points[0], points[1]);
  const F3 u_out = direction(points[points.size() - 2], points.back());
  return {force * (u_out[0] - u_in[0]), force * (u_out[1] - u_in[1]), force * (u_out[2] - u_in[2])};
}

std::vector<Load> CableTrace::equivalent_loads(double length) const {
  std::vector<Load> loads;
  if (!(length > 0.0) || points.empty()) return loads;
  for (const DeviationForce& dev : deviation_forces()) {
    // Points are bar-local, so x is already the abscissa from the bar's origin, whatever the
    // abscissa of the trace's first point.
    load::BarConcentrated bc;
    bc.bar = bar;
    bc.frame = LoadFrame::Local;
    bc.at = std::clamp(dev.position[0] / length, 0.0, 1.0);
    bc.force = dev.force;
    loads.emplace_back(bc);
  }
  return loads;
}

}  // namespace brq_model::prestress
