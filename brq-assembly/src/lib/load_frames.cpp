// Bar-load densities from their load frame to the bar's local frame.
#include <cmath>

#include "brq_assembly/load_vectors.hpp"
#include "brq_model/euclidean_norm.hpp"

namespace brq_assembly {

Load3 to_local_load(const Load3& q, brq_model::LoadFrame frame, const brq_elements::Mat3& r) {
  if (frame == brq_model::LoadFrame::Local) return q;
  Load3 g = q;
  if (frame == brq_model::LoadFrame::Projected) {
    const double norm = brq_model::euclidean_norm(q);
    if (norm != 0.0) {
      const double c = (q[0] * r[0] + q[1] * r[1] + q[2] * r[2]) / norm;
      const double sin_theta = std::sqrt(std::max(1.0 - c * c, 0.0));
      for (double& v : g) v *= sin_theta;
    }
  }
  Load3 local{};
  for (std::size_t i = 0; i < 3; ++i) local[i] = r[3 * i] * g[0] + r[3 * i + 1] * g[1] + r[3 * i + 2] * g[2];
  return local;
}

}  // namespace brq_assembly
