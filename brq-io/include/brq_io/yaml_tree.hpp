// A YAML document read into a tree of located nodes, on the parser's event stream. Aliases share
// the anchored subtree; the reader bounds what they expand to and refuses an alias to a value that
// is still being read, so a cyclic or exploding document fails instead of running away.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brq_io {

struct YamlNode {
  enum class Kind : unsigned char { Null, Scalar, Sequence, Mapping };
  Kind kind = Kind::Null;
  bool plain = false;          // a scalar written without quotes and without a tag
  bool explicit_null = false;  // a null written as ~, null, Null or NULL (not an empty value)
  std::size_t line = 0;        // 1-based
  std::size_t column = 0;      // 1-based, in characters
  std::size_t expanded = 1;    // nodes of this subtree with every alias expanded
  std::string text;            // a scalar's characters
  // A sequence's elements; a mapping's keys and values alternately.
  std::vector<std::shared_ptr<const YamlNode>> items;
};

struct YamlReadLimits {
  std::size_t max_depth = 128;
  std::size_t min_alias_budget = 1000000;  // alias expansion may reach max(this, 100 x nodes written)
};

// Exactly one document. Failures are IoError::Yaml whose text starts
// "{source}:{line}:{column}: {key path}: ". A UTF-8 byte order mark is skipped.
std::shared_ptr<const YamlNode> read_yaml_tree(std::string_view text, const std::string& source,
                                               const YamlReadLimits& limits = {});

// Byte offsets of the starts of the lines of a text, to turn the parser's byte columns into
// character columns.
class LineStarts {
 public:
  explicit LineStarts(std::string_view text);
  // The 1-based character column of a 0-based byte column of a 0-based line.
  std::size_t char_column(std::size_t line0, std::size_t byte_column) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
  struct Memo {
    std::size_t line = static_cast<std::size_t>(-1), byte = 0, column = 1;
  };
  mutable Memo memo_;
};

}  // namespace brq_io
