// Influence lines and carriageways shared by the road-traffic tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "error_text.hpp"
#include "line_fixtures.hpp"

namespace traffic_fixtures {

using line_fixtures::line_of;
using line_fixtures::midspan_moment;

// Positive area 10 over [0, 10], negative area −4 over [10, 12].
inline brq_analysis::InfluenceLine plus_ten_minus_four() { return line_of({0.0, 10.0, 12.0}, {2.0, 0.0, -4.0}); }

// The tag of the TrafficError that f throws; -1 for none.
inline int variant_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const brq_analysis::traffic::TrafficError& e) {
    return e.variant();
  }
  return -1;
}

// A call that must fail with this tag and text; `prefix` only checks the beginning of the text.
struct Refusal {
  const char* name;
  std::function<void()> run;
  int variant;
  std::string text;
  bool prefix = false;
};

inline void expect_refusals(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(variant_of(c.run), c.variant);
    const std::string text = test_support::error_text<brq_analysis::traffic::TrafficError>(c.run);
    EXPECT_EQ(c.prefix ? text.substr(0, c.text.size()) : text, c.text);
  }
}

}  // namespace traffic_fixtures
