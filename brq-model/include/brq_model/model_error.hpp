// The model's error type: the text is the whole message.
#pragma once

#include <stdexcept>
#include <string>

namespace brq_model {

class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_model
