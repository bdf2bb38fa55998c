// The JSON pull reader: a one-token lexer with positions, and the value reads on top of it.
#include "brq_io/json_reader.hpp"

#include <charconv>
#include <limits>

#include "brq_io/number_read.hpp"
#include "brq_io/text_file.hpp"
#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns the digit's value, or -1 for any byte that is not a hex digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the four hex digits at `at`, or -1.
long hex4(std::string_view text, std::size_t at) {
  // Fewer than four bytes left, as in a truncated escape, counts as invalid.
  if (at + 4 > text.size()) return -1;
  long unit = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int d = hex_digit(text[at + k]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// Encodes by range: below 0x80 in one byte, below 0x800 in two, below 0x10000 in three, else four;
// U+00E9 becomes two bytes.
void append_utf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A character as a message shows it: printable ASCII as itself, anything else as its byte.
std::string shown_char(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7F) return brq_model::fmt("`{}`", c);
  static constexpr char kHex[] = "0123456789abcdef";
  // Any byte outside printable ASCII shows as two lowercase hex digits, e.g. a tab shows as "byte
  // 0x09".
  return std::string("byte 0x") + kHex[b >> 4] + kHex[b & 0xF];
}

}  // namespace

// Only a view is kept, so the caller must keep the text alive for the reader's lifetime.
JsonReader::JsonReader(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

// ---- positions and failures --------------------------------------------------------------------

std::size_t JsonReader::column_of(std::size_t line, std::size_t line_start, std::size_t offset) {
  // Count on from the last column asked on the same line, so a one-line document stays linear.
  if (memo_.line != line || memo_.offset > offset) memo_ = {line, line_start, 1};
  // Bytes that are not UTF-8 continuation bytes each count one column, so columns count characters
  // from 1; on a line "é:", the colon is column 2.
  for (std::size_t k = memo_.offset; k < offset && k < text_.size(); ++k) {
    if ((static_cast<unsigned char>(text_[k]) & 0xC0) != 0x80) ++memo_.column;
  }
  memo_.offset = offset;
  return memo_.column;
}

IoError JsonReader::error_at(std::size_t line, std::size_t column, std::string_view message) {
  // The message text and the SourcePos carry the same line and column; the key path is left empty.
  return IoError::json(brq_model::fmt("{} at line {}, column {}", message, line, column), SourcePos{line, column, {}});
}

void JsonReader::fail_at(std::size_t line, std::size_t line_start, std::size_t offset, std::string_view message) {
  throw error_at(line, column_of(line, line_start, offset), message);
}

void JsonReader::fail(std::string_view message) {
  // Lexes a token if none is held, so a failure always points at a real token's start.
  const Token& t = token();
  fail_at(t.line, t.line_start, t.offset, message);
}

std::size_t JsonReader::line() { return token().line; }

std::size_t JsonReader::column() {
  const Token& t = token();
  return column_of(t.line, t.line_start, t.offset);
}

std::string JsonReader::found() {
  const Token& t = token();
  switch (t.kind) {
    case Tok::BeginObject: return "an object";
    case Tok::BeginArray: return "an array";
    case Tok::String: return "a string";
    case Tok::Number: {
      constexpr std::size_t kShown = 32;
      // Long number texts are cut to 32 characters plus "..." to keep the message short.
      return t.text.size() <= kShown ? brq_model::fmt("the number {}", t.text)
                                     : brq_model::fmt("the number {}...", t.text.substr(0, kShown));
    }
    case Tok::True: return "true";
    case Tok::False: return "false";
    case Tok::Null: return "null";
    case Tok::EndObject: return "`}`";
    case Tok::EndArray: return "`]`";
    case Tok::Colon: return "`:`";
    case Tok::Comma: return "`,`";
    case Tok::End:
    case Tok::None: break;
  }
  return "the end of the text";
}

void JsonReader::expected(std::string_view what) {
  // When a member name is set, the message is prefixed "field `name`: ".
  const std::string field = member_.empty() ? std::string() : brq_model::fmt("field `{}`: ", member_);
  fail(brq_model::fmt("{}expected {}, found {}", field, what, found()));
}

// ---- the lexer -----------------------------------------------------------------------------------

const JsonReader::Token& JsonReader::token() {
  // A kind of None means no token is held, so the next one is lexed lazily on first request.
  if (tok_.kind == Tok::None) lex();
  return tok_;
}

void JsonReader::skip_space() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // Line and line-start are updated at each newline, and the carriage return is skipped as a
    // space, so CRLF counts as one line.
    if (c == '\n') {
      line_start_ = pos_ + 1;
      ++line_;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return;
    }
    ++pos_;
  }
}

void JsonReader::lex() {
  interrupt_poll_.tick();  // a stored document of a large model is read token by token for seconds
  skip_space();
  // The token's offset, line and line start are taken before lexing; at the end of the text, the
  // token stays End.
  tok_ = Token{Tok::End, pos_, line_, line_start_, false, {}};
  if (pos_ == text_.size()) return;
  const char c = text_[pos_];
  auto single = [&](Tok kind) {
    tok_.kind = kind;
    ++pos_;
  };
  switch (c) {
    case '{': return single(Tok::BeginObject);
    case '}': return single(Tok::EndObject);
    case '[': return single(Tok::BeginArray);
    case ']': return single(Tok::EndArray);
    case ':': return single(Tok::Colon);
    case ',': return single(Tok::Comma);
    case '"': return lex_string();
    case 't': return lex_word("true", Tok::True);
    case 'f': return lex_word("false", Tok::False);
    case 'n': return lex_word("null", Tok::Null);
    default:
      if (c == '-' || is_digit(c)) return lex_number();
  }
  fail_at(line_, line_start_, pos_, "unexpected character " + shown_char(c));
}

void JsonReader::lex_word(std::string_view word, Tok kind) {
  // The whole word must match, and the error points at its first byte; "truex" lexes as true and
  // then fails on the x.
  if (text_.substr(pos_, word.size()) != word) fail_at(line_, line_start_, pos_, "unexpected character " + shown_char(text_[pos_]));
  tok_.kind = kind;
  pos_ += word.size();
}

// Validates JSON number grammar without converting it. The integer flag stays set only without a
// fraction or exponent, so "1e2" is not an integer. "0" and "-0" pass, while "01" is refused.
void JsonReader::lex_number() {
  std::size_t at = pos_;
  auto digits = [&] {
    const std::size_t from = at;
    while (at < text_.size() && is_digit(text_[at])) ++at;
    return at - from;
  };
  // Safe without a bound check: lex() only comes here when the current byte is '-' or a digit.
  if (text_[at] == '-') ++at;
  if (at < text_.size() && text_[at] == '0') {
    ++at;
    if (at < text_.size() && is_digit(text_[at])) fail_at(line_, line_start_, at, "a number may not have leading zeros");
  } else if (digits() == 0) {
    fail_at(line_, line_start_, at, "expected a digit after `-`");
  }
  bool integer = true;
  if (at < text_.size() && text_[at] == '.') {
    ++at;
    if (digits() == 0) fail_at(line_, line_start_, at, "expected a digit after the decimal point");
    integer = false;
  }
  if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
    ++at;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
    if (digits() == 0) fail_at(line_, line_start_, at, "expected a digit in the exponent");
    integer = false;
  }
  tok_.kind = Tok::Number;
  tok_.integer = integer;
  // The text is a view into the source, converted later by the value readers.
  tok_.text = text_.substr(pos_, at - pos_);
  pos_ = at;
}

// Decodes into string_, leaving tok_.text empty. Plain runs are copied whole after a UTF-8 check,
// and escapes are handled one at a time.
void JsonReader::lex_string() {
  string_.clear();
  std::size_t at = pos_ + 1;
  auto bad = [&](std::size_t where, std::string_view message) { fail_at(line_, line_start_, where, message); };
  for (;;) {
    std::size_t run = at;
    while (run < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++run;
    }
    if (run > at) {
      const std::string_view chunk = text_.substr(at, run - at);
      const std::size_t invalid = first_invalid_utf8(chunk);
      // The offset of the bad byte within the run is added to the run's start, so the error points
      // at that byte.
      if (invalid != std::string_view::npos) bad(at + invalid, "invalid UTF-8 in a string");
      string_.append(chunk);
    }
    at = run;
    if (at == text_.size()) bad(at, "unterminated string");
    const char c = text_[at];
    if (c == '"') break;
    if (c != '\\') bad(at, "control character in a string (it must be escaped)");
    if (at + 1 == text_.size()) bad(at + 1, "unterminated string");
    const char e = text_[at + 1];
    switch (e) {
      case '"': string_ += '"'; break;
      case '\\': string_ += '\\'; break;
      case '/': string_ += '/'; break;
      case 'b': string_ += '\b'; break;
      case 'f': string_ += '\f'; break;
      case 'n': string_ += '\n'; break;
      case 'r': string_ += '\r'; break;
      case 't': string_ += '\t'; break;
      case 'u': {
        const long unit = hex4(text_, at + 2);
        if (unit < 0) bad(at, "invalid \\u escape (four hex digits expected)");
        unsigned long cp = static_cast<unsigned long>(unit);
        if (unit >= 0xDC00 && unit <= 0xDFFF) bad(at, "lone low surrogate in a \\u escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          const bool paired = at + 7 < text_.size() && text_[at + 6] == '\\' && text_[at + 7] == 'u';
          const long low = paired ? hex4(text_, at + 8) : -1;
          if (low < 0xDC00 || low > 0xDFFF) bad(at, "lone high surrogate in a \\u escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned long>(low) - 0xDC00);
          // This steps over the second escape; the step below then covers the first, 12 bytes in
          // all.
          at += 6;
        }
        append_utf8(string_, cp);
        at += 6;
        // The continue skips the two-byte step used by the short escapes.
        continue;
      }
      default: bad(at, "invalid escape " + shown_char(e));
    }
    at += 2;
  }
  tok_.kind = Tok::String;
  // Leaves the position just past the closing quote.
  pos_ = at + 1;
}

// ---- values --------------------------------------------------------------------------------------

JsonReader::Kind JsonReader::peek() {
  // Only looks at the token; nothing is consumed.
  switch (token().kind) {
    case Tok::BeginObject: return Kind::Object;
    case Tok::BeginArray: return Kind::Array;
    case Tok::String: return Kind::String;
    case Tok::Number: return Kind::Number;
    case Tok::True: return Kind::True;
    case Tok::False: return Kind::False;
    case Tok::Null: return Kind::Null;
    default: break;
  }
  fail("expected a value, found " + found());
}

void JsonReader::enter() {
  // first_ holds one flag per open container, so its size is the depth; with max_depth_ 2, "[["
  // passes and a third "[" fails before it is consumed.
  if (first_.size() >= max_depth_) fail(brq_model::fmt("nesting deeper than {} levels", max_depth_));
  consume();
  first_.push_back(true);
}

void JsonReader::begin_object() {
  if (token().kind != Tok::BeginObject) expected("an object");
  enter();
}

void JsonReader::begin_array() {
  if (token().kind != Tok::BeginArray) expected("an array");
  enter();
}

bool JsonReader::step_in_container(bool object) {
  const Tok close = object ? Tok::EndObject : Tok::EndArray;
  // A closing token ends the container and pops its flag. Otherwise every member after the first
  // must be preceded by a comma.
  if (token().kind == close) {
    consume();
    first_.pop_back();
    return false;
  }
  if (!first_.back()) {
    if (tok_.kind != Tok::Comma) fail(brq_model::fmt("expected `,` or `{}`, found {}", object ? '}' : ']', found()));
    consume();
  }
  return true;
}

bool JsonReader::next_key(std::string& key) {
  const bool first = first_.back();
  if (!step_in_container(true)) return false;
  // A closing brace is offered only for the first member, since one after a comma was already
  // refused as a trailing comma.
  if (token().kind != Tok::String) fail(brq_model::fmt("expected {}, found {}", first ? "a key or `}`" : "a key", found()));
  first_.back() = false;
  // The key token is kept so later failures can point at the key.
  key_ = tok_;
  // Copied before consuming, because the next string lexed overwrites string_.
  key.assign(string_);
  consume();
  if (token().kind != Tok::Colon) fail("expected `:` after a key, found " + found());
  consume();
  return true;
}

bool JsonReader::next_item() {
  const bool first = first_.back();
  if (!step_in_container(false)) return false;
  // Catches a trailing comma in an array, which step_in_container lets through.
  if (!first && token().kind == Tok::EndArray) fail("expected a value after `,`, found `]`");
  first_.back() = false;
  return true;
}

std::string JsonReader::string_value() {
  if (token().kind != Tok::String) expected("a string");
  consume();
  // string_ is moved out and is cleared again by the next string lexed.
  return std::move(string_);
}

std::string_view JsonReader::integer_text(std::string_view what) {
  const Token& t = token();
  if (t.kind != Tok::Number || !t.integer) expected(what);
  // Does not consume; the returned view points into the source text.
  return t.text;
}

std::int64_t JsonReader::int64_value() {
  const std::string_view text = integer_text("an integer");
  std::int64_t value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars fails on out-of-range text such as 9223372036854775808.
  if (res.ec != std::errc{}) expected("an integer within the signed 64-bit range");
  consume();
  return value;
}

std::uint64_t JsonReader::unsigned_value(std::uint64_t most, std::string_view range) {
  const Token& t = token();
  std::uint64_t value = 0;
  bool ok = t.kind == Tok::Number && t.integer;
  // The lexer refuses "-00", so this matches only "-0", which reads as 0; any other negative
  // fails, because from_chars on an unsigned type rejects '-'.
  const bool minus_zero = ok && t.text.front() == '-' && t.text.find_first_not_of('0', 1) == std::string_view::npos;
  if (ok && !minus_zero) {
    // The bound check refuses, e.g., 4294967296 for a 32-bit value even though it fits 64 bits.
    ok = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value).ec == std::errc{} && value <= most;
  }
  if (!ok) expected(range);
  consume();
  return value;
}

std::uint64_t JsonReader::uint64_value() {
  return unsigned_value(std::numeric_limits<std::uint64_t>::max(), "an integer from 0 to 2^64 - 1");
}

std::uint32_t JsonReader::uint32_value() {
  return static_cast<std::uint32_t>(
      unsigned_value(std::numeric_limits<std::uint32_t>::max(), "an integer from 0 to 2^32 - 1"));
}

// Accepts integer and fractional tokens alike; a status other than Ok refuses the value.
double JsonReader::number_value() {
  const Token& t = token();
  if (t.kind != Tok::Number) expected("a number");
  const NumberRead<double> read = read_json_number(t.text);
  if (read.status != NumberStatus::Ok) expected("a number within the range of a double");
  consume();
  return read.value;
}

bool JsonReader::bool_value() {
  const Tok kind = token().kind;
  if (kind != Tok::True && kind != Tok::False) expected("true or false");
  consume();
  return kind == Tok::True;
}

void JsonReader::null_value() {
  if (token().kind != Tok::Null) expected("null");
  consume();
}

// Recursion is bounded because each nested container passes through enter()'s depth check.
void JsonReader::skip_value() {
  switch (peek()) {
    case Kind::Object: {
      begin_object();
      std::string key;
      while (next_key(key)) skip_value();
      return;
    }
    case Kind::Array:
      begin_array();
      while (next_item()) skip_value();
      return;
    default: consume();
  }
}

void JsonReader::finish() {
  // The trailing text is not lexed, so something like an unterminated string after the document is
  // reported as unexpected text at its own position rather than as a lexing error.
  if (tok_.kind == Tok::None) {  // not lexed: whatever follows is refused as it stands
    skip_space();
    if (pos_ == text_.size()) return;
    fail_at(line_, line_start_, pos_, "unexpected text after the document");
  }
  if (tok_.kind != Tok::End) fail("unexpected text after the document");
}

}  // namespace brq_io
