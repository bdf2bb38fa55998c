// The error of the transient thermal solver.
#pragma once

#include <stdexcept>

namespace brq_fire::thermal {

// Its text is the whole message.
class ThermalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_fire::thermal
