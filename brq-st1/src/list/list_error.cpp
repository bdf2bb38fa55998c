/*
 * Builds the ListError values that list reading raises, each pairing a Kind with its message text.
 * The interval, loop and unheld-value constructors all use Kind::RangeRounds and differ only in
 * how they write the series and the term that fails, so a caller can tell them apart by message
 * alone.
 */
#include "brq_model/number_text.hpp"
#include "brq_st1/list.hpp"

namespace brq_st1::list {

namespace {

// A series as the deck wrote it (`series`), whose value `position` of `count` rounds past 2^53.
std::string rounding_text(const std::string& series, std::string_view noun, std::uint64_t position,
                          std::uint64_t count) {
  // The position counts from 1 as the interval reader passes it (its first rounding term j arrives
  // as j + 1), so a failure on the first term reads "its value 1 of count".
  return brq_model::fmt("{}: its value {} of {} passes 9007199254740992 (2^53), from which on not every whole "
                        "number is a double: the {} rounds it, so that successive values would repeat or skip",
                        series, position, count, noun);
}

}  // namespace

// Keeps the expression error's own text as the message and also stores the error itself in expr_,
// so a catcher still has the original ExprError.
ListError::ListError(const expr::ExprError& error) : ListError(Kind::ListExpr, error.what()) { expr_ = error; }
ListError ListError::empty_element() { return {Kind::EmptyElement, "empty list element (a doubled or trailing comma)"}; }
ListError ListError::zero_step() { return {Kind::ZeroStep, "interval `pas` step of zero"}; }
ListError ListError::step_away() { return {Kind::StepAway, "interval `pas` step points away from the range end"}; }
ListError ListError::step_not_dividing() {
  return {Kind::StepNotDividing, "interval `pas` step does not evenly divide the range"};
}
ListError ListError::too_many_points() { return {Kind::TooManyPoints, "interval expands to too many points"}; }
ListError ListError::too_long(std::size_t limit) {
  return {Kind::TooLong, brq_model::fmt("list holds more than {} values", limit)};
}
ListError ListError::range_rounds(double start, double end, double step, std::size_t position, std::size_t count) {
  return {Kind::RangeRounds,
          rounding_text(brq_model::fmt("interval {} A {} PAS {}", start, end, step), "interval", position, count)};
}

ListError ListError::loop_rounds(std::string_view variable, double deb, double fin, double pas, std::uint64_t position,
                                 std::uint64_t count) {
  return {Kind::RangeRounds,
          rounding_text(brq_model::fmt("FAIRE {} = {}, {}, {}", variable, deb, fin, pas), "loop", position, count)};
}

// Position 0 stands for a bound or step rather than a term, and count is then not printed; the
// list reader passes 0, 0 when a start, end or step is not held as a double.
ListError ListError::value_unheld(std::string_view series, std::uint64_t position, std::uint64_t count) {
  const auto which = position == 0 ? std::string("a bound") : brq_model::fmt("its value {} of {}", position, count);
  return {Kind::RangeRounds, brq_model::fmt("{}: {} is, or is computed from, a number past 2^53 that a double does "
                                            "not hold, so the values would not be the deck's",
                                            series, which)};
}

}  // namespace brq_st1::list
