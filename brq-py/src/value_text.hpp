// The text forms of values inside `repr`: short floats and optional names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brasquel {

// Shortest round-trip digits; positional with at least one decimal ("0.5", "1.0", "-0.0") for
// zero and magnitudes in [1e-4, 1e16), otherwise a mantissa and exponent without ".0" or plus
// sign ("1e-5", "1.5e16"). "NaN", "inf", "-inf".
std::string short_float(double value);

// "[a, b, c]" with each value as a short float.
std::string short_float_list(const std::vector<double>& values);

// None, or Some("text") with quotes, backslashes and control characters escaped.
std::string optional_text(const std::optional<std::string>& text);

}  // namespace brasquel
