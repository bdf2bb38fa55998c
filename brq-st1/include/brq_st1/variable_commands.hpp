// The commands that write variables (assignment, array element assignment, DIM) and the two
// argument readers every command uses. The converter state calls them with its Env.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "brq_st1/build_error.hpp"
#include "brq_st1/expr.hpp"
#include "brq_st1/toks.hpp"

namespace brq_st1::builder {

// `name = rhs`: a list assignment when the right-hand side shows a comma or the word VIDE, PAS
// or A outside parentheses, else a scalar one. TOUT stands for `node_ids`.
void cmd_assign(expr::Env& env, std::string_view name, toks::Toks rhs, std::span<const std::int64_t> node_ids);

// `name(index) = rhs`.
void cmd_array_assign(expr::Env& env, std::string_view name, toks::Toks index, toks::Toks rhs);

// `DIM name(n) name(n) ...` (the tokens after the keyword).
void cmd_dim(expr::Env& env, toks::Toks args);

// The value (with how it holds the number written, for an id) and where it ended.
struct Taken : expr::Num {
  std::size_t end;  // index of the token that ended the argument
};

// One argument from `start`: up to the next comma or spaced token, evaluated whole.
Taken take_expr(const expr::Env& env, toks::Toks tokens, std::size_t start);

// Arguments separated by white space from `start` to the end.
std::vector<double> read_all_exprs(const expr::Env& env, toks::Toks tokens, std::size_t start);

}  // namespace brq_st1::builder
