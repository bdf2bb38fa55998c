/*
 * Builds the camber sensitivity matrix J for a cabled deck at a converged dead-load state.
 * camber_sensitivity evaluates the cables at the given displacements and assembles the coupled
 * frame-plus-cable tangent. It then fills one right-hand column per target: the cable-only
 * triplets times that target's vertical lift terms, plus a forward-difference change in the
 * frame's out-of-balance as the node is raised. One LDLT factorisation solves all columns, and
 * each solved column is projected back onto the lift terms and subtracted from the identity. The
 * CamberNumbering stays fixed throughout, so raised copies of the model reuse its equations and
 * rotations.
 */
#include "suspension/camber_sensitivity.hpp"

#include "brq_analysis/form_finding/cable_state.hpp"
#include "brq_analysis/suspension/suspension_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::suspension {
namespace {

using E = SuspensionError;
using form_finding::EquationTerm;

// Wraps an assembly or factorisation payload as a TangentConsumer suspension error and never
// returns.
[[noreturn]] void tangent_failure(AnalysisError::Payload payload) {
  throw E(E::TangentConsumer{AnalysisError(std::move(payload))});
}

// The displacements on the free equations, in each node's support frame.
std::vector<double> free_values(const CamberNumbering& numbering, std::span<const double> u_full) {
  // The map holds six components per node, and components without an equation are skipped, so the
  // result has exactly n_free entries.
  std::vector<double> u(numbering.dofs.n_free, 0.0);
  for (std::size_t k = 0; k < numbering.dofs.map.size(); ++k) {
    const auto eq = numbering.dofs.map[k];
    if (!eq) continue;
    const std::size_t node = k / 6, c = k % 6;
    if (const auto& r = numbering.rotations[node]) {
      // With a rotation r, local component c sums r[6g+c] times global component g for g = 0..5,
      // so it takes column c of r.
      for (std::size_t g = 0; g < 6; ++g) u[*eq] += (*r)[6 * g + c] * u_full[6 * node + g];
    } else {
      u[*eq] = u_full[k];
    }
  }
  return u;
}

// The frame's out-of-balance K_f(X)·u − f(X) at fixed displacements u, over the free equations,
// on the geometry X of `model`. Only its change with X is used: a raised node turns its bars, and
// the frame carries the loads at the displaced state along the turned bars.
std::vector<double> frame_out_of_balance(const brq_model::Model& model, const CamberNumbering& numbering,
                                         std::span<const brq_assembly::SpringTriplet> springs,
                                         std::span<const double> u) {
  // Bars and loads are rebuilt from `model`'s current positions on each call, so a raised node
  // changes both bar directions and assembled loads while the equation numbering stays the same.
  const auto bars = brq_assembly::bar_kinematics(model, numbering.index, numbering.rotations);
  const brq_solver::CscMatrix k = brq_assembly::assemble_stiffness(bars, numbering.dofs, springs);
  // Only the first load case is read; the camber driver refuses models that do not have exactly
  // one.
  std::vector<double> r = brq_assembly::assemble_loads(model.load_cases.front(), numbering.index, bars,
                                                       numbering.dofs, numbering.rotations)
                              .rhs;
  // Starts from −f and adds K·u column by column, giving K·u − f; e.g. a single entry 2 at (0,0),
  // u = [0.5] and f = [3] give r = [−2].
  for (double& v : r) v = -v;
  for (std::size_t c = 0; c < k.n; ++c)
    for (std::size_t p = k.colptr[c]; p < k.colptr[c + 1]; ++p) r[k.rowind[p]] += k.values[p] * u[c];
  return r;
}

}  // namespace

form_finding::Columns camber_sensitivity(const brq_model::Model& working, const CamberNumbering& numbering,
                                         std::span<const std::size_t> nodes, std::span<const double> u_full,
                                         const brq_cable::CatenaryOptions& kernel, double step, std::uint64_t pass) {
  const brq_assembly::DofMap& dofs = numbering.dofs;
  std::vector<brq_model::Vec3> coords;
  for (const brq_model::Node& n : working.nodes) coords.push_back(n.pos);
  std::vector<form_finding::CableStateRecord> cables;
  try {
    // A cable kernel failure here is reported as failed equilibrium at this `pass`, not as a
    // tangent failure.
    cables = form_finding::eval_cables_at_state(working.cable_elements, numbering.index.nodes, coords, u_full, kernel);
  } catch (const cable_static::CableStaticError& e) {
    throw E(E::EquilibriumFailed{pass, e});
  }

  const std::size_t n = dofs.n_free, m = nodes.size();
  std::vector<std::vector<EquationTerm>> lift;  // E, one target per column
  // Component 2 is the global vertical translation; each target's lift arrives as a list of
  // (equation, weight) terms through that node's rotation.
  for (std::size_t node : nodes) lift.push_back(form_finding::global_translation_terms(dofs, numbering.rotations, node, 2));
  // The out-of-balance forces of a unit lift of each target at the converged displacements: the
  // cables' K_c·E, and the frame's change along its turned bars (by a forward difference).
  std::vector<double> columns(n * m, 0.0);
  brq_solver::CscMatrix tangent;
  try {
    const auto springs = brq_assembly::elastic_springs(working, numbering.index);
    const auto bars = brq_assembly::bar_kinematics(working, numbering.index, numbering.rotations);
    const brq_solver::CscMatrix frame = brq_assembly::assemble_stiffness(bars, dofs, springs);
    tangent = brq_assembly::csc_from_triplets(
        n, form_finding::cable_state_tangent_triplets(frame, cables, numbering.rotations, dofs.map));
    // An n×n matrix with no stored entries, so the triplets built on it carry the cable
    // contribution K_c alone.
    const brq_solver::CscMatrix none{n, std::vector<std::size_t>(n + 1, 0), {}, {}};
    const auto cable_part = form_finding::cable_state_tangent_triplets(none, cables, numbering.rotations, dofs.map);
    // Sparse product K_c·E: a triplet adds to column s when its column matches an equation in
    // target s's lift, scaled by that term's weight.
    for (std::size_t s = 0; s < m; ++s)
      for (const EquationTerm& term : lift[s])
        for (const brq_assembly::Triplet& t : cable_part)
          if (t.col == term.equation) columns[s * n + t.row] += t.value * term.weight;

    const std::vector<double> u = free_values(numbering, u_full);
    // The same displacements u and springs serve the base and raised states, so the difference
    // reflects only the changed geometry.
    const std::vector<double> base = frame_out_of_balance(working, numbering, springs, u);
    brq_model::Model raised = working;
    for (std::size_t s = 0; s < m; ++s) {
      // Raises one target at a time on the copy and restores it immediately, so each column
      // differences a single node's lift; e.g. with step 1e-5, a change of 3e-4 in one entry adds
      // 30 to that column.
      double& z = raised.nodes[nodes[s]].pos.z;
      const double z0 = z;
      z += step;
      const std::vector<double> moved = frame_out_of_balance(raised, numbering, springs, u);
      z = z0;
      for (std::size_t i = 0; i < n; ++i) columns[s * n + i] += (moved[i] - base[i]) / step;
    }
  } catch (const brq_assembly::AssemblyError& e) {
    tangent_failure(AnalysisError::Assembly(e));
  }
  // One factorisation serves all m columns; a failure is reported through the Solve payload.
  auto factor = brq_solver::SparseLdlt::factor(tangent);
  if (!factor) tangent_failure(AnalysisError::Solve(factor.error()));
  // With no free equations there is nothing to solve, and the column buffer is empty.
  if (n > 0) brq_solver::SparseLdlt::solve_in_place(factor.value(), brq_solver::DenseColumns{columns.data(), n, m});

  // j[s] is the column for target camber s, and entry t is target t's deviation response: 1 on the
  // diagonal minus target t's lift applied to solved column s. If K_c·E + G were zero, every
  // column would stay a unit vector and J = I.
  form_finding::Columns j(m, std::vector<double>(m, 0.0));
  for (std::size_t s = 0; s < m; ++s) {
    j[s][s] = 1.0;
    for (std::size_t t = 0; t < m; ++t)
      for (const EquationTerm& term : lift[t]) j[s][t] -= term.weight * columns[s * n + term.equation];
  }
  return j;
}

}  // namespace brq_analysis::suspension
