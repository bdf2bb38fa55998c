// Thermal history: outer steps and sampling, refusals, and a fire against the Robin closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_fire/thermal/thermal_error.hpp"
#include "brq_fire/transient/thermal_history.hpp"
#include "expect_failures.hpp"
#include "mesh_fixtures.hpp"
#include "thermal_fixtures.hpp"

namespace brq_fire::transient {
namespace {

using brq_fiber::mesh::FiberMesh;
using curves::ExposureCurve;
using testing::kConcrete;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const FiberMesh kSingle = FiberMesh::build(brq_fiber::testing::kUnitSquare,
                                           std::vector<brq_fiber::mesh::Point>{{0.5, 0.5}}, 0.0);

std::vector<EdgeExposure> unexposed(std::size_t n) { return std::vector<EdgeExposure>(n); }

TEST(ThermalHistory, ZeroDurationKeepsTheInitialField) {
  for (double duration : {0.0, -5.0, kNaN}) {
    const ThermalHistory h = solve_thermal_history(kSingle, kConcrete, unexposed(4), 0.7, 35.0, duration, 64);
    EXPECT_EQ(h.sample_times_min, std::vector<double>{0.0});
    ASSERT_EQ(h.samples.size(), 1u);
    EXPECT_EQ(h.samples[0], std::vector<double>{35.0});
    EXPECT_EQ(h.final_temps, std::vector<double>{35.0});
    EXPECT_EQ(h.dt, 0.0);
    EXPECT_EQ(h.n_steps, 0u);
    EXPECT_EQ(h.total_substeps, 0u);
  }
}

// Without conductance the outer step is duration/400: 400 steps of 9 s over an hour.
TEST(ThermalHistory, SamplingStride) {
  struct Case {
    std::uint64_t max_samples, samples;
  };
  const Case cases[] = {{64, 68}, {1000, 401}, {0, 2}, {1, 2}, {400, 401}};
  for (const Case& c : cases) {
    const ThermalHistory h = solve_thermal_history(kSingle, kConcrete, unexposed(4), 0.7, 20.0, 60.0, c.max_samples);
    SCOPED_TRACE(c.max_samples);
    EXPECT_EQ(h.n_steps, 400u);
    EXPECT_EQ(h.dt, 9.0);
    EXPECT_EQ(h.total_substeps, 400u);
    ASSERT_EQ(h.samples.size(), c.samples);
    ASSERT_EQ(h.sample_times_min.size(), c.samples);
    EXPECT_NEAR(h.sample_times_min.back(), 60.0, 1e-12);
    EXPECT_EQ(h.samples.back(), h.final_temps);
  }
  const ThermalHistory h = solve_thermal_history(kSingle, kConcrete, unexposed(4), 0.7, 20.0, 60.0, 64);
  EXPECT_DOUBLE_EQ(h.sample_times_min[1], 6.0 * 9.0 / 60.0);   // after step 6
  EXPECT_DOUBLE_EQ(h.sample_times_min[66], 396.0 * 9.0 / 60.0);
}

// Cells of 0.5 mm have a stable step below 0.1 s: the outer steps stop at 8000.
TEST(ThermalHistory, OuterStepsAreCapped) {
  const FiberMesh m = FiberMesh::build_section(testing::rectangle(0.002, 0.002), 0.0005, 0.0);
  const ThermalHistory h = solve_thermal_history(m, kConcrete, unexposed(4), 0.7, 20.0, 60.0, 64);
  EXPECT_EQ(h.n_steps, 8000u);
  EXPECT_DOUBLE_EQ(h.dt, 0.45);
  EXPECT_EQ(h.total_substeps % 8000u, 0u);  // the uniform field needs the same sub-steps each time
  EXPECT_GT(h.total_substeps, 8000u);
  EXPECT_EQ(h.samples.size(), 65u);  // stride 125
  EXPECT_EQ(h.final_temps, std::vector<double>(m.germs.size(), 20.0));
}

TEST(ThermalHistory, Refusals) {
  std::vector<EdgeExposure> burnt = unexposed(4);
  burnt[1] = {ExposureCurve::standard(), -1.0};
  std::vector<EdgeExposure> hot = unexposed(4);
  hot[2] = {ExposureCurve::standard(), 0.0};
  // 2 cm x 1 cm at 0.1 mm: 20000 fibres, 8000 steps, a sample after each.
  const FiberMesh fine = FiberMesh::build_section(testing::rectangle(0.02, 0.01), 0.0001, 0.0);
  brq_fiber::testing::expect_failures<thermal::ThermalError>({
      {"expected one boundary condition per polygon edge (4), got 3",
       [] { solve_thermal_history(kSingle, kConcrete, unexposed(3), 0.7, 20.0, 60.0, 64); }},
      {"invalid boundary condition on edge 1: protection resistance must be finite and >= 0",
       [&] { solve_thermal_history(kSingle, kConcrete, burnt, 0.7, 20.0, 60.0, 64); }},
      {"invalid boundary condition on edge 2: resultant emissivity must be in [0, 1]",
       [&] { solve_thermal_history(kSingle, kConcrete, hot, 1.5, 20.0, 0.0, 64); }},
      {"temperature of fiber 0 is non-finite or below absolute zero",
       [] { solve_thermal_history(kSingle, kConcrete, unexposed(4), 0.7, -273.0, 0.0, 64); }},
      {"thermal history would store 8001 samples of 20000 fibers, more than 100000000 temperatures",
       [&] { solve_thermal_history(fine, kConcrete, unexposed(4), 0.7, 20.0, 60.0, 100000); }},
      // An endless fire has no finite outer step, with or without a stable step to compare it with.
      {"time step must be finite and > 0",
       [] { solve_thermal_history(kSingle, kConcrete, unexposed(4), 0.7, 20.0, kInf, 64); }},
      {"time step must be finite and > 0",
       [] { solve_thermal_history(kSingle, kConcrete, unexposed(4), 0.7, 20.0, 1e308, 64); }},
      {"time step must be finite and > 0",
       [&] { solve_thermal_history(fine, kConcrete, unexposed(4), 0.7, 20.0, kInf, 64); }},
  });
  // Unexposed edges take any resistance and any emissivity.
  std::vector<EdgeExposure> odd = unexposed(4);
  odd[0].resistance = -5.0;
  EXPECT_NO_THROW(solve_thermal_history(kSingle, kConcrete, odd, 7.0, 20.0, 1.0, 64));
}

TEST(ThermalHistory, StandardFireStartsWithoutFlux) {
  std::vector<EdgeExposure> e = unexposed(4);
  e[0] = {ExposureCurve::standard(), 0.0};
  const FiberMesh m = FiberMesh::build_section(testing::rectangle(0.1, 0.1), 0.05, 0.0);
  // The first outer step sees the curve at its start, 20 °C gas: the field stays at 20 °C.
  const ThermalHistory h = solve_thermal_history(m, kConcrete, e, 0.7, 20.0, 10.0, 1000);
  ASSERT_EQ(h.samples.size(), 401u);
  for (double v : h.samples[1]) EXPECT_NEAR(v, 20.0, 1e-9);  // the radiative Newton's rounding only
  EXPECT_GT(*std::max_element(h.samples[2].begin(), h.samples[2].end()), 20.001);
}

// A constant -100 °C gas on one short edge of a strip, no radiation (α = 25): the Robin solution.
TEST(ThermalHistory, ConvectiveExposureAgainstTheRobinSolution) {
  const FiberMesh m = FiberMesh::build_section(testing::rectangle(0.3, 0.02), 0.005, 0.0);
  std::vector<EdgeExposure> e = unexposed(4);
  e[3] = {ExposureCurve::constant(-100.0), 0.0};
  const ThermalHistory h = solve_thermal_history(m, kConcrete, e, 0.0, 0.0, 60.0, 4);
  double worst = 0.0;
  for (std::size_t c = 0; c < m.germs.size(); ++c) {
    const double exact = testing::robin_solution(-100.0, 25.0, m.germs[c][0], 3600.0);
    worst = std::max(worst, std::abs(h.final_temps[c] - exact));
  }
  EXPECT_LT(worst, 0.1);
}

}  // namespace
}  // namespace brq_fire::transient
