// Global geometric stiffness for given bar axial forces.
#include <stdexcept>

#include "bar_dofs.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_elements/geometric.hpp"
#include "csc_build.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_assembly {

// Returns a fresh vector of blocks.
std::vector<brq_elements::Mat12> geometric_blocks(std::span<const BarKinematics> bars,
                                                  std::span<const double> axial, const NodeRotations& rotations) {
  std::vector<brq_elements::Mat12> kg;
  geometric_blocks(bars, axial, rotations, kg);
  return kg;
}

// The axial forces are indexed by bar.bar, not by position, so they must reach every bar's id.
// Each block is condensed by the releases in the local frame, turned to global, moved through the
// eccentric links, and then through the nodal rotations; each step takes the previous one's
// output. kg is sized first so that every parallel index writes only its own slot.
void geometric_blocks(std::span<const BarKinematics> bars, std::span<const double> axial,
                      const NodeRotations& rotations, std::vector<brq_elements::Mat12>& kg) {
  if (axial.size() < bars.size())
    throw std::invalid_argument("assemble_geometric: fewer axial forces than bars");
  kg.resize(bars.size());
  brq_model::parallel_for_ordered(bars.size(), 1, [&](std::size_t b) {
    const BarKinematics& bar = bars[b];
    if (bar.bar >= axial.size()) throw std::out_of_range("assemble_geometric: no axial force for a bar");
    // Built from −N: a compressed bar gives the positive block.
    brq_elements::Mat12 k = brq_elements::geometric_stiffness(-axial[bar.bar], bar.length);
    k = bar.releases.congruence12(k);
    k = brq_elements::transform_to_global(k, bar.frame);
    if (bar.ecc) k = brq_elements::congruence12(k, brq_elements::link_transform(*bar.ecc));
    kg[b] = apply_nodal_rot(k, rotations, bar.node_or, bar.node_ex);
  });
}

brq_solver::CscMatrix assemble_geometric(std::span<const BarKinematics> bars, const DofMap& dofs,
                                         std::span<const double> axial, const NodeRotations& rotations) {
  // The blocks are computed once, because the builder runs every chunk twice: once to count and
  // once to store.
  const std::vector<brq_elements::Mat12> kg = geometric_blocks(bars, axial, rotations);
  const std::size_t chunks = detail::chunk_count(bars.size());
  return detail::build_csc_chunked(dofs.n_free, chunks, [&](std::size_t c, auto&& sink) {
    // Chunk c covers bars [size·c/chunks, size·(c+1)/chunks). For example, 10 bars in 3 chunks
    // give 0–2, 3–5 and 6–9.
    for (std::size_t b = bars.size() * c / chunks; b < bars.size() * (c + 1) / chunks; ++b)
      detail::emit_element(kg[b], detail::bar_equations(bars[b], dofs), sink);
  });
}

}  // namespace brq_assembly
