// The message of an expected failure, for tests that compare refusal texts.
#pragma once

#include <functional>
#include <string>

namespace test_support {

// what() of the Error that f throws, or "no error".
template <typename Error>
std::string error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace test_support
