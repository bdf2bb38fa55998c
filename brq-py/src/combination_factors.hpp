// Factors of a combination given from Python. A NaN or an infinite factor turns every combined
// value into NaN or an infinity, so it is refused, naming the call, the entry and the value.
#pragma once

#include <cmath>
#include <string_view>

#include "brq_model/number_text.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

// "{call}: {entry} has a non-finite {factor} ({value})".
template <typename... EntryArgs>
void require_finite_factor(double value, std::string_view call, std::string_view factor, std::string_view entry,
                           const EntryArgs&... entry_args) {
  if (std::isfinite(value)) return;
  throw TextError(brq_model::fmt("{}: {} has a non-finite {} ({})", call, brq_model::fmt(entry, entry_args...),
                                 factor, value));
}

}  // namespace brasquel
