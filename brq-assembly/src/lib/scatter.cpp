// Equivalent nodal loads of one bar into the bar's record and the nodal vector.
#include "bar_load_scatter.hpp"
#include "brq_assembly/load_vectors.hpp"

namespace brq_assembly {

void detail::scatter_bar_load(std::vector<double>& full, brq_elements::Vec12& equiv, const BarKinematics& bar,
                              const brq_elements::Vec12& f, std::size_t dofs_per_node, bool apply_ecc) {
  const brq_elements::Vec12 fc = bar.releases.steps.empty() ? f : bar.releases.apply_vec(f);
  for (std::size_t k = 0; k < 12; ++k) equiv[k] += fc[k];

  // Local to global block by block: g = Rᵀ·f for each 3-block.
  const brq_elements::Mat3& r = bar.frame;
  brq_elements::Vec12 g{};
  for (std::size_t blk = 0; blk < 4; ++blk)
    for (std::size_t i = 0; i < 3; ++i)
      g[3 * blk + i] = r[i] * fc[3 * blk] + r[3 + i] * fc[3 * blk + 1] + r[6 + i] * fc[3 * blk + 2];

  // End loads reach the nodes through the rigid links: Tᵀ·g.
  if (apply_ecc && bar.ecc) g = brq_elements::end_to_node(*bar.ecc, g);

  for (std::size_t k = 0; k < 6; ++k) {
    full.at(dofs_per_node * bar.node_or + k) += g[k];
    full.at(dofs_per_node * bar.node_ex + k) += g[6 + k];
  }
}

void scatter_bar_equiv(std::vector<double>& full, std::vector<brq_elements::Vec12>& bar_equiv,
                       const BarKinematics& bar, const brq_elements::Vec12& f, std::size_t dofs_per_node,
                       bool apply_ecc) {
  detail::scatter_bar_load(full, bar_equiv.at(bar.bar), bar, f, dofs_per_node, apply_ecc);
}

}  // namespace brq_assembly
