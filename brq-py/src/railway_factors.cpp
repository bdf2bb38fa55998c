// Φ2 = 1.44/(√L − 0.2) + 0.82 and Φ3 = 2.16/(√L − 0.2) + 0.73, floored at 1 and capped.
#include "railway_factors.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/railway/railway_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/errors.hpp"

namespace brasquel::railway {

Maintenance track_maintenance(const std::string& word) {
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "careful") return Maintenance::Careful;
  if (lower == "standard") return Maintenance::Standard;
  throw TextError(brq_model::fmt("maintenance must be 'standard' or 'careful', got '{}'", lower));
}

double dynamic_factor(double l_phi, Maintenance maintenance) {
  if (!std::isfinite(l_phi) || !(l_phi > 0.0)) throw brq_analysis::railway::RailwayError::length(l_phi);
  const bool careful = maintenance == Maintenance::Careful;
  const double cap = careful ? 1.67 : 2.0;
  const double denominator = std::sqrt(l_phi) - 0.2;
  // Below L = 0.04 m the formula changes sign; the shortest lengths take the cap, not 1.
  if (denominator <= 0.0) return cap;
  const double phi = careful ? 1.44 / denominator + 0.82 : 2.16 / denominator + 0.73;
  return std::min(std::max(phi, 1.0), cap);
}

}  // namespace brasquel::railway
