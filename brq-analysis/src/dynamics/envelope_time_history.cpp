// The steps at which one DOF of a history is largest and smallest, with their whole vectors.
#include "brq_analysis/dynamics/history_recovery.hpp"

namespace brq_analysis::dynamics {

std::optional<std::pair<EnvelopeSide, EnvelopeSide>> envelope_time_history(std::span<const std::vector<double>> steps,
                                                                           std::size_t privileged) {
  if (steps.empty()) return std::nullopt;
  const auto value = [&](std::size_t k) { return privileged < steps[k].size() ? steps[k][privileged] : 0.0; };
  std::size_t hi = 0, lo = 0;
  for (std::size_t k = 1; k < steps.size(); ++k) {
    if (value(k) > value(hi)) hi = k;
    if (value(k) < value(lo)) lo = k;
  }
  return std::pair{EnvelopeSide{steps[hi], hi, value(hi)}, EnvelopeSide{steps[lo], lo, value(lo)}};
}

}  // namespace brq_analysis::dynamics
