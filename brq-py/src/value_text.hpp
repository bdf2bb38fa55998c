// The text forms of values inside `repr`: short floats and optional names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brasquel {

// "[a, b, c]" with each value in brq_model's short form.
std::string short_float_list(const std::vector<double>& values);

// "text" with quotes and backslashes behind a backslash, \t \r \n \0, and any other control
// character (C1 included) as \u{hex}.
std::string quoted_text(std::string_view text);

// None, or Some("text") in the quoted form.
std::string optional_text(const std::optional<std::string>& text);

}  // namespace brasquel
