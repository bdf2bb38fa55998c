// Assignments, DIM and the argument readers.
#include "brq_st1/variable_commands.hpp"

#include "brq_model/number_text.hpp"
#include "brq_st1/list.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

// Evaluates all the given tokens as one expression, reporting an expression error as a build
// error.
double eval_whole(const expr::Env& env, toks::Toks tokens) {
  try {
    return expr::eval(tokens, env);
  } catch (const expr::ExprError& e) {
    throw BuildError(e);
  }
}

// A comma or one of the list words at parenthesis depth 0.
bool is_list_rhs(toks::Toks rhs) {
  // Commas and list words inside parentheses belong to a call or subexpression: f(1,2) is a
  // scalar, 1,2 and 1 A 5 are lists.
  long depth = 0;
  for (std::size_t i = 0; i < rhs.size(); ++i) {
    const auto& t = rhs[i];
    if (t.is(Kind::LParen)) ++depth;
    else if (t.is(Kind::RParen)) --depth;
    else if (depth == 0 && (t.is(Kind::Comma) || t.is_word("vide") || t.is_word("pas") || t.is_word("a")))
      return true;
  }
  return false;
}

}  // namespace

void cmd_assign(expr::Env& env, std::string_view name, toks::Toks rhs, std::span<const std::int64_t> node_ids) {
  try {
    if (!is_list_rhs(rhs)) {
      const expr::Num value = expr::eval_num(rhs, env);
      // The last argument is true when the value is held as anything other than a double.
      env.set_scalar(name, value.value, value.held() != expr::Num::Held::Double);
      return;
    }
    const auto parsed = list::parse_list(rhs, env);
    // A list's all-form resolves to the given node ids.
    const auto values = parsed.list.resolve(node_ids);
    env.set_list(name, list::doubles_of(values), list::any_rounded(values));
  } catch (const list::ListError& e) {
    throw BuildError(e);
  } catch (const expr::ExprError& e) {
    throw BuildError(e);
  }
}

void cmd_array_assign(expr::Env& env, std::string_view name, toks::Toks index, toks::Toks rhs) {
  const double at = eval_whole(env, index);
  const expr::Num value = [&] {
    try {
      return expr::eval_num(rhs, env);
    } catch (const expr::ExprError& e) {
      throw BuildError(e);
    }
  }();
  // The index is rounded half away from zero and clamped to 64 bits, then made 0-based: index 2.5
  // gives 3 and writes element 2; anything at or below 0 fails with the array's current size, or
  // 0.
  const auto rounded = saturating_cast<std::int64_t>(at, Rounding::HalfAwayFromZero);
  try {
    if (rounded <= 0) {
      const auto* array = env.array(name);
      throw expr::ExprError::index_out_of_bounds(name, rounded, array ? array->size() : 0);
    }
    env.set_array_elem(name, static_cast<std::size_t>(rounded - 1), value.value, value.held() != expr::Num::Held::Double);
  } catch (const expr::ExprError& e) {
    throw BuildError(e);
  }
}

// One DIM command can declare several arrays in turn, each as a name followed by its size in
// parentheses.
void cmd_dim(expr::Env& env, toks::Toks args) {
  using brq_model::fmt;
  std::size_t i = 0;
  while (i < args.size()) {
    const auto& name_token = args[i];
    if (!name_token.is(Kind::Ident))
      throw BuildError::malformed("dim", "expected an array name, got " + lexer::diag_opt(&name_token));
    const auto name = name_token.text();
    const auto* open = args.get(i + 1);
    if (!open || !open->is(Kind::LParen))
      throw BuildError::malformed("dim", fmt("DIM {} must be followed by `(n)`", name));
    std::size_t close = i + 2;
    for (std::size_t depth = 0; close < args.size(); ++close) {
      if (args[close].is(Kind::LParen)) ++depth;
      else if (args[close].is(Kind::RParen) && depth-- == 0) break;
    }
    if (close >= args.size()) throw BuildError::malformed("dim", fmt("DIM {}: unbalanced `(`", name));
    const double size = eval_whole(env, args.slice(i + 2, close));
    // Sizes under 1 are refused before rounding; 1.4 then becomes 1 and 2.5 becomes 3, and the
    // result is checked against the environment's max_dim.
    if (size < 1.0) throw BuildError::malformed("dim", fmt("DIM {}: dimension must be >= 1, got {}", name, size));
    const auto count = saturating_cast<std::uint64_t>(size, Rounding::HalfAwayFromZero);
    const auto max = env.limits().max_dim;
    if (count > max)
      throw BuildError::malformed("dim", fmt("DIM {}: dimension must be <= {}, got {}", name, max, size));
    try {
      env.dim(name, static_cast<std::size_t>(count));
    } catch (const expr::ExprError& e) {
      throw BuildError(e);
    }
    i = close + 1;
  }
}

Taken take_expr(const expr::Env& env, toks::Toks tokens, std::size_t start) {
  if (start >= tokens.size())
    throw BuildError::malformed("value", "expected a numeric value but the command ended early");
  // An expression runs from its first token up to the next comma or the next token that
  // tokens.spaced marks, and always has at least one token.
  std::size_t end = start + 1;
  while (end < tokens.size() && !tokens[end].is(Kind::Comma) && !tokens.spaced(end)) ++end;
  try {
    return {expr::eval_num(tokens.slice(start, end), env), end};
  } catch (const expr::ExprError& e) {
    throw BuildError(e);
  }
}

std::vector<double> read_all_exprs(const expr::Env& env, toks::Toks tokens, std::size_t start) {
  std::vector<double> values;
  // Successive expressions are read until the tokens run out, and each one starts where the
  // previous one ended.
  for (std::size_t i = start; i < tokens.size();) {
    const auto taken = take_expr(env, tokens, i);
    values.push_back(taken.value);
    i = taken.end;
  }
  return values;
}

}  // namespace brq_st1::builder
