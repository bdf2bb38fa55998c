// Tables of bad inputs: each case must throw `Error` with exactly the expected text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace brq_fiber::testing {

struct FailureCase {
  const char* expected;
  std::function<void()> run;
};

template <typename Error>
void expect_failures(std::initializer_list<FailureCase> cases) {
  for (const FailureCase& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no error, expected: " << c.expected;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.expected);
    }
  }
}

}  // namespace brq_fiber::testing
