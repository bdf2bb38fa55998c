// Always-on guards for programming faults (bad element indices, impossible lengths).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace brq_elements::detail {

inline void check_index(std::size_t i, std::size_t size) {
  if (i >= size) {
    throw std::out_of_range("element index " + std::to_string(i) + " outside 0.." +
                            std::to_string(size - 1));
  }
}

}  // namespace brq_elements::detail
