// The error of the fibre section engine.
#pragma once

#include <stdexcept>

namespace brq_fiber::engine {

// Its text is the whole message.
class FiberEngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_fiber::engine
