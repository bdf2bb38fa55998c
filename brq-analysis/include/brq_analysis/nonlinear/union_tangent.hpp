// The P-Delta tangent K − KG on the union of the elastic pattern and the geometric template,
// rewritten in place from the two matrices: no triplet list, no slot copy, no second summation.
#pragma once

#include <cstddef>
#include <vector>

#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::nonlinear {

// Holds the values a fresh triplet build of K's entries followed by one −KG slot per template
// entry would give (FixedPatternMatrix over that list), bit for bit: at each stored entry
// −0.0 + k + (−kg), the absent term left out.
class UnionTangent {
 public:
  // k and templ: square CSC matrices of the same order, rows ascending without duplicates in
  // every column (as the assembly builds them). Throws std::invalid_argument otherwise.
  UnionTangent(const brq_solver::CscMatrix& k, const brq_solver::CscMatrix& templ);

  // k with the structure given at construction, kg with the template's. Throws
  // std::invalid_argument when a value count differs from it.
  const brq_solver::CscMatrix& refill(const brq_solver::CscMatrix& k, const brq_solver::CscMatrix& kg);
  const brq_solver::CscMatrix& matrix() const { return matrix_; }

 private:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  brq_solver::CscMatrix matrix_;
  std::vector<std::size_t> from_k_, from_kg_;  // per stored entry: its position in k, in kg, or kAbsent
  std::size_t k_count_ = 0, kg_count_ = 0;
};

}  // namespace brq_analysis::nonlinear
