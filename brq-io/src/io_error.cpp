// File-format errors and their located texts.
#include "brq_io/io_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

// Kind::Model, and any value outside the enumerators, both get "model error: ".
const char* prefix(IoError::Kind kind) {
  switch (kind) {
    case IoError::Kind::Read: return "read error: ";
    case IoError::Kind::Write: return "write error: ";
    case IoError::Kind::Yaml: return "YAML parse error: ";
    case IoError::Kind::Json: return "JSON error: ";
    case IoError::Kind::Model: break;
  }
  return "model error: ";
}

}  // namespace

// what() carries prefix plus payload, while payload_ keeps the bare text, so an error can be
// rethrown with a new kind or position without doubling the prefix.
IoError::IoError(Kind kind, std::string payload, std::optional<SourcePos> pos)
    : std::runtime_error(prefix(kind) + payload), kind_(kind), payload_(std::move(payload)), pos_(std::move(pos)) {}

std::string located(const std::string& source, const SourcePos& pos) {
  // Gives "source:line:column: keypath", with "(root)" when the key path is empty.
  return brq_model::fmt("{}:{}:{}: {}", source, pos.line, pos.column, pos.key_path.empty() ? "(root)" : pos.key_path);
}

}  // namespace brq_io
