// The expression language: values computed while parsing, variables read from an Env.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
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

// A deck value as the id readers take it: the double every computation reads, and whether it is
// the number the deck wrote. A literal past 2^53 whose double rounds keeps its whole number; a
// value computed from such a literal, or from a variable that holds one, holds no id exactly, nor
// does a literal past 2^53 that writes a fraction.
class Num {
 public:
  enum class Held : std::uint8_t { Double, Whole, Rounded };
  double value = 0.0;

  Num() = default;
  static Num of(double value) { return {value, 0}; }
  // A whole number the double may not hold (an id of the model).
  static Num of_whole(std::int64_t whole);
  // A Number token, with the whole number it writes.
  static Num of_literal(const lexer::Token& t) {
    if (const auto whole = t.unheld_whole()) return of_whole(*whole);
    return computed(t.value(), t.fraction_lost());
  }
  // A computed value; `rounded` when it comes from a number the double does not hold.
  static Num computed(double value, bool rounded) { return {value, rounded ? kRounded : 0}; }

  Held held() const { return tag_ == 0 ? Held::Double : tag_ == kRounded ? Held::Rounded : Held::Whole; }
  // With Held::Whole: the number written, which `value` rounds.
  std::int64_t whole() const { return tag_; }

 private:
  // 0 and -2^63 are held by doubles, so neither is ever a Whole's number: 16 bytes a list value.
  static constexpr std::int64_t kRounded = std::numeric_limits<std::int64_t>::min();
  Num(double v, std::int64_t tag) : value(v), tag_(tag) {}
  std::int64_t tag_ = 0;
};
static_assert(sizeof(Num) == 16);

// Scalars, lists and DIM arrays by exact (case-sensitive) name; a name keeps its first kind.
class Env {
 public:
  explicit Env(const Limits& limits = {}) : limits_(limits) {}

  // `rounded`: the value is not the number the deck wrote (see Num); the name keeps the mark until
  // it is given a value that is (an array, until DIM makes it anew).
  void set_scalar(std::string_view name, double value, bool rounded = false);
  void set_list(std::string_view name, std::vector<double> values, bool rounded = false);
  void dim(std::string_view name, std::size_t count);
  // Position is 0-based.
  void set_array_elem(std::string_view name, std::size_t position, double value, bool rounded = false);
  bool rounded(std::string_view name) const { return rounded_.find(name) != rounded_.end(); }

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
  std::set<std::string, std::less<>> rounded_;
  void mark(std::string_view name, bool rounded);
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
  // A literal whose double rounds, or a variable marked rounded, was read.
  bool rounded() const { return rounded_; }

 private:
  double power(unsigned depth);
  double primary(unsigned depth);
  double call(std::string_view name, unsigned depth);

  toks::Toks t_;
  const Env& env_;
  std::size_t i_ = 0;
  bool rounded_ = false;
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

// The whole run as a Num: a lone literal, signed or not, keeps its whole number.
Num eval_num(toks::Toks tokens, const Env& env);

struct Prefix {
  double value;
  std::size_t consumed;
  bool rounded = false;  // as Parser::rounded
};
// One finite expression from the start of the run; what cannot continue it is left.
Prefix eval_prefix(toks::Toks tokens, const Env& env);

bool is_function(std::string_view name);
double apply_function(std::string_view name, double x);

}  // namespace brq_st1::expr
