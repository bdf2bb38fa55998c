// Transient thermal solver: refusals, untouched fields on failure, the film and wall fluxes, and
// conduction against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "brq_fire/thermal/thermal_error.hpp"
#include "brq_fire/thermal/thermal_solver.hpp"
#include "counting_new.hpp"
#include "expect_failures.hpp"
#include "mesh_fixtures.hpp"
#include "thermal_fixtures.hpp"

namespace brq_fire::thermal {
namespace {

using brq_fiber::mesh::FiberMesh;
using testing::kConcrete;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const FiberMesh kQuad = FiberMesh::build(brq_fiber::testing::kUnitSquare,
                                         std::vector<brq_fiber::mesh::Point>{{0.25, 0.25}, {0.75, 0.25},
                                                                             {0.25, 0.75}, {0.75, 0.75}},
                                         0.0);

std::vector<EdgeBc> adiabatic(std::size_t n) { return std::vector<EdgeBc>(n, Adiabatic{}); }

TEST(ThermalSolverCreate, Refusals) {
  const auto with_edge2 = [](EdgeBc bc) {
    std::vector<EdgeBc> bcs = adiabatic(4);
    bcs[2] = bc;
    ThermalSolver::create(kQuad, kConcrete, bcs);
  };
  const std::string edge2 = "invalid boundary condition on edge 2: ";
  brq_fiber::testing::expect_failures<ThermalError>({
      {"expected one boundary condition per polygon edge (4), got 5",
       [] { ThermalSolver::create(kQuad, kConcrete, adiabatic(5)); }},
      {"expected one boundary condition per polygon edge (4), got 3",
       [] { ThermalSolver::create(kQuad, kConcrete, adiabatic(3)); }},
      {(edge2 + "wall temperature must be finite and above absolute zero").c_str(),
       [&] { with_edge2(Wall{-273.0, -1.0}); }},
      {(edge2 + "protection resistance must be finite and >= 0").c_str(), [&] { with_edge2(Wall{20.0, -1.0}); }},
      {(edge2 + "protection resistance must be finite and >= 0").c_str(), [&] { with_edge2(Wall{20.0, kInf}); }},
      {(edge2 + "gas temperature must be finite and above absolute zero").c_str(),
       [&] { with_edge2(Gas{kNaN, -1.0, 2.0, -1.0}); }},
      {(edge2 + "convection coefficient must be finite and >= 0").c_str(),
       [&] { with_edge2(Gas{20.0, -1.0, 2.0, -1.0}); }},
      {(edge2 + "resultant emissivity must be in [0, 1]").c_str(), [&] { with_edge2(Gas{20.0, 25.0, 1.2, -1.0}); }},
      {(edge2 + "resultant emissivity must be in [0, 1]").c_str(), [&] { with_edge2(Gas{20.0, 25.0, kNaN, 0.0}); }},
      {(edge2 + "protection resistance must be finite and >= 0").c_str(),
       [&] { with_edge2(Gas{20.0, 25.0, 0.7, kNaN}); }},
  });
  EXPECT_NO_THROW(with_edge2(Wall{20.0, -0.0}));
  EXPECT_NO_THROW(with_edge2(Gas{1200.0, 0.0, 1.0, -0.0}));
}

// A conducting cell without area would divide its inflow by zero; one without any conductance
// is harmless.
TEST(ThermalSolverCreate, ConductingCellWithoutAreaIsRefused) {
  FiberMesh m = FiberMesh::build(brq_fiber::testing::kUnitSquare,
                                 std::vector<brq_fiber::mesh::Point>{{0.25, 0.5}, {0.75, 0.5}}, 0.0);
  m.areas[1] = 0.0;
  brq_fiber::testing::expect_failures<ThermalError>({
      {"fiber 1 has area 0 but exchanges heat through a facet (it must be > 0)",
       [&] { ThermalSolver::create(m, kConcrete, adiabatic(4)); }},
  });
  m.interior_facets.clear();
  m.areas[0] = -1.0;
  std::vector<EdgeBc> bcs = adiabatic(4);
  bcs[3] = Wall{20.0, 0.0};  // the edge y = 0 bounds cell 0
  EXPECT_THROW(ThermalSolver::create(m, kConcrete, bcs), ThermalError);
  EXPECT_NO_THROW(ThermalSolver::create(m, kConcrete, adiabatic(4)));
}

TEST(ThermalSolverStep, FailuresLeaveTheFieldBitIdentical) {
  std::vector<EdgeBc> bcs = adiabatic(4);
  bcs[0] = Gas{1000.0, 25.0, 0.7, 0.0};
  ThermalSolver solver = ThermalSolver::create(kQuad, kConcrete, bcs);
  const std::vector<double> start{20.0, 21.0, 22.0, 23.0};
  std::vector<double> t = start;
  brq_fiber::testing::expect_failures<ThermalError>({
      {"time step must be finite and > 0", [&] { solver.step(t, 0.0); }},
      {"time step must be finite and > 0", [&] { solver.step(t, -1.0); }},
      {"time step must be finite and > 0", [&] { solver.step(t, kInf); }},
      {"time step must be finite and > 0", [&] { solver.step(t, kNaN); }},
  });
  std::vector<double> short_field{20.0, 20.0, 20.0};
  std::vector<double> cold{20.0, -273.0, 20.0, 20.0};
  brq_fiber::testing::expect_failures<ThermalError>({
      {"temperature field has 3 entries for a mesh of 4 fibers", [&] { solver.step(short_field, 1.0); }},
      {"temperature field has 3 entries for a mesh of 4 fibers", [&] { solver.stable_dt(short_field); }},
      {"temperature of fiber 1 is non-finite or below absolute zero", [&] { solver.step(cold, 1.0); }},
      {"temperature of fiber 1 is non-finite or below absolute zero", [&] { solver.stable_dt(cold); }},
  });
  // Sub-steps were made before the limit: they must not reach the field.
  solver.max_substeps = 3;
  const double h = solver.stable_dt(t);
  brq_fiber::testing::expect_failures<ThermalError>({
      {"CFL sub-stepping exceeded max_substeps = 3", [&] { solver.step(t, 10.0 * h); }},
  });
  EXPECT_EQ(t, start);

  solver.max_substeps = 1000000;
  solver.cfl_safety = 1.5;
  brq_fiber::testing::expect_failures<std::logic_error>({
      {"cfl_safety must be in (0, 1], got 1.5", [&] { solver.step(t, 1.0); }},
  });
  // A broken material stops the step midway through its own internal fault.
  brq_fiber::material::FireMaterial wet = kConcrete;
  wet.moisture_pct = 4.0;
  const ThermalSolver broken = ThermalSolver::create(kQuad, wet, bcs);
  EXPECT_THROW(broken.step(t, 60.0), std::logic_error);
  EXPECT_EQ(t, start);
}

TEST(ThermalSolverStep, NothingMovesWithoutADifference) {
  // Uniform field, adiabatic edges: the limit comes from the interior facets alone.
  const ThermalSolver solver = ThermalSolver::create(kQuad, kConcrete, adiabatic(4));
  std::vector<double> t(4, 300.0);
  const double h = solver.stable_dt(t);
  // Each cell: two facets of L = 0.5, d = 0.5, so G = 2 λ; C = ρ c_p A.
  const brq_fiber::material::FireMaterial& m = kConcrete;
  EXPECT_DOUBLE_EQ(h, 0.9 * m.density(300.0) * m.specific_heat(300.0) * 0.25 / (2.0 * m.conductivity(300.0)));
  const StepReport r = solver.step(t, 2.5 * h);
  EXPECT_EQ(r.substeps, 3u);
  EXPECT_DOUBLE_EQ(r.smallest_substep, 0.5 * h);
  EXPECT_EQ(t, std::vector<double>(4, 300.0));

  // A wall at the cell temperature without protection, a gas face without film: zero flux.
  std::vector<EdgeBc> bcs{Wall{20.0, 0.0}, Gas{900.0, 0.0, 0.0, 0.0}, Adiabatic{}, Adiabatic{}};
  std::vector<double> t20(4, 20.0);
  ThermalSolver::create(kQuad, kConcrete, bcs).step(t20, 100.0);
  EXPECT_EQ(t20, std::vector<double>(4, 20.0));

  // One cell, all edges adiabatic: no conductance, an infinite limit, one sub-step of dt.
  const FiberMesh single = FiberMesh::build(brq_fiber::testing::kUnitSquare,
                                            std::vector<brq_fiber::mesh::Point>{{0.5, 0.5}}, 0.0);
  const ThermalSolver lone = ThermalSolver::create(single, kConcrete, adiabatic(4));
  std::vector<double> one{500.0};
  EXPECT_EQ(lone.stable_dt(one), kInf);
  const StepReport r1 = lone.step(one, 1234.0);
  EXPECT_EQ(r1.substeps, 1u);
  EXPECT_EQ(r1.smallest_substep, 1234.0);
}

TEST(GasSurface, LinearWithoutRadiationAndBalancedWithIt) {
  const double tg = 1000.0 + 273.0, tc = 20.0 + 273.0, alpha = 25.0, h = 0.01;
  EXPECT_DOUBLE_EQ(gas_surface_kelvin(tg, tc, alpha, 0.0, h), (alpha * tg + tc / h) / (alpha + 1.0 / h));
  EXPECT_DOUBLE_EQ(gas_surface_kelvin(tg, tc, 0.0, 0.0, h), tc);
  const double p = gas_surface_kelvin(tg, tc, alpha, 0.7, h);
  const double es = 0.7 * 5.67e-8;
  const double residual = alpha * (tg - p) + es * (std::pow(tg, 4) - std::pow(p, 4)) - (p - tc) / h;
  EXPECT_NEAR(residual, 0.0, 1e-9 * (p - tc) / h);
  EXPECT_GT(p, gas_surface_kelvin(tg, tc, alpha, 0.0, h));  // radiation heats the face further
}

// Strip 0.3 x 0.02 at 5 mm from 0 °C, one short edge held at -100 °C: the semi-infinite solution.
TEST(ThermalSolverStep, OneDimensionalWallAgainstErfc) {
  const FiberMesh m = FiberMesh::build_section(testing::rectangle(0.3, 0.02), 0.005, 0.0);
  std::vector<EdgeBc> bcs = adiabatic(4);
  bcs[3] = Wall{-100.0, 0.0};  // edge 3 lies on y = 0
  const ThermalSolver solver = ThermalSolver::create(m, kConcrete, bcs);
  std::vector<double> t(m.germs.size(), 0.0);
  const StepReport r = solver.step(t, 3600.0);
  EXPECT_GT(r.substeps, 100u);
  double worst = 0.0;
  for (std::size_t c = 0; c < t.size(); ++c) {
    worst = std::max(worst, std::abs(t[c] - testing::wall_solution(-100.0, m.germs[c][0], 3600.0)));
  }
  EXPECT_LT(worst, 0.1);
}

// A conductor between two walls settles on the straight line between them.
TEST(ThermalSolverStep, SteadyStateOfALinearConductor) {
  const FiberMesh m = FiberMesh::build_section(testing::rectangle(0.1, 0.01), 0.005, 0.0);
  std::vector<EdgeBc> bcs = adiabatic(4);
  bcs[1] = Wall{0.0, 0.0};     // y = 0.1
  bcs[3] = Wall{-100.0, 0.0};  // y = 0
  std::vector<double> t(m.germs.size(), -50.0);
  ThermalSolver::create(m, kConcrete, bcs).step(t, 3e5);
  for (std::size_t c = 0; c < t.size(); ++c) EXPECT_NEAR(t[c], -100.0 + 1000.0 * m.germs[c][0], 1e-6);
}

// Adiabatic edges below 100 °C (constant ρ c_p): the heat content stays, across seams too.
TEST(ThermalSolverStep, AdiabaticSectionConservesHeat) {
  const FiberMesh m = FiberMesh::build_section(brq_fiber::testing::kL, 0.1, 0.0);
  std::vector<double> t(m.germs.size());
  for (std::size_t c = 0; c < t.size(); ++c) t[c] = 10.0 + 80.0 * m.germs[c][0] * m.germs[c][1];
  const double before = testing::heat_content(m, t);
  ThermalSolver::create(m, kConcrete, adiabatic(m.polygon.size())).step(t, 36000.0);
  EXPECT_NEAR(testing::heat_content(m, t), before, 1e-13 * std::abs(before));
  EXPECT_GT(*std::min_element(t.begin(), t.end()), 10.0);  // and it spreads
}

// The sub-step loop reuses its scratch lists: the allocations of a step do not grow with the
// number of sub-steps.
TEST(ThermalSolverStep, SubStepsDoNotAllocate) {
  const FiberMesh m = FiberMesh::build_section(testing::rectangle(0.1, 0.1), 0.01, 0.0);
  std::vector<EdgeBc> bcs = adiabatic(4);
  bcs[0] = Gas{1000.0, 25.0, 0.7, 0.0};
  bcs[1] = Wall{500.0, 0.01};
  const ThermalSolver solver = ThermalSolver::create(m, kConcrete, bcs);
  const auto allocations = [&](double dt, std::uint64_t& substeps) {
    std::vector<double> t(m.germs.size(), 20.0);
    const long before = brq_fiber::testing::heap_allocations();
    substeps = solver.step(t, dt).substeps;
    return brq_fiber::testing::heap_allocations() - before;
  };
  std::uint64_t few = 0, many = 0;
  const long a_few = allocations(60.0, few);
  const long a_many = allocations(3600.0, many);
  EXPECT_GT(many, 10 * few);
  EXPECT_EQ(a_few, a_many);
}

}  // namespace
}  // namespace brq_fire::thermal
