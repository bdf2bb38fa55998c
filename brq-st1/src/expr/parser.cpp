// Arithmetic: sum > product > signed factor > power > primary, evaluated while parsing.
#include <cmath>

#include "brq_st1/expr.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::expr {

using lexer::Kind;

namespace {
constexpr unsigned kMaxDepth = 100;
constexpr unsigned kMaxPrimaryDepth = 98;
}  // namespace

// Left-associative, so "8-3-2" gives 3. Each grammar level passes depth+1, and going past 100
// throws too_deep.
double Parser::expr(unsigned depth) {
  if (depth > kMaxDepth) throw ExprError::too_deep();
  double value = term(depth + 1);
  while (const auto* t = t_.get(i_)) {
    if (!t->is(Kind::Plus) && !t->is(Kind::Minus)) break;
    ++i_;
    const double rhs = term(depth + 1);
    value = t->is(Kind::Plus) ? value + rhs : value - rhs;
  }
  return value;
}

// Division by zero yields an infinity or NaN here rather than an error. eval, eval_num and
// eval_prefix reject the non-finite result.
double Parser::term(unsigned depth) {
  if (depth > kMaxDepth) throw ExprError::too_deep();
  double value = unary(depth + 1);
  while (const auto* t = t_.get(i_)) {
    if (!t->is(Kind::Star) && !t->is(Kind::Slash)) break;
    ++i_;
    const double rhs = unary(depth + 1);
    value = t->is(Kind::Star) ? value * rhs : value / rhs;
  }
  return value;
}

// Leading plus signs are skipped, but each still costs one depth unit. Minus recurses, so "--2" is
// 2. Minus binds looser than power: "-2**2" is -(2**2) = -4.
double Parser::unary(unsigned depth) {
  if (depth > kMaxDepth) throw ExprError::too_deep();
  while (const auto* t = t_.get(i_)) {
    if (!t->is(Kind::Plus)) break;
    ++i_;
    if (++depth > kMaxDepth) throw ExprError::too_deep();
  }
  if (const auto* t = t_.get(i_); t && t->is(Kind::Minus)) {
    ++i_;
    return -unary(depth + 1);
  }
  return power(depth);
}

double Parser::power(unsigned depth) {
  if (depth > kMaxPrimaryDepth) throw ExprError::too_deep();
  const double base = primary(depth);
  if (const auto* t = t_.get(i_); t && t->is(Kind::Power)) {
    ++i_;
    // The exponent is read by unary, which makes power right-associative: "2**3**2" is 2**9 = 512,
    // and "2**-1" is 0.5.
    return std::pow(base, unary(depth + 2));
  }
  return base;
}

double Parser::primary(unsigned depth) {
  const auto* t = t_.get(i_);
  if (!t) throw ExprError::unexpected_end();
  switch (t->kind()) {
    case Kind::Number:
      ++i_;
      // The result is marked rounded when the literal's whole number did not fit the double, or
      // when its fraction was lost.
      if (t->unheld_whole() || t->fraction_lost()) rounded_ = true;
      return t->value();
    case Kind::Ident: {
      ++i_;
      if (env_.rounded(t->text())) rounded_ = true;
      // A name followed by "(" is a call. Otherwise only a scalar is read, so a list or array name
      // used alone is an undefined variable.
      if (const auto* next = t_.get(i_); next && next->is(Kind::LParen)) return call(t->text(), depth);
      if (const auto value = env_.scalar(t->text())) return *value;
      throw ExprError::undefined_var(t->text());
    }
    case Kind::LParen: {
      ++i_;
      // Each level of parentheses costs five depth units: expr, term, unary, then primary+3. So 19
      // levels nest, and a 20th throws too_deep.
      const double value = expr(depth + 3);
      expect(Kind::RParen);
      return value;
    }
    default:
      throw ExprError::unexpected(lexer::diag(*t));
  }
}

double Parser::call(std::string_view name, unsigned depth) {
  ++i_;  // "("
  // The argument is evaluated before the name is resolved.
  const double arg = expr(depth + 3);
  expect(Kind::RParen);
  if (is_function(name)) return apply_function(name, arg);
  const auto* values = env_.array(name);
  if (!values) throw ExprError::unknown_function(name);
  // Array indices are one-based and rounded half away from zero: a(1.5) reads element 2, and
  // a(0.4) rounds to 0 and throws.
  const auto index = saturating_cast<std::int64_t>(arg, Rounding::HalfAwayFromZero);
  if (index < 1 || static_cast<std::uint64_t>(index) > values->size())
    throw ExprError::index_out_of_bounds(name, index, values->size());
  return (*values)[static_cast<std::size_t>(index - 1)];
}

void Parser::expect(Kind kind) {
  const auto* t = t_.get(i_);
  if (t && t->is(kind)) {
    ++i_;
    return;
  }
  // The message quotes the expected punctuation and the token found, or None at the end of input.
  throw ExprError::unexpected("expected " + lexer::diag(lexer::Token::punct(kind)) + ", found " + lexer::diag_opt(t));
}

double eval(toks::Toks tokens, const Env& env) {
  Parser parser(tokens, env);
  const double value = parser.expr(0);
  // Every token must be consumed. A leftover token throws, quoting that token.
  if (const auto* rest = tokens.get(parser.position())) throw ExprError::unexpected(lexer::diag(*rest));
  if (!std::isfinite(value)) throw ExprError::non_finite();
  return value;
}

Num eval_num(toks::Toks tokens, const Env& env) {
  // A literal, or a sign and a literal: the number written, past 2^53 too.
  const bool signed_literal = tokens.size() == 2 && (tokens[0].is(Kind::Minus) || tokens[0].is(Kind::Plus));
  if (tokens.size() == 1 || signed_literal) {
    // Only a literal whose whole number the double does not hold takes this path. For
    // "-9007199254740993" the exact integer is kept. Other literals fall through and are parsed as
    // usual.
    if (const auto whole = tokens[tokens.size() - 1].unheld_whole())
      return Num::of_whole(tokens[0].is(Kind::Minus) ? -*whole : *whole);
  }
  Parser parser(tokens, env);
  const double value = parser.expr(0);
  if (const auto* rest = tokens.get(parser.position())) throw ExprError::unexpected(lexer::diag(*rest));
  if (!std::isfinite(value)) throw ExprError::non_finite();
  return Num::computed(value, parser.rounded());
}

// Stops at the first token that cannot continue the expression and reports how many tokens it
// used. Trailing tokens are left to the caller.
Prefix eval_prefix(toks::Toks tokens, const Env& env) {
  Parser parser(tokens, env);
  const double value = parser.expr(0);
  if (!std::isfinite(value)) throw ExprError::non_finite();
  return {value, parser.position(), parser.rounded()};
}

}  // namespace brq_st1::expr
