// Small sampled influence lines for the query and pattern tests.
#pragma once

#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"

namespace line_fixtures {

// Load nodes 1, 2, … at the given abscissae.
inline brq_analysis::InfluenceLine line_of(std::vector<double> x, std::vector<double> v) {
  brq_analysis::InfluenceLine line;
  for (std::size_t i = 0; i < x.size(); ++i) line.load_nodes.push_back(i + 1);
  line.x = std::move(x);
  line.values = std::move(v);
  return line;
}

// Mid-span bending moment of a 20 m simply supported span (kN·m per kN): 0, 5, 0 at 0, 10, 20 m;
// positive area 50.
inline brq_analysis::InfluenceLine midspan_moment() { return line_of({0.0, 10.0, 20.0}, {0.0, 5.0, 0.0}); }

// 0 → 2 → −1 over x = 0, 1, 3, with a jump at x = 3 to 4 and a last sample at 5.
inline brq_analysis::InfluenceLine zigzag() {
  return line_of({0.0, 1.0, 3.0, 3.0, 5.0}, {0.0, 2.0, -1.0, 4.0, 0.0});
}

}  // namespace line_fixtures
