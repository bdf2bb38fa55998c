// Real numbers and names as the fingerprint texts write them. Reals take the short form of
// reprs (a whole value keeps ".0", unlike the message numbers).
#include <string>

#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::tangent::debug_text {

std::string real(double value) { return brq_model::num_short(value); }

std::string quoted(std::string_view text) { return brq_model::quoted(text); }

}  // namespace brq_analysis::tangent::debug_text
