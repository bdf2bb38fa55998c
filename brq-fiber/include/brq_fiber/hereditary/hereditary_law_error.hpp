// The error of the hysteretic fibre laws.
#pragma once

#include <stdexcept>

namespace brq_fiber::hereditary {

// Its text is the whole message.
class HereditaryLawError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_fiber::hereditary
