// Steps 1 to 5 of a conversion: includes, line lengths, option line, lexing, token view.
#include <algorithm>
#include <cstring>

#include "brq_model/interrupt.hpp"
#include "brq_st1/driver.hpp"

namespace brq_st1::driver {

namespace fs = std::filesystem;

namespace {

std::size_t count_newlines(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// Keeps the tokens with their spaced marks and lines; the spans are dropped as they come.
class ViewSink final : public lexer::TokenSink {
 public:
  ViewSink(std::string_view input, std::vector<lexer::Token>& tokens, std::vector<std::uint8_t>& spaced,
           std::vector<std::uint32_t>& lines)
      : input_(input), tokens_(tokens), spaced_(spaced), lines_(lines) {}

  void put(const lexer::Token& token, std::size_t start, std::size_t end) override {
    interrupt_poll_.tick();
    line_ += count_newlines(input_.substr(counted_, start - counted_));
    counted_ = start;
    spaced_.push_back(!tokens_.empty() && start > prev_end_);
    tokens_.push_back(token);
    lines_.push_back(static_cast<std::uint32_t>(line_));
    prev_end_ = end;
  }

 private:
  std::string_view input_;
  std::vector<lexer::Token>& tokens_;
  std::vector<std::uint8_t>& spaced_;
  std::vector<std::uint32_t>& lines_;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
  std::size_t prev_end_ = 0;
  // A long deck is lexed between two looks for a stop asked by the host (Ctrl-C).
  brq_model::InterruptPoll interrupt_poll_;
};

}  // namespace

std::size_t FrontEnd::deck_line(std::size_t input_line) const {
  return option_line_ ? std::max<std::size_t>(input_line, 2) - 1 : input_line;
}

std::unique_ptr<const FrontEnd> front_end(std::string_view text, const fs::path& base_dir, const St1Par& par,
                                          const Limits& limits) {
  auto fe = std::make_unique<FrontEnd>();
  std::string expanded = expand_includes(text, base_dir, limits);
  if (const auto long_line = lexer::first_line_longer_than(expanded, par.lmax))
    throw DriverError::line_too_long(long_line->line, long_line->chars, par.lmax);

  if (par.option) {
    fe->option_line_ = true;
    fe->input_.reserve(par.option->size() + 8 + expanded.size());
    fe->input_.append("option ").append(*par.option).append("\n").append(expanded);
    std::string().swap(expanded);
  } else {
    fe->input_ = std::move(expanded);
  }

  // A token takes at least one byte: reserving that bound claims address space only, and saves
  // the doubling copies (and a vector twice too large) when every byte is a separator.
  fe->tokens_.reserve(fe->input_.size());
  fe->spaced_.reserve(fe->input_.size());
  fe->lines_.reserve(fe->input_.size());
  ViewSink sink(fe->input_, fe->tokens_, fe->spaced_, fe->lines_);
  try {
    lexer::lex_into(fe->input_, fe->strings_, sink);
  } catch (const lexer::LexError& e) {
    const std::size_t line = e.kind() == lexer::LexError::Kind::LineTooLong
                                 ? e.line()
                                 : 1 + count_newlines(std::string_view(fe->input_).substr(0, e.offset()));
    throw DriverError::parse(fe->deck_line(line), builder::BuildError(e));
  }
  return fe;
}

LenientDeck read_lenient_deck(const std::string& path, const Limits& limits) {
  LenientDeck deck;
  const fs::path p(path);
  try {
    deck.text = read_text_lenient(p, limits.max_deck_bytes);
  } catch (const ReadError& e) {
    if (e.why() == ReadError::Why::TooLarge) throw DriverError::deck_too_large(limits.max_deck_bytes);
    throw DriverError::io(display(p), e.what());
  }
  deck.base_dir = lexical_parent(p).value_or(fs::path("."));
  deck.par = St1Par::load_from_dir(deck.base_dir, limits);
  if (!deck.par.option) deck.par.option = "plane";
  return deck;
}

}  // namespace brq_st1::driver
