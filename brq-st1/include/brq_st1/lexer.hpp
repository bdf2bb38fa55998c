// ST1 tokens and the lexer. Tokens are 16 bytes and borrow their text: a name points into the
// lexer input, a quoted string into the input or, when doubled quotes were undone, into the
// string store of the lexing result. Both must outlive the tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brq_st1::lexer {

enum class Kind : std::uint8_t {
  Number, Ident, QuotedString, Sep, Comma, LParen, RParen, BlockOpen, BlockClose,
  Plus, Minus, Star, Power, Slash, Eq, Lt, Gt, Le, Ge, Ne,
};

class Token {
 public:
  Token() = default;
  // `whole`: the whole number the literal writes, when it writes one within the 64-bit range.
  // `fraction_lost`: the literal writes a fraction past 2^53, where its double is a whole number.
  static Token number(double value, bool integer, std::optional<std::int64_t> whole = std::nullopt,
                      bool fraction_lost = false);
  static Token text(Kind kind, std::string_view text);  // Ident or QuotedString
  static Token punct(Kind kind);

  Kind kind() const { return kind_; }
  bool is(Kind kind) const { return kind_ == kind; }
  double value() const {
    if (kind_ != Kind::Number) return 0.0;
    return whole_ ? static_cast<double>(whole_value_) : value_;
  }
  bool integer() const { return integer_; }
  // The whole number the literal writes where its double does not hold it (past 2^53): an id
  // read from the literal takes it, a computation the rounded value().
  std::optional<std::int64_t> unheld_whole() const {
    return whole_ ? std::optional<std::int64_t>(whole_value_) : std::nullopt;
  }
  // A literal past 2^53 with a fraction (9007199254740993.5): its double is some whole number near
  // it, so it names no exact id, as a value computed from an unheld whole number.
  bool fraction_lost() const { return fraction_lost_; }
  // The name or the string content; empty for other kinds.
  std::string_view text() const;
  // An Ident equal to `lower_word` after lower-casing its ASCII letters.
  bool is_word(std::string_view lower_word) const;
  bool is_comparison() const;

 private:
  Kind kind_ = Kind::Sep;
  bool integer_ = false;
  bool whole_ = false;  // the union holds whole_value_
  bool fraction_lost_ = false;
  std::uint32_t size_ = 0;
  union {
    double value_ = 0.0;
    std::int64_t whole_value_;
    const char* data_;
  };
};

// Diagnostic form quoted by messages: Number(1.0, true), Ident("x"), Sep, ...
std::string diag(const Token& token);
// Some(<diag>) for a token, None for none.
std::string diag_opt(const Token* token);

struct Spanned {
  Token token;
  std::size_t start;  // byte offsets in the lexer input, end exclusive
  std::size_t end;
};

class LexError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t { LineTooLong, UnterminatedQuote, UnexpectedChar, MalformedNumber };
  static LexError line_too_long(std::size_t line, std::size_t chars);
  static LexError unterminated_quote(std::size_t offset);
  static LexError unexpected_char(std::size_t offset, unsigned char byte);
  static LexError malformed_number(std::string_view text, std::size_t offset);

  Kind kind() const { return kind_; }
  // 1-based line of LineTooLong; 0 for the other kinds.
  std::size_t line() const { return line_; }
  // Byte offset of the other kinds in the lexer input.
  std::size_t offset() const { return offset_; }

 private:
  LexError(Kind kind, const std::string& text, std::size_t line, std::size_t offset)
      : std::runtime_error(text), kind_(kind), line_(line), offset_(offset) {}
  Kind kind_;
  std::size_t line_;
  std::size_t offset_;
};

// Receives each token in text order.
class TokenSink {
 public:
  virtual void put(const Token& token, std::size_t start, std::size_t end) = 0;

 protected:
  ~TokenSink() = default;
};

// Lexes `text` (shorter than 4 GiB) into `sink`; undone quoted strings are kept in `strings`.
// Throws LexError; the sink may then have received a prefix of the tokens.
void lex_into(std::string_view text, std::deque<std::string>& strings, TokenSink& sink);

struct Lexed {
  std::vector<Spanned> tokens;
  std::deque<std::string> strings;
};

Lexed lex(std::string_view text);

// The whole number a well-formed literal (digits, at most one point, an optional exponent `e`)
// writes, when it writes one within the 64-bit range: 12, 1.5e3, 9.007199254740993e15.
std::optional<std::int64_t> written_whole(std::string_view text);

// Characters (Unicode scalar values) of each "\n"-separated piece, trailing "\r" not counted:
// the 1-based number and count of the first piece longer than `limit`.
struct LongLine {
  std::size_t line;
  std::size_t chars;
};
std::optional<LongLine> first_line_longer_than(std::string_view text, std::size_t limit);

}  // namespace brq_st1::lexer
