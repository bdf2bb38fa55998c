/*
 * Tests the assignment, array-element and DIM commands and the expression-argument readers
 * directly against an expression environment. run splits a command's tokens the way the dispatcher
 * does and calls the matching builder command. error_of turns a thrown BuildError into its text so
 * that table cases can compare messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brq_st1/lexer.hpp"
#include "brq_st1/variable_commands.hpp"
#include "deck_tokens.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

using brq_st1::builder::BuildError;
using brq_st1::expr::Env;
using brq_st1::lexer::Kind;
using brq_st1::testing::tokens_of;
namespace builder = brq_st1::builder;

// Runs one assignment or DIM command the way the dispatcher splits it.
void run(Env& env, std::string_view command, std::span<const std::int64_t> node_ids = {}) {
  const auto fe = tokens_of(command);
  const auto t = fe->toks();
  // A DIM command gets every token after its keyword. Otherwise an `=` in second place marks `name
  // = value`, passing the tokens after the `=` and the node ids that TOUT uses.
  if (t[0].is_word("dim")) return builder::cmd_dim(env, t.from(1));
  if (t[1].is(Kind::Eq)) return builder::cmd_assign(env, t[0].text(), t.from(2), node_ids);
  // Otherwise the shape is `name(index) = value`, split at the first `)`: for `v(1.5) = 2*3`,
  // close is 3, the index is `1.5` and the value starts at token 5.
  std::size_t close = 2;
  while (!t[close].is(Kind::RParen)) ++close;
  builder::cmd_array_assign(env, t[0].text(), t.slice(2, close), t.from(close + 2));
}

std::string error_of(Env& env, std::string_view command) {
  try {
    run(env, command);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Assignment, ScalarOrListByShape) {
  Env env;
  env.set_scalar("a", 1.0);
  // The bare `a+1` is stored as a one-value list, while the parenthesized and blank-separated
  // forms below give scalars.
  run(env, "b = a+1");
  run(env, "c = (a+1)");
  env.set_scalar("s", 1.0);
  run(env, "d = 2 * s + 1");  // blanks are free in a scalar assignment
  run(env, "e = 1,2");
  run(env, "f = e, VIDE");
  const std::vector<std::int64_t> nodes{3, 1, 2};
  // With the trailing comma, TOUT expands to the node ids in the order given: 3, 1, 2.
  run(env, "g = TOUT,", nodes);
  EXPECT_EQ(*env.list("b"), std::vector<double>{2.0});
  EXPECT_EQ(env.scalar("c"), 2.0);
  EXPECT_EQ(env.scalar("d"), 3.0);
  EXPECT_EQ(*env.list("f"), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(*env.list("g"), (std::vector<double>{3.0, 1.0, 2.0}));
  run(env, "pi = 3");
  EXPECT_EQ(env.scalar("pi"), 3.0);
}

TEST(Assignment, Errors) {
  Env env;
  run(env, "x = 1,2");
  run(env, "DIM v(3)");
  run(env, "l = 1,2");
  // A name keeps the kind it was first given, so the list `x` cannot become a scalar or an array.
  // An index too large for 64 bits is reported as the largest 64-bit value.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"x = 3", "`x` is already defined as a different kind (type-once)"},
      {"DIM x(3)", "`x` is already defined as a different kind (type-once)"},
      {"b = l", "undefined variable `l`"},
      {"g = TOUT", "undefined variable `TOUT`"},
      {"y = 1 2", "unexpected token in expression: Number(2.0, true)"},
      {"y = 1/0", "expression evaluated to a non-finite value (division by zero, or sqrt/log of a negative)"},
      {"y = 1 A 5 PAS 0", "interval `pas` step of zero"},
      {"v(4) = 1", "array index 4 out of bounds for `v` (length 3)"},
      {"v(0) = 1", "array index 0 out of bounds for `v` (length 3)"},
      {"v(1e300) = 1", "array index 9223372036854775807 out of bounds for `v` (length 3)"},
      {"u(0) = 1", "array index 0 out of bounds for `u` (length 0)"},
      {"u(1) = 1", "undefined variable `u`"},
      {"v(1) = 1 2", "unexpected token in expression: Number(2.0, true)"},
  };
  for (const auto& [command, expected] : cases) EXPECT_EQ(error_of(env, command), expected) << command;
  // Every failing element assignment above, including `v(1) = 1 2`, left the zero-filled `v`
  // unchanged.
  EXPECT_EQ(env.array("v")->at(0), 0.0);  // failing commands changed nothing
}

TEST(Assignment, ArrayElements) {
  Env env;
  run(env, "DIM v(3)");
  run(env, "v(3) = 7");
  // Indices start at 1 and are rounded: 1.5 becomes 2, so the product fills the second slot and
  // the first stays 0.
  run(env, "v(1.5) = 2*3");
  EXPECT_EQ(*env.array("v"), (std::vector<double>{0.0, 6.0, 7.0}));
}

TEST(Dim, DeclarationsAndErrors) {
  Env env;
  // A dimension is rounded too: 2.5 gives 3 elements. Redeclaring `v` with the same length is
  // accepted, and a bare DIM declares nothing.
  run(env, "DIM v(2.5)");
  EXPECT_EQ(env.array("v")->size(), 3u);
  run(env, "DIM v(3) w(2)");
  EXPECT_EQ(env.array("v")->size(), 3u);
  EXPECT_EQ(env.array("w")->size(), 2u);
  run(env, "DIM");
  const std::vector<std::pair<std::string, std::string>> cases{
      {"DIM v(0.5)", "malformed dim: DIM v: dimension must be >= 1, got 0.5"},
      {"DIM p(3), q(2)", "malformed dim: expected an array name, got Some(Comma)"},
      {"DIM 3", "malformed dim: expected an array name, got Some(Number(3.0, true))"},
      {"DIM r 3", "malformed dim: DIM r must be followed by `(n)`"},
      {"DIM r", "malformed dim: DIM r must be followed by `(n)`"},
      {"DIM r((2)", "malformed dim: DIM r: unbalanced `(`"},
      {"DIM r(2 3)", "unexpected token in expression: Number(3.0, true)"},
      {"DIM big(10000001)", "malformed dim: DIM big: dimension must be <= 10000000, got 10000001"},
      {"DIM big(1e300)", "malformed dim: DIM big: dimension must be <= 10000000, got 1" + std::string(300, '0')},
  };
  for (const auto& [command, expected] : cases) EXPECT_EQ(error_of(env, command), expected) << command;
  // Unlike a failing assignment, DIM keeps the arrays it declared before the error.
  EXPECT_EQ(env.array("p")->size(), 3u);  // made before the comma failed
  EXPECT_FALSE(env.array("big"));
}

TEST(Arguments, TakeExprEndsAtCommaOrBlank) {
  Env env;
  env.set_scalar("a", 2.0);
  const auto fe = tokens_of("2*a+1,3 4 -1");
  const auto t = fe->toks();
  // In `2*a+1,3 4 -1` the first expression spans tokens 0 to 4, so it ends at the comma. Reading
  // from token 6 stops at the blank before 4.
  const auto first = builder::take_expr(env, t, 0);
  EXPECT_EQ(first.value, 5.0);
  EXPECT_EQ(first.end, 5u);  // the comma, not consumed
  EXPECT_EQ(builder::take_expr(env, t, 6).value, 3.0);
  EXPECT_THROW(builder::take_expr(env, t, t.size()), BuildError);
  try {
    builder::take_expr(env, t, t.size());
  } catch (const BuildError& e) {
    EXPECT_STREQ(e.what(), "malformed value: expected a numeric value but the command ended early");
    EXPECT_EQ(e.context(), "value");
  }
  const auto spaced = tokens_of("1 2*a  -3");
  // Blanks separate values here, so `-3` is a value of its own rather than a subtraction.
  EXPECT_EQ(builder::read_all_exprs(env, spaced->toks(), 0), (std::vector<double>{1.0, 4.0, -3.0}));
  const auto comma = tokens_of("1,2");
  try {
    builder::read_all_exprs(env, comma->toks(), 0);
    FAIL();
  } catch (const BuildError& e) {
    EXPECT_STREQ(e.what(), "unexpected token in expression: Comma");
  }
}

}  // namespace

namespace {

TEST(Assignment, ListDoublingLoopHitsTheListBound) {
  Env env;
  run(env, "l = 1,2");
  std::string error = "no error";
  int passes = 0;
  const brq_testing::CpuStopwatch cpu;
  // The loop stops at the first error; the cap of 64 passes ends the test if the bound is never
  // reached.
  while (passes < 64 && error == "no error") {
    error = error_of(env, "l = l, l");
    ++passes;
  }
  EXPECT_EQ(error, "list holds more than 10000001 values");
  EXPECT_EQ(passes, 23);  // 22 passes reach 2^23 = 8,388,608 values; the 23rd would exceed the bound
  EXPECT_EQ(env.list("l")->size(), 8'388'608u);
  // About 1.7e7 values copied in all: under a CPU second, a few under a sanitizer; an append that
  // copies the list per value would take hours.
  EXPECT_LT(cpu.seconds(), 30.0);
}

}  // namespace
