// UELM: the closed-form stage 1 and the lengths that meet its profile on small earth-anchored spans.
#include "brq_analysis/form_finding/uelm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "cable_fixtures.hpp"
#include "error_text.hpp"

namespace {

using namespace cable_fixtures;
using namespace brq_analysis::form_finding;

// Tests the UELM form finding of a single cable span anchored at both ends. stage1_with turns a
// span description into a horizontal thrust, hanger elevations and unstrained segment lengths.
// That description holds the hanger abscissae and loads, a target sag at one hanger, EA and
// weight, and a correction can shift the result. solve_uelm feeds those lengths through
// equilibrium solves on a cable model and corrects until the equilibrium passes through the
// profile. Each driver test describes the span twice, as a UelmSpan from span_of and as a model
// from suspension, linked by map_of, so all three must agree on hanger count and id order. kKernel
// is the catenary option set given straight to stage1_with.
const brq_cable::CatenaryOptions kKernel{100, 1e-12, 200, 1e-13};

// Span 0..100 at z = 0, hangers at `xs` carrying `p` each, sag 10 at hanger `sag_node`.
UelmSpan span_of(std::vector<double> xs, double p, std::uint64_t sag_node, double ea, double w) {
  UelmSpan s;
  // The loads are sized from xs before xs is moved into hanger_x; reversing these two lines would
  // size them from a moved-from vector.
  s.hanger_load.assign(xs.size(), p);
  s.hanger_x = std::move(xs);
  s.x_left = 0.0;
  s.x_right = 100.0;
  s.sag_node = sag_node;
  s.sag = 10.0;
  s.ea = ea;
  s.w = w;
  return s;
}

std::string error_of(const std::function<void()>& run) { return test_support::error_text<FormFindingError>(run); }

TEST(UelmStage1, WeightlessSpanIsExact) {
  const UelmSpan s = span_of({50.0}, 100.0, 0, 1e5, 0.0);
  const UelmStage1Result r = stage1_with(s, std::nullopt, kKernel);
  // One hanger of 100 at midspan on a 100 span gives a simple-beam moment of 100·100/4 = 2500
  // there, and 2500 over the sag of 10 gives the thrust 250.
  EXPECT_DOUBLE_EQ(r.h, 250.0);
  ASSERT_EQ(r.node_z.size(), 1u);
  EXPECT_DOUBLE_EQ(r.node_z[0], -10.0);
  const double chord = std::hypot(50.0, 10.0);
  // Each segment's chord is its stretched length, and tension H·chord/dx over EA is its strain, so
  // l0 = chord/(1 + 250·chord/(50·1e5)). Both segments share this length by symmetry.
  for (double l0 : r.segment_l0) EXPECT_NEAR(l0, chord / (1.0 + 250.0 * chord / (50.0 * 1e5)), 1e-12);

  // A correction shifts the elevations and replaces the sag and its abscissa.
  const UelmCorrection c{{0.5}, 8.0, 40.0};
  const UelmStage1Result shifted = stage1_with(s, c, kKernel);
  // The moment is taken at the virtual abscissa 40 with the virtual sag 8: 100·60·40/100 = 2400,
  // and 2400 over 8 gives 300.
  EXPECT_DOUBLE_EQ(shifted.h, 100.0 * 60.0 / 100.0 * 40.0 / 8.0);
  // The elevation is the virtual sag below the anchors plus the correction's shift: −8 + 0.5.
  EXPECT_DOUBLE_EQ(shifted.node_z[0], 0.5 - 8.0);
}

// Each case breaks one rule of a valid span with three hangers (25, 50, 75, sag at the middle one)
// or passes a bad correction. A virtual abscissa of 75 reaches the sag node's right neighbour, and
// NaN fails the same interval test.
TEST(UelmStage1, LayoutRefusals) {
  const struct {
    const char* name;
    std::function<void(UelmSpan&, std::optional<UelmCorrection>&)> change;
    std::string message;
  } cases[] = {
      {"no hangers", [](UelmSpan& s, auto&) { s.hanger_x.clear(); }, "bad UELM layout: no hanger points"},
      {"load length", [](UelmSpan& s, auto&) { s.hanger_load.push_back(1.0); },
       "bad UELM layout: hanger_load length != hanger_x length"},
      {"span", [](UelmSpan& s, auto&) { s.x_right = 0.0; }, "bad UELM layout: x_right must exceed x_left"},
      {"first at anchor", [](UelmSpan& s, auto&) { s.hanger_x[0] = 0.0; },
       "bad UELM layout: hanger abscissa outside the open span"},
      {"load NaN", [](UelmSpan& s, auto&) { s.hanger_load[1] = NAN; }, "bad UELM layout: non-finite hanger load"},
      {"last at anchor", [](UelmSpan& s, auto&) { s.hanger_x[2] = 100.0; },
       "bad UELM layout: hanger abscissa outside the open span"},
      {"repeated", [](UelmSpan& s, auto&) { s.hanger_x[1] = s.hanger_x[0]; },
       "bad UELM layout: hanger abscissae must be strictly increasing"},
      {"sag_node", [](UelmSpan& s, auto&) { s.sag_node = 3; }, "bad UELM layout: sag_node out of range"},
      {"sag", [](UelmSpan& s, auto&) { s.sag = 0.0; }, "bad UELM layout: sag must be finite and > 0"},
      {"w", [](UelmSpan& s, auto&) { s.w = -1.0; }, "bad UELM layout: w must be finite and >= 0"},
      {"virtual sag", [](UelmSpan&, auto& c) { c = UelmCorrection{{0, 0, 0}, -1.0, 50.0}; },
       "bad UELM layout: virtual sag became non-positive (outer fixed point diverged)"},
      {"dz length", [](UelmSpan&, auto& c) { c = UelmCorrection{{0}, 10.0, 50.0}; },
       "bad UELM layout: virtual profile correction length mismatch"},
      {"virtual x at its neighbour", [](UelmSpan&, auto& c) { c = UelmCorrection{{0, 0, 0}, 10.0, 75.0}; },
       "bad UELM layout: virtual sag abscissa left its interval (outer fixed point diverged)"},
      {"virtual x NaN", [](UelmSpan&, auto& c) { c = UelmCorrection{{0, 0, 0}, 10.0, NAN}; },
       "bad UELM layout: virtual sag abscissa left its interval (outer fixed point diverged)"},
      {"upward load", [](UelmSpan& s, auto&) { s.hanger_load = {-1.0, -1.0, -1.0}; },
       "bad UELM layout: simple-beam moment at the sag node must be > 0 (downward net load)"},
      {"kernel", [](UelmSpan& s, auto&) { s.ea = 0.0; }, "UELM stage-1 segment 0: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UelmSpan s = span_of({25.0, 50.0, 75.0}, 10.0, 1, 1e5, 0.0);
    // Left empty unless a case fills it, so the layout cases run uncorrected.
    std::optional<UelmCorrection> correction;
    c.change(s, correction);
    const std::string text = error_of([&] { stage1_with(s, correction, kKernel); });
    // Only a prefix is compared because the kernel case's message continues past the segment
    // label; EA = 0 makes the catenary kernel fail on segment 0.
    EXPECT_EQ(text.substr(0, c.message.size()), c.message);
    EXPECT_GE(text.size(), c.message.size());
  }
}

// Anchors 1 (0,0,0) and 2 (100,0,0); cable nodes 3.. at the hanger abscissae on a rough profile,
// rotations held, each loaded by p; one cable per segment of EA `ea` and weight w.
Builder suspension(const std::vector<double>& xs, double p, double ea, double w) {
  Builder b;
  b.node(0.0);
  b.node(100.0);
  b.support(1, kFixed);
  b.support(2, kFixed);
  // The chain of ids runs anchor 1, the cable nodes in abscissa order, then anchor 2; each
  // consecutive pair becomes one segment.
  std::vector<Id> nodes{1};
  std::vector<Load> loads;
  for (double x : xs) {
    // The drawn profile is a parabola reaching −10 at midspan and −9.6 at x = 40, so the model
    // starts near the target shape rather than on it.
    const Id n = b.node(x, 0.0, -0.1 * x * (100.0 - x) / 25.0);
    b.support(n, kRotationsHeld);
    nodes.push_back(n);
    loads.push_back(nodal(n, 2, -p));
  }
  nodes.push_back(2);
  for (std::size_t j = 0; j + 1 < nodes.size(); ++j) {
    // Ids are 1-based and nodes are stored in creation order, hence the −1.
    const Node& a = b.model.nodes[nodes[j] - 1];
    const Node& c = b.model.nodes[nodes[j + 1] - 1];
    // Each cable is drawn at 99% of its chord in the X-Z plane, shorter than the distance it
    // spans.
    cable(b, nodes[j], nodes[j + 1], 0.99 * std::hypot(c.pos.x - a.pos.x, c.pos.z - a.pos.z), ea, w);
  }
  b.load_case(std::move(loads));
  return b;
}

UelmMap map_of(std::size_t n) {
  UelmMap m;
  // Cable ids 1..n+1 and node ids 3..n+2 follow suspension's creation order: segments run left to
  // right, and the first cable node comes after the two anchors.
  for (std::size_t j = 0; j <= n; ++j) m.segment_cables.push_back(static_cast<Id>(j + 1));
  for (std::size_t j = 0; j < n; ++j) m.cable_nodes.push_back(static_cast<Id>(j + 3));
  return m;
}

TEST(Uelm, WeightlessSpanMatchesAtTheFirstEquilibrium) {
  // Drawn slack: the model's own lengths are not admissible for weightless cables; stage 1's are.
  Builder b = suspension({50.0}, 100.0, 1e5, 0.0);
  for (CableElement& c : b.model.cable_elements) c.l0 *= 1.03;
  const UelmResult r = solve_uelm(b.model, span_of({50.0}, 100.0, 0, 1e5, 0.0), map_of(1), FormFindingOptions{});
  // Without weight stage 1 is exact, so the first equilibrium already meets the profile: no
  // correction pass, and the trace holds only the initial deviation.
  EXPECT_EQ(r.passes, 0u);
  EXPECT_EQ(r.deviation_trace.size(), 1u);
  EXPECT_DOUBLE_EQ(r.h, 250.0);
  EXPECT_EQ(r.deviations.size(), 2u);
  EXPECT_NEAR(r.target_z[0], -10.0, 1e-12);
  // The solved cable's horizontal force must equal the closed-form thrust, even though the drawn
  // lengths were made slack.
  EXPECT_NEAR(r.state.cable_forces[0].h, 250.0, 1e-6);
}

TEST(Uelm, HeavyCableConvergesThroughCorrections) {
  // The weight is spread per unstrained length in the cable, per horizontal length in stage 1:
  // the first lengths miss the profile and the sag and its abscissa are corrected.
  const std::vector<double> xs{40.0};
  // One hanger off midspan, at 40, with a cable weight of 0.5, which stage 1 spreads differently
  // from the cable.
  const Builder b = suspension(xs, 50.0, 1e6, 0.5);
  const UelmSpan s = span_of(xs, 50.0, 0, 1e6, 0.5);
  const FormFindingOptions o;
  const UelmResult r = solve_uelm(b.model, s, map_of(xs.size()), o);
  EXPECT_GT(r.passes, 0u);
  EXPECT_EQ(r.deviation_trace.size(), r.passes + 1);
  EXPECT_LE(r.max_deviation, 1e-9 * r.span_scale);
  // u_full holds six dofs per node; 6·(j+2)+2 is the z displacement of zero-based node j+2 (cable
  // node id j+3), which is added to its drawn z.
  const std::vector<double>& u = r.state.results.cases[0].u_full;
  for (std::size_t j = 0; j < xs.size(); ++j)
    EXPECT_NEAR(b.model.nodes[j + 2].pos.z + u[6 * (j + 2) + 2], r.target_z[j], 1e-6);
  // The lengths the correction passes of stage 1's inputs used to reach.
  EXPECT_NEAR(r.segment_l0[0], 41.243095023661, 1e-7);
  EXPECT_NEAR(r.segment_l0[1], 60.884184002692, 1e-7);

  FormFindingOptions one = o;
  // With one pass allowed the heavy span can't converge, so the driver must throw NoConvergence
  // whose trace holds the initial deviation plus that pass.
  one.max_iterations = 1;
  try {
    solve_uelm(b.model, s, map_of(xs.size()), one);
    ADD_FAILURE() << "converged in one pass";
  } catch (const FormFindingError& e) {
    const auto& p = std::get<FormFindingError::NoConvergence>(e.payload());
    EXPECT_EQ(p.iterations, 1u);
    EXPECT_EQ(p.trace.size(), 2u);
  }
}

// Hangers of 50 at 25..75, 20..80 and 10..90 on a heavy cable: the segment lengths are those of
// the initial-state Gauss-Newton from stage 1's, and the equilibrium passes through the profile.
TEST(Uelm, SeveralHangersMeetTheProfileInFewPasses) {
  // Three, four and nine hangers; sag_node = size/2 picks the hanger at 50, 60 and 50.
  const std::vector<std::vector<double>> layouts{
      {25.0, 50.0, 75.0}, {20.0, 40.0, 60.0, 80.0}, {10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0}};
  for (const std::vector<double>& xs : layouts) {
    SCOPED_TRACE(xs.size());
    const Builder b = suspension(xs, 50.0, 1e6, 0.5);
    const UelmSpan s = span_of(xs, 50.0, xs.size() / 2, 1e6, 0.5);
    const UelmMap m = map_of(xs.size());
    const FormFindingOptions o;
    const UelmResult r = solve_uelm(b.model, s, m, o);
    EXPECT_LE(r.passes, 6u);
    EXPECT_EQ(r.deviation_trace.size(), r.passes + 1);
    const std::vector<double>& u = r.state.results.cases[0].u_full;
    for (std::size_t j = 0; j < xs.size(); ++j)
      EXPECT_NEAR(b.model.nodes[j + 2].pos.z + u[6 * (j + 2) + 2], r.target_z[j], 2e-7);
    // sag_node counts hangers from zero, and +2 skips the two anchors to reach the model's
    // zero-based node index.
    const std::size_t sag = s.sag_node + 2;
    // The sag hanger must also keep its abscissa; dof 0 is x.
    EXPECT_NEAR(b.model.nodes[sag].pos.x + u[6 * sag], xs[s.sag_node], 2e-7);

    const UelmStage1Result seed = stage1_with(s, std::nullopt, o.cable.kernel);
    // Exact equality: the reported target elevations and thrust are stage 1's uncorrected values.
    EXPECT_EQ(r.target_z, seed.node_z);
    EXPECT_EQ(r.h, seed.h);
    std::vector<FormUnknown> unknowns;
    for (Id id : m.segment_cables) unknowns.push_back({FormUnknown::Kind::Cable, id});
    std::vector<FormTarget> targets;
    for (std::size_t j = 0; j < xs.size(); ++j) targets.push_back({m.cable_nodes[j], 2, seed.node_z[j]});
    targets.push_back({m.cable_nodes[s.sag_node], 0, xs[s.sag_node]});
    // The same problem goes straight to the initial-state solver. It gets one Cable unknown per
    // segment, a z target at each cable node and an x target at the sag node, seeded with stage
    // 1's lengths.
    const InitialStateResult direct = solve_initial_state(b.model, unknowns, targets, seed.segment_l0, o);
    ASSERT_EQ(r.segment_l0.size(), direct.values.size());
    for (std::size_t j = 0; j < r.segment_l0.size(); ++j) EXPECT_NEAR(r.segment_l0[j], direct.values[j], 1e-7);
  }
}

// Each case starts from the valid weightless one-hanger model and changes one option, map entry or
// node. Ids 9 and 8 exceed the model's cables and nodes, and load_case() adds a second, empty
// case. Messages must match in full.
TEST(Uelm, DriverRefusals) {
  const struct {
    const char* name;
    std::function<void(Builder&, UelmMap&, FormFindingOptions&)> change;
    std::string message;
  } cases[] = {
      {"max_passes", [](Builder&, UelmMap&, FormFindingOptions& o) { o.max_iterations = 0; },
       "bad form-finding options: max_iterations must be >= 1"},
      {"tol", [](Builder&, UelmMap&, FormFindingOptions& o) { o.tol_dev_rel = -1.0; },
       "bad form-finding options: tol_dev_rel must be finite and > 0"},
      {"segments", [](Builder&, UelmMap& m, FormFindingOptions&) { m.segment_cables.pop_back(); },
       "bad UELM layout: segment_cables must have hanger_x.len() + 1 entries"},
      {"nodes", [](Builder&, UelmMap& m, FormFindingOptions&) { m.cable_nodes.push_back(3); },
       "bad UELM layout: cable_nodes must have hanger_x.len() entries"},
      {"missing cable", [](Builder&, UelmMap& m, FormFindingOptions&) { m.segment_cables[1] = 9; },
       "unknown references missing cable element 9"},
      {"duplicate cable", [](Builder&, UelmMap& m, FormFindingOptions&) { m.segment_cables[1] = 1; },
       "bad UELM layout: duplicate cable id in segment_cables"},
      {"missing node", [](Builder&, UelmMap& m, FormFindingOptions&) { m.cable_nodes[0] = 8; },
       "target references missing node 8"},
      {"off the plane", [](Builder& b, UelmMap&, FormFindingOptions&) { b.model.nodes[2].pos.y = 1e-9; },
       "bad UELM layout: UELM span must lie in the global X-Z plane (y = 0); use solve_initial_state for spatial "
       "problems"},
      {"two cases", [](Builder& b, UelmMap&, FormFindingOptions&) { b.load_case(); },
       "equilibrium solve failed: cable statics is nonlinear: exactly one combined load case is required (got 2; no "
       "superposition)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = suspension({50.0}, 100.0, 1e5, 0.0);
    UelmMap m = map_of(1);
    FormFindingOptions o;
    c.change(b, m, o);
    EXPECT_EQ(error_of([&] { solve_uelm(b.model, span_of({50.0}, 100.0, 0, 1e5, 0.0), m, o); }), c.message);
  }
}

}  // namespace
