// Readers of degree-of-freedom and force-component words.
#include "brq_model/words.hpp"

#include "brq_model/number_text.hpp"

namespace brq_model {

// Only the bytes A to Z change, so UTF-8 sequences and other bytes pass through untouched.
std::string ascii_lower(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Lowercases and then drops spaces, hyphens and underscores, so "Rot-X" and "rot_x" both become
// "rotx".
std::string folded_word(std::string_view word) {
  std::string out;
  for (char c : ascii_lower(word)) {
    if (c != ' ' && c != '-' && c != '_') out.push_back(c);
  }
  return out;
}

namespace {

// Linear search for a case-insensitive exact match, returning its position. Spaces and hyphens are
// not folded here, and the error message shows the lowercased word.
template <std::size_t N>
std::size_t word_index(const std::array<std::string_view, N>& words, std::string_view word,
                       std::string_view unknown_pattern) {
  const std::string lower = ascii_lower(word);
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == lower) return i;
  }
  throw WordError(fmt(unknown_pattern, lower));
}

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
  // The length comes from the lead byte alone. A stray continuation byte (0x80 to 0xBF) as lead
  // counts as one byte.
  if (lead >= 0xF0) length = 4;
  else if (lead >= 0xE0) length = 3;
  else if (lead >= 0xC0) length = 2;
  if (pos + length > text.size()) length = 1;  // malformed tail: treat the byte on its own
  if (length == 1) {
    out = lead;
    return 1;
  }
  // The mask keeps the lead's payload bits (0x1F, 0x0F or 0x07 for lengths 2 to 4). For example,
  // C2 A0 gives (0x02 << 6) | 0x20 = 0xA0, which is white space.
  char32_t c = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(k) & 0x3F);
  out = c;
  return length;
}

}  // namespace

std::size_t dof_index(std::string_view word) { return word_index(kDofWords, word, "unknown DOF '{}'"); }

std::size_t component_index(std::string_view word) {
  return word_index(kComponentWords, word, "unknown component '{}'");
}

// A repeated word just sets the same flag again, and an unknown word throws through dof_index.
Flags6 dof_flags(std::string_view words) {
  Flags6 flags{};
  for (std::string_view word : split_whitespace(words)) flags[dof_index(word)] = true;
  return flags;
}

// The pieces are views into text, so they must not outlive it.
std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t length = decode(text, pos, c);
    if (is_white_space(c)) {
      // A run of separators, or a separator at the start, adds no empty piece.
      if (pos > start) pieces.push_back(text.substr(start, pos - start));
      start = pos + length;
    }
    pos += length;
  }
  // Keeps the last word when text does not end in white space.
  if (text.size() > start) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace brq_model
