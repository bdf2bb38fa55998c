/*
 * Lexes arbitrary bytes, traps on any token whose span is empty or ends past the input, and
 * formats each token's diagnostic.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brq_st1/lexer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto lexed = brq_st1::lexer::lex(text);
    for (const auto& s : lexed.tokens) {
      if (s.start >= s.end || s.end > text.size()) __builtin_trap();
      (void)brq_st1::lexer::diag(s.token);
    }
  } catch (const brq_st1::lexer::LexError&) {
  }
  return 0;
}
