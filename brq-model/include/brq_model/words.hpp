// The short words that name a degree of freedom or an internal-force component, as the Python
// API, the YAML deck and the result tables spell them. Readers match an ASCII-lowercased copy byte
// for byte, with no trimming; an unknown word throws WordError quoting the lowercased copy.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_model {

// An unknown word. The text may hold any byte of the word, NUL included: read it through text(),
// not what(), where it must survive whole.
class WordError : public std::runtime_error {
 public:
  explicit WordError(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

inline constexpr std::array<std::string_view, 6> kDofWords{"dx", "dy", "dz", "rx", "ry", "rz"};
inline constexpr std::array<std::string_view, 6> kComponentWords{"n", "ty", "tz", "mx", "my", "mz"};
// Column headings of the internal forces in result tables.
inline constexpr std::array<std::string_view, 6> kComponentLabels{"N", "Ty", "Tz", "Mx", "My", "Mz"};

std::string ascii_lower(std::string_view word);
// ASCII-lowercased with every space, hyphen and underscore dropped: "Convoy-File Cumul" is
// "convoyfilecumul". The form keyword families with spelling variants are compared in.
std::string folded_word(std::string_view word);

std::size_t dof_index(std::string_view word);        // "dx".."rz" -> 0..5; "unknown DOF '{}'"
std::size_t component_index(std::string_view word);  // "n".."mz" -> 0..5; "unknown component '{}'"

// The degrees of freedom named by white-space separated words ("dx dy rz").
Flags6 dof_flags(std::string_view words);

// Splits UTF-8 text at runs of Unicode white space (the White_Space property), skipping empty
// pieces.
std::vector<std::string_view> split_whitespace(std::string_view text);

}  // namespace brq_model
