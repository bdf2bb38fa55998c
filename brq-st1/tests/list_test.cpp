/*
 * Tests parse_list, which reads a numeric list from tokens and evaluates its names against an Env
 * of scalars and lists. read tokenizes the text, parses it, and returns either the values as
 * doubles or the ListError message. It can also report how many tokens the list used. The cases
 * cover comma-separated expressions, intervals written with A and an optional PAS step, list
 * variables, VIDE and TOUT, and the size limits. They also cover intervals whose values pass 2^53,
 * where whole numbers stop being exact doubles.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_st1/list.hpp"
#include "deck_tokens.hpp"

namespace {

using brq_st1::expr::Env;
using brq_st1::list::ListError;
using brq_st1::list::parse_list;
using brq_st1::testing::tokens_of;

using Values = std::vector<double>;
using Outcome = std::variant<Values, std::string>;

Outcome read(const Env& env, std::string_view text, std::size_t* consumed = nullptr) {
  const auto fe = tokens_of(text);
  try {
    const auto parsed = parse_list(fe->toks(), env);
    // consumed is written only on success, so after an error the caller's value stays as it was.
    if (consumed) *consumed = parsed.consumed;
    return brq_st1::list::doubles_of(parsed.list.values);
  } catch (const ListError& e) {
    return std::string(e.what());
  }
}

TEST(NumList, ReadsElementsRangesAndVariables) {
  Env env;
  env.set_list("l", {7.0, 8.0});
  env.set_scalar("s", 2.0);
  const std::string empty = "empty list element (a doubled or trailing comma)";
  // A without PAS steps by 1 toward the end, downward when the end is smaller. A fractional step
  // carries its rounding into the values, so 0 A 0.7 PAS 0.1 ends at 0.7000000000000001 yet passes
  // the even-division check that 0 A 1 PAS 0.3 fails. One trailing comma is allowed, but a doubled
  // one is an expression error. "1 2" stops after 1 and leaves the rest to the caller. VIDE adds
  // nothing, and TOUT after another element is read as an undefined variable.
  const std::vector<std::pair<std::string, Outcome>> cases{
      {"1 A 5", Values{1, 2, 3, 4, 5}},
      {"5 A 1", Values{5, 4, 3, 2, 1}},
      {"0 A 1 PAS 0.25", Values{0, 0.25, 0.5, 0.75, 1}},
      {"0 a 0.7 pas 0.1", Values{0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001}},
      {"3 A 3", Values{3}},
      {"1,2,", Values{1, 2}},
      {"1+2,3", Values{3, 3}},
      {"s*2,l,VIDE,1", Values{4, 7, 8, 1}},
      {"l", Values{7, 8}},
      {"1 2", Values{1}},
      {"0 A 1 PAS 0.3", std::string("interval `pas` step does not evenly divide the range")},
      {"1 A 5 PAS -1", std::string("interval `pas` step points away from the range end")},
      {"1 A 5 PAS 0", std::string("interval `pas` step of zero")},
      {"0 A 1e-200 PAS -1e-200", std::string("interval `pas` step points away from the range end")},
      {"0 A 1e-200 PAS -1e-300", std::string("interval `pas` step points away from the range end")},
      {"0 A 10000001", std::string("interval expands to too many points")},
      {"0 A 1 PAS 1e-300", std::string("interval expands to too many points")},
      {"l,", empty},
      {"", empty},
      {"1 A", empty},
      {"1 A 2 PAS", empty},
      {"1,,2", std::string("unexpected token in expression: Comma")},
      {"3, TOUT", std::string("undefined variable `TOUT`")},
      {"1/0", std::string("expression evaluated to a non-finite value (division by zero, or sqrt/log of a negative)")},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read(env, text), expected) << text;
}

// Past 2^53 not every whole number is a double: an interval whose values round there would repeat
// or skip ids, so it fails; one whose values stay exact reads as written.
TEST(NumList, IntervalsPast2To53AreExactOrRefused) {
  const Env env;
  constexpr double b = 9007199254740992.0;  // 2^53
  // Builds the expected message: the interval with its step made explicit, then the 1-based
  // position of the first value that no double holds, then the count. In 9007199254740990 A
  // 9007199254740994 the values are ...990 to ...994, and ...993 is fourth of five.
  const auto rounds = [](std::string interval, int value, int count) {
    return Outcome(brq_model::fmt("interval {}: its value {} of {} passes 9007199254740992 (2^53), from which on not "
                                  "every whole number is a double: the interval rounds it, so that successive values "
                                  "would repeat or skip",
                                  interval, value, count));
  };
  // For a bound written past 2^53 that no double holds, such as 2^53 + 1, the whole interval is
  // refused.
  const auto unheld = [](std::string interval) {
    return Outcome(brq_model::fmt("interval {}: a bound is, or is computed from, a number past 2^53 that a double "
                                  "does not hold, so the values would not be the deck's",
                                  interval));
  };
  // Steps of 2 above 2^53, and of 4 above 2^54, stay on exact doubles and pass.
  // 4611686018427387904 is 2^62, b * 512, and the upper bound is 2^63, b * 1024. A step of 1 past
  // 2^53 fails on the first odd value. An element before the interval leaves the message naming
  // only the interval.
  const std::vector<std::pair<std::string, Outcome>> cases{
      {"9007199254740988 A 9007199254740991", Values{b - 4, b - 3, b - 2, b - 1}},
      {"9007199254740990 A 9007199254740992", Values{b - 2, b - 1, b}},
      {"9007199254740992 A 9007199254740998 PAS 2", Values{b, b + 2, b + 4, b + 6}},
      {"18014398509481992 A 18014398509481984 PAS -4", Values{2 * b + 8, 2 * b + 4, 2 * b}},
      {"-9007199254740996 A -9007199254740992 PAS 2", Values{-b - 4, -b - 2, -b}},
      {"4611686018427387904 A 9223372036854775808 PAS 4611686018427387904", Values{b * 512, b * 1024}},
      {"0 A 1 PAS 0.25", Values{0, 0.25, 0.5, 0.75, 1}},
      {"9007199254740992 A 9007199254740996", rounds("9007199254740992 A 9007199254740996 PAS 1", 2, 5)},
      {"9007199254740990 A 9007199254740994", rounds("9007199254740990 A 9007199254740994 PAS 1", 4, 5)},
      {"9007199254740996 A 9007199254740992", rounds("9007199254740996 A 9007199254740992 PAS -1", 2, 5)},
      {"-9007199254740992 A -9007199254740996", rounds("-9007199254740992 A -9007199254740996 PAS -1", 2, 5)},
      // Messages write the shortest decimal that reads back: 2^54 + 8 shows as ...990.
      {"18014398509481984 A 18014398509481992 PAS 2", rounds("18014398509481984 A 18014398509481990 PAS 2", 2, 5)},
      {"9007199254740992 A 9007199254740994 PAS 0.5", rounds("9007199254740992 A 9007199254740994 PAS 0.5", 2, 5)},
      {"1,9007199254740992 A 9007199254740996", rounds("9007199254740992 A 9007199254740996 PAS 1", 2, 5)},
      // A bound no double holds: the series would start or end at its neighbour.
      {"9007199254740993 A 9007199254740997 PAS 2", unheld("9007199254740993 A 9007199254740997 PAS 2")},
      {"9007199254740992 A 9007199254740995", unheld("9007199254740992 A 9007199254740995 PAS 1")},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read(env, text), expected) << text;
}

// Past 2^63 a value names no id (the id readers refuse it): an interval there reads as the doubles
// give it, rounded or not.
TEST(NumList, IntervalsPastTheIdRangeAreLeftToTheIdReaders) {
  const Env env;
  // (1E22 - 1E19) / 1E19 + 1 gives 1000 values, the last being 1E19 + 999 * 1E19 = 1E22.
  const auto far = read(env, "1E19 A 1E22 PAS 1E19");
  ASSERT_TRUE(std::holds_alternative<Values>(far));
  const auto& values = std::get<Values>(far);
  ASSERT_EQ(values.size(), 1000u);
  for (std::size_t j = 0; j < values.size(); ++j) EXPECT_EQ(values[j], 1e19 + 1e19 * static_cast<double>(j));
}

TEST(NumList, ToutIsAllWhateverFollows) {
  const Env env;
  const auto fe = tokens_of("Tout, 3");
  // TOUT takes one token and sets all, leaving ", 3" unread. resolve then returns the given ids in
  // their given order.
  const auto parsed = parse_list(fe->toks(), env);
  EXPECT_TRUE(parsed.list.all);
  EXPECT_EQ(parsed.consumed, 1u);
  // An id past 2^53 keeps its whole number: the double of 2^63-1 is 2^63.
  const std::vector<std::int64_t> ids{4, 2, 9, 9223372036854775807};
  const auto resolved = parsed.list.resolve(ids);
  EXPECT_EQ(brq_st1::list::doubles_of(resolved), (Values{4, 2, 9, 0x1p63}));
  // Held::Whole marks a value that keeps its exact integer next to its rounded double.
  EXPECT_EQ(resolved.back().held(), brq_st1::expr::Num::Held::Whole);
  EXPECT_EQ(resolved.back().whole(), 9223372036854775807);
}

TEST(NumList, ConsumedCountStopsAtTheFirstForeignToken) {
  const Env env;
  std::size_t consumed = 0;
  // "1,2 A 4" is five tokens, and x is not part of the list.
  read(env, "1,2 A 4 x", &consumed);
  EXPECT_EQ(consumed, 5u);
  // After "1," the trailing comma counts as consumed.
  read(env, "1,", &consumed);
  EXPECT_EQ(consumed, 2u);
}

TEST(NumList, LongestRangePassesAndGrowthIsCapped) {
  const Env env;
  // 0 A 10000000 gives 10000001 values, the most an interval gives here; one more point fails in
  // the first test.
  const auto full = read(env, "0 A 10000000");
  ASSERT_TRUE(std::holds_alternative<Values>(full));
  EXPECT_EQ(std::get<Values>(full).size(), 10'000'001u);
  EXPECT_EQ(std::get<Values>(full).back(), 1e7);

  // With max_list_values at 10, two copies of a six-value list make 12 and fail, an 11-point
  // interval fails, and exactly 10 values pass.
  Env small(brq_st1::Limits{.max_list_values = 10});
  small.set_list("l", Values(6, 1.0));
  EXPECT_EQ(read(small, "l,l"), Outcome(std::string("list holds more than 10 values")));
  EXPECT_EQ(read(small, "1 A 11"), Outcome(std::string("list holds more than 10 values")));
  EXPECT_EQ(std::get<Values>(read(small, "1 A 10")).size(), 10u);
}

}  // namespace
