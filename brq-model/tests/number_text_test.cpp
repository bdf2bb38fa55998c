#include "brq_model/number_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <limits>
#include <string>

namespace {

using brq_model::num;
using brq_model::num_exp;
using brq_model::num_repr;

TEST(NumberText, MessageFormIsShortestPositional) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double value; std::string text; } cases[] = {
      {28.0, "28"}, {0.5, "0.5"}, {-3.25, "-3.25"}, {0.1, "0.1"}, {2.5e-4, "0.00025"},
      {1e21, "1000000000000000000000"}, {0.0, "0"}, {-0.0, "-0"}, {1.5e300, "15" + std::string(299, '0')},
      {-1e-7, "-0.0000001"}, {123456.789, "123456.789"}, {4.9e-324, "0." + std::string(323, '0') + "5"}, {std::nan(""), "NaN"}, {inf, "inf"}, {-inf, "-inf"},
      {1.0 / 3.0, "0.3333333333333333"}};
  for (const auto& c : cases) EXPECT_EQ(num(c.value), c.text) << c.text;
}

TEST(NumberText, ReprMatchesPythonLayout) {
  struct Case { double value; const char* text; } cases[] = {
      {28.0, "28.0"}, {0.5, "0.5"}, {1e-5, "1e-05"}, {0.0001, "0.0001"}, {1e16, "1e+16"},
      {1234567890123456.0, "1234567890123456.0"}, {1.5e300, "1.5e+300"}, {-0.0, "-0.0"},
      {std::nan(""), "nan"}, {0.1 + 0.2, "0.30000000000000004"}, {123.456, "123.456"}, {2.5e-7, "2.5e-07"}};
  for (const auto& c : cases) EXPECT_EQ(num_repr(c.value), c.text) << c.text;
}

TEST(NumberText, JsonFormIsShortestWithExponentOutsideMinusFiveToFifteen) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double value; const char* text; } cases[] = {
      {2.0, "2.0"}, {0.00001, "0.00001"}, {1e-6, "1e-6"}, {2.5e-7, "2.5e-7"},
      {1e15, "1000000000000000.0"}, {1e16, "1e+16"}, {-0.0, "-0.0"}, {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"}, {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"}, {-1.5e-5, "-0.000015"}, {std::nan(""), "null"}, {inf, "null"}, {-inf, "null"}};
  for (const auto& c : cases) EXPECT_EQ(brq_model::num_json(c.value), c.text) << c.text;
}

// Every finite bit pattern reads back bit for bit from its JSON form.
TEST(NumberText, JsonFormRoundTripsRandomBitPatterns) {
  std::mt19937_64 rng(20261212);
  int checked = 0;
  while (checked < 100000) {
    const std::uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = brq_model::num_json(value);
    double back = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(res.ptr, text.data() + text.size()) << text;
    std::uint64_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back);
    ASSERT_EQ(back_bits, bits) << text;
    ++checked;
  }
}

TEST(NumberText, ExponentAndHexForms) {
  EXPECT_EQ(num_exp(0.0025, 3), "2.500e-3");
  EXPECT_EQ(num_exp(0.0025, 1), "2.5e-3");
  EXPECT_EQ(num_exp(12345.0, 2), "1.23e4");
  EXPECT_EQ(num_exp(1.0, 0), "1e0");
  EXPECT_EQ(num_exp(-0.0, 6), "-0.000000e0");
  EXPECT_EQ(num_exp(std::nan(""), 6), "NaN");
  EXPECT_EQ(num_exp(-std::numeric_limits<double>::infinity(), 6), "-inf");
  EXPECT_EQ(brq_model::hex64(0xabcULL), "0x0000000000000abc");
}

// Counts of decimals whose text outgrows a small stack buffer are still written in full.
TEST(NumberText, LongDecimalCountsAreWrittenInFull) {
  const double max = std::numeric_limits<double>::max();
  struct Case { double value; int decimals; } fixed_cases[] = {{-max, 100}, {5e-324, 400}, {1.0 / 3.0, 120}};
  for (const auto& c : fixed_cases) {
    char expected[1024];
    std::snprintf(expected, sizeof expected, "%.*f", c.decimals, c.value);
    EXPECT_EQ(brq_model::num_fixed(c.value, c.decimals), expected) << c.decimals;
  }
  EXPECT_EQ(num_exp(0.5, 70), "5." + std::string(70, '0') + "e-1");
  EXPECT_EQ(num_exp(-1024.0, 90), "-1.024" + std::string(87, '0') + "e3");
}

TEST(NumberText, FormatterFillsPlaceholdersInOrder) {
  EXPECT_EQ(brq_model::fmt("duplicate {} id {}", "bar", 7), "duplicate bar id 7");
  EXPECT_EQ(brq_model::fmt("u = {} (got {})", 0.5, 'y'), "u = 0.5 (got y)");
  EXPECT_EQ(brq_model::fmt("no placeholder"), "no placeholder");
}

}  // namespace

TEST(NumberText, ShortFormDropsPlusSignAndExponentPadding) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double value; const char* text; } cases[] = {
      {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {-2.5, "-2.5"}, {1e-5, "1e-5"}, {0.0001, "0.0001"},
      {1.5e20, "1.5e20"}, {1e16, "1e16"}, {9999999999999998.0, "9999999999999998.0"},
      {std::nan(""), "NaN"}, {inf, "inf"}, {-inf, "-inf"}};
  for (const auto& c : cases) EXPECT_EQ(brq_model::num_short(c.value), c.text) << c.text;
}

// The positional form of every finite bit pattern reads back bit for bit, and the appending form
// leaves what the text already held.
TEST(NumberText, MessageFormRoundTripsRandomBitPatterns) {
  std::mt19937_64 rng(20261213);
  std::string appended = "x";
  for (int checked = 0; checked < 20000;) {
    const std::uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    ++checked;
    const std::string text = num(value);
    double back = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(res.ptr, text.data() + text.size()) << text;
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    appended.resize(1);
    brq_model::append_num(appended, value);
    ASSERT_EQ(appended, "x" + text);
  }
}

// Both quoting modes escape the C0 controls and DEL; only Escaped rewrites an encoded C1 control,
// and a lone lead byte at the end is copied as it stands.
TEST(NumberText, QuotedEscapesControlsByMode) {
  using brq_model::C1Controls;
  struct Case { std::string text; std::string copied; std::string escaped; } cases[] = {
      {"plain é", "\"plain é\"", "\"plain é\""},
      {"a\"b\\c\n\r\t", "\"a\\\"b\\\\c\\n\\r\\t\"", "\"a\\\"b\\\\c\\n\\r\\t\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\0\\u{1}\\u{1f}\\u{7f}\"", "\"\\0\\u{1}\\u{1f}\\u{7f}\""},
      {"x\xC2\x85y\xC2\x9F", "\"x\xC2\x85y\xC2\x9F\"", "\"x\\u{85}y\\u{9f}\""},
      {"\xC2\xA0 \xC2", "\"\xC2\xA0 \xC2\"", "\"\xC2\xA0 \xC2\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brq_model::quoted(c.text), c.copied) << c.text;
    EXPECT_EQ(brq_model::quoted(c.text, C1Controls::Escaped), c.escaped) << c.text;
  }
}
