// A sinusoidal force on one free degree of freedom.
#include <cmath>

#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"
#include "numbered_model.hpp"
#include "zero_rows.hpp"

namespace brq_analysis::dynamics {

ForceHistory harmonic_force_history(const brq_model::Model& model, std::int64_t node, std::size_t comp,
                                    std::uint64_t nsteps, double amplitude, double omega, double dt) {
  // Only comp values 0 to 5 are accepted. The full index is kDofsPerNode times the node position
  // plus comp, so a larger comp would land on the next node.
  if (comp >= 6)
    detail::refuse(brq_model::fmt(
        "harmonic_force_history: comp {} must be a DOF in 0..6 (full_dof would alias the next node)", comp));
  const detail::NumberedModel nm = detail::number_model(model);
  const auto found = nm.index.nodes.find(node);
  if (found == nm.index.nodes.end()) detail::refuse(brq_model::fmt("harmonic_force_history: missing node {}", node));
  // An empty equation means the DOF is restrained and has no free row.
  const auto equation = nm.dofs.equation(brq_assembly::kDofsPerNode * found->second + comp);
  if (!equation)
    detail::refuse(brq_model::fmt("harmonic_force_history: DOF (node {}, comp {}) is blocked", node, comp));
  const double phase_step = omega * dt;
  // Every row starts at zero, and only the chosen equation's column is filled below.
  ForceHistory out = detail::zero_rows({"harmonic_force_history", "nsteps", nsteps}, nm.dofs.n_free);
  // Row k gets amplitude·sin(ωΔt·k), so row 0 is always zero. For example, ω = π and dt = 0.5 give
  // a phase step of π/2 and values of about 0, A, 0, −A.
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k][*equation] = amplitude * std::sin(phase_step * static_cast<double>(k));
  return out;
}

}  // namespace brq_analysis::dynamics
