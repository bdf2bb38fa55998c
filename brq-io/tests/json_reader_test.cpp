// The JSON pull reader and the declared-record rules on a small sample record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "brq_io/json_reader.hpp"
#include "brq_io/json_text.hpp"
#include "brq_io/json_record.hpp"
#include "brq_testing/host_stop.hpp"
#include "io_failure.hpp"

namespace {

using brq_io::JsonReader;

// The reader's message without the "JSON error: " prefix.
template <typename Body>
std::string json_failure(Body&& body) {
  const std::string text = io_failure(body);
  // `rfind(prefix, 0) == 0` tests for a leading prefix, and 12 is the length of "JSON error: ".
  // Any other text, "no error" among it, passes through unchanged.
  return text.rfind("JSON error: ", 0) == 0 ? text.substr(12) : text;
}

// skip_value reads one whole value of any kind, and finish then refuses anything but whitespace
// after it. Whichever step throws first gives the message.
std::string skip_all(const std::string& text) {
  return json_failure([&] {
    JsonReader in(text);
    in.skip_value();
    in.finish();
  });
}

TEST(JsonReader, RefusesWhatRfc8259Refuses) {
  struct Case { std::string text; std::string message; } cases[] = {
      {"NaN", "unexpected character `N` at line 1, column 1"},
      {"[1, Infinity]", "unexpected character `I` at line 1, column 5"},
      {"[-Infinity]", "expected a digit after `-` at line 1, column 3"},
      {"+1", "unexpected character `+` at line 1, column 1"},
      {"[01]", "a number may not have leading zeros at line 1, column 3"},
      {"[1.]", "expected a digit after the decimal point at line 1, column 4"},
      {"[.5]", "unexpected character `.` at line 1, column 2"},
      {"[1e]", "expected a digit in the exponent at line 1, column 4"},
      {"[1,]", "expected a value after `,`, found `]` at line 1, column 4"},
      {"{\"a\": 1,}", "expected a key, found `}` at line 1, column 9"},
      {"{\"a\": 1 // c\n}", "unexpected character `/` at line 1, column 9"},
      {"{\"a\" 1}", "expected `:` after a key, found the number 1 at line 1, column 6"},
      {"{1: 2}", "expected a key or `}`, found the number 1 at line 1, column 2"},
      {"[tru]", "unexpected character `t` at line 1, column 2"},
      {"\"a\tb\"", "control character in a string (it must be escaped) at line 1, column 3"},
      {"\"abc", "unterminated string at line 1, column 5"},
      {"\"\\x\"", "invalid escape `x` at line 1, column 2"},
      {"\"\\u12g4\"", "invalid \\u escape (four hex digits expected) at line 1, column 2"},
      {"\"\\ud800\"", "lone high surrogate in a \\u escape at line 1, column 2"},
      {"\"\\ud800\\u0041\"", "lone high surrogate in a \\u escape at line 1, column 2"},
      {"\"x\\udc00\"", "lone low surrogate in a \\u escape at line 1, column 3"},
      {"\"\xff\"", "invalid UTF-8 in a string at line 1, column 2"},
      {"\"\xe2\x82\"", "invalid UTF-8 in a string at line 1, column 2"},
      {"{} x", "unexpected text after the document at line 1, column 4"},
      {"[] []", "unexpected text after the document at line 1, column 4"},
      {"", "expected a value, found the end of the text at line 1, column 1"},
      {"[1\n,\n  ]", "expected a value after `,`, found `]` at line 3, column 3"},
      {"[\"\xc3\xa9\xc3\xa9\", ?]", "unexpected character `?` at line 1, column 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(skip_all(c.text), c.message) << c.text;
  // Space, newline, tab and carriage return may trail the document, and -0, signed exponents and a
  // capital E all read as numbers.
  for (const char* good : {"{} \n\t\r ", "[[], {}, \"\", 0, -0, -0.0e+0, 1E5, true, false, null]"})
    EXPECT_EQ(skip_all(good), "no error") << good;
}

TEST(JsonReader, NestingIsCappedAt128) {
  // depth opening brackets followed by the same number of closing ones: nested(2) is "[[]]".
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(skip_all(nested(128)), "no error");
  // The 129th `[` is the first past the cap, and it sits at column 129.
  EXPECT_EQ(skip_all(nested(129)), "nesting deeper than 128 levels at line 1, column 129");
  // Far deeper than any stack would allow a recursive reader: refused at the same place.
  EXPECT_EQ(skip_all(std::string(1000000, '[')), "nesting deeper than 128 levels at line 1, column 129");
  // The object is level 1, and `{"k": ` takes 6 columns, so the k-th `[` is at column 6 + k and
  // level k + 1. Level 129 is therefore k = 128, at column 134.
  EXPECT_EQ(skip_all("{\"k\": " + nested(200) + "}"), "nesting deeper than 128 levels at line 1, column 134");
}

TEST(JsonReader, StringsDecodeToUtf8) {
  JsonReader in(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "\u0000", "é€"])");
  in.begin_array();
  std::vector<std::string> got;
  while (in.next_item()) got.push_back(in.string_value());
  in.finish();
  const std::vector<std::string> want{"a\"\\/\b\f\n\r\t", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", std::string(1, '\0'),
                                      "\xc3\xa9\xe2\x82\xac"};
  EXPECT_EQ(got, want);
}

TEST(JsonReader, IntegersStayExact) {
  // These are the bounds of each integer accessor: int64 max and min, uint64 max, -0 read as an
  // unsigned zero, and uint32 max.
  JsonReader in("[9223372036854775807, -9223372036854775808, 18446744073709551615, -0, 4294967295, 12]");
  in.begin_array();
  ASSERT_TRUE(in.next_item());
  EXPECT_EQ(in.int64_value(), std::numeric_limits<std::int64_t>::max());
  ASSERT_TRUE(in.next_item());
  EXPECT_EQ(in.int64_value(), std::numeric_limits<std::int64_t>::min());
  ASSERT_TRUE(in.next_item());
  EXPECT_EQ(in.uint64_value(), std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(in.next_item());
  EXPECT_EQ(in.uint64_value(), 0u);
  ASSERT_TRUE(in.next_item());
  EXPECT_EQ(in.uint32_value(), 4294967295u);
  ASSERT_TRUE(in.next_item());
  EXPECT_EQ(in.number_value(), 12.0);  // an integer token where a number is expected
  EXPECT_FALSE(in.next_item());
  in.finish();

  // `as` picks the accessor: 0 int64, 1 uint64, 2 uint32, 3 number. Each text is a whole document,
  // so the refused token always starts at column 1.
  struct Case { const char* text; int as; const char* message; } cases[] = {
      {"9223372036854775808", 0, "expected an integer within the signed 64-bit range, found the number 9223372036854775808"},
      {"1.0", 0, "expected an integer, found the number 1.0"},
      {"1e2", 0, "expected an integer, found the number 1e2"},
      {"\"1\"", 0, "expected an integer, found a string"},
      {"-1", 1, "expected an integer from 0 to 2^64 - 1, found the number -1"},
      {"18446744073709551616", 1, "expected an integer from 0 to 2^64 - 1, found the number 18446744073709551616"},
      {"4294967296", 2, "expected an integer from 0 to 2^32 - 1, found the number 4294967296"},
      {"1e400", 3, "expected a number within the range of a double, found the number 1e400"},
      {"null", 3, "expected a number, found null"},
  };
  for (const auto& c : cases) {
    const std::string got = json_failure([&] {
      JsonReader r(c.text);
      // Only whether the accessor throws matters, so the value is discarded.
      if (c.as == 0) (void)r.int64_value();
      if (c.as == 1) (void)r.uint64_value();
      if (c.as == 2) (void)r.uint32_value();
      if (c.as == 3) (void)r.number_value();
    });
    // The messages quote the token as written (1.0, 1e2 rather than a converted value) and point
    // at its start.
    EXPECT_EQ(got, std::string(c.message) + " at line 1, column 1") << c.text;
  }
}

TEST(JsonReader, NumbersReadWithCorrectRounding) {
  // 1e-400 lies below the smallest subnormal and reads as zero, whereas 1e400 is refused by
  // number_value above: underflow is accepted, overflow is not.
  JsonReader in("[0.1, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0, 1e-400]");
  in.begin_array();
  std::vector<double> got;
  while (in.next_item()) got.push_back(in.number_value());
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], 0.1);
  EXPECT_EQ(got[1], std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(got[2], std::numeric_limits<double>::min());
  EXPECT_EQ(got[3], std::numeric_limits<double>::max());
  // -0.0 compares equal to 0.0, so signbit is what shows that the sign was kept.
  EXPECT_TRUE(got[4] == 0.0 && std::signbit(got[4]));
  EXPECT_EQ(got[5], 0.0);  // underflow reads as zero
}

TEST(JsonReader, ColumnsCountCharacters) {
  JsonReader in("{\n  \"\xc3\xa9t\xc3\xa9\": [1,\n\t  2]}");
  in.begin_object();
  std::string key;
  ASSERT_TRUE(in.next_key(key));
  EXPECT_EQ(key, "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(in.line(), 2u);
  // After next_key, the position is that of the value that follows the key, here the `[`.
  EXPECT_EQ(in.column(), 10u);
  in.begin_array();
  ASSERT_TRUE(in.next_item());
  (void)in.number_value();
  ASSERT_TRUE(in.next_item());
  EXPECT_EQ(in.line(), 3u);
  EXPECT_EQ(in.column(), 4u);
}

// ---- the record rules ----------------------------------------------------------------------------

struct Sample {
  std::int64_t id = 0;
  double x = 0.0;
  std::optional<std::string> label;
  std::vector<std::int64_t> tags{7};  // defaulted: kept when the key is absent
};

// The pointer argument selects this declaration for Sample, and the static builds it only once.
// The trailing 3 matches the "3 to 4 values" in the array-form messages: tags, the fourth member,
// may be left off an array.
const brq_io::JsonRecord<Sample>& json_record_of(const Sample*) {
  using brq_io::json_field;
  using brq_io::JsonPresence;
  // Only tags is declared with JsonPresence::Default. label, although optional, still needs its
  // key: a null value empties it, but leaving the key out is refused as a missing field.
  static const brq_io::JsonRecord<Sample> decl{"Sample",
                                               {json_field("id", &Sample::id), json_field("x", &Sample::x),
                                                json_field("label", &Sample::label),
                                                json_field("tags", &Sample::tags, JsonPresence::Default)},
                                               3};
  return decl;
}

TEST(JsonRecord, ReadsObjectAndArrayForms) {
  // In the object form, keys may come in any order, and the unknown key "extra" is skipped
  // together with everything nested in it.
  const Sample a = brq_io::read_json_document<Sample>(
      R"({"x": 2, "extra": {"deep": [1, {"k": null}]}, "label": null, "id": -4})");
  EXPECT_EQ(a.id, -4);
  EXPECT_EQ(a.x, 2.0);
  EXPECT_FALSE(a.label.has_value());
  EXPECT_EQ(a.tags, std::vector<std::int64_t>{7});

  // The array form is positional, in declaration order. With three values given, tags keeps its
  // default.
  const Sample b = brq_io::read_json_document<Sample>(R"([5, 0.5, "s"])");
  EXPECT_EQ(b.id, 5);
  EXPECT_EQ(b.label, std::optional<std::string>("s"));
  EXPECT_EQ(b.tags, std::vector<std::int64_t>{7});

  const Sample c = brq_io::read_json_document<Sample>(R"([5, 0.5, null, [1, 2]])");
  EXPECT_EQ(c.tags, (std::vector<std::int64_t>{1, 2}));
}

TEST(JsonRecord, RuleViolationsNameTheMember) {
  // A duplicate is reported at the second key (column 19). A missing field is reported at the
  // closing `}` and names the first absent member in declaration order. A syntax error inside a
  // skipped unknown key carries no field prefix. An array that is too long is reported at its
  // fifth value (column 18), and one that is too short at its opening `[`.
  struct Case { const char* text; const char* message; } cases[] = {
      {R"({"id": 1, "x": 2, "id": 3, "label": null})", "duplicate field `id` at line 1, column 19"},
      {R"({"label": "a", "tags": []})", "missing field `id` at line 1, column 26"},
      {R"({"x": 1, "tags": []})", "missing field `id` at line 1, column 20"},
      {R"({"id": 1, "x": 2})", "missing field `label` at line 1, column 17"},
      {R"({"id": 1, "x": 2, "label": null, "tags": null})", "field `tags`: expected an array, found null at line 1, column 42"},
      {R"({"id": 1.5, "x": 2, "label": null})", "field `id`: expected an integer, found the number 1.5 at line 1, column 8"},
      {R"({"id": 1, "x": "2", "label": null})", "field `x`: expected a number, found a string at line 1, column 16"},
      {R"({"id": 1, "x": 2, "label": null, "tags": [1, 2.5]})", "field `tags`: expected an integer, found the number 2.5 at line 1, column 46"},
      {R"({"id": 1, "x": 2, "label": null, "other": [1,]})", "expected a value after `,`, found `]` at line 1, column 46"},
      {R"([1, 2])", "invalid length 2, expected an array of 3 to 4 values for record `Sample` at line 1, column 1"},
      {R"([1, 2, null, [], 5])", "invalid length, expected an array of 3 to 4 values for record `Sample`, found more at line 1, column 18"},
      {R"([1, 2.5e0, null])", "no error"},
      {R"("text")", "expected an object, found a string at line 1, column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_failure([&] { (void)brq_io::read_json_document<Sample>(c.text); }), c.message) << c.text;
  }
}

// A stored document of a large model is hundreds of megabytes read or written in one call: the
// reader looks for Ctrl-C every few thousand tokens and the writer every few thousand values, and a
// stop at any look ends the call.
TEST(JsonReader, LongDocumentsLookForCtrlCAndStopAtEveryLook) {
  std::string text = "[";
  // Values 0.5, 1.5, … joined by commas: 40,000 numbers, 39,999 commas and the two brackets.
  for (int i = 0; i < 40'000; ++i) text += (i == 0 ? "" : ",") + std::to_string(i) + ".5";
  text += "]";
  const auto read = [&] {
    JsonReader in(text);
    in.skip_value();
    in.finish();
  };
  EXPECT_TRUE(brq_testing::stops_at_every_look(read, 19));  // 80,001 tokens
  const auto write = [] {
    std::string out;
    brq_io::JsonWriter writer(out);
    writer.begin_array();
    // The writer gets the same 40,000 values as the reader: i + 0.5.
    for (int i = 0; i < 40'000; ++i) writer.value(i + 0.5);
    writer.end_array();
  };
  EXPECT_TRUE(brq_testing::stops_at_every_look(write, 9));
}

}  // namespace
