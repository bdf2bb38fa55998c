// Dense Gaussian elimination for the cell systems, row-major n x n.
#pragma once

#include <vector>

namespace brq_thinwall {

enum class Pivoting { None, Partial };  // partial: largest magnitude, earliest row on a tie

// Throws SingularTorsion when a pivot is below 1e-300 in magnitude or not finite.
std::vector<double> solve_dense(std::vector<double> m, std::vector<double> rhs, Pivoting pivoting);

}  // namespace brq_thinwall
