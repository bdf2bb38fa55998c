// Inertia forces of a rigid ground motion: −M·r·a_g per sample.
#include <string>

#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"
#include "numbered_model.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::dynamics {

// Forms one force row per acceleration sample. M·r, where r is the rigid-body influence vector of
// direction dir, is computed once, and each row is that vector scaled by −a. An empty accel gives
// an empty history.
ForceHistory seismic_force_history(const brq_model::Model& model, std::size_t dir, std::span<const double> accel) {
  // Only the six global directions 0 to 5 are accepted, and the check runs before the model is
  // numbered or anything is assembled.
  if (dir >= 6)
    detail::refuse(brq_model::fmt("seismic_force_history dir={} must be a global direction in 0..6", dir));
  const detail::NumberedModel nm = detail::number_model(model);
  // The mass is dense: its order is bounded before it is allocated.
  detail::check_dense_order(nm.dofs.n_free, "seismic_force_history: dense mass matrix of order {} exceeds the limit of {}");
  using brq_analysis::detail::assembly_step;
  // The node rotations are computed once and shared by the bar kinematics, the mass assembly and
  // the influence vector, so all three work in the same nodal frames.
  const auto rotations = brq_assembly::node_rotations(model, nm.index);
  const auto bars = assembly_step([&] { return brq_assembly::bar_kinematics(model, nm.index, rotations); });
  const DenseMatrix mass = assembly_step([&] { return brq_assembly::assemble_mass(bars, nm.dofs, rotations); });
  const std::vector<double> r = rigid_body_influence(model.nodes, nm.index, nm.dofs, rotations, dir);
  // m = M·r is the same for every sample, so each row is m scaled: m = [2, 4] with a = 0.5 gives
  // the row [−1, −2].
  const std::vector<double> m = matvec(mass, r);
  ForceHistory out;
  out.reserve(accel.size());
  for (const double a : accel) {
    std::vector<double>& row = out.emplace_back(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) row[i] = -(m[i] * a);
  }
  return out;
}

}  // namespace brq_analysis::dynamics
