// st1.par: found in the deck's directory or a lexical parent; only `option` and `lmax` are read.
#include <algorithm>
#include <charconv>

#include "brq_st1/ascii.hpp"
#include "brq_st1/driver.hpp"

namespace brq_st1::driver {

namespace fs = std::filesystem;

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Up to the first white space.
std::string_view first_word(std::string_view s) {
  return s.substr(0, static_cast<std::size_t>(std::find_if(s.begin(), s.end(), is_space) - s.begin()));
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Digits with one optional leading "+", no overflow beyond 64 bits.
std::optional<std::uint64_t> read_unsigned(std::string_view s) {
  // Only ASCII digits reach from_chars. It reports out of range past 2^64 - 1, so
  // 99999999999999999999 gives no value instead of a wrapped one.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  if (res.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

// Text after # is a comment. A key ends at the first =, or, when there is none, at the first white
// space, so "lmax 80" and "LMAX = 80" both set lmax. Unknown keys and invalid values are ignored,
// and a later line overrides an earlier one. Only the first word of an option value counts. lmax
// is clamped to 1..128, so 0 becomes 1 and 500 becomes 128.
St1Par St1Par::parse(std::string_view text) {
  St1Par par;
  std::size_t pos = 0;
  // pos moves one past the end after the last line, so a final line without a newline is read
  // exactly once.
  while (pos <= text.size()) {
    const auto nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    auto cut = line.find('=');
    if (cut == std::string_view::npos) cut = first_word(line).size();
    const std::string key = lower_ascii(trim(line.substr(0, cut)));
    const std::string_view value = cut < line.size() ? trim(line.substr(cut + 1)) : std::string_view{};
    if (key == "option") {
      const auto word = lower_ascii(first_word(value));
      if (word == "spatiale" || word == "plane" || word == "grill") par.option = word;
    } else if (key == "lmax") {
      if (const auto n = read_unsigned(value)) par.lmax = std::clamp<std::uint64_t>(*n, 1, 128);
    }
  }
  return par;
}

// Tries dir and then up to 16 lexical parents, and stops at the first st1.par it finds. Only a
// missing file moves the search on; any other read error stops it with an i/o error. An oversized
// file is truncated, not rejected. When no file is found, St1Par's defaults apply.
St1Par St1Par::load_from_dir(const fs::path& dir, const Limits& limits) {
  std::optional<fs::path> at = dir;
  for (int tried = 0; tried < 17 && at; ++tried) {
    const fs::path file = *at / "st1.par";
    try {
      return parse(read_text_lenient(file, limits.max_config_bytes, Oversize::Truncate));
    } catch (const ReadError& e) {
      if (e.why() != ReadError::Why::NotFound) throw DriverError::io(display(file), e.what());
    }
    at = lexical_parent(*at);
  }
  return {};
}

}  // namespace brq_st1::driver
