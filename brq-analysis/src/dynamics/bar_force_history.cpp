// Local end forces of one elastic bar from a displacement history: f = K_e·(R·u) per step.
#include <algorithm>
#include <optional>

#include "brq_analysis/dynamics/history_recovery.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"
#include "numbered_model.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::dynamics {

std::vector<BarEndForces> bar_force_history(const brq_model::Model& model,
                                            std::span<const std::vector<double>> history, std::int64_t bar) {
  const detail::NumberedModel nm = detail::number_model(model);
  // The node rotations feed bar_kinematics and are checked below at the two end nodes.
  const auto rotations = brq_assembly::node_rotations(model, nm.index);
  const auto bars = brq_analysis::detail::assembly_step(
      [&] { return brq_assembly::bar_kinematics(model, nm.index, rotations); });
  // Linear search by bar id; when ids repeat, the first kinematics record wins.
  const auto record = std::find_if(bars.begin(), bars.end(), [&](const brq_assembly::BarKinematics& b) {
    return model.bars[b.bar].id == bar;
  });
  if (record == bars.end()) detail::refuse(brq_model::fmt("bar_force_history: unknown bar {}", bar));
  // The plain element relation holds only for a bar without condensation, offsets or turned ends.
  if (!record->releases.steps.empty())
    detail::refuse(brq_model::fmt(
        "bar_force_history: bar {} has ART moment releases — its force recovery needs the condensation-operator "
        "replay (static-pipeline coupling), out of the v1 elastic time-history recovery scope",
        bar));
  if (record->ecc)
    detail::refuse(brq_model::fmt("bar_force_history: bar {} has an eccentric rigid link (EXC) — the node→end "
                                  "transform is out of the v1 elastic time-history recovery scope",
                                  bar));
  if (rotations[record->node_or] || rotations[record->node_ex])
    detail::refuse(brq_model::fmt("bar_force_history: bar {} has a rotated support frame (ROT) at an end node — "
                                  "out of the v1 elastic time-history recovery scope",
                                  bar));
  const std::size_t n_free = nm.dofs.n_free;
  // Every step must have exactly one entry per free DOF; an empty history gives an empty result.
  for (std::size_t k = 0; k < history.size(); ++k)
    if (history[k].size() != n_free)
      detail::refuse(brq_model::fmt("bar_force_history: step {} has {} entries, expected {} free DOFs", k,
                                    history[k].size(), n_free));

  std::array<std::optional<std::size_t>, 12> equations;
  // Maps the six DOFs of each end node to their free-equation indices; a restrained DOF has no
  // equation and stays zero in global.
  for (std::size_t c = 0; c < 6; ++c) {
    equations[c] = nm.dofs.equation(brq_assembly::kDofsPerNode * record->node_or + c);
    equations[6 + c] = nm.dofs.equation(brq_assembly::kDofsPerNode * record->node_ex + c);
  }
  const brq_elements::Mat3& r = record->frame;
  const brq_elements::Mat12& k = *record->k_local;
  std::vector<BarEndForces> out;
  out.reserve(history.size());
  for (const std::vector<double>& u : history) {
    std::array<double, 12> global{};
    for (std::size_t i = 0; i < 12; ++i)
      if (equations[i]) global[i] = u[*equations[i]];
    // Each triple is turned into the bar frame by r, read row-major: local = r·global per triple.
    std::array<double, 12> local{};
    for (std::size_t t = 0; t < 4; ++t)  // four triples: translations and rotations of each end
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) local[3 * t + i] += r[3 * i + j] * global[3 * t + j];
    BarEndForces& f = out.emplace_back();
    // f = k·local with k a row-major 12×12 matrix, giving one BarEndForces per history step in
    // input order.
    for (std::size_t i = 0; i < 12; ++i)
      for (std::size_t j = 0; j < 12; ++j) f[i] += k[12 * i + j] * local[j];
  }
  return out;
}

}  // namespace brq_analysis::dynamics
