// The motions a structure lets through once its springs are taken away, rigid or about released
// bar ends: each costs nothing (K₀·d = 0 on the structure without those springs), and together
// they span every such motion of these frames.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <string>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "frame_fixtures.hpp"
#include "nonlinear/free_rigid_motions.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::StaticPipeline;
using brq_analysis::nonlinear::FreeRigidMotions;
using brq_analysis::nonlinear::SupportComponent;

struct Frame {
  Builder b;
  std::vector<SupportComponent> taken;
  std::vector<double> taken_k;  // per taken component

  // Springs on all six components of `node` (frame turned by `alpha`), every one taken away.
  void springs(Id node, double k, double alpha = 0.0) {
    OptF6 stiffness{};
    for (auto& s : stiffness) s = k;
    b.add_support(Support{node, Flags6{}, SupportElasticDiag{stiffness}, alpha == 0.0 ? OptF{} : OptF{alpha}});
    for (std::size_t c = 0; c < 6; ++c) {
      taken.emplace_back(b.model.supports.size() - 1, c);
      taken_k.push_back(k);
    }
  }
};

struct MotionCase {
  std::string name;
  Frame (*make)();
  Eigen::Index free_motions;  // of the structure without the taken springs
};

// A beam along X held at node 1 in dx dy rx rz, bars 2 and 3 released in bending about their local
// y at their far ends: three bodies, each link turning about its hinge in the x-z plane.
Frame twice_hinged_beam() {
  Frame f;
  for (int i = 0; i < 5; ++i) f.b.node(1.3 * i + 0.2 * i * i);
  for (Id n = 1; n < 5; ++n) f.b.bar(n, n + 1).releases.ry_ex = n == 2 || n == 3;
  f.b.support(1, Flags6{true, true, false, true, false, true});
  for (Id n = 1; n <= 5; ++n) f.springs(n, 50.0, n == 4 ? 0.7 : 0.0);
  return f;
}

// A column clamped at its foot and a beam whose origin, offset 0.4 along X and 0.3 along Z from the
// column's top, is released in both bendings: the beam turns about that offset point only.
Frame offset_ball_joint() {
  Frame f;
  f.b.node(0.0, 0.0, 0.0);
  f.b.node(0.0, 0.0, 3.0);
  f.b.node(4.0, 1.0, 3.5);
  f.b.bar(1, 2);
  Bar& beam = f.b.bar(2, 3);
  beam.releases.ry_or = beam.releases.rz_or = true;
  beam.ecc_or = Vec3{0.4, 0.0, 0.3};
  f.b.support(1, kFixed);
  f.springs(3, 20.0);
  return f;
}

// Two clamped nodes and one between them that every bar meets through a release about its local
// z: that node is a body of its own and turns about Z unresisted.
Frame node_between_releases() {
  Frame f;
  for (const Vec3& x : {Vec3{0.0, 0.0, 0.0}, Vec3{1.0, 0.5, 0.0}, Vec3{2.5, 0.0, 0.0}}) f.b.node(x.x, x.y, x.z);
  f.b.bar(1, 2).releases.rz_ex = true;
  f.b.bar(2, 3).releases.rz_or = true;
  f.b.support(1, kFixed);
  f.b.support(3, kFixed);
  f.springs(2, 30.0);
  return f;
}

// A free triangle in space resting on springs at its corners: the six rigid motions.
Frame free_triangle() {
  Frame f;
  for (const Vec3& x : {Vec3{0.0, 0.0, 0.0}, Vec3{2.0, 0.0, 0.0}, Vec3{0.5, 1.5, 0.4}}) f.b.node(x.x, x.y, x.z);
  for (Id n = 1; n <= 3; ++n) {
    f.b.bar(n, n % 3 + 1);
    f.springs(n, 10.0);
  }
  return f;
}

const MotionCase kMotionCases[] = {
    {"twice hinged beam", twice_hinged_beam, 4},
    {"offset ball joint", offset_ball_joint, 2},
    {"node between releases", node_between_releases, 1},
    {"free triangle", free_triangle, 6},
};

class FreeRigidMotionsTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(FreeRigidMotionsTest, MotionsCostNothingAndSpanEveryFreeMotion) {
  const Frame frame = GetParam().make();
  const Model& model = frame.b.model;
  const StaticPipeline pipe = StaticPipeline::build_prevalidated(model, brq_analysis::validate_for_analysis(model));
  const auto n = static_cast<Eigen::Index>(pipe.dofs.n_free);
  // K₀: the stiffness with the taken springs removed from the diagonal.
  Eigen::MatrixXd k0 = Eigen::MatrixXd::Zero(n, n);
  for (std::size_t c = 0; c < pipe.stiffness.n; ++c)
    for (std::size_t p = pipe.stiffness.colptr[c]; p < pipe.stiffness.colptr[c + 1]; ++p)
      k0(static_cast<Eigen::Index>(pipe.stiffness.rowind[p]), static_cast<Eigen::Index>(c)) = pipe.stiffness.values[p];
  for (std::size_t t = 0; t < frame.taken.size(); ++t) {
    const auto node = pipe.index.nodes.at(model.supports[frame.taken[t].first].node);
    const auto e = pipe.dofs.equation(6 * node + frame.taken[t].second);
    if (!e) continue;  // blocked as well
    k0(static_cast<Eigen::Index>(*e), static_cast<Eigen::Index>(*e)) -= frame.taken_k[t];
  }
  const FreeRigidMotions motions = brq_analysis::nonlinear::free_rigid_motions(model, pipe, frame.taken);
  // Every mode as a vector of the free equations, in the support frames.
  std::vector<Eigen::VectorXd> modes;
  for (const auto& part : motions.parts)
    for (const auto& mode : part.modes) {
      Eigen::VectorXd d = Eigen::VectorXd::Zero(n);
      for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        if (motions.part_of[i] != static_cast<std::size_t>(&part - motions.parts.data())) continue;
        const auto local = brq_analysis::nonlinear::support_frame_components(
            pipe.rotations, i, motions.at_node(mode, i, model.nodes[i].pos));
        for (std::size_t c = 0; c < 6; ++c)
          if (const auto e = pipe.dofs.equation(6 * i + c)) d[static_cast<Eigen::Index>(*e)] = local[c];
      }
      modes.push_back(d);
    }
  Eigen::MatrixXd d(n, static_cast<Eigen::Index>(modes.size()));
  for (std::size_t j = 0; j < modes.size(); ++j) d.col(static_cast<Eigen::Index>(j)) = modes[j];
  const double scale = k0.cwiseAbs().maxCoeff();
  for (Eigen::Index j = 0; j < d.cols(); ++j)
    EXPECT_LE((k0 * d.col(j)).cwiseAbs().maxCoeff(), 1e-10 * scale * d.col(j).cwiseAbs().maxCoeff()) << "mode " << j;
  Eigen::JacobiSVD<Eigen::MatrixXd> spanned(d);
  EXPECT_EQ(spanned.setThreshold(1e-9).rank(), GetParam().free_motions);
  Eigen::JacobiSVD<Eigen::MatrixXd> structure(k0);
  EXPECT_EQ(n - structure.setThreshold(1e-10).rank(), GetParam().free_motions);  // the frame is as drawn
}

INSTANTIATE_TEST_SUITE_P(Frames, FreeRigidMotionsTest, ::testing::ValuesIn(kMotionCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
