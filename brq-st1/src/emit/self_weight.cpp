// The gravity of self-weight loads, shared by the emitted script and the strict analyses.
#include "brq_st1/self_weight.hpp"

#include <algorithm>
#include <cmath>

namespace brq_st1 {

SelfWeightGravity self_weight_gravity(const brq_model::ModelStructure& m) {
  SelfWeightGravity out;
  std::optional<double> previous;
  for (const auto& mat : m.materials) {
    if (!mat.rho) continue;
    if (!out.g) out.g = mat.g_dyn;
    if (previous && out.agree && !(std::abs(*previous - mat.g_dyn) <= 1e-12 * std::max(std::abs(*previous), 1.0)))
      out.agree = false;
    previous = mat.g_dyn;
  }
  return out;
}

brq_model::F3 rescaled_self_weight(brq_model::F3 g, const SelfWeightGravity& gravity) {
  if (!gravity.g || (g[0] == 0.0 && g[1] == 0.0 && g[2] == 0.0)) return g;
  // A combined case holds copies scaled by their coefficient: keep that factor, the length of the
  // deck's own gravity vector standing for one.
  const double norm = std::hypot(g[0], g[1], g[2]);
  const double length = *gravity.g * (norm / kDeckGravity);
  for (double& c : g) c = c / norm * length;
  return g;
}

}  // namespace brq_st1
