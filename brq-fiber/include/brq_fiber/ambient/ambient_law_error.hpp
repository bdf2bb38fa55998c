// The error of the ambient material-law constructors.
#pragma once

#include <stdexcept>

namespace brq_fiber::ambient {

// Its text is the whole message.
class AmbientLawError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_fiber::ambient
