// Excitation histories for the direct integration: ground motion, a harmonic force, a convoy
// moving along a deck path.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/validate.hpp"
#include "error_text.hpp"
#include "frame_fixtures.hpp"
#include "modal_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using namespace brq_analysis::dynamics;
using brq_analysis::fascicule61::ConvoyPattern;
using refusal_table::expect_refusals;

// Refusal texts begin with this prefix, and the function-specific message is appended to it.
const std::string kUnsupported = "assembly error: unsupported: ";
const std::string kNoFreeDofs = "assembly error: no free DOFs after supports";

// Four nodes at x = 0, 10, 20, 30 on a line of bars; only node 1 is held, and not along z, so
// every station's dz is free.
brq_model::Model deck() {
  frame_fixtures::Builder b;
  for (int i = 0; i < 4; ++i) b.node(10.0 * i);
  for (int i = 1; i < 4; ++i) b.bar(i, i + 1);
  // Node 1 is held in every component except the third (dz), so all four stations carry a free dz
  // equation and the axle shares stay visible.
  b.support(1, {true, true, false, true, true, true});
  return b.model;
}

// Each station pairs a node id with its abscissa s along the path. Here s equals the node's x, so
// positions read directly as x.
const std::vector<PathStation> kPath = {{1, 0.0}, {2, 10.0}, {3, 20.0}, {4, 30.0}};
// The third of the six components per node; the full DOF index of a node is 6 times its position
// in the index plus this.
constexpr std::size_t kDz = 2;

// The value of a row at each path node's dz.
std::vector<double> at_stations(const brq_model::Model& model, const std::vector<double>& row) {
  // at_stations validates and numbers the model again, so its equations match the ones the history
  // rows were built on.
  const auto index = brq_model::validate(model);
  // The equation lookup is dereferenced without a check, so this is only used on models where
  // every station's dz is free, as in deck.
  const auto dofs = brq_assembly::DofMap::build(model, index);
  std::vector<double> out;
  for (brq_model::Id node = 1; node <= 4; ++node)
    out.push_back(row.at(*dofs.equation(6 * index.nodes.at(node) + kDz)));
  return out;
}

std::vector<double> one_instant(const ConvoyPattern& pattern, const std::vector<PathStation>& path = kPath) {
  const brq_model::Model model = deck();
  // With zero steps, speed 1, r0 0 and dt 1, there is a single row at reference 0, so a pattern
  // offset is also its position along the path.
  const ForceHistory h = moving_convoy_force_history(model, path, pattern, kDz, 0, 1.0, 0.0, 1.0);
  EXPECT_EQ(h.size(), 1u);
  return at_stations(model, h.at(0));
}

TEST(MovingConvoyForce, AxleSplit) {
  struct Case { const char* name; double x; std::vector<double> expected; };
  // Axle shares are linear between neighbouring stations. At 12.5 the axle is 2.5 past station 2
  // of a 10-long interval, so station 2 gets (20 − 12.5)/10·100 = 75 and station 3 gets 25. An
  // axle outside [0, 30] places nothing.
  const Case cases[] = {
      {"at the first station", 0.0, {100, 0, 0, 0}},
      {"at an interior station: all to it", 10.0, {0, 100, 0, 0}},
      {"between stations", 12.5, {0, 75, 25, 0}},
      {"at the last station", 30.0, {0, 0, 0, 100}},
      {"beyond the last", 30.5, {0, 0, 0, 0}},
      {"before the first", -0.5, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(one_instant({{{c.x, 100.0}}, {}}), c.expected) << c.name;
}

TEST(MovingConvoyForce, SegmentsSpreadWithTheAxleWeights) {
  using brq_analysis::fascicule61::PatternSegment;
  struct Case { const char* name; PatternSegment segment; std::vector<double> expected; };
  // Segments are {start, length, total} and spread a uniform load through the same hat weights.
  // For [12, 17] at 20 kN/m, station 3 gets 20·∫₁₂¹⁷(s − 10)/10 ds = 45 and station 2 gets the
  // remaining 55.
  const Case cases[] = {
      // Between two stations, covering neither: the hat weights still place all of it.
      {"inside one interval", {12.0, 5.0, 100.0}, {0, 55, 45, 0}},
      // 10 kN/m over the whole path: the 300 kN inside it, the end stations half as much.
      {"wider than the path", {-5.0, 40.0, 400.0}, {50, 100, 100, 50}},
      // 50 kN inside [25, 30]: 12.5 and 37.5.
      {"past the end", {25.0, 15.0, 150.0}, {0, 0, 12.5, 37.5}},
      {"zero length", {12.0, 0.0, 100.0}, {0, 0, 0, 0}},
      {"negative length", {12.0, -3.0, 100.0}, {0, 0, 0, 0}},
      {"outside", {31.0, 5.0, 100.0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Segment results are integrals, so they are compared with a tolerance rather than exactly.
    const std::vector<double> got = one_instant({{}, {c.segment}});
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << c.name << " station " << i;
  }
}

TEST(MovingConvoyForce, OneStationPath) {
  const std::vector<PathStation> single = {{2, 10.0}};
  // On a single station at s = 10, the axle at 0 misses the station and is dropped. The axle at 10
  // lands on it whole.
  EXPECT_EQ(one_instant({{{0.0, 7.0}, {10.0, 5.0}}, {}}, single), (std::vector<double>{0, 5, 0, 0}));
  // A one-station path has no interval to integrate over, so even a segment covering the station
  // places nothing.
  EXPECT_EQ(one_instant({{}, {{0.0, 20.0, 100.0}}}, single), (std::vector<double>{0, 0, 0, 0}));
}

TEST(MovingConvoyForce, ReferenceAdvancesEachStepAndSharesOnBlockedDofsDrop) {
  frame_fixtures::Builder b;
  for (int i = 0; i < 4; ++i) b.node(10.0 * i);
  for (int i = 1; i < 4; ++i) b.bar(i, i + 1);
  b.support(1, frame_fixtures::kFixed);
  const ConvoyPattern axle{{{0.0, 10.0}}, {}};
  // Three steps give four rows. The reference at step k is r0 + speed·dt·k = 5 + 5k.
  const ForceHistory h = moving_convoy_force_history(b.model, kPath, axle, kDz, 3, 2.5, 5.0, 2.0);
  ASSERT_EQ(h.size(), 4u);  // r = 5, 10, 15, 20
  const auto index = brq_model::validate(b.model);
  const auto dofs = brq_assembly::DofMap::build(b.model, index);
  ASSERT_EQ(h[0].size(), dofs.n_free);
  const auto dz = [&](brq_model::Id node) { return *dofs.equation(6 * index.nodes.at(node) + kDz); };
  double sum0 = 0.0;
  for (double v : h[0]) sum0 += v;
  // At r = 5 the axle is halfway between nodes 1 and 2. The share for fully fixed node 1 has no
  // equation and is not carried, so the row sums to 5, not 10.
  EXPECT_EQ(sum0, 5.0);  // half the axle went to the fixed node 1
  EXPECT_EQ(h[0][dz(2)], 5.0);
  EXPECT_EQ(h[1][dz(2)], 10.0);
  EXPECT_EQ(h[2][dz(3)], 5.0);
  EXPECT_EQ(h[3][dz(3)], 10.0);
  // An empty path gives rows of zeros.
  const ForceHistory none = moving_convoy_force_history(b.model, {}, axle, kDz, 2, 1.0, 0.0, 1.0);
  ASSERT_EQ(none.size(), 3u);
  for (const auto& row : none)
    for (double v : row) EXPECT_EQ(v, 0.0);
}

TEST(MovingConvoyForce, Refusals) {
  const brq_model::Model model = deck();
  // This model is otherwise empty, so it would fail numbering. Getting the cable text proves the
  // cable check comes before validation.
  brq_model::Model with_cable;  // invalid as a model too: the cable refusal comes first
  with_cable.cable_elements.push_back(brq_model::CableElement{1, 1, 2, 1.5, 1e5, 0.1});
  const ConvoyPattern axle{{{0.0, 1.0}}, {}};
  // Each factory captures its arguments by value, so the returned call stays valid after run
  // returns.
  const auto run = [&](std::vector<PathStation> path, std::size_t comp, const brq_model::Model& m) {
    return [=] { moving_convoy_force_history(m, path, axle, comp, 2, 1.0, 0.0, 1.0); };
  };
  // The order of checks is: comp, then cables, then numbering, then path nodes, then strict ascent
  // in s.
  expect_refusals({
      {"comp before validation", run(kPath, 6, brq_model::Model{}),
       kUnsupported + "moving_convoy_force_history: comp 6 must be a DOF in 0..6"},
      {"cable elements before validation", run(kPath, 2, with_cable),
       "model carries cable elements, which moving-convoy dynamic excitation cannot represent (an exact catenary is "
       "a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: tangent-state "
       "moving products about a converged solve_cable_static state (docs/21 s.5.4 rule 3)"},
      {"numbering", run(kPath, 2, brq_model::Model{}), kNoFreeDofs},
      {"missing node", run({{1, 0.0}, {9, 5.0}, {3, 4.0}}, 2, model),
       kUnsupported + "moving_convoy_force_history: missing node 9"},
      {"equal s", run({{1, 0.0}, {2, 5.0}, {3, 5.0}}, 2, model),
       kUnsupported + "moving_convoy_force_history: path stations must be strictly ascending in s"},
      {"descending s", run({{1, 5.0}, {2, 0.0}}, 2, model),
       kUnsupported + "moving_convoy_force_history: path stations must be strictly ascending in s"},
  });
  // A value that is not finite placed no load at all (rows of zeros): refused, named, before the
  // model is looked at.
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // These calls use an empty model, so each finiteness refusal must be raised before the model is
  // numbered. Otherwise kNoFreeDofs would appear instead.
  const auto with = [&](ConvoyPattern pattern, double speed, double r0, double dt) {
    return [=] { moving_convoy_force_history(brq_model::Model{}, kPath, pattern, kDz, 2, speed, r0, dt); };
  };
  const ConvoyPattern segment{{}, {{0.0, 5.0, 100.0}}};
  // Messages name the offending item by its index in the pattern and print the value as NaN, inf
  // or -inf.
  expect_refusals({
      {"speed", with(axle, nan, 0.0, 1.0), kUnsupported + "moving_convoy_force_history: speed = NaN must be finite"},
      {"r0", with(axle, 1.0, -inf, 1.0), kUnsupported + "moving_convoy_force_history: r0 = -inf must be finite"},
      {"dt", with(axle, 1.0, 0.0, nan), kUnsupported + "moving_convoy_force_history: dt = NaN must be finite"},
      {"axle offset", with({{{0.0, 1.0}, {nan, 1.0}}, {}}, 1.0, 0.0, 1.0),
       kUnsupported + "moving_convoy_force_history: axle 1 offset = NaN must be finite"},
      {"axle load", with({{{0.0, inf}}, {}}, 1.0, 0.0, 1.0),
       kUnsupported + "moving_convoy_force_history: axle 0 load = inf must be finite"},
      {"segment start", with({{}, {{nan, 5.0, 100.0}}}, 1.0, 0.0, 1.0),
       kUnsupported + "moving_convoy_force_history: segment 0 start = NaN must be finite"},
      {"segment total", with({{}, {{0.0, 5.0, nan}}}, 1.0, 0.0, 1.0),
       kUnsupported + "moving_convoy_force_history: segment 0 total = NaN must be finite"},
      {"comp still first", [&] { moving_convoy_force_history(brq_model::Model{}, kPath, segment, 6, 2, nan, 0.0, 1.0); },
       kUnsupported + "moving_convoy_force_history: comp 6 must be a DOF in 0..6"},
  });
}

TEST(HarmonicForce, SineOnOneDofAndRefusals) {
  const brq_model::Model model = deck();
  // The arguments are node 3, dz, four steps, amplitude 2, circular frequency 3 and step 0.1,
  // which gives five rows at t = 0.1·k.
  const ForceHistory h = harmonic_force_history(model, 3, kDz, 4, 2.0, 3.0, 0.1);
  ASSERT_EQ(h.size(), 5u);
  for (std::size_t k = 0; k < h.size(); ++k) {
    const auto at = at_stations(model, h[k]);
    // The exact comparison holds only if the row value is computed as amplitude·sin((ω·dt)·k) with
    // this same grouping.
    EXPECT_EQ(at[2], 2.0 * std::sin((3.0 * 0.1) * static_cast<double>(k))) << k;
    double sum = 0.0;
    for (double v : h[k]) sum += std::abs(v);
    // The sum of absolute values equals the one entry, so every other entry of the row is zero.
    EXPECT_EQ(sum, std::abs(at[2]));
  }
  // Zero steps still yield the row at t = 0.
  EXPECT_EQ(harmonic_force_history(model, 3, kDz, 0, 2.0, 3.0, 0.1).size(), 1u);
  expect_refusals({
      {"comp before validation", [] { harmonic_force_history(brq_model::Model{}, 1, 6, 4, 1.0, 1.0, 0.1); },
       kUnsupported + "harmonic_force_history: comp 6 must be a DOF in 0..6 (full_dof would alias the next node)"},
      {"missing node", [&] { harmonic_force_history(model, 8, 2, 4, 1.0, 1.0, 0.1); },
       kUnsupported + "harmonic_force_history: missing node 8"},
      {"blocked", [&] { harmonic_force_history(model, 1, 0, 4, 1.0, 1.0, 0.1); },
       kUnsupported + "harmonic_force_history: DOF (node 1, comp 0) is blocked"},
  });
}

TEST(SeismicForce, TranslationSumsToTotalMassTimesAcceleration) {
  // Plane beam of unit length, ρA = 1, free along X: Σ F = −(total mass)·a_g at every sample.
  modal_fixtures::BeamProps props;
  props.rho = 2.5;
  frame_fixtures::Builder b = modal_fixtures::plane_beam(4, props);
  // Both end nodes hold only y, so rigid motion along X stays free and the inertia sum is the full
  // mass.
  b.support(1, {false, true, false, false, false, false});
  b.support(5, {false, true, false, false, false, false});
  const std::vector<double> accel = {0.0, 1.5, -2.0};
  const ForceHistory h = seismic_force_history(b.model, 0, accel);
  ASSERT_EQ(h.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    double sum = 0.0;
    for (double v : h[n]) sum += v;
    // Ground acceleration along direction 0 gives −M·r·a_g. Summed over the free X equations, this
    // is −2.5 times the sample.
    EXPECT_NEAR(sum, -2.5 * accel[n], 1e-12) << n;
  }
  // An empty acceleration record gives an empty history, not an error.
  EXPECT_TRUE(seismic_force_history(b.model, 1, {}).empty());
}

TEST(SeismicForce, Refusals) {
  // 1335 nodes, one held: 8004 free DOFs, above the dense limit of 8000.
  frame_fixtures::Builder big;
  for (int i = 0; i < 1335; ++i) big.node(static_cast<double>(i));
  for (int i = 1; i < 1335; ++i) big.bar(i, i + 1);
  // Fixing node 1 leaves 1334 nodes with six free DOFs each, 8004 in all, just over the limit.
  big.support(1, frame_fixtures::kFixed);
  const std::vector<double> accel = {1.0};
  // The direction is checked before validation, numbering comes next, and the dense-size limit is
  // checked last.
  expect_refusals({
      {"direction before validation", [&] { seismic_force_history(brq_model::Model{}, 6, accel); },
       kUnsupported + "seismic_force_history dir=6 must be a global direction in 0..6"},
      {"numbering", [&] { seismic_force_history(brq_model::Model{}, 0, accel); }, kNoFreeDofs},
      {"dense order", [&] { seismic_force_history(big.model, 0, accel); },
       kUnsupported + "seismic_force_history: dense mass matrix of order 8004 exceeds the limit of 8000"},
  });
}

}  // namespace
