// The token view read by the interpreter: tokens, spaced marks and line numbers, borrowed from
// the driver's storage. Views and sub-views never copy tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "brq_st1/lexer.hpp"

namespace brq_st1::toks {

class Toks {
 public:
  Toks() = default;
  Toks(std::span<const lexer::Token> tokens, std::span<const std::uint8_t> spaced,
       std::span<const std::uint32_t> lines)
      : tokens_(tokens), spaced_(spaced), lines_(lines) {}

  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  const lexer::Token& operator[](std::size_t i) const { return tokens_[i]; }
  // The token at i, or null beyond the end.
  const lexer::Token* get(std::size_t i) const { return i < tokens_.size() ? &tokens_[i] : nullptr; }
  // Something separates token i from the previous token's end.
  bool spaced(std::size_t i) const { return spaced_[i] != 0; }
  // 1-based line of token i in the lexer input.
  std::uint32_t line(std::size_t i) const { return lines_[i]; }

  // Indices are relative to this view and must not exceed its size.
  Toks from(std::size_t start) const { return slice(start, size()); }
  Toks slice(std::size_t start, std::size_t end) const {
    return Toks(tokens_.subspan(start, end - start), spaced_.subspan(start, end - start),
                lines_.subspan(start, end - start));
  }

 private:
  std::span<const lexer::Token> tokens_;
  std::span<const std::uint8_t> spaced_;
  std::span<const std::uint32_t> lines_;
};

}  // namespace brq_st1::toks
