// Readers of degree-of-freedom, force-component, bar-end and result-source words.
#include "brq_py/words.hpp"

#include <array>

#include "brq_model/number_text.hpp"

namespace brasquel {

std::string ascii_lower(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

template <std::size_t N>
std::size_t find_word(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return i;
  }
  return N;
}

constexpr std::array<std::string_view, 6> kDofWords{"dx", "dy", "dz", "rx", "ry", "rz"};
constexpr std::array<std::string_view, 6> kComponentWords{"n", "ty", "tz", "mx", "my", "mz"};
constexpr std::array<std::string_view, 7> kResultKindWords{
    "case", "comb", "env", "etat", "phasage", "spectre", "historique"};

}  // namespace

std::size_t dof_index(std::string_view word) {
  const std::string lower = ascii_lower(word);
  const std::size_t index = find_word(kDofWords, lower);
  if (index == kDofWords.size()) throw WordError(brq_model::fmt("unknown DOF '{}'", lower));
  return index;
}

std::size_t parse_component(std::string_view word) {
  const std::string lower = ascii_lower(word);
  const std::size_t index = find_word(kComponentWords, lower);
  if (index == kComponentWords.size()) {
    throw WordError(brq_model::fmt("unknown component '{}'", lower));
  }
  return index;
}

brq_analysis::BarEnd parse_end(std::string_view word) {
  using brq_analysis::BarEnd;
  const std::string lower = ascii_lower(word);
  if (lower == "o" || lower == "or" || lower == "origin") return BarEnd::Origin;
  if (lower == "e" || lower == "ex" || lower == "extremity") return BarEnd::Extremity;
  throw WordError(brq_model::fmt("end must be 'origin' or 'extremity' (got '{}')", lower));
}

brq_analysis::ResultRef parse_result_ref(std::string_view word, std::int64_t id) {
  const std::string lower = ascii_lower(word);
  const std::size_t index = find_word(kResultKindWords, lower);
  if (index == kResultKindWords.size()) {
    throw WordError(brq_model::fmt(
        "unknown result-ref kind '{}' (case/comb/env/etat/phasage/spectre/historique)", lower));
  }
  return brq_analysis::ResultRef{static_cast<brq_analysis::ResultKind>(index), id};
}

namespace {

// Code points with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the code point at `pos` of valid UTF-8 and returns its length in bytes.
std::size_t decode(std::string_view text, std::size_t pos, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 1;
  if (lead >= 0xF0) length = 4;
  else if (lead >= 0xE0) length = 3;
  else if (lead >= 0xC0) length = 2;
  if (pos + length > text.size()) length = 1;  // malformed tail: treat the byte on its own
  if (length == 1) {
    out = lead;
    return 1;
  }
  char32_t c = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(k) & 0x3F);
  out = c;
  return length;
}

}  // namespace

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t length = decode(text, pos, c);
    if (is_white_space(c)) {
      if (pos > start) pieces.push_back(text.substr(start, pos - start));
      start = pos + length;
    }
    pos += length;
  }
  if (text.size() > start) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace brasquel
