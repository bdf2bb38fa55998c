// What the steel fire-material constructors (structural, reinforcing, prestressing) return on bad
// input. It carries data only; the Python layer renders its text.
#pragma once

#include <cstdint>
#include <string>

namespace brq_fiber::steel_fire {

struct SteelFireError {
  enum class Kind : std::uint8_t {
    NotFinite = 0,           // `input` is not finite
    NotPositive = 1,         // `input` is not > 0
    PrestressingBeta = 2,    // `beta` lies outside (0, 1]
  };
  Kind kind = Kind::NotFinite;
  std::string input;  // name of the offending input (kinds 0 and 1)
  double beta = 0.0;  // the refused prestressing beta (kind 2)
};

}  // namespace brq_fiber::steel_fire
