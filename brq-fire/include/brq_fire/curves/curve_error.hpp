// The error of the fire exposure curves and protection layers.
#pragma once

#include <stdexcept>

namespace brq_fire::curves {

// Its text is the whole message.
class CurveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_fire::curves
