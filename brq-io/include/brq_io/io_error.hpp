// The file-format error: "read error: {}", "write error: {}", "YAML parse error: {}", "JSON error: {}",
// "model error: {}".
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace brq_io {

// Where in a source text a value stands: 1-based line and column (columns count characters) and
// the key path that leads to it ("load_cases[0].loads[2].fx").
struct SourcePos {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string key_path;
  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

// Its display text (what()) is the variant's prefix followed by the payload.
class IoError : public std::runtime_error {
 public:
  enum class Kind { Read, Yaml, Json, Model, Write };

  static IoError read(std::string payload) { return IoError(Kind::Read, std::move(payload), std::nullopt); }
  static IoError write(std::string payload) { return IoError(Kind::Write, std::move(payload), std::nullopt); }
  static IoError yaml(std::string payload) { return IoError(Kind::Yaml, std::move(payload), std::nullopt); }
  static IoError json(std::string payload, std::optional<SourcePos> pos = std::nullopt) {
    return IoError(Kind::Json, std::move(payload), std::move(pos));
  }
  // A check of the file formats failed; `pos` locates the record it concerns, when known.
  static IoError model(std::string payload, std::optional<SourcePos> pos = std::nullopt) {
    return IoError(Kind::Model, std::move(payload), std::move(pos));
  }

  Kind kind() const noexcept { return kind_; }
  const std::string& payload() const noexcept { return payload_; }
  const std::optional<SourcePos>& position() const noexcept { return pos_; }

 private:
  IoError(Kind kind, std::string payload, std::optional<SourcePos> pos);

  Kind kind_;
  std::string payload_;
  std::optional<SourcePos> pos_;
};

// "{source}:{line}:{column}: {key path}", the located part of reader messages and error notes.
std::string located(const std::string& source, const SourcePos& pos);

}  // namespace brq_io
