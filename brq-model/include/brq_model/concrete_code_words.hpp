// The words that name a concrete's creep and shrinkage code, as the Python API and the legacy
// converter accept them (after ASCII lowercasing).
#pragma once

#include <optional>
#include <string_view>

#include "brq_model/concrete.hpp"

namespace brq_model::creep {

// The code a lowercase word names, or nothing.
std::optional<ConcreteCode> concrete_code_from_word(std::string_view lower_word);

}  // namespace brq_model::creep
