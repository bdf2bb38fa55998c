/*
 * Builds each ExprError kind with its fixed message text. The factories that take a name, token
 * text or index fill them into that text with brq_model::fmt. The expression parsers and Env throw
 * the values made here.
 */
#include "brq_model/number_text.hpp"
#include "brq_st1/expr.hpp"

namespace brq_st1::expr {

using brq_model::fmt;

ExprError ExprError::unexpected_end() { return {Kind::UnexpectedEnd, "unexpected end of expression"}; }
ExprError ExprError::unexpected(std::string_view text) {
  return {Kind::Unexpected, fmt("unexpected token in expression: {}", text)};
}
ExprError ExprError::undefined_var(std::string_view name) {
  return {Kind::UndefinedVar, fmt("undefined variable `{}`", name)};
}
ExprError ExprError::unknown_function(std::string_view name) {
  return {Kind::UnknownFunction, fmt("unknown function or array `{}`", name)};
}
// The index is signed, so a 0 or negative index from a deck is shown as computed.
ExprError ExprError::index_out_of_bounds(std::string_view name, std::int64_t index, std::uint64_t length) {
  return {Kind::IndexOutOfBounds, fmt("array index {} out of bounds for `{}` (length {})", index, name, length)};
}
ExprError ExprError::type_conflict(std::string_view name) {
  // Env::claim raises this when a name is set as a second kind.
  return {Kind::TypeConflict, fmt("`{}` is already defined as a different kind (type-once)", name)};
}
ExprError ExprError::too_deep() { return {Kind::TooDeep, "expression nesting too deep"}; }
ExprError ExprError::non_finite() {
  return {Kind::NonFinite,
          "expression evaluated to a non-finite value (division by zero, or sqrt/log of a negative)"};
}

}  // namespace brq_st1::expr
