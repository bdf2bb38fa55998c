// Token construction and the diagnostic forms that messages quote.
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/lexer.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::lexer {

// Exactly one of value_ and whole_value_ is set, and whole_ tells which.
Token Token::number(double value, bool integer, std::optional<std::int64_t> whole, bool fraction_lost) {
  Token t;
  t.kind_ = Kind::Number;
  t.integer_ = integer;
  t.fraction_lost_ = fraction_lost;
  // The double of a whole number is its correctly rounded value, as the literal's: only a whole
  // number the double does not hold needs keeping.
  if (whole && !brq_st1::double_holds(*whole)) {
    t.whole_ = true;
    t.whole_value_ = *whole;
  } else {
    t.value_ = value;
  }
  return t;
}

// Keeps a pointer and a length into the caller's storage without copying the text.
Token Token::text(Kind kind, std::string_view text) {
  Token t;
  t.kind_ = kind;
  t.size_ = static_cast<std::uint32_t>(text.size());
  t.data_ = text.data();
  return t;
}

Token Token::punct(Kind kind) {
  Token t;
  t.kind_ = kind;
  return t;
}

// Kinds that carry no text give an empty view.
std::string_view Token::text() const {
  if (kind_ != Kind::Ident && kind_ != Kind::QuotedString) return {};
  return {data_, size_};
}

// Only an Ident matches, compared without regard to case, so "OU" matches "ou".
bool Token::is_word(std::string_view lower_word) const {
  return kind_ == Kind::Ident && equals_lower_ascii(text(), lower_word);
}

bool Token::is_comparison() const {
  switch (kind_) {
    case Kind::Eq: case Kind::Lt: case Kind::Gt: case Kind::Le: case Kind::Ge: case Kind::Ne:
      return true;
    default:
      return false;
  }
}

namespace {

// Python-style float repr with a bare exponent: 1.0, 0.0001, 1e16, 2.5e-5.
std::string value_form(double value) {
  std::string text = brq_model::num_repr(value);
  const auto e = text.find('e');
  if (e == std::string::npos) return text;
  // Drops a "+" sign and leading zeros in the exponent, and keeps "-": "1e+16" becomes "1e16" and
  // "2.5e-05" becomes "2.5e-5". At least one exponent digit is kept.
  std::string out = text.substr(0, e + 1);
  std::size_t i = e + 1;
  if (text[i] == '-') out += '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  while (i + 1 < text.size() && text[i] == '0') ++i;
  return out + text.substr(i);
}

// Double-quoted, with escapes for quotes, backslashes and control characters (C0, DEL and the
// C1 range that Windows-1252 punctuation decodes to).
std::string quoted(std::string_view text) { return brq_model::quoted(text, brq_model::C1Controls::Escaped); }

const char* punct_name(Kind kind) {
  switch (kind) {
    case Kind::Sep: return "Sep";
    case Kind::Comma: return "Comma";
    case Kind::LParen: return "LParen";
    case Kind::RParen: return "RParen";
    case Kind::BlockOpen: return "BlockOpen";
    case Kind::BlockClose: return "BlockClose";
    case Kind::Plus: return "Plus";
    case Kind::Minus: return "Minus";
    case Kind::Star: return "Star";
    case Kind::Power: return "Power";
    case Kind::Slash: return "Slash";
    case Kind::Eq: return "Eq";
    case Kind::Lt: return "Lt";
    case Kind::Gt: return "Gt";
    case Kind::Le: return "Le";
    case Kind::Ge: return "Ge";
    case Kind::Ne: return "Ne";
    // Number, Ident and QuotedString never reach here, because diag handles them first.
    default: return "";
  }
}

}  // namespace

std::string diag(const Token& token) {
  switch (token.kind()) {
    case Kind::Number:
      // The integer flag is written too, e.g. Number(1.0, true).
      return "Number(" + value_form(token.value()) + ", " + (token.integer() ? "true" : "false") + ")";
    case Kind::Ident:
      return "Ident(" + quoted(token.text()) + ")";
    case Kind::QuotedString:
      return "QuotedString(" + quoted(token.text()) + ")";
    default:
      return punct_name(token.kind());
  }
}

// A null token, such as the end of input, gives None.
std::string diag_opt(const Token* token) { return token ? "Some(" + diag(*token) + ")" : "None"; }

LexError LexError::line_too_long(std::size_t line, std::size_t chars) {
  // The line is one-based and the offset is left at 0; the limit 128 is the same one lex_into
  // checks.
  return {Kind::LineTooLong, brq_model::fmt("source line {} is {} characters (st1.par limit {})", line, chars, 128),
          line, 0};
}

LexError LexError::unterminated_quote(std::size_t offset) {
  return {Kind::UnterminatedQuote, "unterminated quoted string (missing closing `'`)", 0, offset};
}

LexError LexError::unexpected_char(std::size_t offset, unsigned char byte) {
  // The character whose code is the byte's value, UTF-8 encoded.
  std::string ch;
  // A byte of 0x80 or more is treated as the code point of the same value and written as two UTF-8
  // bytes, so 0xE9 becomes C3 A9.
  if (byte < 0x80) {
    ch = std::string(1, static_cast<char>(byte));
  } else {
    ch += static_cast<char>(0xC0 | (byte >> 6));
    ch += static_cast<char>(0x80 | (byte & 0x3F));
  }
  return {Kind::UnexpectedChar, "unexpected character `" + ch + "`", 0, offset};
}

LexError LexError::malformed_number(std::string_view text, std::size_t offset) {
  // The message quotes the number as written, before the exponent letter is rewritten.
  return {Kind::MalformedNumber, "malformed number `" + std::string(text) + "`", 0, offset};
}

}  // namespace brq_st1::lexer
