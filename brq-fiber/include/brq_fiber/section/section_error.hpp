// The error of the composite section integration.
#pragma once

#include <stdexcept>

namespace brq_fiber::section {

// Its text is the whole message.
class SectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_fiber::section
