// Compressed-column matrix from a list of (row, column, value) triplets.
//
// Entries at the same position are summed in list order and a sum that cancels stays stored as an
// explicit zero, so lists with the same positions always give the same structure: a tangent
// written into a fixed list keeps one symbolic analysis for every later factorisation.
#pragma once

#include <cstddef>
#include <span>

#include "brq_solver/csc_matrix.hpp"

namespace brq_assembly {

struct Triplet {
  std::size_t row = 0;
  std::size_t col = 0;
  double value = 0.0;
  friend bool operator==(const Triplet&, const Triplet&) = default;
};

// Square matrix of order n, rows ascending within each column. Throws AssemblyError SparseBuild
// ("sparse build failed: {}") for an entry outside the matrix or an order beyond the index range,
// brq_model::OutOfMemory for a failed allocation.
brq_solver::CscMatrix csc_from_triplets(std::size_t n, std::span<const Triplet> triplets);

}  // namespace brq_assembly
