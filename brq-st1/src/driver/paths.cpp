// Lexical path helpers and the include confinement.
#include <system_error>

#include "brq_st1/driver.hpp"

namespace brq_st1::driver {

namespace fs = std::filesystem;

namespace {

// Without a trailing separator ("dir/" is "dir").
fs::path trimmed(const fs::path& p) {
  // "dir/" has an empty filename and a relative part, so its parent "dir" is returned. A root such
  // as "/" has no relative part and is kept as it is.
  if (!p.has_filename() && p.has_relative_path()) return p.parent_path();
  return p;
}

bool contains_nul(const fs::path& p) { return p.native().find('\0') != std::string::npos; }

// Every component of `root` starts `path` (both absolute and normalised).
bool is_within(const fs::path& path, const fs::path& root) {
  // Compares the paths component by component and skips empty components. So /a/b/c lies within
  // /a/b, but /a/bc does not, because bc differs from b.
  auto it = path.begin();
  for (const auto& part : root) {
    if (part.empty()) continue;
    while (it != path.end() && it->empty()) ++it;
    if (it == path.end() || *it != part) return false;
    ++it;
  }
  return true;
}

// Resolves symlinks in the part of the path that exists. On any error the path comes back
// unchanged.
fs::path canonical_as_far_as_exists(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(p, ec);
  return ec ? p : trimmed(out);
}

}  // namespace

std::optional<fs::path> lexical_parent(const fs::path& path) {
  if (path.empty() || !path.has_relative_path()) return std::nullopt;
  return trimmed(path).parent_path();
}

// Runs once, on the first confine. The root is kept both lexically normalised and canonical, so an
// include must lie under both.
void IncludeScope::settle_root() {
  if (settled_) return;
  if (contains_nul(base_)) throw DriverError::include_syntax("file name contains a NUL character");
  const fs::path base = base_.empty() ? fs::path(".") : base_;
  std::error_code ec;
  const fs::path absolute = fs::absolute(base, ec);
  root_lexical_ = trimmed((ec ? base : absolute).lexically_normal());
  root_canonical_ = canonical_as_far_as_exists(root_lexical_);
  settled_ = true;
}

fs::path IncludeScope::confine(const fs::path& joined) {
  settle_root();
  std::error_code ec;
  const fs::path absolute = fs::absolute(joined, ec);
  const fs::path lexical = trimmed((ec ? joined : absolute).lexically_normal());
  const fs::path canonical = canonical_as_far_as_exists(lexical);
  // The lexical test rejects a name whose .. climbs above the root. The canonical test rejects a
  // path inside the tree that resolves, through a symlink, to a place outside it.
  if (!is_within(lexical, root_lexical_) || !is_within(canonical, root_canonical_))
    throw DriverError::include_outside(display(joined), display(root_canonical_));
  return canonical;
}

void IncludeScope::count_include() {
  if (++includes_ > limits_.max_includes) throw DriverError::too_many_includes(limits_.max_includes);
}

// kept is the current output size. dropped_ adds up over the whole expansion, so the bound counts
// removed LIRE lines too.
void IncludeScope::drop_line(std::size_t bytes, std::size_t kept) {
  dropped_ += bytes;
  if (kept + dropped_ > limits_.max_deck_bytes) throw DriverError::deck_too_large(limits_.max_deck_bytes);
}

}  // namespace brq_st1::driver
