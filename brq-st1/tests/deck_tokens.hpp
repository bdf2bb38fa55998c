// Test helper: the token view of a small text, made by the driver's front end.
#pragma once

#include <memory>
#include <string_view>

#include "brq_st1/driver.hpp"

namespace brq_st1::testing {

inline std::unique_ptr<const driver::FrontEnd> tokens_of(std::string_view text) {
  return driver::front_end(text, ".", driver::St1Par{});
}

}  // namespace brq_st1::testing
