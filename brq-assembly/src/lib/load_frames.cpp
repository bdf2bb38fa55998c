// Bar-load densities from their load frame to the bar's local frame.
#include <algorithm>
#include <cmath>

#include "brq_assembly/load_vectors.hpp"

namespace brq_assembly {
namespace {

// cos θ between a load q whose largest component has magnitude `largest` (> 0) and the unit axis
// a, of q scaled by the power of two that brings that component into [0.5, 1): the scaling is
// exact, so the cosine is q's own, and neither q·a nor the squares of the norm can overflow or
// underflow, whatever the load's magnitude.
double load_axis_cosine(const Load3& q, double largest, const Load3& a) {
  int exponent = 0;
  std::frexp(largest, &exponent);
  const Load3 s{std::ldexp(q[0], -exponent), std::ldexp(q[1], -exponent), std::ldexp(q[2], -exponent)};
  return (s[0] * a[0] + s[1] * a[1] + s[2] * a[2]) / std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
}

}  // namespace

Load3 to_local_load(const Load3& q, brq_model::LoadFrame frame, const brq_elements::Mat3& r) {
  if (frame == brq_model::LoadFrame::Local) return q;
  Load3 g = q;
  if (frame == brq_model::LoadFrame::Projected) {
    const double largest = std::max({std::fabs(q[0]), std::fabs(q[1]), std::fabs(q[2])});
    if (largest != 0.0) {
      const double c = load_axis_cosine(q, largest, {r[0], r[1], r[2]});
      const double sin_theta = std::sqrt(std::max(1.0 - c * c, 0.0));
      for (double& v : g) v *= sin_theta;
    }
  }
  Load3 local{};
  for (std::size_t i = 0; i < 3; ++i) local[i] = r[3 * i] * g[0] + r[3 * i + 1] * g[1] + r[3 * i + 2] * g[2];
  return local;
}

}  // namespace brq_assembly
