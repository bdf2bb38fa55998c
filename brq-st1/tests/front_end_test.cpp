/*
 * front_end turns deck text into an object that holds the input, with an option line put in front
 * when St1Par names an option, and a view of its tokens that carries the line of each token and
 * whether it had a space before it. Over-long lines and lexing errors come out as DriverError.
 * error_of reduces a call to that message, or to "no error". deck_line maps a line of the input
 * back to the line of the deck.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brq_st1/driver.hpp"
#include "temp_tree.hpp"

namespace {

using brq_st1::driver::DriverError;
using brq_st1::driver::front_end;
using brq_st1::driver::St1Par;
using brq_st1::testing::TempTree;

// Option plane with a 128-character line limit.
const St1Par kStrict{"plane", 128};

std::string error_of(std::string_view text, const St1Par& par, const std::filesystem::path& base = ".") {
  try {
    front_end(text, base, par);
  } catch (const DriverError& e) {
    return e.what();
  }
  return "no error";
}

TEST(FrontEnd, LineLimitAndLineNumbers) {
  TempTree t;
  t.write("inc.st1", "ok\nx = \"\n");
  const std::vector<std::tuple<std::string, St1Par, std::string>> cases{
      {std::string(129, 'a'), kStrict, "line 1 is 129 chars (st1.par lmax = 128)"},
      {"b\n'" + std::string(125, 'a') + "\xC3\xA9'\r\r", kStrict, "no error"},
      {"b\n" + std::string(81, 'a'), St1Par{"plane", 80}, "line 2 is 81 chars (st1.par lmax = 80)"},
      {"x = \"", kStrict, "parse error: line 1: unexpected character `\"`"},
      {"x = \"", St1Par{}, "parse error: line 1: unexpected character `\"`"},
      {"a\nb\nx = 1.2.3", kStrict, "parse error: line 3: malformed number `1.2.3`"},
      {"a\nLIRE 'inc.st1'\nb", kStrict, "parse error: line 3: unexpected character `\"`"},
      {"a\n'open\n", kStrict, "parse error: line 2: unterminated quoted string (missing closing `'`)"},
  };
  for (const auto& [text, par, expected] : cases) EXPECT_EQ(error_of(text, par, t.root()), expected) << text;
}

TEST(FrontEnd, OptionLineAndTokenView) {
  const auto fe = front_end("noeud 1 0,0\nx=1", ".", kStrict);
  EXPECT_EQ(fe->input(), "option plane\nnoeud 1 0,0\nx=1");
  const auto t = fe->toks();
  ASSERT_EQ(t.size(), 12u);
  const std::vector<int> spaced{0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
  const std::vector<unsigned> lines{1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3};
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t.spaced(i), spaced[i] != 0) << i;
    EXPECT_EQ(t.line(i), lines[i]) << i;
  }
  EXPECT_TRUE(fe->has_option_line());
  EXPECT_EQ(fe->deck_line(1), 1u);  // the option line itself
  EXPECT_EQ(fe->deck_line(2), 1u);  // the deck's first command
  EXPECT_EQ(fe->deck_line(3), 2u);
  // slice(3, 9) covers tokens 3 to 8, and from(2) drops two more, leaving tokens 5 to 8. get past
  // the end returns nullptr instead of throwing.
  const auto sub = t.slice(3, 9).from(2);
  EXPECT_EQ(sub.size(), 4u);
  EXPECT_EQ(&sub[0], &t[5]);  // sub-views share the storage
  EXPECT_EQ(sub.get(4), nullptr);
}

TEST(FrontEnd, WithoutOptionLine) {
  // With St1Par{} no option line is added, and `;` separates the two statements into seven tokens.
  const auto fe = front_end("a=1;b=2", ".", St1Par{});
  const auto t = fe->toks();
  ASSERT_EQ(t.size(), 7u);
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_FALSE(t.spaced(i));
  EXPECT_EQ(fe->deck_line(1), 1u);
  EXPECT_EQ(brq_st1::lexer::diag(t[6]), "Number(2.0, true)");
}

TEST(FrontEnd, QuotedStringsSurviveInTheView) {
  const auto fe = front_end("titre 'l''arche' 'x'\n", ".", St1Par{});
  EXPECT_EQ(fe->toks()[1].text(), "l'arche");
  EXPECT_EQ(fe->toks()[2].text(), "x");
}

TEST(FrontEnd, DiagnosticForms) {
  // The true in a Number diagnostic marks a whole value. 1e16 prints in exponent form, and the
  // quoted string prints with its quote, backslash and newline escaped.
  const auto fe = front_end("1 10000000000000000 2.5e-5 0.0001 'a\"b\\c\n' x", ".", St1Par{});
  const auto t = fe->toks();
  using brq_st1::lexer::diag;
  using brq_st1::lexer::diag_opt;
  EXPECT_EQ(diag(t[0]), "Number(1.0, true)");
  EXPECT_EQ(diag(t[1]), "Number(1e16, true)");
  EXPECT_EQ(diag(t[2]), "Number(2.5e-5, false)");
  EXPECT_EQ(diag(t[3]), "Number(0.0001, false)");
  EXPECT_EQ(diag(t[4]), "QuotedString(\"a\\\"b\\\\c\\n\")");
  EXPECT_EQ(diag_opt(t.get(5)), "Some(Ident(\"x\"))");
  EXPECT_EQ(diag_opt(t.get(6)), "None");
}

}  // namespace
