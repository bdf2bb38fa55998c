/*
 * Exercises the expression evaluator, the boolean condition parser, the function table and the
 * variable environment, each fed a token view that tokens_of builds from deck text. eval_text and
 * condition catch ExprError and return its message inside the same Outcome variant as a value, so
 * one table can mix expected numbers and expected error texts. seeded builds the environment every
 * table reads: three scalars, a two-element list and a three-element array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "brq_st1/expr.hpp"
#include "deck_tokens.hpp"

namespace {

using brq_st1::expr::Env;
using brq_st1::expr::ExprError;
using brq_st1::testing::tokens_of;

// A value, or the text of the error.
using Outcome = std::variant<double, std::string>;

Env seeded() {
  Env env;
  env.set_scalar("pi", 3.141592653589793);
  env.set_scalar("x", 2.0);
  env.set_scalar("zero", 0.0);
  env.set_list("l", {1.0, 2.0});
  // dim has to come before set_array_elem: writing an element of a name never dimensioned throws,
  // as the last Env test checks for `y`.
  env.dim("a", 3);
  env.set_array_elem("a", 0, 10.0);
  env.set_array_elem("a", 1, 20.0);
  env.set_array_elem("a", 2, 30.0);
  return env;
}

Outcome eval_text(const Env& env, std::string_view text) {
  // fe is kept in a local for the whole evaluation because the view from toks() reads the tokens
  // it holds.
  const auto fe = tokens_of(text);
  try {
    return brq_st1::expr::eval(fe->toks(), env);
  } catch (const ExprError& e) {
    return std::string(e.what());
  }
}

// parens(2) gives "((7))": n opening parentheses, the literal 7, then n closing ones; 19 levels
// still evaluate and 20 hit the nesting limit.
std::string parens(int n) { return std::string(n, '(') + "7" + std::string(n, ')'); }

// Subtraction and division group to the left (2-3-4 is -5, 8/2/2 is 2), ** groups to the right
// (2**3**2 is 2**9 = 512) and binds tighter than a leading minus (-2**2 is -4). An infinite step
// inside a function is accepted when the result is finite (atan(1/0) is pi/2), while 0*log(0) ends
// as NaN and is refused. Every unary sign costs one nesting level: 96 signs evaluate and 97 are
// too deep.
TEST(Expr, ValuesAndErrors) {
  const Env env = seeded();
  // "found None" is the text for the case where no token is left where the closing parenthesis
  // should be.
  const std::string rparen_none = "unexpected token in expression: expected RParen, found None";
  // Array indices start at 1 and are rounded to the nearest whole number, halves going up: a(2.5)
  // reads index 3, the 30 stored at slot 2, and a(1.4999) reads index 1. An index of -1e300
  // saturates to the smallest 64-bit integer, and 0/0 becomes index 0 instead of raising the
  // non-finite error. A list such as `l` cannot be read as a scalar, and names are case-sensitive
  // (X, SIN).
  const std::vector<std::pair<std::string, Outcome>> cases{
      {"2-3-4", -5.0},
      {"8/2/2", 2.0},
      {"2**3**2", 512.0},
      {"-2**2", -4.0},
      {"2**-1", 0.5},
      {"2**-2", 0.25},
      {"+-+3", -3.0},
      {"--3", 3.0},
      {"1+2*3", 7.0},
      {"(1+2)*3", 9.0},
      {"sin(pi/2)", 1.0},
      {"int(-2.7)", -2.0},
      {"abs(-2)+sqrt(16)", 6.0},
      {"atan(1/0)", M_PI / 2},
      {"x*x", 4.0},
      {"a(2.5)", 30.0},
      {"a(1.4999)", 10.0},
      {"SIN(0)", std::string("unknown function or array `SIN`")},
      {"a(0.4)", std::string("array index 0 out of bounds for `a` (length 3)")},
      {"a(4)", std::string("array index 4 out of bounds for `a` (length 3)")},
      {"a(-1e300)", std::string("array index -9223372036854775808 out of bounds for `a` (length 3)")},
      {"a(0/0)", std::string("array index 0 out of bounds for `a` (length 3)")},
      {"a(q)", std::string("undefined variable `q`")},
      {"l", std::string("undefined variable `l`")},
      {"X", std::string("undefined variable `X`")},
      {"1/0", std::string(ExprError::non_finite().what())},
      {"log(-1)", std::string(ExprError::non_finite().what())},
      {"0*log(0)", std::string(ExprError::non_finite().what())},
      {"1e400", std::string(ExprError::non_finite().what())},
      {"1 2", std::string("unexpected token in expression: Number(2.0, true)")},
      {"(1", rparen_none},
      {"(1 2", std::string("unexpected token in expression: expected RParen, found Some(Number(2.0, true))")},
      {"", std::string("unexpected end of expression")},
      {"1+", std::string("unexpected end of expression")},
      {"*2", std::string("unexpected token in expression: Star")},
      {"f(1)", std::string("unknown function or array `f`")},
      {parens(19), 7.0},
      {parens(20), std::string("expression nesting too deep")},
      {std::string(96, '+') + "1", 1.0},
      {std::string(96, '-') + "1", 1.0},
      {std::string(97, '-') + "1", std::string("expression nesting too deep")},
      {std::string(97, '+') + "1", std::string("expression nesting too deep")},
      {std::string(100, '-') + "1", std::string("expression nesting too deep")},
  };
  // When both sides are doubles, EXPECT_DOUBLE_EQ allows a few ULPs, so sin(pi/2) and atan(inf)
  // need not match bit for bit. Any other pairing, such as two messages or a value against a
  // message, goes through EXPECT_EQ on the variant, and that fails when the alternatives differ.
  for (const auto& [text, expected] : cases) {
    const auto got = eval_text(env, text);
    if (std::holds_alternative<double>(expected) && std::holds_alternative<double>(got))
      EXPECT_DOUBLE_EQ(std::get<double>(got), std::get<double>(expected)) << text;
    else
      EXPECT_EQ(got, expected) << text;
  }
}

// eval_prefix evaluates the longest leading expression and reports how many tokens it used. On "1
// 2" it stops after the 1, where eval raises an unexpected-token error.
TEST(Expr, PrefixStopsAtWhatCannotContinue) {
  const Env env = seeded();
  const auto fe = tokens_of("1 2");
  const auto p = brq_st1::expr::eval_prefix(fe->toks(), env);
  EXPECT_EQ(p.value, 1.0);
  EXPECT_EQ(p.consumed, 1u);
}

// Parsing starts at level 0 of or_, so the whole condition is read. When position is given, it
// receives the index of the first token left unconsumed. The bool maps to 1.0 or 0.0 so that it
// fits the Outcome variant.
Outcome condition(const Env& env, std::string_view text, std::size_t* position = nullptr) {
  const auto fe = tokens_of(text);
  try {
    brq_st1::expr::BoolParser parser(fe->toks(), env);
    const bool value = parser.or_(0);
    if (position) *position = parser.position();
    return value ? 1.0 : 0.0;
  } catch (const ExprError& e) {
    return std::string(e.what());
  }
}

// The connectives et, ou and non match whatever their case (ET, Ou, NON), unlike variable and
// function names. A bare arithmetic operand counts as true when it is nonzero, = and == both test
// equality, and <> tests inequality.
TEST(Expr, Conditions) {
  Env env = seeded();
  env.set_scalar("b", 1.0);
  const std::vector<std::pair<std::string, Outcome>> cases{
      {"x", 1.0},
      {"zero", 0.0},
      {"(x+1) > 2", 1.0},
      {"(x > 1) et (b < 2)", 1.0},
      {"(x > 1) ET (b > 2)", 0.0},
      {"(x > 5) Ou (b = 1)", 1.0},
      {"NON x = 0", 1.0},
      {"non non x", 1.0},
      {"x <> x", 0.0},
      {"x = x", 1.0},
      {"x == 2", 1.0},
      {"x >= 2", 1.0},
      {"x <= 1.9999999999", 0.0},
      {"((x > 1))", 1.0},
      {"(x > 1", std::string("unexpected token in expression: expected ')' closing a parenthesized boolean sub-condition")},
      {"x > 1/0", std::string(ExprError::non_finite().what())},
      {"(x > 5) ou (q = 1)", std::string("undefined variable `q`")},
      {"1/0 = 1", std::string(ExprError::non_finite().what())},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(condition(env, text), expected) << text;
}

TEST(Expr, ConditionLeavesTheRestToTheCaller) {
  const Env env = seeded();
  std::size_t position = 0;
  // x, > and 1 are consumed, so position is 3, the index of FAIRE, which stays for the caller.
  EXPECT_EQ(condition(env, "x > 1 FAIRE", &position), Outcome(1.0));
  EXPECT_EQ(position, 3u);
}

// is_function is case-sensitive, and apply_function throws ExprError for a name outside its table.
TEST(Expr, Functions) {
  const std::vector<std::string> names{"abs", "int", "sqrt", "exp", "log", "sin", "cos",
                                       "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh"};
  for (const auto& name : names) EXPECT_TRUE(brq_st1::expr::is_function(name)) << name;
  EXPECT_FALSE(brq_st1::expr::is_function("Sin"));
  EXPECT_EQ(brq_st1::expr::apply_function("cosh", 0.0), 1.0);
  EXPECT_THROW(brq_st1::expr::apply_function("max", 1.0), ExprError);
}

// A name keeps the kind it was first given: set_scalar or dim on a list throws. taken_as gives an
// empty result for a name never used.
TEST(Env, KindIsKeptForLife) {
  Env env;
  env.set_list("x", {1.0, 2.0});
  EXPECT_EQ([&] {
    try {
      env.set_scalar("x", 3.0);
    } catch (const ExprError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  }(), "`x` is already defined as a different kind (type-once)");
  EXPECT_THROW(env.dim("x", 3), ExprError);
  env.set_scalar("X", 1.0);  // names are case-sensitive
  EXPECT_EQ(env.taken_as("X"), brq_st1::expr::VarKind::Scalar);
  EXPECT_EQ(env.taken_as("x"), brq_st1::expr::VarKind::List);
  EXPECT_FALSE(env.taken_as("y"));
  EXPECT_THROW(env.set_array_elem("y", 0, 1.0), ExprError);
}

}  // namespace
