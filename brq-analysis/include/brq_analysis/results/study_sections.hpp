// Internal forces and local displacements at the study sections of bars, for every case.
#pragma once

#include "brq_model/section_variation.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brq_analysis {

struct StaticResults;

struct StudySectionForces {
  std::int64_t bar_id = 0;
  std::optional<std::string> name;  // the study section's label
  double xi = 0.0;                  // relative abscissa, 0 at the origin
  double s_abs = 0.0;               // distance from the origin end
  std::array<double, 6> forces{};   // N, Ty, Tz, Mx, My, Mz, N tension-positive
  std::array<double, 6> disp_local{};  // u, v, w, θx, θy, θz in the bar's local frame
  friend bool operator==(const StudySectionForces&, const StudySectionForces&) = default;
};

// One list per case, in case order; in each, the sections in the given order and the abscissae
// of each section ascending. A section on a bar that the first case does not hold gives no row.
// Throws brq_model::ModelError for an abscissa that resolve() refuses (NaN, too many divisions).
std::vector<std::vector<StudySectionForces>> study(const StaticResults& results,
                                                   const std::vector<brq_model::StudySection>& sections);

}  // namespace brq_analysis
