// The text of the wind error a call throws, or "no error".
#pragma once

#include <functional>
#include <string>

#include "brq_analysis/wind/wind_error.hpp"

namespace wind_testing {

inline std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const brq_analysis::wind::WindError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace wind_testing
