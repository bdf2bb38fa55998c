// Influence lines from the unit-load sweep: closed-form beams, agreement with ordinary static
// solves of the same unit loads and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/number_text.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::InfluenceEffect;
using brq_analysis::InfluenceLine;
using brq_analysis::influence_line;
namespace inf = brq_analysis::influence;

constexpr std::size_t kDy = 1, kDz = 2, kMy = 4;

// Nodes 1..n+1 at x = i·L/n, one bar per interval, pinned at x = 0, on a roller at x = L.
std::vector<std::uint64_t> all_nodes(const Model& m) {
  std::vector<std::uint64_t> ids;
  for (const Node& node : m.nodes) ids.push_back(static_cast<std::uint64_t>(node.id));
  return ids;
}

std::string error_of(const Model& model, const InfluenceEffect& effect, std::vector<std::uint64_t> nodes,
                     std::size_t load_comp) {
  try {
    influence_line(model, effect, nodes, load_comp);
  } catch (const AnalysisError& e) {
    return e.what();
  }
  return "no error";
}

// Moment at section c under a unit force at a: a·(L−c)/L left of c, c·(L−a)/L right of it. The
// sweep of 130 bars crosses several blocks of solved columns.
TEST(InfluenceLineBeams, SimplySupportedMomentMatchesTheClosedForm) {
  struct Case { int n; double length; Id bar; double xi; double c; };
  const Case cases[] = {
      {8, 8.0, 5, 0.0, 4.0},       // mid-span, at the origin of the bar right of it
      {8, 8.0, 4, 1.0, 4.0},       // mid-span, at the extremity of the bar left of it
      {130, 13.0, 33, 0.5, 3.25},  // between nodes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    const Builder b = simple_beam(c.n, c.length);
    const InfluenceLine line =
        influence_line(b.model, inf::BarForce{kMy, c.bar, c.xi}, all_nodes(b.model), kDz);
    ASSERT_EQ(line.values.size(), static_cast<std::size_t>(c.n + 1));
    EXPECT_EQ(line.load_nodes, all_nodes(b.model));
    const double L = c.length;
    // An upward unit force hogs the beam; its sign is the same at every load node.
    const double sign = line.values[line.values.size() / 2] < 0.0 ? -1.0 : 1.0;
    for (std::size_t k = 0; k < line.values.size(); ++k) {
      const double a = line.x[k];
      const double expected = a <= c.c ? a * (L - c.c) / L : c.c * (L - a) / L;
      EXPECT_NEAR(line.values[k], sign * expected, 1e-8) << "a = " << a;
    }
    if (c.c == L / 2) {
      EXPECT_NEAR(std::abs(line.il_at(c.c)), L / 4, 1e-9);
      const auto [pos, neg] = line.signed_integrals();
      EXPECT_NEAR(std::abs(pos + neg), L * L / 8, 1e-9);
      EXPECT_NEAR(std::min(std::abs(pos), std::abs(neg)), 0.0, 1e-9);
    }
  }
}

TEST(InfluenceLineBeams, SupportReactionIsTheLeverRule) {
  const Builder b = simple_beam(6, 6.0);
  const InfluenceLine left = influence_line(b.model, inf::Reaction{1, kDz}, all_nodes(b.model), kDz);
  const InfluenceLine right = influence_line(b.model, inf::Reaction{7, kDz}, all_nodes(b.model), kDz);
  for (std::size_t k = 0; k < 7; ++k) {
    // The supports pull down against an upward unit force. Ordinates come from solves: kernels
    // move them by ~1e-12 of the unit load, so the bound is 1e-10.
    EXPECT_NEAR(left.values[k], -(6.0 - left.x[k]) / 6.0, 1e-10);
    EXPECT_NEAR(right.values[k], -right.x[k] / 6.0, 1e-10);
  }
}

// Two spans on a curve in space, the middle support in a rotated frame: every ordinate must
// equal the effect of a static solve of the same unit load.
TEST(InfluenceLineBeams, OrdinatesEqualStaticSolvesOfTheUnitLoads) {
  Builder b;
  for (int i = 0; i <= 8; ++i) b.node(1.0 * i, 0.4 * std::sin(0.5 * i), 0.05 * i * (8 - i));
  for (int i = 1; i <= 8; ++i) b.bar(i, i + 1);
  b.support(1, kFixed);
  b.support(5, Flags6{false, true, true, false, false, false}).rot_alpha = 0.3;
  b.support(9, kRoller);
  // A bar on a bed, a hinge, and a hinge on a bed at a support: the ordinates read the same bar
  // records as the static solve.
  b.model.bars[5].soil = SoilProps{1.0e3, 2.0e3, 3.0e3, 0.0};
  b.model.bars[2].releases.rz_ex = true;
  b.model.bars[4].soil = SoilProps{0.0, 2.0e3, 3.0e3, 0.0};
  b.model.bars[4].releases.ry_or = true;
  const std::vector<std::uint64_t> nodes{2, 3, 4, 5, 6, 7, 8};

  struct Case { const char* name; InfluenceEffect effect; };
  const Case cases[] = {
      {"reaction dx", inf::Reaction{5, 0}},   {"reaction dy", inf::Reaction{5, kDy}},
      {"reaction dz", inf::Reaction{5, kDz}}, {"reaction at the fixed end", inf::Reaction{1, kMy}},
      {"displacement dy", inf::Displacement{6, kDy}}, {"displacement ry", inf::Displacement{3, kMy}},
      {"bar Ty", inf::BarForce{1, 4, 0.3}},   {"bar My", inf::BarForce{kMy, 6, 0.75}},
      {"bar Mz", inf::BarForce{5, 5, 0.0}},   {"bar Tz on the bed", inf::BarForce{kDz, 6, 0.4}},
  };
  for (std::size_t load_comp : {kDy, kDz}) {
    Builder solved = b;
    for (std::uint64_t id : nodes) solved.load_case({nodal(static_cast<Id>(id), load_comp, 1.0)});
    const brq_analysis::StaticResults r = brq_analysis::solve_static(solved.model);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " load_comp " + std::to_string(load_comp));
      const InfluenceLine line = influence_line(b.model, c.effect, nodes, load_comp);
      ASSERT_EQ(line.values.size(), nodes.size());
      double largest = 0.0;
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        double expected = 0.0;
        if (const auto* e = std::get_if<inf::Reaction>(&c.effect)) expected = r.reaction(k, e->node, e->comp).value();
        if (const auto* e = std::get_if<inf::Displacement>(&c.effect)) expected = r.node_disp(k, e->node, e->comp).value();
        if (const auto* e = std::get_if<inf::BarForce>(&c.effect))
          expected = r.cases[k].bar_forces.at(static_cast<std::size_t>(e->bar - 1)).force_at(e->component, e->xi);
        EXPECT_NEAR(line.values[k], expected, 1e-9 * (1.0 + std::abs(expected))) << "load node " << nodes[k];
        largest = std::max(largest, std::abs(expected));
      }
      EXPECT_GT(largest, 1e-8);  // the curve couples every effect to both load directions
    }
  }
}

TEST(InfluenceLineEdges, EmptyRepeatedAndUnattachedLoadNodes) {
  Builder b = simple_beam(4, 4.0);
  EXPECT_TRUE(influence_line(b.model, inf::Displacement{3, kDz}, {}, kDz).values.empty());
  // An empty list still validates and factors the model: a mechanism is refused.
  Builder loose = simple_beam(4, 4.0);
  loose.model.supports.pop_back();
  EXPECT_EQ(error_of(loose.model, inf::Displacement{3, kDz}, {}, kDz).rfind("solve error: matrix not positive-definite", 0), 0u);

  const InfluenceLine twice = influence_line(b.model, inf::Displacement{3, kDz}, std::vector<std::uint64_t>{2, 3, 3, 4}, kDz);
  ASSERT_EQ(twice.values.size(), 4u);
  EXPECT_EQ(twice.values[1], twice.values[2]);
  EXPECT_EQ(twice.il_at(twice.x[1]), twice.values[1]);

  // A fully held node that no bar touches: minus the unit load at its own position only.
  const Id lone = b.node(10.0);
  b.support(lone, kFixed);
  const InfluenceLine held = influence_line(b.model, inf::Reaction{lone, kDz}, std::vector<std::uint64_t>{2, static_cast<std::uint64_t>(lone), 3}, kDz);
  EXPECT_EQ(held.values, (std::vector<double>{0.0, -1.0, 0.0}));
  const InfluenceLine other = influence_line(b.model, inf::Reaction{lone, kDy}, std::vector<std::uint64_t>{2, static_cast<std::uint64_t>(lone), 3}, kDz);
  EXPECT_EQ(other.values, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(InfluenceLineErrors, RefusalsNameTheirCause) {
  const std::string cable =
      "model carries cable elements, which the influence-line/moving-load unit sweep cannot "
      "represent (an exact catenary is a geometric nonlinearity; cables are consumed only by "
      "solve_cable_static, E2). Lifted by: tangent-state influence products about a converged "
      "solve_cable_static state (docs/21 s.5.4 rule 3; the E10b influence machinery)";
  struct Case {
    const char* name;
    std::function<void(Builder&)> edit;
    InfluenceEffect effect;
    std::vector<std::uint64_t> nodes;
    std::size_t load_comp;
    std::string message;
  };
  const auto none = [](Builder&) {};
  const auto add_cable = [](Builder& b) { b.model.cable_elements.push_back(CableElement{1, 1, 2, 1.5, 1e5, 0.1}); };
  const InfluenceEffect good = inf::Displacement{2, kDz};
  const Case cases[] = {
      {"cable", add_cable, good, {2}, kDz, cable},
      {"cable before load_comp", add_cable, good, {2}, 6, cable},
      {"load_comp", none, good, {2}, 6,
       "assembly error: unsupported: influence_line load_comp=6 must be a SPATIALE DOF index in 0..6"},
      {"load_comp before the effect", none, inf::Displacement{42, kDz}, {2}, 7,
       "assembly error: unsupported: influence_line load_comp=7 must be a SPATIALE DOF index in 0..6"},
      {"missing load node", none, good, {2, 99}, kDz, "model error: load case 2 references missing node 99"},
      {"validation before the effect", none, inf::Displacement{42, kDz}, {99}, kDz,
       "model error: load case 1 references missing node 99"},
      {"effect node", none, inf::Displacement{42, kDz}, {2}, kDz, "assembly error: bad reference: influence effect node 42"},
      {"reaction node", none, inf::Reaction{42, kDz}, {2}, kDz, "assembly error: bad reference: influence effect node 42"},
      {"effect bar", none, inf::BarForce{kMy, 42, 0.5}, {2}, kDz, "assembly error: bad reference: influence effect bar 42"},
      {"effect component", none, inf::Displacement{2, 6}, {2}, kDz,
       "assembly error: unsupported: influence effect comp=6 must be a DOF index in 0..6"},
      {"reaction component", none, inf::Reaction{1, 9}, {2}, kDz,
       "assembly error: unsupported: influence effect comp=9 must be a DOF index in 0..6"},
      {"force component", none, inf::BarForce{6, 1, 0.5}, {2}, kDz,
       "assembly error: unsupported: influence effect force component=6 must be in 0..6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = simple_beam(2, 3.0);
    c.edit(b);
    EXPECT_EQ(error_of(b.model, c.effect, c.nodes, c.load_comp), c.message);
  }
}

TEST(InfluenceLineErrors, UnitForceOnAComponentTheOptionSwitchesOff) {
  Builder b = simple_beam(2, 3.0);
  b.model.option = AnalysisOption::Plane;
  const std::string message = error_of(b.model, inf::Displacement{2, 1}, {2}, kDz);
  EXPECT_EQ(message,
            "model error: unsupported feature: nodal force on node 2 (case 1) has a non-zero dz "
            "component (1), which is inactive under Plane");
}

// A node beside the beam held in dz by a spring of 1e-310 alone: its unit case, third in the list,
// solves to a displacement past the largest double, which the acceptance test of the solved cases
// reports under that case's id.
Builder with_overflowing_node() {
  Builder b = simple_beam(2, 8.0);
  const Id lone = b.node(20.0);
  b.support(lone, Flags6{true, true, false, true, true, true});
  b.spring(lone, kDz, 1e-310);
  return b;
}

TEST(InfluenceLineErrors, AcceptanceTestNamesTheUnitCase) {
  const std::string message = error_of(with_overflowing_node().model, inf::Displacement{2, kDz}, {1, 2, 4}, kDz);
  EXPECT_EQ(message.rfind("solve error: overflow (load case 3: displacement dz of node 4); ", 0), 0u) << message;
  // A hinge held by a spring at round-off level is the mechanism it nearly is.
  Builder hinge = simple_beam(2, 8.0);
  hinge.model.bars[0].releases.ry_ex = true;
  hinge.spring(2, kDz, 1e-14);
  const std::string refusal = error_of(hinge.model, inf::Displacement{2, kDz}, {1, 2}, kDz);
  EXPECT_EQ(refusal.rfind("solve error: matrix not positive-definite (Numeric(NonPositivePivot { index: ", 0), 0u)
      << refusal;
  EXPECT_NE(refusal.find(" at dz of node 2); check for a mechanism"), std::string::npos) << refusal;
}

// A section abscissa far beyond the bar gives an ordinate that overflows: the first unit case is
// named. When a later unit case also fails the acceptance test, that failure is reported, as it
// comes first among the checks, even when the two fall in different blocks of solved columns.
TEST(InfluenceLineErrors, NonFiniteOrdinateComesAfterEveryResidualGate) {
  const std::string non_finite =
      "solve error: non-finite solution (load case 1); the system is near-singular or an input is "
      "degenerate/infinite";
  const double huge = 1e308;
  EXPECT_EQ(error_of(simple_beam(2, 3.0).model, inf::BarForce{kMy, 1, huge}, {2, 3}, kDz), non_finite);
  // An abscissa that is not a number is refused before anything is solved.
  for (const double xi : {std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(error_of(simple_beam(2, 3.0).model, inf::BarForce{kMy, 1, xi}, {2, 3}, kDz),
              "assembly error: unsupported: influence effect xi=" + brq_model::num(xi) +
                  " must be a finite relative abscissa");

  // Unit cases on the held end node are accepted unchecked; the lone node's case sits in the next
  // block.
  std::vector<std::uint64_t> nodes(brq_analysis::kInfluenceBatchColumns + 1, 1);
  nodes.push_back(4);
  const std::string message = error_of(with_overflowing_node().model, inf::BarForce{kMy, 1, huge}, nodes, kDz);
  const std::string gate = brq_model::fmt("solve error: overflow (load case {}: displacement dz of node 4); ", nodes.size());
  EXPECT_EQ(message.rfind(gate, 0), 0u) << message;
}

}  // namespace
