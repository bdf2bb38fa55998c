// Reading a displacement history: bar end forces per step and the envelope on one DOF.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/dynamics/history_recovery.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/validate.hpp"
#include "brq_testing/thread_count.hpp"
#include "frame_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using namespace brq_analysis::dynamics;
using refusal_table::expect_refusals;

// Common prefix of the refusal messages; each expected message below appends its own reason to it.
const std::string kUnsupported = "assembly error: unsupported: ";
// Refusal for a model with nothing to number; an empty Model gets it before any bar or step is
// looked at.
const std::string kNoFreeDofs = "assembly error: no free DOFs after supports";

// A skew space frame: two legs and a rolled girder, none along a global axis, loaded at its
// free knees by nodal forces and moments.
frame_fixtures::Builder skew_frame() {
  // Nodes are added in order, so they get ids 1..4 and the bars ids 1..3; material and section 1
  // come from the Builder.
  frame_fixtures::Builder b;
  b.node(0.0, 0.0, 0.0);
  b.node(1.0, 0.5, 4.0);
  b.node(6.0, 2.0, 4.5);
  b.node(7.0, 1.0, 0.0);
  b.bar(1, 2);
  // The girder is rolled by beta, so its local axes line up with no global axis.
  b.bar(2, 3).beta = 0.3;
  b.bar(3, 4);
  // Only nodes 2 and 3 stay free, and all four loads act on them.
  b.support(1, frame_fixtures::kFixed);
  b.support(4, frame_fixtures::kPinned);
  // nodal(node, component, value): components 0, 1 and 2 carry forces, and component 4 a moment.
  b.load_case({frame_fixtures::nodal(2, 0, 12.0), frame_fixtures::nodal(3, 2, -30.0),
               frame_fixtures::nodal(3, 4, 5.0), frame_fixtures::nodal(2, 1, -4.0)});
  return b;
}

// Renumbers the model and copies each full entry (six per node) that has an equation into that
// equation's slot; entries of blocked DOFs are dropped.
std::vector<double> free_vector(const brq_model::Model& model, const std::vector<double>& u_full) {
  const auto index = brq_model::validate(model);
  const auto dofs = brq_assembly::DofMap::build(model, index);
  std::vector<double> u(dofs.n_free);
  for (std::size_t i = 0; i < dofs.n_full(); ++i)
    if (const auto e = dofs.equation(i)) u[*e] = u_full[i];
  return u;
}

TEST(BarForceHistory, StaticDisplacementGivesTheStaticEndForces) {
  const brq_model::Model model = skew_frame().model;
  const auto results = brq_analysis::solve_static(model);
  // The static solve's displacements in free-equation order, the form a history step takes.
  const std::vector<double> u = free_vector(model, results.cases[0].u_full);
  std::vector<double> zero(u.size(), 0.0), twice = u;
  for (double& v : twice) v *= 2.0;
  // Steps of 0, 1 and 2 times the static displacement; end forces are linear in it, so they must
  // come out as 0, 1 and 2 times the static ones.
  const std::vector<std::vector<double>> history = {zero, u, twice};
  for (std::int64_t bar = 1; bar <= 3; ++bar) {
    const auto f = bar_force_history(model, history, bar);
    ASSERT_EQ(f.size(), 3u);
    const auto& expected = results.cases[0].bar_forces.at(static_cast<std::size_t>(bar - 1)).f_local;
    double scale = 0.0;
    // Largest static end force of the bar, used to make the tolerances relative.
    for (double v : expected) scale = std::max(scale, std::abs(v));
    for (std::size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(f[0][i], 0.0);
      EXPECT_NEAR(f[1][i], expected[i], 1e-9 * scale) << "bar " << bar << " entry " << i;
      EXPECT_NEAR(f[2][i], 2.0 * expected[i], 2e-9 * scale) << "bar " << bar << " entry " << i;
    }
  }
  // An empty history gives an empty result and no refusal.
  EXPECT_TRUE(bar_force_history(model, {}, 2).empty());
}

TEST(BarForceHistory, BarWithAllEndsHeldGivesZeros) {
  frame_fixtures::Builder b = skew_frame();
  b.node(0.0, 3.0, 0.0);
  // Bar 4 runs from the fixed node 1 to the fixed node 5, so none of its end DOFs has an equation;
  // ones on every free DOF still leave it force-free.
  b.bar(1, 5);
  b.support(5, frame_fixtures::kFixed);
  const auto index = brq_model::validate(b.model);
  const auto n = brq_assembly::DofMap::build(b.model, index).n_free;
  const std::vector<std::vector<double>> history = {std::vector<double>(n, 1.0)};
  const auto f = bar_force_history(b.model, history, 4);
  for (double v : f.at(0)) EXPECT_EQ(v, 0.0);
}

TEST(BarForceHistory, Refusals) {
  frame_fixtures::Builder b = skew_frame();
  // These nodes get ids 5, 6 and 7.
  b.node(3.0, 6.0, 4.0);
  b.node(3.0, 9.0, 4.0);
  b.node(3.0, 12.0, 4.0);
  b.bar(2, 5).releases.rz_ex = true;                        // bar 4
  b.bar(3, 6).ecc_or = brq_model::Vec3{0.0, 0.0, 0.2};      // bar 5
  b.bar(6, 7);                                              // bar 6
  // Turning the support frame of node 7 affects bar 6, whose far end is that node.
  b.support(7, frame_fixtures::kFixed).rot_alpha = 0.4;
  const brq_model::Model model = b.model;
  const auto index = brq_model::validate(model);
  const auto n = brq_assembly::DofMap::build(model, index).n_free;
  const std::vector<std::vector<double>> good(2, std::vector<double>(n, 0.0));
  std::vector<std::vector<double>> ragged = good;
  // The third step, index 2, has one entry too many.
  ragged.push_back(std::vector<double>(n + 1, 0.0));
  // Copies the model and history into a thunk, so each case runs independently of the others.
  const auto run = [&](std::vector<std::vector<double>> h, std::int64_t bar) {
    return [=] { bar_force_history(model, h, bar); };
  };
  // The two ragged cases fix the order of checks: with bar 4 the release refusal wins, with bar 1
  // the length of step 2 is reported.
  expect_refusals({
      {"numbering", [&] { bar_force_history(brq_model::Model{}, good, 1); }, kNoFreeDofs},
      {"unknown bar", run(good, 99), kUnsupported + "bar_force_history: unknown bar 99"},
      {"releases", run(good, 4),
       kUnsupported + "bar_force_history: bar 4 has ART moment releases — its force recovery needs the "
                      "condensation-operator replay (static-pipeline coupling), out of the v1 elastic time-history "
                      "recovery scope"},
      {"offset", run(good, 5),
       kUnsupported + "bar_force_history: bar 5 has an eccentric rigid link (EXC) — the node→end transform is out of "
                      "the v1 elastic time-history recovery scope"},
      {"turned support frame", run(good, 6),
       kUnsupported + "bar_force_history: bar 6 has a rotated support frame (ROT) at an end node — out of the v1 "
                      "elastic time-history recovery scope"},
      {"bar checks before lengths", run(ragged, 4),
       kUnsupported + "bar_force_history: bar 4 has ART moment releases — its force recovery needs the "
                      "condensation-operator replay (static-pipeline coupling), out of the v1 elastic time-history "
                      "recovery scope"},
      {"step of the wrong length", run(ragged, 1),
       kUnsupported + "bar_force_history: step 2 has " + std::to_string(n + 1) + " entries, expected " +
           std::to_string(n) + " free DOFs"},
  });
}

TEST(EnvelopeTimeHistory, Rules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using Steps = std::vector<std::vector<double>>;
  struct Case {
    const char* name;
    Steps steps;
    // Index of the component read from every step.
    std::size_t privileged;
    // Expected step indices of the largest and smallest reading.
    std::size_t max_at, min_at;
  };
  // For "short vectors read 0", component 1 reads 0, −1 and 0.5 over the three steps, so the
  // maximum is at step 2 and the minimum at step 1. Beyond every vector all readings are 0, and
  // the earliest tie, step 0, wins both.
  const Case cases[] = {
      {"plain", {{0, 1}, {0, 3}, {0, -2}, {0, 2}}, 1, 1, 2},
      {"ties keep the earliest", {{0, 1}, {0, 3}, {0, 3}, {0, -2}, {0, -2}}, 1, 1, 3},
      {"short vectors read 0", {{5}, {0, -1}, {0, 0.5}}, 1, 2, 1},
      {"beyond every vector", {{1, 2}, {3}}, 7, 0, 0},
      {"NaN never taken after step 0", {{0, 1}, {0, nan}, {0, 2}}, 1, 2, 0},
      {"NaN at step 0 stays", {{0, nan}, {0, 4}, {0, -4}}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const auto env = envelope_time_history(c.steps, c.privileged);
    ASSERT_TRUE(env.has_value()) << c.name;
    EXPECT_EQ(env->first.index, c.max_at) << c.name;
    EXPECT_EQ(env->second.index, c.min_at) << c.name;
    // The returned step must be bitwise the table's step, so steps holding NaN still compare
    // equal.
    EXPECT_TRUE(brq_testing::SameBits{}(env->first.step, c.steps[c.max_at])) << c.name;
    EXPECT_TRUE(brq_testing::SameBits{}(env->second.step, c.steps[c.min_at])) << c.name;
  }
  const Steps plain = {{0, 1}, {0, 3}, {0, -2}};
  const auto env = envelope_time_history(plain, 1);
  // value is the privileged component's reading at the chosen step.
  EXPECT_EQ(env->first.value, 3.0);
  EXPECT_EQ(env->second.value, -2.0);
  // With no steps there is no envelope, and no refusal is raised.
  EXPECT_FALSE(envelope_time_history({}, 0).has_value());
}

}  // namespace
