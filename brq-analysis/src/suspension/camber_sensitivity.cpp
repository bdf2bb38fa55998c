#include "suspension/camber_sensitivity.hpp"

#include "brq_analysis/form_finding/cable_state.hpp"
#include "brq_analysis/suspension/suspension_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::suspension {
namespace {

using E = SuspensionError;
using form_finding::EquationTerm;

[[noreturn]] void tangent_failure(AnalysisError::Payload payload) {
  throw E(E::TangentConsumer{AnalysisError(std::move(payload))});
}

}  // namespace

form_finding::Columns camber_sensitivity(const brq_model::Model& working, const CamberNumbering& numbering,
                                         std::span<const std::size_t> nodes, std::span<const double> u_full,
                                         const brq_cable::CatenaryOptions& kernel, std::uint64_t pass) {
  const brq_assembly::DofMap& dofs = numbering.dofs;
  std::vector<brq_model::Vec3> coords;
  for (const brq_model::Node& n : working.nodes) coords.push_back(n.pos);
  std::vector<form_finding::CableStateRecord> cables;
  try {
    cables = form_finding::eval_cables_at_state(working.cable_elements, numbering.index.nodes, coords, u_full, kernel);
  } catch (const cable_static::CableStaticError& e) {
    throw E(E::EquilibriumFailed{pass, e});
  }

  const std::size_t n = dofs.n_free, m = nodes.size();
  brq_solver::CscMatrix tangent;
  std::vector<brq_assembly::Triplet> cable_part;
  try {
    const auto bars = brq_assembly::bar_kinematics(working, numbering.index, numbering.rotations);
    const brq_solver::CscMatrix frame = brq_assembly::assemble_stiffness(
        bars, dofs, brq_assembly::elastic_springs(working, numbering.index));
    tangent = brq_assembly::csc_from_triplets(
        n, form_finding::cable_state_tangent_triplets(frame, cables, numbering.rotations, dofs.map));
    const brq_solver::CscMatrix none{n, std::vector<std::size_t>(n + 1, 0), {}, {}};
    cable_part = form_finding::cable_state_tangent_triplets(none, cables, numbering.rotations, dofs.map);
  } catch (const brq_assembly::AssemblyError& e) {
    tangent_failure(AnalysisError::Assembly(e));
  }
  auto factor = brq_solver::SparseLdlt::factor(tangent);
  if (!factor) tangent_failure(AnalysisError::Solve(factor.error()));

  std::vector<std::vector<EquationTerm>> lift;  // E, one target per column
  for (std::size_t node : nodes) lift.push_back(form_finding::global_translation_terms(dofs, numbering.rotations, node, 2));
  // The cable forces of a unit lift of each target: K_c·E.
  std::vector<double> columns(n * m, 0.0);
  for (std::size_t s = 0; s < m; ++s)
    for (const EquationTerm& term : lift[s])
      for (const brq_assembly::Triplet& t : cable_part)
        if (t.col == term.equation) columns[s * n + t.row] += t.value * term.weight;
  if (n > 0) brq_solver::SparseLdlt::solve_in_place(factor.value(), brq_solver::DenseColumns{columns.data(), n, m});

  form_finding::Columns j(m, std::vector<double>(m, 0.0));
  for (std::size_t s = 0; s < m; ++s) {
    j[s][s] = 1.0;
    for (std::size_t t = 0; t < m; ++t)
      for (const EquationTerm& term : lift[t]) j[s][t] -= term.weight * columns[s * n + term.equation];
  }
  return j;
}

}  // namespace brq_analysis::suspension
