// The error of the fibre mesh builder.
#pragma once

#include <stdexcept>

namespace brq_fiber::mesh {

// Its text is the whole message.
class MeshError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brq_fiber::mesh
