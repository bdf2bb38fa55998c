// The characters an XML 1.0 document can carry, read from UTF-8 text: what the viewer writers
// replace in the documents and what their write paths refuse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brq_io::detail {

// One step through UTF-8 text: a code point and its bytes, or the bytes of a sequence that is not
// UTF-8 (the maximal ill-formed subpart, at least one byte: an overlong form, a surrogate, a
// value above U+10FFFF, a stray continuation byte or a truncated sequence).
struct Utf8Step {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Step utf8_step(std::string_view text, std::size_t at);

// The Char production of XML 1.0: tab, line feed, carriage return, U+0020..U+D7FF,
// U+E000..U+FFFD and U+10000..U+10FFFF.
bool xml_char(char32_t code);

// What keeps a text out of an XML document, as a phrase for a message ("a control character",
// "the character U+FFFE", "a byte sequence that is not UTF-8"), or nothing when every character
// can be carried.
std::optional<std::string> xml_uncarried(std::string_view text);

// The text for a message: a character XML cannot carry written \u{hex} (so a NUL cannot cut the
// message short), a sequence that is not UTF-8 written U+FFFD, everything else as it is.
std::string xml_display(std::string_view text);

}  // namespace brq_io::detail
