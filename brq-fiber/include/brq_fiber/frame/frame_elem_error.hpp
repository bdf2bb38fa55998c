// The error of the force-based fibre frame element.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_fiber/engine/fiber_engine_error.hpp"

namespace brq_fiber::frame {

class FrameElemError : public std::runtime_error {
 public:
  struct BadInput { std::string message; };
  struct Section { engine::FiberEngineError error; };
  struct SingularFlexibility {};
  struct NotConverged { std::uint64_t iterations = 0; };
  using Detail = std::variant<BadInput, Section, SingularFlexibility, NotConverged>;

  explicit FrameElemError(Detail detail);

  const Detail& detail() const noexcept { return detail_; }

 private:
  Detail detail_;
};

}  // namespace brq_fiber::frame
