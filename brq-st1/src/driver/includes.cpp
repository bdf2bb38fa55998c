// LIRE expansion: each include line replaced by its file's expanded text, inside the deck's
// directory tree, without cycles, at most 16 levels deep, within the size and count bounds.
#include <algorithm>
#include <cstdint>

#include "brq_st1/ascii.hpp"
#include "brq_st1/driver.hpp"

namespace brq_st1::driver {

namespace fs = std::filesystem;

namespace {

// Unicode white space at `i` (UTF-8): its length in bytes, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  // The caller must pass i < s.size(). A space or a byte from tab to carriage return takes one
  // byte. C2 85 and C2 A0 take two bytes. A three-byte sequence is decoded and compared with the
  // Unicode space list. A lead byte of F0 or above never counts as white space.
  const auto b = static_cast<unsigned char>(s[i]);
  if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
  if (b < 0x80 || i + 1 >= s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b == 0xC2 && (b1 == 0x85 || b1 == 0xA0)) return 2;
  if (i + 2 >= s.size()) return 0;
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  // The code point is built before the byte checks on the next line, and it is used only once
  // those checks confirm an E0..EF lead with two continuation bytes. For example, E3 80 80 gives
  // 0x3000.
  const std::uint32_t cp = ((b & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
  if ((b & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  const bool ws = cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
                  cp == 0x202F || cp == 0x205F || cp == 0x3000;
  return ws ? 3 : 0;
}

std::size_t skip_space(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    const auto n = white_space_at(s, i);
    if (n == 0) break;
    i += n;
  }
  return i;
}

// Stops at the first byte that starts white space, or at the end of s. When i already sits on
// white space, i itself comes back.
std::size_t word_end(std::string_view s, std::size_t i) {
  while (i < s.size() && white_space_at(s, i) == 0) ++i;
  return i;
}

// A Plain line is copied unchanged. A Console line (LIRE CONSOLE) is dropped without reading any
// file. An Include line names a file whose expanded text replaces the line.
enum class LineKind { Plain, Console, Include };

struct IncludeLine {
  LineKind kind = LineKind::Plain;
  std::string_view name;
};

// The first word must equal lire in any ASCII case. For example, "  Lire 'a b.dat'" gives Include
// with the name "a b.dat", because the closing quote is searched from just after the opening one.
// Text after the closing quote is ignored. A bare LIRE, or a name with no closing quote, throws.
IncludeLine classify(std::string_view line) {
  std::size_t i = skip_space(line, 0);
  std::size_t end = word_end(line, i);
  if (i == line.size() || !equals_lower_ascii(line.substr(i, end - i), "lire")) return {};
  i = skip_space(line, end);
  end = word_end(line, i);
  if (equals_lower_ascii(line.substr(i, end - i), "console")) return {LineKind::Console, {}};
  const auto close = line.find('\'', i + 1);
  if (i == line.size() || line[i] != '\'' || close == std::string_view::npos)
    throw DriverError::include_syntax("expected a quoted filename: " + std::string(line));
  const auto name = line.substr(i + 1, close - i - 1);
  if (name.empty()) throw DriverError::include_syntax("empty filename");
  if (name.find('\0') != std::string_view::npos)
    throw DriverError::include_syntax("file name contains a NUL character");
  return {LineKind::Include, name};
}

// Keeps out.size() + dropped + piece.size() at or below max_deck_bytes. The size of piece is
// tested first and then subtracted from max, so the sum cannot overflow. For example, with max
// 100, out 60 and dropped 10, a piece of 31 bytes fails because 70 > 69.
void append_bounded(std::string& out, std::string_view piece, const IncludeScope& scope) {
  const std::size_t max = scope.limits().max_deck_bytes;
  if (piece.size() > max || out.size() + scope.dropped() > max - piece.size())
    throw DriverError::deck_too_large(max);
  out += piece;
}

// Reads the canonical path with symlinks refused and with oversize failing. Errors are reported
// under the joined name as the deck wrote it. A single file above max_deck_bytes is reported as a
// deck too large.
std::string read_include(const fs::path& checked, const fs::path& joined, const Limits& limits) {
  try {
    return read_text_lenient(checked, limits.max_deck_bytes, Oversize::Fail, true);
  } catch (const ReadError& e) {
    switch (e.why()) {
      case ReadError::Why::NotRegular: throw DriverError::include_not_file(display(joined));
      case ReadError::Why::TooLarge: throw DriverError::deck_too_large(limits.max_deck_bytes);
      default: throw DriverError::io(display(joined), e.what());
    }
  }
}

// Confinement and the cycle test run on the canonical key, and only then come the depth test, the
// count and the read. The key stays in open only while its own text is expanded. So a file
// included twice in a row is accepted, and only a file reaching itself again is a cycle. Nested
// names resolve from the joined name's directory. An included text that is empty, or that has no
// final newline, gets one so the parent's next line starts on a line of its own.
void include_file(std::string& out, std::string_view name, const fs::path& base_dir, unsigned depth,
                  std::set<fs::path>& open, IncludeScope& scope) {
  const fs::path joined = base_dir / fs::path(name);
  const fs::path key = scope.confine(joined);
  if (open.contains(key)) throw DriverError::include_cycle(display(joined));
  if (depth >= kMaxIncludeDepth) throw DriverError::include_too_deep(display(joined));
  scope.count_include();
  const std::string text = read_include(key, joined, scope.limits());
  const fs::path dir = joined.has_parent_path() ? joined.parent_path() : base_dir;
  open.insert(key);
  const std::size_t mark = out.size();
  expand_includes(out, text, dir, depth + 1, open, scope);
  open.erase(key);
  if (out.size() == mark || out.back() != '\n') append_bounded(out, "\n", scope);
}

}  // namespace

// Copies runs of plain lines in one piece, with plain marking the first byte not yet copied. Each
// LIRE line first flushes the run before it, then records its own bytes and newline as dropped,
// then expands its file. For example, "a\nLIRE 'b'\nc" copies "a\n", drops 9 bytes, expands b and
// finally copies "c".
void expand_includes(std::string& out, std::string_view text, const fs::path& base_dir, unsigned depth,
                     std::set<fs::path>& open, IncludeScope& scope) {
  std::size_t plain = 0;  // start of the run of ordinary lines not yet copied
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto nl = text.find('\n', pos);
    const std::size_t line_end = nl == std::string_view::npos ? text.size() : nl;
    const auto include = classify(text.substr(pos, line_end - pos));
    if (include.kind != LineKind::Plain) {
      append_bounded(out, text.substr(plain, pos - plain), scope);
      // The min handles a last line with no newline, where line_end + 1 would go one past the end.
      scope.drop_line(std::min(line_end + 1, text.size()) - pos, out.size());
      if (include.kind == LineKind::Include) include_file(out, include.name, base_dir, depth, open, scope);
      plain = std::min(line_end + 1, text.size());
    }
    pos = line_end + 1;
  }
  append_bounded(out, text.substr(plain), scope);
}

// Each call starts with a fresh open set and a fresh scope at depth 0. The scope's root comes from
// base_dir, so every include has to stay under the deck's directory.
std::string expand_includes(std::string_view text, const fs::path& base_dir, const Limits& limits) {
  std::string out;
  std::set<fs::path> open;
  IncludeScope scope(base_dir, limits);
  expand_includes(out, text, base_dir, 0, open, scope);
  return out;
}

}  // namespace brq_st1::driver
