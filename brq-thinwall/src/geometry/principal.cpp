// Principal axes of a second-moment tensor.
#include <cmath>

#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall {

Principal principal_axes(double iy, double iz, double iyz) {
  const double mean = (iy + iz) / 2.0;
  const double radius = std::sqrt(iyz * iyz + ((iy - iz) / 2.0) * ((iy - iz) / 2.0));
  return {0.5 * std::atan2(2.0 * iyz, iz - iy), mean + radius, mean - radius};
}

}  // namespace brq_thinwall
