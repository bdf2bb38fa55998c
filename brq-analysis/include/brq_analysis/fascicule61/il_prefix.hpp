// Cumulative integrals of one influence line, total and split by sign, so that the integral over
// any interval costs two binary searches.
#pragma once

#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"

namespace brq_analysis {

// Borrows the line: build it inside one call and drop it before the line goes.
struct IlPrefix {
  // Entry i is the integral from the first abscissa to the i-th one (n entries, the first 0).
  std::vector<double> total;
  std::vector<double> positive;  // the parts where the ordinate is positive (≥ 0 entries)
  std::vector<double> negative;  // the parts where it is negative (≤ 0 entries)
  const InfluenceLine& il;

  explicit IlPrefix(const InfluenceLine& line);

  struct At {
    double total = 0.0;
    double positive = 0.0;
    double negative = 0.0;
  };
  // The three integrals from the first abscissa to x, clamped to the line's ends; NaN for a NaN x.
  At prefix_at(double x) const;

  // (positive, negative) areas of the whole line minus those inside [lo, hi]; the whole areas
  // when lo ≥ hi.
  std::pair<double, double> signed_integrals_excluding(double lo, double hi) const;
};

}  // namespace brq_analysis
