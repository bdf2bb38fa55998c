// Reading a displacement history: one bar's local end forces at every instant, and the
// concomitant envelope of the steps on one degree of freedom.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_analysis::dynamics {

// [N, Ty, Tz, Mx, My, Mz] at the origin, then at the extremity, in the bar's local axes.
using BarEndForces = std::array<double, 12>;

// f = K_e·(R·u) for every free-DOF displacement vector of `history`, in order. Throws AnalysisError:
// validation, numbering, bar records, an unknown bar, a bar with moment releases, an end offset or
// a turned support frame at an end node, a step vector that is not of the free-DOF length.
std::vector<BarEndForces> bar_force_history(const brq_model::Model& model,
                                            std::span<const std::vector<double>> history, std::int64_t bar);

struct EnvelopeSide {
  std::vector<double> step;  // the whole step vector at the extreme
  std::size_t index = 0;     // its position in the history
  double value = 0.0;        // its entry on the privileged DOF
  friend bool operator==(const EnvelopeSide&, const EnvelopeSide&) = default;
};

// (maximum, minimum) over the steps of their entry `privileged` (0 for a shorter vector); step 0
// starts both sides and only a strictly greater (smaller) value replaces it, so ties keep the
// earliest step. None for an empty history.
std::optional<std::pair<EnvelopeSide, EnvelopeSide>> envelope_time_history(std::span<const std::vector<double>> steps,
                                                                           std::size_t privileged);

}  // namespace brq_analysis::dynamics
