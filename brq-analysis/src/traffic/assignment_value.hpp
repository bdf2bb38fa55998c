// The value of the best partial one-to-one assignment of the rows of a square gain matrix to its
// columns, in O(n³), for matrices too large for the exhaustive search.
#pragma once

#include <vector>

namespace brq_analysis::traffic::detail {

// The same value as en_best_lane_assignment::rec on the whole matrix, its sum formed in the same
// order (last row first); NaN gains are never taken, as there.
double best_assignment_value(const std::vector<std::vector<double>>& gains, bool maximise);

}  // namespace brq_analysis::traffic::detail
