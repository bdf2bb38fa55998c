// The error of the force-based fibre frame element.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_fiber/engine/fiber_engine_error.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_fiber::frame {

struct FrameElemErrorKinds {
  struct BadInput { std::string message; };
  struct Section { engine::FiberEngineError error; };
  struct SingularFlexibility {};
  struct NotConverged { std::uint64_t iterations = 0; };
  using Detail = std::variant<BadInput, Section, SingularFlexibility, NotConverged>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class FrameElemError : public brq_model::TypedError<FrameElemErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fiber::frame
