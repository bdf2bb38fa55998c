// Numbers read from YAML and JSON text: the grammar is checked first, then the text converted with
// correct rounding by from_chars (locale-independent). No value is ever half-read.
#pragma once

#include <cstdint>
#include <string_view>

namespace brq_io {

enum class NumberStatus {
  Ok,
  Malformed,   // not the grammar's number
  OutOfRange,  // an integer beyond its type, or a real that rounds past the largest double
  Negative,    // a count written with a minus sign
};

template <typename T>
struct NumberRead {
  NumberStatus status = NumberStatus::Malformed;
  T value{};
};

// YAML integers: decimal with an optional sign, or 0x, 0o, 0b followed by digits of that base.
NumberRead<std::int64_t> read_yaml_integer(std::string_view text);
// The same forms, unsigned; "-0" is zero.
NumberRead<std::uint64_t> read_yaml_count(std::string_view text);
// YAML 1.2 reals ([-+]?(.d+|d+(.d*)?)([eE][-+]?d+)?, .inf, -.inf, .nan in three letter cases)
// and the prefixed integer forms. Underflow reads as zero with its sign.
NumberRead<double> read_yaml_real(std::string_view text);
// JSON numbers: -?(0|[1-9]d*)(.d+)?([eE][-+]?d+)?, read as a double.
NumberRead<double> read_json_number(std::string_view text);

}  // namespace brq_io
