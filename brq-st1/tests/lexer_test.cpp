/*
 * Tests the tokenizer lex and its helpers through diag, which renders each token as text. forms
 * joins those renderings with spaces, so that each input is checked against one string, and
 * error_of turns a LexError into its message. The cases cover token kinds, numeric literals,
 * quoted strings with doubled quotes, error messages and offsets, and the per-line length check.
 * They also cover whole numbers that a double cannot hold, which tokens keep next to their double
 * value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brq_st1/lexer.hpp"

namespace {

using brq_st1::lexer::diag;
using brq_st1::lexer::lex;
using brq_st1::lexer::LexError;

std::string forms(std::string_view text) {
  const auto lexed = lex(text);
  std::string out;
  for (const auto& s : lexed.tokens) {
    if (!out.empty()) out += ' ';
    out += diag(s.token);
  }
  return out;
}

// Returns "no error" when lex succeeds, so a missing failure shows up as a mismatch.
std::string error_of(std::string_view text) {
  try {
    lex(text);
  } catch (const LexError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Lexer, TokensOfSmallInputs) {
  // In these rows the second Number field is true only for literals written with digits alone, and
  // a point or an E or D exponent clears it. "==" lexes as one Eq, and 2E leaves E as an
  // identifier when no digits follow. 1e400 gives inf and 1e-400 gives 0 without an error.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a=1;b=2", "Ident(\"a\") Eq Number(1.0, true) Sep Ident(\"b\") Eq Number(2.0, true)"},
      {"x == 1", "Ident(\"x\") Eq Number(1.0, true)"},
      {"1.5D3", "Number(1500.0, false)"},
      {"12", "Number(12.0, true)"},
      {".5", "Number(0.5, false)"},
      {"2E", "Number(2.0, true) Ident(\"E\")"},
      {"1e-3", "Number(0.001, false)"},
      {"2e+2x", "Number(200.0, false) Ident(\"x\")"},
      {"'it''s'", "QuotedString(\"it's\")"},
      {"a # note\n", "Ident(\"a\") Sep"},
      {"<<>>", "BlockOpen BlockClose"},
      {"<>", "Ne"},
      {"< >", "Lt Gt"},
      {"<= >= ** * / + - ( ) ,", "Le Ge Power Star Slash Plus Minus LParen RParen Comma"},
      {"$err _x9", "Ident(\"$err\") Ident(\"_x9\")"},
      {"10000000000000000", "Number(1e16, true)"},
      {"2.5e-5", "Number(2.5e-5, false)"},
      {"0.0001", "Number(0.0001, false)"},
      {"'a\"b\\c\nd'", "QuotedString(\"a\\\"b\\\\c\\nd\")"},
      {"'\t\x01\x7f\xC2\x85\xC2\xA0\xC3\xA9'", "QuotedString(\"\\t\\u{1}\\u{7f}\\u{85}\xC2\xA0\xC3\xA9\")"},
      {"1e400 1e-400 3e-324", "Number(inf, false) Number(0.0, false) Number(5e-324, false)"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(forms(text), expected) << text;
}

TEST(Lexer, Failures) {
  // A point must be followed by digits to start a number, so ". 5" fails on the point. An accented
  // letter outside quotes fails on its first byte, which the message shows as a character of its
  // own.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"1.2.3", "malformed number `1.2.3`"},
      {"1.5d3.2", "malformed number `1.5d3.2`"},
      {"'abc", "unterminated quoted string (missing closing `'`)"},
      {"x = \xC3\xA9", "unexpected character `\xC3\x83`"},
      {"\"", "unexpected character `\"`"},
      {". 5", "unexpected character `.`"},
      {std::string(129, 'a'), "source line 1 is 129 characters (st1.par limit 128)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(text), expected) << text;
}

TEST(Lexer, SpansAndErrorOffsets) {
  // Spans are byte offsets with an exclusive end. The quoted token covers both of its doubled
  // quotes, from 4 to 10.
  const auto lexed = lex("ab  'c''d' 7");
  ASSERT_EQ(lexed.tokens.size(), 3u);
  EXPECT_EQ(lexed.tokens[0].start, 0u);
  EXPECT_EQ(lexed.tokens[0].end, 2u);
  EXPECT_EQ(lexed.tokens[1].start, 4u);
  EXPECT_EQ(lexed.tokens[1].end, 10u);
  EXPECT_EQ(lexed.tokens[2].start, 11u);
  try {
    lex("x\n  'open");
    FAIL();
  } catch (const LexError& e) {
    EXPECT_EQ(e.offset(), 4u);
  }
}

TEST(Lexer, LineCheckCountsCharactersNotBytesNorTrailingCr) {
  const std::string accented = "'" + std::string(125, 'a') + "\xC3\xA9'";  // 128 characters, 129 bytes
  // Trailing CRs do not count toward the line, so 128 characters followed by two CRs still lex.
  EXPECT_EQ(forms(accented + "\r\r").substr(0, 12), "QuotedString");
  // Lines in the message are numbered from 1.
  EXPECT_EQ(error_of("x\n" + std::string(130, 'b')), "source line 2 is 130 characters (st1.par limit 128)");
}

}  // namespace

namespace {

// Past 2^53 a literal keeps the whole number it writes: its double rounds, an id must not.
TEST(Lexer, WholeNumbersPastADouble) {
  using brq_st1::lexer::written_whole;
  // written_whole gives the exact integer the text writes, in any notation. It gives nullopt when
  // the value has a nonzero fraction or lies outside int64. As the last row shows, leading zeros
  // in the fraction cost no precision.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> wholes{
      {"12", 12}, {"000", 0}, {"0.0", 0}, {"1.5e3", 1500}, {"12.50e1", 125}, {"100e-2", 1}, {".5e1", 5},
      {"9.007199254740993e15", 9007199254740993}, {"9223372036854775807", 9223372036854775807},
      {"0.5", std::nullopt}, {"1e-3", std::nullopt}, {"9223372036854775808", std::nullopt}, {"1e19", std::nullopt},
      {"1e999999999999", std::nullopt}, {"0.000000000000000000000000000001e30", 1},
  };
  for (const auto& [text, whole] : wholes) EXPECT_EQ(written_whole(text), whole) << text;

  // 9007199254740993 is 2^53 + 1, which rounds to 2^53 as a double, so its token keeps the whole
  // number. 2^53 itself is held exactly and keeps none.
  const auto lexed = lex("9007199254740993 9007199254740992 9223372036854775807 1.5");
  ASSERT_EQ(lexed.tokens.size(), 4u);
  const auto& past = lexed.tokens[0].token;
  EXPECT_EQ(past.unheld_whole(), std::optional<std::int64_t>(9007199254740993));
  EXPECT_EQ(past.value(), 9007199254740992.0);  // the double every computation reads
  EXPECT_EQ(diag(past), "Number(9007199254740992.0, true)");
  EXPECT_EQ(lexed.tokens[1].token.unheld_whole(), std::nullopt);
  EXPECT_EQ(lexed.tokens[2].token.unheld_whole(), std::optional<std::int64_t>(9223372036854775807));
  // 2^63 - 1 also rounds up, to 2^63, while the whole number it keeps stays in range.
  EXPECT_EQ(lexed.tokens[2].token.value(), 0x1p63);
  EXPECT_EQ(lexed.tokens[3].token.unheld_whole(), std::nullopt);

  // A fraction past 2^53 has no double: the token says so, as no id can be read from it. Below
  // 2^53, at 2^63 (out of the id range) and with zeros after the point, nothing is lost.
  const auto fractions = lex("9007199254740993.5 -9.0071992547409925e15 4503599627370495.5 9007199254740993.00 "
                             "9223372036854775807.5 1.5");
  ASSERT_EQ(fractions.tokens.size(), 7u);  // the minus sign is a token of its own
  std::vector<bool> lost;
  for (const auto& t : fractions.tokens)
    if (t.token.is(brq_st1::lexer::Kind::Number)) lost.push_back(t.token.fraction_lost());
  EXPECT_EQ(lost, (std::vector<bool>{true, true, false, false, false, false}));
}

}  // namespace
