/*
 * Builds small bridge frames with generate_bridge and checks them against the numbering helpers,
 * the DOF count and a static solve, then checks how shape_for picks a span count and which inputs
 * shape_for and generate_bridge reject. Each NamedShape from shapes() runs through both
 * parametrised tests, and its name becomes the test instance name. The helpers deck_node and
 * girder_bar are checked on the understanding that a node or bar with id k sits at index k - 1 of
 * the model's vector.
 */
#include "bridge_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/validate.hpp"

namespace {

using brq_bench::BridgeShape;
using brq_bench::PierColumns;

// The name must be a valid gtest parameter name (letters, digits, underscores), because the lambda
// in INSTANTIATE_TEST_SUITE_P returns it unchanged.
struct NamedShape {
  std::string name;
  BridgeShape shape;
};

// Small versions of the benchmark layouts, and the one-span and two-girder corners.
std::vector<NamedShape> shapes() {
  std::vector<NamedShape> out;
  BridgeShape s;
  s.spans = 3;
  s.per_span = 8;
  out.push_back({"column_under_each_girder", s});

  BridgeShape mid;
  mid.girders = 5;
  mid.spans = 3;
  mid.per_span = 10;
  mid.cross_beam_every = 1;
  mid.span_length = 20.0;
  mid.pier = {PierColumns::UnderMiddleGirder, 3, 12.0};
  out.push_back({"single_column_piers", mid});

  BridgeShape piled;
  piled.girders = 6;
  piled.spans = 2;
  piled.per_span = 10;
  piled.cross_beam_every = 5;
  piled.girder_gap = 2.5;
  piled.pier = {PierColumns::UnderEveryOtherGirder, 5, 12.0};
  piled.abutment_columns = true;
  out.push_back({"abutments_on_sprung_columns", piled});

  // Copies s, so this shape keeps per_span 8, and 3 does not divide 8.
  BridgeShape one = s;
  one.spans = 1;
  one.cross_beam_every = 3;  // does not divide the span: the end line still gets its cross-beam
  out.push_back({"one_span_on_bearings", one});

  // Two girders is the smallest count, since generate_bridge rejects girders = 1.
  BridgeShape two;
  two.girders = 2;
  two.spans = 1;
  two.per_span = 4;
  two.pier = {PierColumns::UnderMiddleGirder, 2, 6.0};
  two.abutment_columns = true;
  out.push_back({"two_girders_one_span_on_columns", two});
  return out;
}

class BridgeFrame : public ::testing::TestWithParam<NamedShape> {};

TEST_P(BridgeFrame, NumberingHelpersAndDofCountMatchTheModel) {
  const BridgeShape& s = GetParam().shape;
  const brq_model::Model m = brq_bench::generate_bridge(s);
  EXPECT_NO_THROW(brq_model::validate(m));
  // dof_count returns a double, so the node count is converted before the comparison at six DOF
  // per node.
  EXPECT_EQ(6.0 * static_cast<double>(m.nodes.size()), brq_bench::dof_count(s));

  // The sets drop duplicates, so equal sizes mean every id is distinct.
  std::set<brq_model::Id> node_ids, bar_ids;
  for (const auto& n : m.nodes) node_ids.insert(n.id);
  for (const auto& b : m.bars) bar_ids.insert(b.id);
  EXPECT_EQ(node_ids.size(), m.nodes.size());
  EXPECT_EQ(bar_ids.size(), m.bars.size());

  // Station spacing: for single_column_piers, 20.0 / 10 = 2.0, so station 1 lies at x = 2.0.
  const double dx = s.span_length / s.per_span;
  const int last = brq_bench::stations(s) - 1;
  // Checks the first, second and last stations on the two outer girders; at() throws if an id
  // points past the vector.
  for (int st : {0, 1, last})
    for (int g : {0, s.girders - 1}) {
      const auto& node = m.nodes.at(static_cast<std::size_t>(brq_bench::deck_node(s, st, g) - 1));
      EXPECT_EQ(node.id, brq_bench::deck_node(s, st, g));
      EXPECT_DOUBLE_EQ(node.pos.x, st * dx);
      EXPECT_DOUBLE_EQ(node.pos.y, g * s.girder_gap);
      EXPECT_EQ(node.pos.z, 0.0);
    }
  // Element e joins stations e and e + 1, so last - 1 is the final girder element.
  for (int e : {0, last - 1})
    for (int g : {0, s.girders - 1}) {
      const auto& bar = m.bars.at(static_cast<std::size_t>(brq_bench::girder_bar(s, e, g) - 1));
      EXPECT_EQ(bar.id, brq_bench::girder_bar(s, e, g));
      EXPECT_EQ(bar.section, 1);
      EXPECT_EQ(bar.n1, brq_bench::deck_node(s, e, g));
      EXPECT_EQ(bar.n2, brq_bench::deck_node(s, e + 1, g));
    }
}

// A load on the girders must come back whole through bearings, column feet and springs: the
// frame is stable and every load path ends on a support.
TEST_P(BridgeFrame, CarriesAGirderLoadToItsSupports) {
  const BridgeShape& s = GetParam().shape;
  brq_model::Model m = brq_bench::generate_bridge(s);
  constexpr double q = 10.0;
  brq_model::LoadCase lc{1, std::nullopt, {}};
  // Loads every girder element on every girder.
  for (int e = 0; e + 1 < brq_bench::stations(s); ++e)
    for (int g = 0; g < s.girders; ++g)
      lc.loads.push_back(brq_model::load::BarUniform{brq_bench::girder_bar(s, e, g),
                                                     brq_model::LoadFrame::Global, {0, 0, -q}});
  m.load_cases.push_back(lc);

  const brq_analysis::StaticResults r = brq_analysis::solve_static(m);
  ASSERT_EQ(r.cases.size(), 1u);
  double fx = 0, fy = 0, fz = 0;
  // Reactions hold six values per node in node order; only the three force components are summed.
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    fx += r.cases[0].reactions[6 * i + 0];
    fy += r.cases[0].reactions[6 * i + 1];
    fz += r.cases[0].reactions[6 * i + 2];
  }
  // For single_column_piers this is 10 × 20 × 3 × 5 = 3000, so the tolerance is 0.003; the
  // reactions point up against the downward load.
  const double total = q * s.span_length * s.spans * s.girders;
  EXPECT_NEAR(fz, total, 1e-6 * total);
  EXPECT_NEAR(fx, 0.0, 1e-6 * total);
  EXPECT_NEAR(fy, 0.0, 1e-6 * total);
  for (double u : r.cases[0].u_full) ASSERT_TRUE(std::isfinite(u));
}

INSTANTIATE_TEST_SUITE_P(Shapes, BridgeFrame, ::testing::ValuesIn(shapes()),
                         [](const auto& info) { return info.param.name; });

// shape_for must keep girders and per_span, and its span count must miss the target by no more
// than one span fewer or one more.
TEST(ShapeFor, PicksTheSpanCountClosestToTheTarget) {
  BridgeShape wide;
  wide.girders = 16;
  BridgeShape piled;
  piled.girders = 6;
  piled.pier = {PierColumns::UnderEveryOtherGirder, 5, 12.0};
  piled.abutment_columns = true;
  for (const BridgeShape& base : {BridgeShape{}, wide, piled})
    for (double target : {5.0e4, 2.0e5, 1.0e6}) {
      const BridgeShape s = brq_bench::shape_for(target, base);
      EXPECT_EQ(s.girders, base.girders);
      EXPECT_EQ(s.per_span, base.per_span);
      BridgeShape fewer = s, more = s;
      // Clamped at 1 so the comparison never builds a shape with zero spans.
      fewer.spans = std::max(1, s.spans - 1);
      more.spans = s.spans + 1;
      const double miss = std::abs(brq_bench::dof_count(s) - target);
      EXPECT_LE(miss, std::abs(brq_bench::dof_count(fewer) - target)) << target;
      EXPECT_LE(miss, std::abs(brq_bench::dof_count(more) - target)) << target;
    }
  EXPECT_EQ(brq_bench::shape_for(1.0).spans, 1);
}

TEST(ShapeFor, RejectsTargetsThatAreNotASize) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double target : {0.0, -1.0, nan, inf, 2 * brq_bench::kMaxBridgeDofs})
    EXPECT_THROW(brq_bench::shape_for(target), std::invalid_argument) << target;
}

TEST(GenerateBridge, RejectsShapesThatCannotBeBuilt) {
  // Copies a default shape and changes one field, so each entry is rejected for that single
  // change.
  const auto with = [](auto change) {
    BridgeShape s;
    change(s);
    return s;
  };
  const std::vector<BridgeShape> bad = {
      with([](BridgeShape& s) { s.girders = 1; }),
      with([](BridgeShape& s) { s.spans = 0; }),
      with([](BridgeShape& s) { s.per_span = 0; }),
      with([](BridgeShape& s) { s.cross_beam_every = 0; }),
      with([](BridgeShape& s) { s.pier.elements = 0; }),
      with([](BridgeShape& s) { s.span_length = 0.0; }),
      with([](BridgeShape& s) { s.girder_gap = std::numeric_limits<double>::quiet_NaN(); }),
      with([](BridgeShape& s) { s.pier.height = -8.0; }),
      with([](BridgeShape& s) { s.spans = 2000000000; }),  // would exhaust memory
  };
  // The index in the message identifies which shape was not rejected.
  for (std::size_t i = 0; i < bad.size(); ++i)
    EXPECT_THROW(brq_bench::generate_bridge(bad[i]), std::invalid_argument) << "shape " << i;
}

}  // namespace
