// Every parallel entry point of the analyses gives the outcome of a one-thread run, bit for bit,
// whatever the number of worker threads: its results, or the first failure in input order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/influence/influence_surface.hpp"
#include "brq_analysis/nonlinear/arc_length.hpp"
#include "brq_analysis/nonlinear/ruin_load.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_analysis/nonlinear/uplift.hpp"
#include "brq_analysis/scatter/scattered_surface.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/validate.hpp"
#include "brq_testing/thread_count.hpp"
#include "corot_fixtures.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::Axle;
using brq_analysis::InfluenceLine;
using brq_analysis::InfluenceSurface;
using brq_analysis::StaticPipeline;
using brq_analysis::Wheel;
using brq_analysis::scatter::Point;
using brq_analysis::scatter::ScatteredInfluenceSurface;
using brq_testing::same_on_any_thread_count;
using brq_testing::SameBits;

// Indices into the six per-node components: kDz is the direction of the unit load that
// influence_line moves, and kMy is the component BarForce reads.
constexpr std::size_t kDz = 2, kMy = 4;

// A named check. The name is streamed after a failing EXPECT_TRUE, so the report says which entry
// point diverged from its one-thread run.
struct EntryPoint {
  const char* name;
  // Builds its own input and returns the verdict of same_on_any_thread_count, so a mismatch
  // carries its own message.
  std::function<::testing::AssertionResult()> check;
};

// A smooth field with many local extremes, sampled on x = 0, 0.5, ... and y = 0, 1.5, ...
double field(double x, double y) { return std::sin(0.6 * x + y) * std::cos(0.1 * x * y); }

// Enough bars for the bar kinematics and the geometric assembly to split over the pool.
constexpr int kManyBars = 130;

// A pinned shallow arch of kManyBars bars under a crown load.
Builder many_bar_arch() {
  Builder b = corot_fixtures::unit_builder(brq_model::AnalysisOption::Plane, 1e3);
  // kManyBars is what pushes the bar kinematics and the geometric assembly past the size at which
  // they split over the pool.
  corot_fixtures::shallow_arch(b, kManyBars);
  return b;
}

// A row of kManyBars / 2 von Mises trusses (released bars, span 2, rise 0.1), each apex loaded.
Builder truss_row() {
  Builder b = corot_fixtures::unit_builder(brq_model::AnalysisOption::Plane, 1e4);
  std::vector<brq_model::Load> loads;
  // Trusses sit 3 apart and each spans 2, so neighbours share no node: 65 independent trusses of 2
  // bars each, 130 bars. For example, k = 0 uses nodes at −1 and 1 with apex (0, 0.1), and k = 1
  // uses 2 and 4 with apex (3, 0.1).
  for (int k = 0; k < kManyBars / 2; ++k) {
    const double x = 3.0 * k;
    const Id l = b.node(x - 1.0, 0.0), r = b.node(x + 1.0, 0.0), apex = b.node(x, 0.1);
    b.support(l, kFixed);
    b.support(r, kFixed);
    // The apex is held in every component but the first two, so it can move only in the plane of
    // the load applied on component 1.
    b.support(apex, {false, false, true, true, true, true});
    for (Id end : {l, r}) {
      brq_model::Bar& bar = b.bar(end, apex);
      // Both end releases are set on each bar, so a bar carries no end moment about that axis and
      // the pair acts as a pinned truss.
      bar.releases.rz_or = true;
      bar.releases.rz_ex = true;
    }
    loads.push_back(nodal(apex, 1, -1.0));
  }
  // All apex loads go into one load case, so the ruin load scales every truss together.
  b.load_case(loads);
  return b;
}

// A cantilever of kManyBars bars under a tip compression p and a tip shear h.
Builder compressed_column(double ea, double p, double h) {
  Builder b = corot_fixtures::unit_builder(brq_model::AnalysisOption::Plane, ea);
  const Id tip = corot_fixtures::cantilever(b, kManyBars);
  // The first component at the tip carries −p and the second carries h. With h = 0 the column is
  // loaded only in compression.
  b.load_case({brq_model::load::NodalForce{tip, {-p, h, 0, 0, 0, 0}}});
  return b;
}

// Every shape after its factor, in mode order.
std::vector<double> flattened(const std::vector<brq_analysis::dynamics::BucklingMode>& modes) {
  // The factor comes first and then the shape. A different mode count or order changes the length
  // or the position of values, so SameBits catches it as well as any bit change.
  std::vector<double> out;
  for (const auto& m : modes) {
    out.push_back(m.factor);
    out.insert(out.end(), m.shape.begin(), m.shape.end());
  }
  return out;
}

// A straight spatial beam of kManyBars bars with warping constants, supported at nodes 1, 4 and
// the far end, bent about its major axis (local z: iz > iy) by opposite moments at nodes 1 and 4.
Builder long_girder() {
  Builder b;
  b.model.warping_sections.push_back(brq_model::WarpingSection{1, 1e-5, 0.0});
  // kManyBars + 1 nodes, joined by bars i to i + 1 for i = 1 … kManyBars, so the node ids run from
  // 1 to kManyBars + 1.
  for (int i = 0; i <= kManyBars; ++i) b.node(1.0 * i);
  for (int i = 1; i <= kManyBars; ++i) b.bar(i, i + 1);
  // The first component is held only at node 1, so the beam is fixed once along its length. The
  // last two components stay free at every support.
  for (Id n : {Id{1}, Id{4}, Id{kManyBars + 1}}) b.support(n, {n == 1, true, true, true, false, false});
  // Equal and opposite loads on component 5 at nodes 1 and 4 bend the segment between them, which
  // is the member {1, 2, 3} checked below.
  b.load_case({nodal(1, 5, 1.0), nodal(4, 5, -1.0)});
  return b;
}

// Shared by the grid and the scattered convoy checks, so both walk the same wheel set.
const std::vector<Wheel> kTruck = {{0.0, 0.0, 60.0}, {0.0, 2.0, 60.0}, {1.5, 0.0, 60.0},
                                   {1.5, 2.0, 60.0}, {-4.5, 1.0, 30.0}};

std::vector<EntryPoint> entry_points() {
  // Each lambda builds its own model inside, so no entry shares state with another or with the
  // thread-count runs of a different entry.
  return {
      {"direct time integration of a many-bar column",
       [] {
         Builder b = compressed_column(1e4, 0.5, 0.01);
         // A nonzero density is needed for a mass matrix. time_integrate refuses a massless model
         // as not positive-definite.
         b.model.materials[0].rho = 1.0;
         // Force rows are laid out over free DOFs, so their length comes from the DofMap of the
         // validated model.
         const std::size_t n = brq_assembly::DofMap::build(b.model, brq_model::validate(b.model)).n_free;
         std::vector<std::vector<double>> force(30, std::vector<double>(n, 0.0));
         // Thirty instants of a sinusoidal load sin(0.3·k) on free DOF n − 2; every other entry
         // stays zero.
         for (std::size_t k = 0; k < force.size(); ++k) force[k][n - 2] = std::sin(0.3 * static_cast<double>(k));
         return same_on_any_thread_count(
             [&] {
               // The arguments after the Newmark parameters are the step 0.05 and the two Rayleigh
               // coefficients 0.01 and 0.001. The empty u0 and v0 start from rest.
               const auto h = brq_analysis::dynamics::time_integrate(b.model, force, {}, {}, {0.5, 0.3025, -0.1},
                                                                     0.05, 0.01, 0.001);
               // Energy and every displacement instant go into one vector, so SameBits compares
               // the whole history, not just its end.
               std::vector<double> out = h.energy;
               for (const auto& u : h.displacements) out.insert(out.end(), u.begin(), u.end());
               return out;
             },
             SameBits{});
       }},
      {"linear buckling modes of a many-bar column",
       [] {
         const Builder b = compressed_column(1e4, 0.5, 0.0);
         // Guards against a vacuous pass: two empty results would compare equal at any thread
         // count.
         EXPECT_FALSE(brq_analysis::dynamics::buckling_modes_impl(b.model, std::nullopt, 0).empty());
         return same_on_any_thread_count(
             [&] { return flattened(brq_analysis::dynamics::buckling_modes_impl(b.model, std::nullopt, 0)); },
             SameBits{});
       }},
      {"lateral-torsional buckling of a member of a many-bar beam",
       [] {
         const Builder b = long_girder();
         const std::vector<std::int64_t> member{1, 2, 3};
         // As above: a zero factor at every thread count would also compare equal, so a positive
         // factor is required first.
         EXPECT_GT(brq_analysis::dynamics::lateral_torsional_buckling(b.model, member, 0).factor, 0.0);
         return same_on_any_thread_count(
             [&] { return flattened({brq_analysis::dynamics::lateral_torsional_buckling(b.model, member, 0)}); },
             SameBits{});
       }},
      {"static solve of a grillage, twelve cases",
       [] {
         const brq_model::Model model = grillage();
         return same_on_any_thread_count([&] { return brq_analysis::solve_static(model).cases; });
       }},
      {"DECOL active set of a many-span beam, one support capped",
       [] {
         // Every third span lifted: the supports beside it lift off, the first interior one yields.
         Builder b = continuous_beam(kManyBars, 1.0);
         // Every support but the first becomes unilateral on component 2, so it can lift off.
         // Support 0 keeps its built-in kind.
         for (std::size_t s = 1; s < b.model.supports.size(); ++s) {
           OptF6 signs{};
           signs[2] = 1.0;
           b.model.supports[s].kind = SupportUnilateral{signs};
         }
         std::vector<brq_model::Load> loads;
         // Bars 3, 6, 9, … carry +2.0 and the rest carry −1.0, which lifts every third span.
         for (Id bar = 1; bar <= kManyBars; ++bar) loads.push_back(uniform(bar, bar % 3 == 0 ? 2.0 : -1.0));
         b.load_case(loads);
         const brq_analysis::SupportYieldCap cap{2, 2, 0.5};
         return same_on_any_thread_count([&] {
           // The single cap is passed as a one-element span. Comparing the cases checks which
           // supports the active set ends with, not just the displacements.
           return brq_analysis::solve_static_uplift_plastic_capped(b.model, {&cap, 1}, std::nullopt).results.cases;
         });
       }},
      {"first failing case in case order",
       [] {
         const Builder b = continuous_beam(2, 6.0);
         const StaticPipeline pipe = StaticPipeline::build_prevalidated(b.model, brq_model::validate(b.model));
         std::vector<brq_model::LoadCase> cases;
         // Forty identical cases on bar 1, so any difference between them comes only from the
         // extra loads added next.
         for (Id i = 1; i <= 40; ++i) cases.push_back(brq_model::LoadCase{i, std::nullopt, {uniform(1, -1.0)}});
         // Cases at index 17 and index 31 get loads on ids 99 and 77. With two failing cases, a
         // parallel run that reported whichever failed first in time would differ from the
         // one-thread outcome.
         cases[17].loads.push_back(uniform(99, -1.0));
         cases[31].loads.push_back(nodal(77, 0, 1.0));
         return same_on_any_thread_count([&] { return pipe.solve_cases(b.model, cases).cases; });
       }},
      {"influence line ordinates, blocks of unit cases",
       [] {
         const Builder b = simple_beam(150, 15.0);
         std::vector<std::uint64_t> nodes;
         // Every node of the beam becomes a load position, so the ordinates come from one unit
         // case per node, solved in blocks.
         for (const brq_model::Node& node : b.model.nodes) nodes.push_back(static_cast<std::uint64_t>(node.id));
         const brq_analysis::InfluenceEffect effect = brq_analysis::influence::BarForce{kMy, 40, 0.25};
         return same_on_any_thread_count([&] { return brq_analysis::influence_line(b.model, effect, nodes, kDz).values; });
       }},
      {"moving load over an influence line",
       [] {
         InfluenceLine line;
         // 401 samples at x = 0, 0.25, …, 100, with load nodes numbered 1 to 401. The values
         // follow field along the slanted line y = 0.011·x/0.25.
         for (int i = 0; i <= 400; ++i) {
           line.load_nodes.push_back(static_cast<std::uint64_t>(i + 1));
           line.x.push_back(0.25 * i);
           line.values.push_back(field(0.25 * i, 0.011 * i));
         }
         std::vector<Axle> axles;
         for (int a = 0; a < 30; ++a) axles.push_back({-1.5 * a, 1.0 + 0.1 * a});
         return same_on_any_thread_count([&] { return line.moving_load_extreme(axles, 20011); });
       }},
      {"convoy over a grid influence surface",
       [] {
         InfluenceSurface s;
         // xs has 40 values from 0 to 19.5, and ys has 7 from 0 to 9.
         for (int j = 0; j < 40; ++j) s.xs.push_back(0.5 * j);
         for (int i = 0; i < 7; ++i) s.ys.push_back(1.5 * i);
         // Values are pushed with x varying fastest, one row per y, for 280 in all.
         for (double y : s.ys)
           for (double x : s.xs) s.values.push_back(field(x, y));
         return same_on_any_thread_count([&] { return s.convoy_extreme(kTruck, 301, 37, true); });
       }},
      {"convoy over a scattered influence surface",
       [] {
         std::vector<Point> points;
         std::vector<double> values;
         for (int i = 0; i < 30; ++i)
           for (int j = 0; j < 6; ++j) {
             // 180 points: x is shifted by 0.05·j and y by 0.03·(i mod 4), so the samples are off
             // any regular grid and need the scattered surface.
             points.push_back({0.7 * i + 0.05 * j, 1.1 * j + 0.03 * (i % 4)});
             values.push_back(field(points.back()[0], points.back()[1]));
           }
         const auto s = ScatteredInfluenceSurface::from_samples(points, values);
         return same_on_any_thread_count([&] { return s.convoy_extreme(kTruck, 211, 23, true); });
       }},
      {"co-rotational Newton of a column",
       [] {
         const Builder b = compressed_column(100.0, 1e-4, 1e-4);
         // Default options are used, so only the model and the thread count vary between runs.
         const brq_analysis::corot::CorotOptions opt;
         return same_on_any_thread_count(
             [&] { return brq_analysis::corot::solve_nonlinear(b.model, opt).displacements; }, SameBits{});
       }},
      {"second-order iteration of a column",
       [] {
         const Builder b = compressed_column(1e6, 1.0, 1e-3);
         return same_on_any_thread_count(
             [&] {
               const auto so = brq_analysis::nonlinear::solve_second_order(b.model, 0, {});
               // at(0) throws if the solve produced no case, rather than reading past the end.
               std::vector<double> out = so.results.cases.at(0).u_full;
               for (double r : so.results.cases.at(0).reactions) out.push_back(r);
               return out;
             },
             SameBits{});
       }},
      {"buckling multiplier of a column",
       [] {
         const Builder b = compressed_column(1e6, 1.0, 0.0);
         return same_on_any_thread_count(
             [&] { return brq_analysis::nonlinear::buckling_lambda_bisection(b.model, std::nullopt, 0, {}); });
       }},
      {"arc-length trace of an arch",
       [] {
         const Builder b = many_bar_arch();
         brq_analysis::nonlinear::ArcOptions opt;
         // A short trace of three steps keeps the run cheap while still passing through the
         // parallel assembly on every step.
         opt.arc_length = 0.02;
         opt.max_steps = 3;
         opt.tol_abs = 1e-9;
         return same_on_any_thread_count(
             [&] {
               std::vector<double> out;
               for (const auto& p : brq_analysis::nonlinear::arc_length_trace(b.model, opt).points) {
                 out.insert(out.end(), p.state.begin(), p.state.end());
                 out.push_back(p.lambda);
               }
               return out;
             },
             SameBits{});
       }},
      {"ruin load of a row of trusses",
       [] {
         const Builder b = truss_row();
         brq_analysis::nonlinear::RuinOptions opt;
         opt.max_iterations = 8;
         opt.max_backtracks = 4;
         opt.lambda_init = 3.5;  // the limit load is 3.81
         opt.lambda_tol_rel = 1e-2;
         return same_on_any_thread_count(
             [&] {
               const auto r = brq_analysis::nonlinear::ruin_load(b.model, opt);
               // The state and both ends of the lambda bracket are compared, so a change in any
               // bisection step shows up.
               std::vector<double> out = r.state;
               out.push_back(r.lambda_lower);
               out.push_back(r.lambda_upper);
               return out;
             },
             SameBits{});
       }},
  };
}

TEST(ThreadCount, EveryParallelEntryPointGivesTheOneThreadOutcome) {
  // EXPECT_TRUE rather than ASSERT_TRUE, so one diverging entry does not hide failures in the
  // entries after it.
  for (const EntryPoint& entry : entry_points()) EXPECT_TRUE(entry.check()) << entry.name;
}

}  // namespace
