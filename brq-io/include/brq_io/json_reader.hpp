// A pull reader of JSON text (RFC 8259, nothing more: no NaN or Infinity, no '+', no leading
// zeros, no comments, no trailing commas). The caller walks the document value by value; every
// token knows its 1-based line and column (columns count characters). Strings come out as valid
// UTF-8 with surrogate pairs joined; integer tokens keep their exact text, so 64-bit ids and
// fingerprints never pass through a double. Nesting is capped, so skipping a hostile value cannot
// run out of stack.
//
// Every failure is IoError::Json "{message} at line {L}, column {C}", with the position where the
// reader stopped; `fail` reports the caller's own checks the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brq_io/io_error.hpp"
#include "brq_model/interrupt.hpp"

namespace brq_io {

class JsonReader {
 public:
  // The kind of a value, known from its first token.
  enum class Kind : unsigned char { Object, Array, String, Number, True, False, Null };

  static constexpr std::size_t kMaxDepth = 128;

  explicit JsonReader(std::string_view text, std::size_t max_depth = kMaxDepth);

  // The kind of the value that starts at the next token; fails when no value starts there.
  Kind peek();
  // Position of the next token.
  std::size_t line();
  std::size_t column();

  // Objects: begin_object, then next_key until it returns false (the closing brace is consumed);
  // after each key the caller reads or skips exactly one value.
  void begin_object();
  bool next_key(std::string& key);
  // Position of the key that next_key last returned.
  std::size_t key_line() const { return key_.line; }
  std::size_t key_column() { return column_of(key_.line, key_.line_start, key_.offset); }

  // Arrays: begin_array, then next_item until it returns false (the closing bracket is consumed);
  // after each true the caller reads or skips exactly one value.
  void begin_array();
  bool next_item();

  std::string string_value();
  // An integer token (no fraction, no exponent) within the type's range.
  std::int64_t int64_value();
  std::uint64_t uint64_value();
  std::uint32_t uint32_value();
  // Any number token, converted with correct rounding; an integer token reads as the same double.
  double number_value();
  bool bool_value();
  void null_value();
  // Reads over one value of any kind, checking that it is well-formed.
  void skip_value();
  // Only white space may follow the root value.
  void finish();

  // The member whose value is being read, named in type and range messages; empty at the root.
  std::string_view member() const { return member_; }
  void set_member(std::string_view key) { member_ = key; }

  // IoError::Json with `message` at the next token.
  [[noreturn]] void fail(std::string_view message);
  // IoError::Json "{message} at line {line}, column {column}".
  static IoError error_at(std::size_t line, std::size_t column, std::string_view message);

 private:
  enum class Tok : unsigned char {
    None, End, BeginObject, EndObject, BeginArray, EndArray, Colon, Comma, String, Number, True, False, Null
  };
  struct Token {
    Tok kind = Tok::None;
    std::size_t offset = 0;      // first byte
    std::size_t line = 1;
    std::size_t line_start = 0;  // byte offset of the token's line
    bool integer = false;        // a number without fraction or exponent
    std::string_view text;       // a number's characters
  };

  const Token& token();
  void consume() { tok_.kind = Tok::None; }
  void lex();
  void lex_string();
  void lex_number();
  void lex_word(std::string_view word, Tok kind);
  void skip_space();
  void enter();
  // Past the comma before the next member or element (true), or past the closing bracket (false).
  bool step_in_container(bool object);
  std::string found();
  [[noreturn]] void expected(std::string_view what);
  [[noreturn]] void fail_at(std::size_t line, std::size_t line_start, std::size_t offset, std::string_view message);
  std::size_t column_of(std::size_t line, std::size_t line_start, std::size_t offset);
  std::string_view integer_text(std::string_view what);
  // An unsigned integer token up to `most` ("-0" reads as 0), or a failure naming `range`.
  std::uint64_t unsigned_value(std::uint64_t most, std::string_view range);

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  Token tok_;
  Token key_;
  std::string string_;            // the last string token, decoded
  std::vector<bool> first_;       // per open container: no element read yet
  std::string_view member_;
  struct ColumnMemo {
    std::size_t line = 0, offset = 0, column = 1;
  } memo_;
  brq_model::InterruptPoll interrupt_poll_{4096};  // tokens between two looks for Ctrl-C: well under a millisecond
};

}  // namespace brq_io
