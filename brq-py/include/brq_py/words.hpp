// Readers of the short words that name a degree of freedom, a force component, a bar end or a
// result source. Matching is on an ASCII-lowercased copy, byte for byte, with no trimming; an
// unknown word throws WordError (a ValueError in Python) quoting the lowercased copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brq_analysis/bar_end.hpp"
#include "brq_analysis/result_ref.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

class WordError : public TextError {
 public:
  using TextError::TextError;
};

using brq_analysis::BarEnd;

std::string ascii_lower(std::string_view word);

std::size_t dof_index(std::string_view word);        // "dx".."rz" -> 0..5
std::size_t parse_component(std::string_view word);  // "n", "ty", "tz", "mx", "my", "mz" -> 0..5
BarEnd parse_end(std::string_view word);             // "o"/"or"/"origin", "e"/"ex"/"extremity"
brq_analysis::ResultRef parse_result_ref(std::string_view word, std::int64_t id);

// Splits UTF-8 text at runs of Unicode white space (the White_Space property), skipping empty
// pieces.
std::vector<std::string_view> split_whitespace(std::string_view text);

}  // namespace brasquel
