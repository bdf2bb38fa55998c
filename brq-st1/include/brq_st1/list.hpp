// Numeric lists: TOUT, VIDE, list variables, expressions and A ... PAS ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brq_st1/expr.hpp"
#include "brq_st1/toks.hpp"

namespace brq_st1::list {

class ListError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    ListExpr, EmptyElement, ZeroStep, StepAway, StepNotDividing, TooManyPoints, TooLong, RangeRounds,
  };
  explicit ListError(const expr::ExprError& error);
  static ListError empty_element();
  static ListError zero_step();
  static ListError step_away();
  static ListError step_not_dividing();
  static ListError too_many_points();
  static ListError too_long(std::size_t limit);
  // Value `position` (from 1) of the `count` values of the interval start A end PAS step.
  static ListError range_rounds(double start, double end, double step, std::size_t position, std::size_t count);
  // The same for pass `position` of the `count` passes of a counted loop `variable` = deb, fin, pas.
  static ListError loop_rounds(std::string_view variable, double deb, double fin, double pas, std::uint64_t position,
                               std::uint64_t count);
  // A series (`series` as the deck wrote it) whose value `position` of `count` (a bound, for
  // position 0) is, or is computed from, a number past 2^53 that a double does not hold: its values
  // are not the deck's. The same kind as a series that rounds, refused or left out alike.
  static ListError value_unheld(std::string_view series, std::uint64_t position, std::uint64_t count);

  Kind kind() const { return kind_; }
  // The wrapped error of ListExpr.
  const std::optional<expr::ExprError>& expr_error() const { return expr_; }

 private:
  ListError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind_;
  std::optional<expr::ExprError> expr_;
};

// Whether first + step·k, as the double arithmetic gives it, is the value the deck means. Below
// 2^53 every whole number is a double and the value stands as computed; from there on a product or
// a sum that rounds makes successive whole values of a series repeat or skip.
bool exact_progression_value(double first, double step, double k);

// Whether every term first + step·k, k < count, stays below 2^53 in magnitude, product included,
// so that none can round: the terms are monotonic in k, so the ends decide.
bool progression_below_2_to_53(double first, double step, std::uint64_t count);

// The first k < count (from 0) whose term first + step·k lies within the 64-bit id range and is not
// exact; none when every such term is. Past that range no value names an id, and the id readers
// refuse it. Judges each term unless the series stays below 2^53.
std::optional<std::uint64_t> first_rounding_term(double first, double step, std::uint64_t count);

// TOUT, or explicit values in written order.
struct NumList {
  bool all = false;
  std::vector<expr::Num> values;

  // TOUT gives the universe (ids in the caller's order), an explicit list a copy of its values.
  std::vector<expr::Num> resolve(std::span<const std::int64_t> universe) const;
};

// The doubles of `values`, and whether any of them is not the number the deck wrote.
std::vector<double> doubles_of(const std::vector<expr::Num>& values);
bool any_rounded(const std::vector<expr::Num>& values);

struct Parsed {
  NumList list;
  std::size_t consumed;
};

// Reads a list from the first token and stops at the first token that cannot continue it.
Parsed parse_list(toks::Toks tokens, const expr::Env& env);

}  // namespace brq_st1::list
