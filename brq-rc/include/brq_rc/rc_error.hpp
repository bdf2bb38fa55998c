// The error of the reinforced-concrete section and rebar layout.
#pragma once

#include <stdexcept>

namespace brq_rc {

// Its text is the whole message.
class RcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_rc
