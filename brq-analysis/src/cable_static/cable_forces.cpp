#include "brq_analysis/cable_static/cable_forces.hpp"

#include "brq_analysis/form_finding/cable_state.hpp"
#include "brq_assembly/bar_kinematics.hpp"

namespace brq_analysis::cable_static {

namespace {

brq_model::Vec3 anchor(std::span<const brq_model::Vec3> coords, std::span<const double> u_full,
                       std::size_t node) {
  const brq_model::Vec3& p = coords[node];
  return {p.x + u_full[6 * node], p.y + u_full[6 * node + 1], p.z + u_full[6 * node + 2]};
}

// Each rotated node's six values multiplied by its R (or by Rᵀ when `transpose`).
std::vector<double> turned(std::span<const double> v, const brq_assembly::NodeRotations& rotations,
                           bool transpose) {
  std::vector<double> out(v.begin(), v.end());
  for (std::size_t node = 0; node < rotations.size() && 6 * node + 6 <= out.size(); ++node) {
    if (!rotations[node]) continue;
    const brq_assembly::Mat6& r = *rotations[node];
    for (std::size_t i = 0; i < 6; ++i) {
      double sum = 0.0;
      for (std::size_t j = 0; j < 6; ++j) sum += (transpose ? r[j * 6 + i] : r[i * 6 + j]) * v[6 * node + j];
      out[6 * node + i] = sum;
    }
  }
  return out;
}

}  // namespace

CableSolutions eval_cables(std::span<const brq_model::Vec3> coords, std::span<const CableSetup> setups,
                           std::span<const double> u_full, const brq_cable::CatenaryOptions& kernel) {
  CableSolutions out;
  out.reserve(setups.size());
  for (const CableSetup& s : setups) {
    try {
      out.push_back(brq_cable::element3::solve_cable_element(
          anchor(coords, u_full, s.n1), anchor(coords, u_full, s.n2), kernel, s.l0, s.ea, s.w));
    } catch (const brq_cable::CableError& e) {
      throw CableFailure{s.id, e};
    }
  }
  return out;
}

void sub_force_at_node(std::span<double> full, const brq_assembly::NodeRotations& rotations,
                       std::size_t node, const std::array<double, 3>& force) {
  form_finding::add_force_at_node(full, rotations, node, {-force[0], -force[1], -force[2]});
}

void cable_resisting_full(std::span<const CableSetup> setups, const CableSolutions& solutions,
                          const brq_assembly::NodeRotations& rotations, std::span<double> out) {
  std::fill(out.begin(), out.end(), 0.0);
  for (std::size_t c = 0; c < setups.size(); ++c) {
    sub_force_at_node(out, rotations, setups[c].n1, solutions[c].f1);
    sub_force_at_node(out, rotations, setups[c].n2, solutions[c].f2);
  }
}

brq_elements::Mat12 rotated_cable_block(const brq_cable::element3::CableElementForces& solution,
                                        const brq_assembly::NodeRotations& rotations, std::size_t n1,
                                        std::size_t n2) {
  const brq_cable::element3::Matrix6 pair = solution.k_pair();
  brq_elements::Mat12 m{};
  auto local = [](std::size_t i) { return i < 3 ? i : i + 3; };
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) m[local(i) * 12 + local(j)] = pair[i][j];
  return brq_assembly::apply_nodal_rot(m, rotations, n1, n2);
}

std::vector<double> nodal_to_global(std::span<const double> nodal,
                                    const brq_assembly::NodeRotations& rotations) {
  return turned(nodal, rotations, false);
}

std::vector<double> global_to_nodal(std::span<const double> global,
                                    const brq_assembly::NodeRotations& rotations) {
  return turned(global, rotations, true);
}

}  // namespace brq_analysis::cable_static
