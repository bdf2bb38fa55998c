/*
 * Links the cable kernel to frame assembly during form finding. eval_cables_at_state resolves each
 * cable's anchor ids to node positions and evaluates every cable at one full displacement vector.
 * cable_state_tangent_triplets appends each cable's translational 12×12 block to the frame
 * stiffness triplets. add_force_at_node and global_translation_terms convert between global
 * translations and the rotated nodal DOF frames. Full vectors hold six DOFs per node with
 * translations first, and an equation map gives each full DOF its free equation, or none when it
 * is blocked.
 */
#include "brq_analysis/form_finding/cable_state.hpp"

#include <stdexcept>

#include "brq_analysis/cable_static/cable_forces.hpp"
#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::form_finding {
namespace {

// Throws invalid_argument when the anchor id is absent or its stored position falls outside the
// coordinate list.
std::size_t position_of(const std::unordered_map<brq_model::Id, std::size_t>& node_positions,
                        brq_model::Id node, std::size_t node_count) {
  const auto it = node_positions.find(node);
  if (it == node_positions.end() || it->second >= node_count)
    throw std::invalid_argument(brq_model::fmt("cable anchor node {} is not in the model", node));
  return it->second;
}

}  // namespace

std::vector<CableStateRecord> eval_cables_at_state(
    std::span<const brq_model::CableElement> cables,
    const std::unordered_map<brq_model::Id, std::size_t>& node_positions,
    std::span<const brq_model::Vec3> coords, std::span<const double> u_full,
    const brq_cable::CatenaryOptions& kernel) {
  // Six entries per node are required: a 4-node model needs at least 24, and a longer vector is
  // accepted.
  if (u_full.size() < 6 * coords.size())
    throw std::invalid_argument(brq_model::fmt(
        "displacement vector has length {} but the model has {} full DOFs (6 per node)",
        u_full.size(), 6 * coords.size()));
  std::vector<cable_static::CableSetup> setups;
  setups.reserve(cables.size());
  for (const brq_model::CableElement& c : cables) {
    cable_static::CableSetup s;
    s.id = c.id;
    s.n1 = position_of(node_positions, c.n1, coords.size());
    s.n2 = position_of(node_positions, c.n2, coords.size());
    s.l0 = c.l0;
    s.ea = c.ea;
    s.w = c.w;
    setups.push_back(std::move(s));
  }
  cable_static::CableSolutions solved;
  // A failure in a single cable is rethrown as CableStaticError carrying that cable and its kernel
  // error, so callers handle one exception type.
  try {
    solved = cable_static::eval_cables(coords, setups, u_full, kernel);
  } catch (const cable_static::CableFailure& f) {
    throw cable_static::CableStaticError(cable_static::CableStaticError::CableKernel{f.cable, f.error});
  }
  std::vector<CableStateRecord> out;
  out.reserve(setups.size());
  // Records follow the cable order, and solved is read by the same index as setups.
  for (std::size_t i = 0; i < setups.size(); ++i) out.push_back({setups[i].n1, setups[i].n2, solved[i]});
  return out;
}

std::vector<brq_assembly::Triplet> cable_state_tangent_triplets(
    const brq_solver::CscMatrix& frame, std::span<const CableStateRecord> records,
    const brq_assembly::NodeRotations& rotations,
    std::span<const std::optional<std::size_t>> equations) {
  // Cable entries are appended as separate triplets, often at (row, col) pairs the frame already
  // holds.
  std::vector<brq_assembly::Triplet> out = nonlinear::csc_triplets(frame, 1.0);
  out.reserve(out.size() + 36 * records.size());
  // Local 0..2 and 6..8 are the two ends' translations in the 12×12 block. Rotational DOFs get no
  // cable stiffness.
  static constexpr std::array<std::size_t, 6> kLocal{0, 1, 2, 6, 7, 8};
  for (const CableStateRecord& rec : records) {
    // Both anchors are checked so that every full() index below stays inside rotations and
    // equations.
    const std::size_t limit = std::max(rec.n1, rec.n2);
    if (limit >= rotations.size() || 6 * limit + 6 > equations.size())
      throw std::invalid_argument(
          brq_model::fmt("cable anchor position {} lies beyond the model's nodes", limit));
    const brq_elements::Mat12 m = cable_static::rotated_cable_block(rec.forces, rotations, rec.n1, rec.n2);
    // Maps a local block index to its full DOF. Example: local 7 becomes 6·n2 + 1, the second
    // end's y translation.
    auto full = [&](std::size_t local) { return 6 * (local < 6 ? rec.n1 : rec.n2) + local % 6; };
    for (std::size_t a : kLocal) {
      const std::optional<std::size_t> row = equations[full(a)];
      // A blocked DOF has no equation, so its row and column are dropped from the cable block.
      if (!row) continue;
      for (std::size_t b : kLocal) {
        const std::optional<std::size_t> col = equations[full(b)];
        if (col) out.push_back({*row, *col, m[a * 12 + b]});
      }
    }
  }
  return out;
}

// When the node has a rotation, the global force is expressed in the node frame by multiplying
// with the transpose of the rotation's leading 3×3 block (row stride 6). Otherwise it is added
// unchanged. Only the three translational entries change.
void add_force_at_node(std::span<double> full, const brq_assembly::NodeRotations& rotations,
                       std::size_t node, const std::array<double, 3>& force) {
  if (6 * node + 6 > full.size() || node >= rotations.size())
    throw std::invalid_argument(
        brq_model::fmt("node position {} lies beyond the full-layout vector", node));
  std::array<double, 3> f = force;
  if (const auto& r = rotations[node]) {
    for (std::size_t c = 0; c < 3; ++c)
      f[c] = (*r)[0 * 6 + c] * force[0] + (*r)[1 * 6 + c] * force[1] + (*r)[2 * 6 + c] * force[2];
  }
  for (std::size_t c = 0; c < 3; ++c) full[6 * node + c] += f[c];
}

// Returns the free equations and weights whose weighted sum is the node's global translation along
// component. The weights are row component of its rotation, or a unit vector when it has none.
// Zero weights and blocked DOFs are skipped, so the list can be empty.
std::vector<EquationTerm> global_translation_terms(const brq_assembly::DofMap& dofs,
                                                   const brq_assembly::NodeRotations& rotations,
                                                   std::size_t node, std::size_t component) {
  std::vector<EquationTerm> terms;
  const auto& r = rotations[node];
  for (std::size_t c = 0; c < 3; ++c) {
    const double weight = r ? (*r)[6 * component + c] : (c == component ? 1.0 : 0.0);
    if (weight == 0.0) continue;
    if (const auto eq = dofs.equation(6 * node + c)) terms.push_back({*eq, weight});
  }
  return terms;
}

}  // namespace brq_analysis::form_finding
