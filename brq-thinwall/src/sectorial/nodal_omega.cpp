// Sectorial coordinates by propagation along the branches from node 0. With cell flows the
// increment is that of a closed section, so that every declared cell closes without a cut.
#include <limits>

#include "../geometry/branch_geometry.hpp"
#include "brq_thinwall/sectorial.hpp"

namespace brq_thinwall::sectorial {

std::vector<double> nodal_omega(const WallGraph& g, Point pole, std::span<const double> branch_flow) {
  std::vector<double> omega(g.nodes.size(), std::numeric_limits<double>::quiet_NaN());
  std::vector<bool> known(g.nodes.size(), false);
  if (g.nodes.empty()) return omega;
  omega[0] = 0.0;
  known[0] = true;
  for (std::size_t pass = 0; pass < g.nodes.size(); ++pass) {
    bool changed = false;
    for (std::size_t i = 0; i < g.branches.size(); ++i) {
      const Branch& b = g.branches[i];
      if (b.a >= g.nodes.size() || b.b >= g.nodes.size() || known[b.a] == known[b.b]) continue;
      double e = cross(minus(start_of(g, b), pole), minus(end_of(g, b), start_of(g, b)));
      if (i < branch_flow.size()) e -= branch_flow[i] * length_of(g, b) / b.thickness;
      if (known[b.a]) omega[b.b] = omega[b.a] + e;
      else omega[b.a] = omega[b.b] - e;
      known[b.a] = known[b.b] = true;
      changed = true;
    }
    if (!changed) break;
  }
  return omega;
}

}  // namespace brq_thinwall::sectorial
