// Whether a few linear equations A·r = b (many unknowns, few rows) have a solution with every
// unknown in its interval: the first phase of a bounded-variable simplex, whose multipliers at
// its end prove that there is none (Farkas).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace brq_analysis::nonlinear {

struct BoxFeasibility {
  bool settled = false;     // false when the pivot allowance ran out (nothing is proved)
  double shortfall = 0.0;   // Σ|b − A·r| at the end: 0 when a solution was found
  std::vector<double> r;    // the point reached, inside the box
  // y, one per row. At the end, bᵀy − Σᵢ max over [loᵢ, hiᵢ] of rᵢ·(aᵢᵀy) equals the shortfall:
  // when it is positive, no point of the box solves the equations.
  std::vector<double> multipliers;
};

// `columns` holds column i at [i·rows, (i + 1)·rows); bounds may be infinite, loᵢ ≤ hiᵢ.
BoxFeasibility box_feasibility(std::size_t rows, std::span<const double> columns, std::span<const double> lo,
                               std::span<const double> hi, std::span<const double> b);

}  // namespace brq_analysis::nonlinear
