// The public triplet build over the ordered-stream builder.
#include "brq_assembly/triplets.hpp"

#include "brq_model/number_text.hpp"
#include "csc_build.hpp"

namespace brq_assembly {

brq_solver::CscMatrix csc_from_triplets(std::size_t n, std::span<const Triplet> triplets) {
  for (const Triplet& t : triplets) {
    if (t.row >= n || t.col >= n)
      throw AssemblyError::sparse_build(
          brq_model::fmt("entry ({}, {}) outside a matrix of order {}", t.row, t.col, n));
  }
  return detail::build_csc(n, [&](auto&& sink) {
    for (const Triplet& t : triplets) sink(t.row, t.col, t.value);
  });
}

}  // namespace brq_assembly
