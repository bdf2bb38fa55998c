// The HSLM speed sweep on a simply supported span: quasi-static limit, resonance, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_analysis/railway/load_models.hpp"
#include "brq_analysis/railway/resonance_sweep.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "brq_testing/thread_count.hpp"
#include "modal_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using brq_analysis::dynamics::NewmarkParams;
using brq_analysis::dynamics::PathStation;
using brq_analysis::fascicule61::ConvoyPattern;
using brq_analysis::railway::hslm_resonance_sweep_dynamic;
using refusal_table::expect_refusals;

// Y component within a node's block of six DOFs. It is the load direction of every sweep, and
// `span` uses it to pick the mid-span unknown as 6 × node index + kDy.
constexpr std::size_t kDy = 1;

// Bundles what each sweep needs: the model, the deck stations the convoy runs over, and the
// free-equation index whose peak is read.
struct Span {
  brq_model::Model model;
  std::vector<PathStation> path;
  std::size_t mid_dof = 0;  // free index of the mid-span deflection
};

// Plane simply supported beam of `length` in `elements` bars, deflecting along Y.
Span span(int elements, double length, const modal_fixtures::BeamProps& props) {
  // Bars are given the section properties in `props` before any node or bar is added.
  frame_fixtures::Builder b = modal_fixtures::with_material(brq_model::AnalysisOption::Plane, props);
  // Nodes are evenly spaced along X, with ids starting at 1, so node i + 1 sits at length · i /
  // elements.
  for (int i = 0; i <= elements; ++i) b.node(length * i / elements);
  for (int i = 0; i < elements; ++i) b.bar(i + 1, i + 2);
  b.support(1, modal_fixtures::kPinnedPlane);
  // Only the second flag (Y) is restrained at the far end, so that support is a roller over the
  // pin at node 1.
  b.support(elements + 1, {false, true, false, false, false, false});
  Span out{b.model, {}, 0};
  // Each station pairs a node id with its abscissa along the deck, in the same order as the nodes.
  for (int i = 0; i <= elements; ++i) out.path.emplace_back(i + 1, length * i / elements);
  const auto index = brq_model::validate(out.model);
  const auto dofs = brq_assembly::DofMap::build(out.model, index);
  // For an even element count, node elements/2 + 1 is at mid-span (node 5 of 9 at x = 0.5 for 8
  // elements). The optional equation number is dereferenced, so the mid-span Y DOF must be free.
  out.mid_dof = *dofs.equation(6 * index.nodes.at(elements / 2 + 1) + kDy);
  return out;
}

// At a crawl the dynamic peak must approach the static mid-span deflection PL³/48EI. With P = EI =
// L = 1 that is 1/48, and the test accepts it within 2 %.
TEST(ResonanceSweep, SlowForceGivesTheStaticMidSpanDeflection) {
  // EI = 1, L = 1, ρA = 1: first frequency π/2 Hz; 0.01 m/s crosses in 100 s.
  const Span s = span(8, 1.0, {});
  // A single axle at offset 0 carrying a unit load.
  const ConvoyPattern force{{{0.0, 1.0}}, {}};
  const std::vector<double> speeds = {0.01};
  // Zero for both coefficients handed on to the integration and zero start offset, over 2000
  // steps.
  const auto peaks = hslm_resonance_sweep_dynamic(s.model, s.path, force, kDy, s.mid_dof, speeds, 0.0, 0.0, 0.0,
                                                  NewmarkParams{}, 2000);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].first, 0.01);
  EXPECT_NEAR(peaks[0].second, 1.0 / 48.0, 0.02 / 48.0);
}

TEST(ResonanceSweep, HslmA1PeaksTowardCoachLengthTimesFrequency) {
  // 20 m span, 10 t/m, EI chosen for a first frequency of 5 Hz (a slender section, so rotary
  // inertia hardly lowers it): resonance at 5 Hz · 18 m = 90 m/s.
  const double length = 20.0, mass = 10.0, f0 = 5.0, iz = 0.01;
  // Inverts f₀ = (π / 2L²)·√(EI/m): EI = m·(2 f₀ L² / π)². Here 2·5·400/π ≈ 1273.2, squared ≈
  // 1.621e6, times 10 ≈ 1.62e7.
  const double ei = mass * std::pow(2.0 * f0 * length * length / M_PI, 2.0);
  // The first entry is ei / iz and the last is iz, so their product is the wanted ei.
  const Span s = span(10, length, {ei / iz, mass, 1.0, iz});
  const auto train = brq_analysis::railway::hslm_a(0);
  const double r0 = -train.axles.back().first;  // the train's front enters at the first station
  // 2ζω = 2 · 0.01 · 10π ≈ 0.628 is the first coefficient passed to the sweep.
  const double zeta = 0.01, omega = 2.0 * M_PI * f0;
  const std::vector<double> speeds = {70.0, 75.0, 80.0, 85.0, 90.0, 95.0};
  const auto peaks = hslm_resonance_sweep_dynamic(s.model, s.path, train, kDy, s.mid_dof, speeds, 2.0 * zeta * omega,
                                                  0.0, r0, NewmarkParams{}, 2000);
  ASSERT_EQ(peaks.size(), speeds.size());
  // Index 4 is 90 m/s. The peaks must climb strictly from 70 to 90, then fall by more than half at
  // 95, and the resonant peak must exceed four times the 70 m/s one.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_GT(peaks[i].second, peaks[i - 1].second) << speeds[i];
  EXPECT_GT(peaks[4].second, 2.0 * peaks[5].second);
  EXPECT_GT(peaks[4].second, 4.0 * peaks[0].second);
  // Each pair echoes its speed, in the order given.
  for (std::size_t i = 0; i < speeds.size(); ++i) EXPECT_EQ(peaks[i].first, speeds[i]);
}

TEST(ResonanceSweep, PeakIsTheLargestDisplacementOfTheDirectIntegration) {
  const Span s = span(6, 12.0, {3.0e6, 2.0, 1.0, 0.5});
  const ConvoyPattern train = brq_analysis::railway::lm71_pattern(1.0, 3.0);
  // The three values fit the HHT relations for α = −0.1: γ = 0.5 − α = 0.6 and β = (1 − α)²/4 =
  // 0.3025.
  const NewmarkParams hht{0.6, 0.3025, -0.1};
  // The time step is the crossing length over speed over the step count: 16.8 / 30 / 300 ≈ 1.87e-3
  // s.
  const double v = 30.0, dt = (12.0 + 4.8) / v / 300.0;  // segments do not lengthen the crossing
  const std::vector<double> speeds = {v};
  const auto sweep = hslm_resonance_sweep_dynamic(s.model, s.path, train, kDy, s.mid_dof, speeds, 0.2, 1e-4, -3.0,
                                                  hht, 300);
  // The force history is rebuilt by hand with the same convoy, step count, speed, start offset
  // (−3) and time step the sweep receives.
  const auto forces =
      brq_analysis::dynamics::moving_convoy_force_history(s.model, s.path, train, kDy, 300, v, -3.0, dt);
  const auto history = brq_analysis::dynamics::time_integrate(s.model, forces, {}, {}, hht, dt, 0.2, 1e-4);
  double peak = 0.0;
  for (const auto& u : history.displacements) peak = std::max(peak, std::abs(u[s.mid_dof]));
  ASSERT_EQ(sweep.size(), 1u);
  EXPECT_GT(peak, 0.0);
  // Exact equality: the sweep's peak must be the largest |u| at mid-span from this very
  // integration, not an approximation of it.
  EXPECT_EQ(sweep[0].second, peak);
}

// A load that is not finite gives no peak: refused by the force history, never a peak of 0 or NaN.
TEST(ResonanceSweep, NonFiniteLoadIsRefused) {
  const Span s = span(4, 1.0, {});
  const std::vector<double> speeds = {1.0, 2.0};
  // Both NaN and +∞ loads must be refused, and the message formats the load with `brq_model::num`.
  for (const double load : {std::nan(""), double(INFINITY)}) {
    const ConvoyPattern force{{{0.0, load}}, {}};
    try {
      hslm_resonance_sweep_dynamic(s.model, s.path, force, kDy, s.mid_dof, speeds, 0.0, 0.0, 0.0, NewmarkParams{}, 10);
      ADD_FAILURE() << "no error for " << load;
    } catch (const brq_analysis::AnalysisError& e) {
      EXPECT_EQ(std::string(e.what()), "assembly error: unsupported: moving_convoy_force_history: axle 0 load = " +
                                           brq_model::num(load) + " must be finite");
    }
  }
}

TEST(ResonanceSweep, RefusalsInOrder) {
  const Span s = span(4, 1.0, {});
  const ConvoyPattern force{{{0.0, 1.0}}, {}};
  // Builds a thunk per row. It copies the model and arguments, so each refusal runs on its own
  // inputs.
  const auto sweep = [&](std::vector<PathStation> path, std::size_t dof, std::vector<double> speeds) {
    return [=, model = s.model] {
      hslm_resonance_sweep_dynamic(model, path, force, kDy, dof, speeds, 0.0, 0.0, 0.0, NewmarkParams{}, 10);
    };
  };
  const std::string prefix = "hslm_resonance_sweep_dynamic: ";
  // The rows fix the order of checks. The empty path is refused first. Then, per speed in turn:
  // the speed itself, then the force history, then the DOF. So with speeds {1, −1} the DOF error
  // at the first speed is raised before −1 is looked at.
  expect_refusals({
      {"empty path first", sweep({}, 0, {}), prefix + "empty deck path"},
      {"a later bad speed discards the earlier ones", sweep(s.path, 0, {50.0, -1.0}), prefix + "speed -1 must be > 0"},
      {"NaN speed", sweep(s.path, 0, {std::nan("")}), prefix + "speed NaN must be > 0"},
      {"infinite speed", sweep(s.path, 0, {INFINITY}), prefix + "speed inf must be > 0"},
      {"speed before the DOF", sweep(s.path, 99, {0.0}), prefix + "speed 0 must be > 0"},
      {"force history before the DOF", sweep({{1, 0.0}, {42, 1.0}}, 99, {1.0}),
       "assembly error: unsupported: moving_convoy_force_history: missing node 42"},
      {"DOF beyond the model", sweep(s.path, 12, {1.0, -1.0}), prefix + "dof 12 is not a free DOF (the model has 12)"},
  });
  // No speed: nothing is built, not even for a DOF outside the model.
  EXPECT_TRUE(hslm_resonance_sweep_dynamic(s.model, s.path, force, kDy, 99, {}, 0.0, 0.0, 0.0, NewmarkParams{}, 10)
                  .empty());
}

// Both the sweep and `pattern_extreme` must return identical results whatever number of threads
// runs them.
TEST(ResonanceSweep, SameOnAnyThreadCount) {
  const Span s = span(6, 12.0, {3.0e6, 2.0, 1.0, 0.5});
  const ConvoyPattern train = brq_analysis::railway::lm71_pattern(1.0, 3.0);
  const std::vector<double> speeds = {20.0, 35.0};
  EXPECT_TRUE(brq_testing::same_on_any_thread_count([&] {
    return hslm_resonance_sweep_dynamic(s.model, s.path, train, kDy, s.mid_dof, speeds, 0.1, 1e-4, -3.0,
                                        NewmarkParams{}, 200);
  }));
  brq_analysis::InfluenceLine line;
  // An influence line of 41 points, 0.5 apart, with sine ordinates and load nodes 1 to 41.
  for (int i = 0; i <= 40; ++i) {
    line.x.push_back(0.5 * i);
    line.values.push_back(std::sin(0.3 * i));
    line.load_nodes.push_back(static_cast<std::uint64_t>(i + 1));
  }
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(
      [&] { return brq_analysis::fascicule61::pattern_extreme(line, train, 5000); }));
}

}  // namespace
