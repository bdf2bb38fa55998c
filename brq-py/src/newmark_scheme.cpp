// The scheme words of the direct and modal time integrations.
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

void require_hht_alpha(double alpha) {
  if (!(alpha >= -1.0 / 3.0 && alpha <= 0.0)) {
    throw TextError(brq_model::fmt("hht alpha {} must lie in [-1/3, 0]", alpha));
  }
}

brq_analysis::dynamics::NewmarkParams newmark_scheme(const std::string& scheme, double alpha) {
  const std::string word = brq_model::ascii_lower(scheme);
  if (word == "average" || word == "average_acceleration") return {0.5, 0.25, 0.0};
  if (word == "linear" || word == "linear_acceleration") return {0.5, 1.0 / 6.0, 0.0};
  if (word == "hht") {
    require_hht_alpha(alpha);
    return {(1.0 - 2.0 * alpha) * 0.5, (1.0 - alpha) * (1.0 - alpha) * 0.25, alpha};
  }
  throw TextError(brq_model::fmt("unknown scheme '{}'", word));
}

}  // namespace brasquel
