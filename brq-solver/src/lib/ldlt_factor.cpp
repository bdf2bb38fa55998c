// Pivots and inertia of an LDLᵀ factor.
#include "brq_solver/factors.hpp"
#include "matrix_checks.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver {

// Reads D in the factor's column order. In the simplicial layout it is each column's first stored
// value. In the supernodal layout it is the diagonal of each dense column-major block, whose
// leading dimension is the block's row count.
std::vector<double> LdltFactor::d_values() const {
  const detail::SymbolicStructure& s = detail::factor_structure(symbolic, values.size());
  std::vector<double> d;
  d.reserve(s.n);
  if (s.layout == FactorLayout::Simplicial) {
    for (std::size_t j = 0; j < s.n; ++j) d.push_back(values[s.col_start[j]]);
    return d;
  }
  for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
    const auto ncols = s.super_first[sn + 1] - s.super_first[sn];
    const auto nrows = s.row_start[sn + 1] - s.row_start[sn];
    const double* block = values.data() + s.value_start[sn];
    // Entry (c, c) of a block with nrows rows sits at c + c·nrows; for example, c = 2 and nrows =
    // 5 give offset 12.
    for (detail::Index c = 0; c < ncols; ++c) d.push_back(block[c + c * nrows]);
  }
  return d;
}

// Counts the signs of D, which for an LDLᵀ factor match the signs of the matrix's eigenvalues.
Inertia LdltFactor::inertia() const {
  Inertia counts;
  for (double d : d_values()) {
    if (d < 0.0) {
      ++counts.negative;
    } else if (d > 0.0) {
      ++counts.positive;
    } else {
      ++counts.zero;  // 0.0 or NaN
    }
  }
  return counts;
}

}  // namespace brq_solver
