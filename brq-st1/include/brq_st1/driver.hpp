// The converter's front end: deck sources (lenient text, confined LIRE includes, st1.par), the
// line-length check, lexing and the token view over the whole deck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brq_st1/build_error.hpp"
#include "brq_st1/builder.hpp"
#include "brq_st1/lexer.hpp"
#include "brq_st1/limits.hpp"
#include "brq_st1/toks.hpp"

namespace brq_st1::driver {

inline constexpr unsigned kMaxIncludeDepth = 16;

class DriverError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    Io, Parse, IncludeTooDeep, IncludeCycle, IncludeSyntax, LineTooLong,
    IncludeOutside, IncludeNotFile, DeckTooLarge, TooManyIncludes,
  };
  static DriverError io(std::string_view path, std::string_view os_text);
  static DriverError parse(std::optional<std::size_t> line, const builder::BuildError& error);
  static DriverError include_too_deep(std::string_view path);
  static DriverError include_cycle(std::string_view path);
  static DriverError include_syntax(std::string_view message);
  static DriverError line_too_long(std::size_t line, std::size_t chars, std::size_t lmax);
  static DriverError include_outside(std::string_view path, std::string_view root);
  static DriverError include_not_file(std::string_view path);
  static DriverError deck_too_large(std::size_t limit);
  static DriverError too_many_includes(std::size_t limit);

  Kind kind() const { return kind_; }
  // The 1-based deck line of a Parse error, when known.
  std::optional<std::size_t> line() const { return line_; }

 private:
  DriverError(Kind kind, const std::string& text, std::optional<std::size_t> line = std::nullopt)
      : std::runtime_error(text), kind_(kind), line_(line) {}
  Kind kind_;
  std::optional<std::size_t> line_;
};

// A file that could not be read as deck text; the caller makes the driver error.
class ReadError : public std::runtime_error {
 public:
  enum class Why : std::uint8_t { NotFound, NotRegular, TooLarge, Other };
  ReadError(Why why, const std::string& os_text) : std::runtime_error(os_text), why_(why) {}
  Why why() const { return why_; }

 private:
  Why why_;
};

// The path as text: bytes that are not UTF-8 replaced by U+FFFD, a NUL shown as \0.
std::string display(const std::filesystem::path& path);

// Bytes as text: UTF-8 when valid, else one character per byte (ISO-8859-1); a leading U+FEFF
// removed; CR LF turned into LF.
std::string decode_lenient(std::string_view bytes);

enum class Oversize { Fail, Truncate };

// Reads a regular file of at most `max_bytes` (the rest ignored with Truncate) and decodes it;
// with Fail, a decoded text longer than `max_bytes` is refused as well.
// Links are not followed when `no_links` is set. Throws ReadError.
std::string read_text_lenient(const std::filesystem::path& path, std::size_t max_bytes = Limits{}.max_deck_bytes,
                              Oversize oversize = Oversize::Fail, bool no_links = false);

// The tree that includes may read, fixed by the top-level base directory, and the counters of
// one expansion.
class IncludeScope {
 public:
  IncludeScope(std::filesystem::path base_dir, const Limits& limits) : base_(std::move(base_dir)), limits_(limits) {}

  const Limits& limits() const { return limits_; }
  // Throws IncludeOutside unless `joined` lies inside the root, lexically and once canonical;
  // returns the canonical form (links resolved as far as the path exists).
  std::filesystem::path confine(const std::filesystem::path& joined);
  // Counts one more include; throws TooManyIncludes beyond the bound.
  void count_include();
  // Counts a LIRE line taken out of the text. Kept text and dropped lines share the size bound,
  // so lines that vanish (LIRE CONSOLE) cannot keep an expansion reading without end.
  void drop_line(std::size_t bytes, std::size_t kept);
  std::size_t dropped() const { return dropped_; }

 private:
  void settle_root();
  std::filesystem::path base_;
  std::filesystem::path root_lexical_;
  std::filesystem::path root_canonical_;
  bool settled_ = false;
  std::size_t includes_ = 0;
  std::size_t dropped_ = 0;
  Limits limits_;
};

// Appends `text` to `out` with every LIRE line replaced by its file's expanded text. `depth` is
// the nesting level of `text` (0 for the deck); `open` holds the keys of the includes being
// expanded. Throws DriverError.
void expand_includes(std::string& out, std::string_view text, const std::filesystem::path& base_dir, unsigned depth,
                     std::set<std::filesystem::path>& open, IncludeScope& scope);
std::string expand_includes(std::string_view text, const std::filesystem::path& base_dir, const Limits& limits = {});

struct St1Par {
  std::optional<std::string> option;
  std::uint64_t lmax = 128;

  // Never fails: unknown keys, unreadable numbers and other option words are ignored.
  static St1Par parse(std::string_view text);
  // st1.par in `dir` or up to 16 lexical parents; the default when none is found.
  static St1Par load_from_dir(const std::filesystem::path& dir, const Limits& limits = {});
};

// Lexical parent: the path without its last component; none for an empty path or a root.
std::optional<std::filesystem::path> lexical_parent(const std::filesystem::path& path);

// The deck after steps 1 to 5 of a conversion: the lexer input and the token view over it.
// Tokens borrow this object's storage, so it neither moves nor copies.
class FrontEnd {
 public:
  FrontEnd() = default;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  toks::Toks toks() const { return {tokens_, spaced_, lines_}; }
  std::string_view input() const { return input_; }
  bool has_option_line() const { return option_line_; }
  // The deck line shown in messages for a line of the lexer input.
  std::size_t deck_line(std::size_t input_line) const;

 private:
  friend std::unique_ptr<const FrontEnd> front_end(std::string_view, const std::filesystem::path&, const St1Par&,
                                                   const Limits&);
  std::string input_;
  bool option_line_ = false;
  std::deque<std::string> strings_;
  std::vector<lexer::Token> tokens_;
  std::vector<std::uint8_t> spaced_;
  std::vector<std::uint32_t> lines_;
};

// Expands includes, checks line lengths against `par.lmax`, prepends the option line and lexes.
std::unique_ptr<const FrontEnd> front_end(std::string_view text, const std::filesystem::path& base_dir,
                                          const St1Par& par, const Limits& limits = {});

// The sources of a lenient conversion: the deck file's text, its base directory and st1.par
// (option "plane" when absent).
struct LenientDeck {
  std::string text;
  std::filesystem::path base_dir;
  St1Par par;
};
LenientDeck read_lenient_deck(const std::string& path, const Limits& limits = {});

// A whole conversion up to the deck record: front end, interpretation, end-of-deck closing.
// Throws DriverError.
builder::Deck run_st1_str_inner(std::string_view text, const std::filesystem::path& base_dir, const St1Par& par,
                                bool lenient, const Limits& limits = {});
// The lenient conversion of a deck file.
builder::Deck run_st1_lenient(const std::string& path, const Limits& limits = {});

// The Python entry points' configuration: option "plane", 128 characters a line.
St1Par strict_par();

}  // namespace brq_st1::driver
