// A table of calls that must fail, each with the exact text of its error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"

namespace refusal_table {

// A text equal to this prefix only checks that the message begins with it (validation messages).
inline const std::string kModelError = "model error: ";

struct Refusal {
  const char* name;
  std::function<void()> run;
  std::string text;
};

// Each call must throw `Error` with its text.
template <typename Error = brq_analysis::AnalysisError>
void expect_refusals(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      const std::string what = e.what();
      if (c.text == kModelError)
        EXPECT_EQ(what.rfind(c.text, 0), 0u) << what;
      else
        EXPECT_EQ(what, c.text);
    }
  }
}

}  // namespace refusal_table
