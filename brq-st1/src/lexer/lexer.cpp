// The ST1 lexer: one pass over the bytes, tokens handed to a sink as they are found.
#include "brq_st1/lexer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace brq_st1::lexer {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
// The letters d and D mark an exponent as well; convert_number rewrites them, and E, to e.
bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// Decimal syntax: digits with at most one point (at least one digit), then an optional exponent.
bool well_formed(std::string_view s) {
  std::size_t i = 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size() && (is_digit(s[i]) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      if (point) return false;
      point = true;
    } else {
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  // Only a lower-case e is accepted, because convert_number rewrites the other exponent letters
  // first. "1.5e+3" passes, while ".", "1.2.3" and "1e" fail.
  if (s[i] != 'e') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!is_digit(s[i])) return false;
  return true;
}

// A well-formed literal outside the double range: infinity when it is large, zero when it lies
// below half the smallest subnormal.
double out_of_range_value(std::string_view s) {
  long long magnitude = 0;  // decimal exponent of the first significant digit, roughly
  std::size_t i = 0;
  bool seen_point = false;
  bool seen_significant = false;
  for (; i < s.size() && s[i] != 'e'; ++i) {
    if (s[i] == '.') {
      seen_point = true;
    } else if (!seen_significant && s[i] == '0') {
      if (seen_point) --magnitude;
    } else {
      seen_significant = true;
      if (!seen_point) ++magnitude;
    }
  }
  long long exponent = 0;
  if (i < s.size()) {
    std::size_t j = i + 1;
    const bool negative = s[j] == '-';
    if (s[j] == '+' || s[j] == '-') ++j;
    for (; j < s.size(); ++j) exponent = std::min(exponent * 10 + (s[j] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  // The exponent is capped at 10^9, so the sum cannot overflow. "12e400" gives magnitude 2 + 400 >
  // 0, so infinity. "0.001e-400" gives -2 - 400, so zero.
  return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// integer comes from the scanner: it is true only when there is no point and no exponent. A
// from_chars range error goes to out_of_range_value. Any other error, or a parse that stops early,
// is malformed.
Token convert_number(std::string_view written, std::size_t offset, bool integer) {
  std::string text(written);
  for (char& c : text)
    if (c == 'd' || c == 'D' || c == 'E') c = 'e';
  if (!well_formed(text)) throw LexError::malformed_number(written, offset);
  double value = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) return Token::number(out_of_range_value(text), integer);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size())
    throw LexError::malformed_number(written, offset);
  const auto whole = written_whole(text);
  // No written whole number below 2^63 in magnitude: the literal writes a fraction.
  const double size = std::fabs(value);
  // fraction_lost flags a literal with no whole value whose size lies in [2^53, 2^63). There a
  // double has no fractional part, as in "9007199254740993.5".
  return Token::number(value, integer, whole, !whole && size >= 0x1p53 && size < 0x1p63);
}

// i_ is the byte cursor. Each step either consumes at least one byte or throws, so run always
// ends.
class Scanner {
 public:
  Scanner(std::string_view text, std::deque<std::string>& strings, TokenSink& sink)
      : s_(text), strings_(strings), sink_(sink) {}

  void run() {
    while (i_ < s_.size()) step();
  }

 private:
  // The span runs from start to the current i_, so every caller advances i_ before it emits.
  void emit(const Token& token, std::size_t start) { sink_.put(token, start, i_); }
  void punct(Kind kind, std::size_t width) {
    const std::size_t start = i_;
    i_ += width;
    emit(Token::punct(kind), start);
  }
  bool next_is(char c) const { return i_ + 1 < s_.size() && s_[i_ + 1] == c; }

  void step() {
    const char c = s_[i_];
    switch (c) {
      case ' ': case '\t': case '\r': ++i_; return;
      // A newline and a semicolon both yield a separator.
      case '\n': case ';': punct(Kind::Sep, 1); return;
      case '#': {
        const auto nl = s_.find('\n', i_);
        // The comment stops before the newline, so that newline still yields a Sep.
        i_ = nl == std::string_view::npos ? s_.size() : nl;
        return;
      }
      case '\'': quoted(); return;
      case '(': punct(Kind::LParen, 1); return;
      case ')': punct(Kind::RParen, 1); return;
      case ',': punct(Kind::Comma, 1); return;
      case '+': punct(Kind::Plus, 1); return;
      case '-': punct(Kind::Minus, 1); return;
      case '/': punct(Kind::Slash, 1); return;
      // "**" is Power and "==" equals "=". "<<" and ">>" are block delimiters, and "<>" is Ne.
      case '*': next_is('*') ? punct(Kind::Power, 2) : punct(Kind::Star, 1); return;
      case '=': punct(Kind::Eq, next_is('=') ? 2 : 1); return;
      case '<':
        if (next_is('<')) punct(Kind::BlockOpen, 2);
        else if (next_is('>')) punct(Kind::Ne, 2);
        else if (next_is('=')) punct(Kind::Le, 2);
        else punct(Kind::Lt, 1);
        return;
      case '>':
        if (next_is('>')) punct(Kind::BlockClose, 2);
        else if (next_is('=')) punct(Kind::Ge, 2);
        else punct(Kind::Gt, 1);
        return;
      default: break;
    }
    // A "." starts a number only when a digit follows it.
    if (is_digit(c) || (c == '.' && i_ + 1 < s_.size() && is_digit(s_[i_ + 1]))) return number();
    // '$' may start a name, but later characters can only be letters, digits or underscore.
    if (is_alpha(c) || c == '_' || c == '$') return name();
    throw LexError::unexpected_char(i_, static_cast<unsigned char>(c));
  }

  // Inside quotes, a doubled '' stands for one quote; the string ends at the first quote not
  // followed by another. The search is not stopped by a newline.
  void quoted() {
    const std::size_t open = i_;
    std::size_t j = open + 1;
    bool doubled = false;
    for (;;) {
      const auto q = s_.find('\'', j);
      if (q == std::string_view::npos) throw LexError::unterminated_quote(open);
      if (q + 1 < s_.size() && s_[q + 1] == '\'') {
        doubled = true;
        j = q + 2;
        continue;
      }
      j = q;
      break;
    }
    std::string_view content = s_.substr(open + 1, j - open - 1);
    // Without doubled quotes the token points straight into the source. Otherwise the text is
    // rebuilt, so 'it''s' gives it's. The rebuilt text is kept in strings_, whose emplace_back
    // leaves earlier elements in place.
    if (doubled) {
      std::string undone;
      undone.reserve(content.size());
      for (std::size_t k = 0; k < content.size(); ++k) {
        undone += content[k];
        if (content[k] == '\'') ++k;
      }
      content = strings_.emplace_back(std::move(undone));
    }
    i_ = j + 1;
    emit(Token::text(Kind::QuotedString, content), open);
  }

  // Greedy. Extra points are taken and then rejected, so "1.2.3" is a malformed number. An
  // exponent letter is taken only when digits follow, so "2e" lexes as the number 2 and the name
  // e.
  void number() {
    const std::size_t start = i_;
    bool integer = true;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (is_digit(c)) {
        ++i_;
      } else if (c == '.') {
        integer = false;
        ++i_;
      } else if (is_exponent_letter(c) && exponent_follows(i_ + 1)) {
        integer = false;
        i_ += (s_[i_ + 1] == '+' || s_[i_ + 1] == '-') ? 2 : 1;
      } else {
        break;
      }
    }
    const std::string_view written = s_.substr(start, i_ - start);
    emit(convert_number(written, start, integer), start);
  }

  // A digit, or a sign followed by a digit, must come at k.
  bool exponent_follows(std::size_t k) const {
    if (k < s_.size() && is_digit(s_[k])) return true;
    return k + 1 < s_.size() && (s_[k] == '+' || s_[k] == '-') && is_digit(s_[k + 1]);
  }

  void name() {
    const std::size_t start = i_++;
    while (i_ < s_.size() && is_name_char(s_[i_])) ++i_;
    emit(Token::text(Kind::Ident, s_.substr(start, i_ - start)), start);
  }

  std::string_view s_;
  std::deque<std::string>& strings_;
  TokenSink& sink_;
  std::size_t i_ = 0;
};

// Appends each token with its byte span.
class Collect final : public TokenSink {
 public:
  explicit Collect(std::vector<Spanned>& out) : out_(out) {}
  void put(const Token& token, std::size_t start, std::size_t end) override { out_.push_back({token, start, end}); }

 private:
  std::vector<Spanned>& out_;
};

}  // namespace

// Counts code points by skipping UTF-8 continuation bytes. CRs at the end of a line are not
// counted, so "ab\r\n" counts as 2; CRs elsewhere do count. Lines are one-based, and the last line
// is checked after the loop even when no newline ends it.
std::optional<LongLine> first_line_longer_than(std::string_view text, std::size_t limit) {
  // One pass over the bytes; a character is any byte that does not continue a UTF-8 sequence.
  std::size_t line = 1;
  std::size_t chars = 0;
  std::size_t trailing_cr = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      if (chars - trailing_cr > limit) return LongLine{line, chars - trailing_cr};
      ++line;
      chars = 0;
      trailing_cr = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++chars;
      trailing_cr = c == '\r' ? trailing_cr + 1 : 0;
    }
  }
  if (chars - trailing_cr > limit) return LongLine{line, chars - trailing_cr};
  return std::nullopt;
}

void lex_into(std::string_view text, std::deque<std::string>& strings, TokenSink& sink) {
  // Token::text keeps its length in 32 bits, so the input must fit in them.
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("lexer input of 4 GiB or more");
  // The 128-character limit is checked before scanning, so an overlong line is reported ahead of
  // any token error.
  if (const auto long_line = first_line_longer_than(text, 128))
    throw LexError::line_too_long(long_line->line, long_line->chars);
  Scanner(text, strings, sink).run();
}

// Token text points into the input or into out.strings, so both must outlive the tokens.
Lexed lex(std::string_view text) {
  Lexed out;
  Collect collect(out.tokens);
  lex_into(text, out.strings, collect);
  return out;
}

}  // namespace brq_st1::lexer
