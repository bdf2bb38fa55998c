// The expression language: values computed while parsing, variables read from an Env.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brq_st1/limits.hpp"
#include "brq_st1/toks.hpp"

namespace brq_st1::expr {

class ExprError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    UnexpectedEnd, Unexpected, UndefinedVar, UnknownFunction, IndexOutOfBounds, TypeConflict, TooDeep, NonFinite,
  };
  static ExprError unexpected_end();
  static ExprError unexpected(std::string_view text);
  static ExprError undefined_var(std::string_view name);
  static ExprError unknown_function(std::string_view name);
  static ExprError index_out_of_bounds(std::string_view name, std::int64_t index, std::uint64_t length);
  static ExprError type_conflict(std::string_view name);
  static ExprError too_deep();
  static ExprError non_finite();

  Kind kind() const { return kind_; }

 private:
  ExprError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind_;
};

enum class VarKind : std::uint8_t { Scalar, List, Array };

// Scalars, lists and DIM arrays by exact (case-sensitive) name; a name keeps its first kind.
class Env {
 public:
  explicit Env(const Limits& limits = {}) : limits_(limits) {}

  void set_scalar(std::string_view name, double value);
  void set_list(std::string_view name, std::vector<double> values);
  void dim(std::string_view name, std::size_t count);
  // Position is 0-based.
  void set_array_elem(std::string_view name, std::size_t position, double value);

  std::optional<double> scalar(std::string_view name) const;
  const std::vector<double>* list(std::string_view name) const;
  const std::vector<double>* array(std::string_view name) const;
  std::optional<VarKind> taken_as(std::string_view name) const;

  const Limits& limits() const { return limits_; }

 private:
  void claim(std::string_view name, VarKind kind) const;
  template <typename T>
  using ByName = std::map<std::string, T, std::less<>>;
  ByName<double> scalars_;
  ByName<std::vector<double>> lists_;
  ByName<std::vector<double>> arrays_;
  Limits limits_;
};

// Recursive-descent evaluator over a token run. Every level takes the nesting depth.
class Parser {
 public:
  Parser(toks::Toks tokens, const Env& env) : t_(tokens), env_(env) {}

  double expr(unsigned depth);   // sum
  double term(unsigned depth);   // product
  double unary(unsigned depth);  // signed factor
  void expect(lexer::Kind kind);
  std::size_t position() const { return i_; }

 private:
  double power(unsigned depth);
  double primary(unsigned depth);
  double call(std::string_view name, unsigned depth);

  toks::Toks t_;
  const Env& env_;
  std::size_t i_ = 0;
};

// Conditions: OU, ET, NON, groups and comparisons over numeric sides.
class BoolParser {
 public:
  BoolParser(toks::Toks tokens, const Env& env) : t_(tokens), env_(env) {}

  bool or_(unsigned depth);
  std::size_t position() const { return i_; }

 private:
  bool and_(unsigned depth);
  bool not_(unsigned depth);
  bool comparison();
  double side();
  bool is_group() const;

  toks::Toks t_;
  const Env& env_;
  std::size_t i_ = 0;
};

// The whole run is one finite expression.
double eval(toks::Toks tokens, const Env& env);

struct Prefix {
  double value;
  std::size_t consumed;
};
// One finite expression from the start of the run; what cannot continue it is left.
Prefix eval_prefix(toks::Toks tokens, const Env& env);

bool is_function(std::string_view name);
double apply_function(std::string_view name, double x);

}  // namespace brq_st1::expr
