// Bar-load densities from their load frame to the bar's local frame.
#include <algorithm>
#include <cmath>

#include "brq_assembly/load_vectors.hpp"
#include "brq_model/euclidean_norm.hpp"

namespace brq_assembly {
namespace {

// cos θ between a nonzero load q (of Euclidean norm `norm`) and the unit axis a. Where q·a or the
// norm pass the largest double, of q scaled by a power of two, which leaves the cosine as it is.
double load_axis_cosine(const Load3& q, double norm, const Load3& a) {
  const double dot = q[0] * a[0] + q[1] * a[1] + q[2] * a[2];
  if (std::isfinite(dot) && std::isfinite(norm)) return dot / norm;
  int exponent = 0;
  std::frexp(std::max({std::fabs(q[0]), std::fabs(q[1]), std::fabs(q[2])}), &exponent);
  const Load3 s{std::ldexp(q[0], -exponent), std::ldexp(q[1], -exponent), std::ldexp(q[2], -exponent)};
  return (s[0] * a[0] + s[1] * a[1] + s[2] * a[2]) / brq_model::euclidean_norm(s);
}

}  // namespace

Load3 to_local_load(const Load3& q, brq_model::LoadFrame frame, const brq_elements::Mat3& r) {
  if (frame == brq_model::LoadFrame::Local) return q;
  Load3 g = q;
  if (frame == brq_model::LoadFrame::Projected) {
    const double norm = brq_model::euclidean_norm(q);
    if (norm != 0.0) {
      const double c = load_axis_cosine(q, norm, {r[0], r[1], r[2]});
      const double sin_theta = std::sqrt(std::max(1.0 - c * c, 0.0));
      for (double& v : g) v *= sin_theta;
    }
  }
  Load3 local{};
  for (std::size_t i = 0; i < 3; ++i) local[i] = r[3 * i] * g[0] + r[3 * i + 1] * g[1] + r[3 * i + 2] * g[2];
  return local;
}

}  // namespace brq_assembly
