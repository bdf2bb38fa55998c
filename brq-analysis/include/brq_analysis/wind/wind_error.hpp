// The error of every operation of the wind chain; its text begins "wind: ".
#pragma once

#include <stdexcept>

namespace brq_analysis::wind {

// Its text is the whole message.
class WindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_analysis::wind
