// The file-format error: "read error: {}", "YAML parse error: {}", "JSON error: {}", "model error: {}".
#pragma once

#include <stdexcept>

namespace brq_io {

// Its text is the whole message.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_io
