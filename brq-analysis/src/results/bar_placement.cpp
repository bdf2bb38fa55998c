// Node displacements turned into a bar's end displacements.
#include "brq_analysis/results/bar_placement.hpp"

namespace brq_analysis {

// Each of the four 3-vector blocks of the end displacements (the two ends' translations and
// rotations) is turned by the row-major frame: out[3b+i] = Σj frame[3i+j]·ends[3b+j]. With rigid
// links the node displacements are first carried to the bar ends.
brq_elements::Vec12 local_end_displacements(const brq_elements::Mat3& frame,
                                            const std::optional<brq_elements::RigidLinks>& ecc,
                                            const brq_elements::Vec12& d) {
  const brq_elements::Vec12 ends = ecc ? brq_elements::node_to_end(*ecc, d) : d;
  brq_elements::Vec12 out{};
  for (std::size_t block = 0; block < 4; ++block)
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) out[3 * block + i] += frame[3 * i + j] * ends[3 * block + j];
  return out;
}

brq_elements::Vec12 local_end_displacements(const BarPlacement& bar, std::span<const double> u_full) {
  brq_elements::Vec12 d;
  // The full vector holds six entries per node, so node n occupies u_full[6n] to u_full[6n+5]; the
  // origin node's fill d[0..5], the extremity's d[6..11].
  const std::size_t o = 6 * bar.node_or, e = 6 * bar.node_ex;
  for (std::size_t k = 0; k < 6; ++k) {
    d[k] = u_full[o + k];
    d[6 + k] = u_full[e + k];
  }
  return local_end_displacements(bar.frame, bar.ecc, d);
}

}  // namespace brq_analysis
