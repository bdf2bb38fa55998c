// The error of the fire exposure curves and protection layers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fire::curves {

// Its text is the whole message; the detail says which check failed and with what.
struct CurveErrorKinds {
  struct NoKnots {};
  struct BadKnot { std::uint64_t knot = 0; };         // non-finite, or temperature <= -273 °C
  struct NotIncreasing { std::uint64_t knot = 0; };
  struct BadConvection { double alpha_c = 0.0; };
  struct BadConstant { double temperature = 0.0; };
  struct Relayed { std::string message; };  // known by its message alone
  using Detail = std::variant<NoKnots, BadKnot, NotIncreasing, BadConvection, BadConstant, Relayed>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class CurveError : public brq_model::TypedError<CurveErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fire::curves
