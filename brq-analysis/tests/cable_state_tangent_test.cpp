#include "brq_analysis/form_finding/cable_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_model/validate.hpp"
#include "cable_fixtures.hpp"

namespace {

using namespace cable_fixtures;
using namespace brq_analysis::form_finding;

const brq_cable::CatenaryOptions kKernel{};

struct Frame {
  Index index;
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;
  brq_solver::CscMatrix k;
  std::vector<Vec3> coords;
};

Frame frame_of(const Model& m) {
  Frame f;
  f.index = brq_model::validate(m);
  f.dofs = brq_assembly::DofMap::build(m, f.index);
  f.rotations = brq_assembly::node_rotations(m, f.index);
  const auto bars = brq_assembly::bar_kinematics(m, f.index, f.rotations);
  f.k = brq_assembly::assemble_stiffness(bars, f.dofs, brq_assembly::elastic_springs(m, f.index));
  for (const Node& n : m.nodes) f.coords.push_back(n.pos);
  return f;
}

std::vector<double> dense(std::size_t n, const std::vector<brq_assembly::Triplet>& list) {
  std::vector<double> out(n * n, 0.0);
  for (const auto& t : list) out[t.row * n + t.col] += t.value;
  return out;
}

// Minus the cable forces on the free DOFs, nodal frames.
std::vector<double> cable_resisting(const Frame& f, const std::vector<CableStateRecord>& records) {
  std::vector<double> full(f.dofs.n_full(), 0.0);
  for (const auto& r : records) {
    add_force_at_node(full, f.rotations, r.n1, {-r.forces.f1[0], -r.forces.f1[1], -r.forces.f1[2]});
    add_force_at_node(full, f.rotations, r.n2, {-r.forces.f2[0], -r.forces.f2[1], -r.forces.f2[2]});
  }
  std::vector<double> out(f.dofs.n_free, 0.0);
  for (std::size_t d = 0; d < full.size(); ++d)
    if (auto e = f.dofs.map[d]) out[*e] = full[d];
  return out;
}

TEST(CableStateTangent, BlockedAnchorsLeaveTheFrameStiffness) {
  const Builder b = level_span();
  const Frame f = frame_of(b.model);
  const std::vector<double> u(6 * f.coords.size(), 0.0);
  const auto records = eval_cables_at_state(b.model.cable_elements, f.index.nodes, f.coords, u, kKernel);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NEAR(records[0].forces.plane.h, 144.2105, 1e-4);  // between the reference anchors
  const auto list = cable_state_tangent_triplets(f.k, records, f.rotations, f.dofs.map);
  EXPECT_EQ(list.size(), f.k.values.size());
}

TEST(CableStateTangent, MatchesCentralDifferencesOfTheAnchorForces) {
  // The weightless V plus a second pair of cables on the middle node, whose support frame is
  // turned: two cables share every anchor and the block lands in the support frame.
  Builder b = weightless_v(0.0);
  b.model.supports[2].rot_alpha = 0.3;
  b.node(0.0, 5.0, 1.0);
  b.support(4, kFixed);
  cable(b, 4, 3, 5.0, 3e3, 0.8);
  const Frame f = frame_of(b.model);
  std::vector<double> u(6 * f.coords.size(), 0.0);
  u[12] = 0.01;
  u[13] = -0.02;
  u[14] = -0.3;
  const auto records = eval_cables_at_state(b.model.cable_elements, f.index.nodes, f.coords, u, kKernel);
  const std::size_t n = f.dofs.n_free;
  const auto kt = dense(n, cable_state_tangent_triplets(f.k, records, f.rotations, f.dofs.map));
  ASSERT_EQ(n, 3u);
  const auto& r = *f.rotations[2];
  const double h = 1e-6;
  for (std::size_t j = 0; j < 3; ++j) {
    std::vector<double> up = u, down = u;
    for (std::size_t i = 0; i < 3; ++i) {  // a nodal-frame step in global axes
      up[12 + i] += h * r[i * 6 + j];
      down[12 + i] -= h * r[i * 6 + j];
    }
    const auto g_up = cable_resisting(f, eval_cables_at_state(b.model.cable_elements, f.index.nodes, f.coords, up, kKernel));
    const auto g_dn = cable_resisting(f, eval_cables_at_state(b.model.cable_elements, f.index.nodes, f.coords, down, kKernel));
    for (std::size_t i = 0; i < 3; ++i) {
      const double fd = (g_up[i] - g_dn[i]) / (2 * h);
      EXPECT_NEAR(kt[i * n + j], fd, 1e-5 * std::max(1.0, std::fabs(fd))) << i << "," << j;
    }
  }
}

TEST(CableStateTangent, NodalForceInTheSupportFrame) {
  brq_assembly::NodeRotations rotations(2);
  rotations[1] = brq_assembly::support_rotation(M_PI / 2);
  std::vector<double> full(12, 0.0);
  add_force_at_node(full, rotations, 0, {1.0, 2.0, 3.0});
  add_force_at_node(full, rotations, 1, {1.0, 2.0, 3.0});
  const std::vector<double> expected{1, 2, 3, 0, 0, 0, 2, -1, 3, 0, 0, 0};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(full[i], expected[i], 1e-15) << i;
}

TEST(CableStateTangent, BrokenPreconditionsThrowInsteadOfReadingOutOfRange) {
  const Builder b = level_span();
  const Frame f = frame_of(b.model);
  const std::vector<double> short_u(6 * f.coords.size() - 1, 0.0);
  EXPECT_THROW(eval_cables_at_state(b.model.cable_elements, f.index.nodes, f.coords, short_u, kKernel),
               std::invalid_argument);
  std::vector<CableElement> stray = b.model.cable_elements;
  stray[0].n2 = 77;
  const std::vector<double> u(6 * f.coords.size(), 0.0);
  EXPECT_THROW(eval_cables_at_state(stray, f.index.nodes, f.coords, u, kKernel), std::invalid_argument);
  std::vector<double> small(6, 0.0);
  EXPECT_THROW(add_force_at_node(small, f.rotations, 1, {1, 0, 0}), std::invalid_argument);
}

TEST(CableStateTangent, KernelFailureNamesTheCable) {
  Builder b = level_span();
  b.model.cable_elements[0].ea = -1.0;
  const Frame f = frame_of(level_span().model);
  const std::vector<double> u(6 * f.coords.size(), 0.0);
  try {
    eval_cables_at_state(b.model.cable_elements, f.index.nodes, f.coords, u, kKernel);
    ADD_FAILURE();
  } catch (const brq_analysis::cable_static::CableStaticError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("cable element 1: ", 0), 0u) << e.what();
  }
}

}  // namespace
