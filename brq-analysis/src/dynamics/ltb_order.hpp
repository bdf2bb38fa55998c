// The dense-size guard of the reduced lateral-torsional problem.
#pragma once

#include <cstddef>

namespace brq_analysis::dynamics::detail {

// Refuses a member of n_elem reduced elements whose order 4·(n_elem + 1) exceeds
// kMaxDenseEigenOrder, before anything is allocated.
void check_ltb_order(std::size_t n_elem);

}  // namespace brq_analysis::dynamics::detail
