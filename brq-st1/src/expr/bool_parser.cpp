// Conditions: OU < ET < NON < group or comparison. Both sides of OU and ET are always evaluated.
#include <cmath>

#include "brq_st1/expr.hpp"

namespace brq_st1::expr {

using lexer::Kind;

namespace {
constexpr unsigned kMaxDepth = 100;

// Only is_group uses this. The comparison ignores case, through is_word.
bool is_bool_word(const lexer::Token& t) { return t.is_word("ou") || t.is_word("et") || t.is_word("non"); }
}  // namespace

// Left-associative. The right side is parsed even when value is already true, because parsing is
// what advances i_ past it. Each level adds one to depth, and going past 100 throws too_deep.
bool BoolParser::or_(unsigned depth) {
  if (depth > kMaxDepth) throw ExprError::too_deep();
  bool value = and_(depth + 1);
  while (const auto* t = t_.get(i_)) {
    if (!t->is_word("ou")) break;
    ++i_;
    const bool rhs = and_(depth + 1);
    value = value || rhs;
  }
  return value;
}

// Works like or_: the right side of ET is still parsed and evaluated when value is already false.
bool BoolParser::and_(unsigned depth) {
  if (depth > kMaxDepth) throw ExprError::too_deep();
  bool value = not_(depth + 1);
  while (const auto* t = t_.get(i_)) {
    if (!t->is_word("et")) break;
    ++i_;
    const bool rhs = not_(depth + 1);
    value = value && rhs;
  }
  return value;
}

bool BoolParser::not_(unsigned depth) {
  if (depth > kMaxDepth) throw ExprError::too_deep();
  const auto* t = t_.get(i_);
  if (t && t->is_word("non")) {
    ++i_;
    // Recursing lets NON repeat, so "non non x" has the truth value of x.
    return !not_(depth + 1);
  }
  // A "(" is taken as a boolean group only when is_group says so. Otherwise comparison reads it,
  // so in "(a+b) > c" the parenthesis stays arithmetic.
  if (t && t->is(Kind::LParen) && is_group()) {
    ++i_;
    const bool value = or_(depth + 1);
    const auto* close = t_.get(i_);
    if (!close || !close->is(Kind::RParen))
      throw ExprError::unexpected("expected ')' closing a parenthesized boolean sub-condition");
    ++i_;
    return value;
  }
  return comparison();
}

// Whether the "(" at the current index opens a boolean group: a comparison or a boolean word
// comes before the ")" that closes it.
bool BoolParser::is_group() const {
  // Counts nested parentheses. For "((a+b) > c)", the inner ")" only closes open, and then ">" is
  // found, so the result is true. For "(a+b) > c", the ")" closes at depth 0 first, so the result
  // is false.
  std::size_t open = 0;
  for (std::size_t k = i_ + 1; k < t_.size(); ++k) {
    const auto& t = t_[k];
    if (t.is_comparison() || is_bool_word(t)) return true;
    if (t.is(Kind::LParen)) {
      ++open;
    } else if (t.is(Kind::RParen)) {
      if (open == 0) return false;
      --open;
    }
  }
  return false;
}

double BoolParser::side() {
  // A sub-parser reads one arithmetic expression from the current token on. Its position is
  // relative to i_, so it is added to i_.
  Parser parser(t_.from(i_), env_);
  const double value = parser.expr(0);
  i_ += parser.position();
  if (!std::isfinite(value)) throw ExprError::non_finite();
  return value;
}

bool BoolParser::comparison() {
  const double lhs = side();
  const auto* op = t_.get(i_);
  // With no comparison operator the side is tested against zero, so "x" alone is true exactly when
  // x is not 0.
  if (!op || !op->is_comparison()) return lhs != 0.0;
  ++i_;
  const double rhs = side();
  switch (op->kind()) {
    case Kind::Eq: return lhs == rhs;
    case Kind::Ne: return lhs != rhs;
    case Kind::Lt: return lhs < rhs;
    case Kind::Gt: return lhs > rhs;
    case Kind::Le: return lhs <= rhs;
    // Ge is the only comparison kind left here.
    default: return lhs >= rhs;
  }
}

}  // namespace brq_st1::expr
