// Second-order P-Delta iteration and the buckling multiplier: closed forms, refusals, mends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "nonlinear/second_order_common.hpp"
#include "corot_fixtures.hpp"

namespace {

using namespace corot_fixtures;
using brq_analysis::nonlinear::buckling_lambda_bisection;
using brq_analysis::nonlinear::SecondOrderError;
using brq_analysis::nonlinear::SecondOrderOptions;
using brq_analysis::nonlinear::solve_second_order;
constexpr double kPi = std::numbers::pi;

// Cantilever along X under a tip compression p and a tip shear h.
Builder compressed_cantilever(int n, double p, double h) {
  Builder b = unit_builder(AnalysisOption::Plane, 1e6);
  const Id t = cantilever(b, n);
  b.load_case({load::NodalForce{t, {-p, h, 0, 0, 0, 0}}});
  return b;
}

double tip_uy(const brq_analysis::StaticResults& r, Id node) { return *r.node_disp(0, node, 1); }

std::string error_of(const std::function<void()>& f) { return error_text<SecondOrderError>(f); }

TEST(SecondOrder, CantileverAmplificationMatchesTheBeamColumn) {
  struct Case {
    int n;
    double expected;
    double tol;
  };
  const Case cases[] = {{1, 232.0 / 139.0, 1e-9}, {20, 3.0 * (std::tan(1.0) - 1.0), 1e-6}};
  const double h = 1e-3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Builder b = compressed_cantilever(c.n, 1.0, h);
    const Id t = static_cast<Id>(c.n + 1);
    const auto so = solve_second_order(b.model, 0, SecondOrderOptions{});
    const auto lin = brq_analysis::solve_static(b.model);
    EXPECT_NEAR(tip_uy(so.results, t) / tip_uy(lin, t), c.expected, c.tol);
    EXPECT_EQ(so.iterations, 2u);
    EXPECT_EQ(so.trace.size(), 2u);
    const brq_analysis::CaseResult& r = so.results.cases.at(0);
    EXPECT_TRUE(r.non_superposable);
    // Base moment in the deformed geometry; base shear equals the applied shear.
    const double delta = tip_uy(so.results, t);
    EXPECT_NEAR(std::fabs(r.reactions[5]), h * 1.0 + 1.0 * delta, 1e-12);
    EXPECT_NEAR(r.bar_forces[0].f_local[1], -h, 1e-12);
    EXPECT_NEAR(r.reactions[1], -h, 1e-12);
  }
}

// With 400 short bars the products K·u cancel far below the stiffness terms: the residual rests
// at its rounding (rel_res near 2e-10, over the default 1e-10) while the iterate no longer moves.
TEST(SecondOrder, ResidualAtItsRoundingFloorConverges) {
  Builder b = compressed_cantilever(400, 1.0, 1e-3);
  const Id t = 401;
  const SecondOrderOptions o;
  const auto so = solve_second_order(b.model, 0, o);
  ASSERT_FALSE(so.trace.empty());
  EXPECT_LE(so.trace.back().first, o.tol_rel_du);
  EXPECT_GT(so.trace.back().second, o.tol_rel_res);
  EXPECT_LT(so.trace.back().second, 1e-9);
  const auto lin = brq_analysis::solve_static(b.model);
  EXPECT_NEAR(tip_uy(so.results, t) / tip_uy(lin, t), 3.0 * (std::tan(1.0) - 1.0), 1e-6);
}

// A fixed-base portal (columns and beam of unit length, n bars each) with load p on both column
// heads and a sway push h on the first: indeterminate, so its axial forces change from iterate to
// iterate.
Builder portal(int n, double ea, double p, double h) {
  Builder b = unit_builder(AnalysisOption::Plane, ea);
  const Id foot1 = b.node(0.0, 0.0), foot2 = b.node(1.0, 0.0);
  b.support(foot1, frame_fixtures::kFixed);
  b.support(foot2, frame_fixtures::kFixed);
  auto member = [&](Id from, Vec3 a, Vec3 c, Id to) {
    for (int i = 1; i <= n; ++i) {
      const double s = static_cast<double>(i) / n;
      const Id next = i == n && to != 0 ? to : b.node(a.x + s * (c.x - a.x), a.y + s * (c.y - a.y));
      b.bar(from, next);
      from = next;
    }
    return from;
  };
  const Id head1 = member(foot1, {0, 0, 0}, {0, 1, 0}, 0), head2 = member(foot2, {1, 0, 0}, {1, 1, 0}, 0);
  member(head1, {0, 1, 0}, {1, 1, 0}, head2);
  b.load_case({load::NodalForce{head1, {h, -p, 0, 0, 0, 0}}, load::NodalForce{head2, {0, -p, 0, 0, 0, 0}}});
  return b;
}

// Short stiff bars near the sway load: each solve is known only to about 1e-7 of u, so the change
// between iterates rests there, far above tol_rel_du, once the residual has passed. The well
// conditioned portal (20 bars, ea = 1e4) gives the reference sway.
TEST(SecondOrder, DisplacementChangeAtTheNoiseOfTheSolveConverges) {
  const SecondOrderOptions o;
  const Builder fine = portal(20, 1e6, 5.0, 1.0);
  const auto reference = solve_second_order(fine.model, 0, o);
  // It may stop at its own solve noise (a few 1e-10 of u, depending on the BLAS kernel), far
  // below the 1e-5 at which the sways are compared, but not on a state still moving.
  EXPECT_LE(reference.trace.back().first, 1e-8);
  const double sway = *reference.results.node_disp(0, 22, 0);  // head of the first column: node n + 2
  const Builder stiff = portal(100, 1e6, 5.0, 1.0);
  const auto so = solve_second_order(stiff.model, 0, o);
  EXPECT_GT(so.trace.back().first, o.tol_rel_du);
  EXPECT_LT(so.iterations, 10u);
  EXPECT_NEAR(*so.results.node_disp(0, 102, 0) / sway, 1.0, 1e-5);
}

// The refinement measure of an exact solve sits at rounding; a state off the solve by 1e-6 reads
// as 1e-6 (times the margin), so a state that still moves never passes for noise.
TEST(SecondOrder, SolveNoiseMeasuresTheDistanceFromTheSolve) {
  const brq_solver::CscMatrix k = brq_assembly::csc_from_triplets(
      3, std::vector<brq_assembly::Triplet>{{0, 0, 4.0}, {0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 3.0}, {2, 2, 2.0}});
  brq_analysis::nonlinear::FactorSlots slots;
  ASSERT_FALSE(brq_analysis::nonlinear::refactor_kt(slots, k));
  const std::vector<double> f = {1.0, 2.0, 3.0};
  std::vector<double> u = f, work(3);
  brq_solver::SparseLdlt::solve_in_place(*slots.factor, {u.data(), 3, 1});
  using brq_analysis::nonlinear::detail::solve_noise;
  EXPECT_LT(solve_noise(k, *slots.factor, f, u, work), 1e-14);
  for (double& v : u) v *= 1.0 + 1e-6;
  EXPECT_NEAR(solve_noise(k, *slots.factor, f, u, work), 8e-6, 1e-9);
}

TEST(SecondOrder, AboveTheCriticalLoadTheTangentIsIndefinite) {
  Builder b = compressed_cantilever(1, 2.5, 1e-3);
  EXPECT_EQ(error_of([&] { solve_second_order(b.model, 0, SecondOrderOptions{}); }),
            "second-order: tangent K_e \u2212 KG(N) went indefinite at iteration 1 (1 negative pivots) \u2014 the "
            "load exceeds the critical load of the current axial state; reduce the load or run a buckling "
            "analysis for the critical multiplier");
}

TEST(SecondOrder, NoAxialForceReturnsTheLinearSolution) {
  Builder b = frame_fixtures::continuous_beam(1, 4.0);
  b.model.option = AnalysisOption::Spatiale;
  b.load_case({frame_fixtures::nodal(2, 5, 3.0), frame_fixtures::uniform(1, -2.0)});
  const auto so = solve_second_order(b.model, 0, SecondOrderOptions{});
  EXPECT_EQ(so.iterations, 0u);
  EXPECT_TRUE(so.trace.empty());
  const auto lin = brq_analysis::solve_static(b.model);
  EXPECT_EQ(so.results.cases.at(0).u_full, lin.cases.at(0).u_full);
  EXPECT_EQ(so.results.cases.at(0).reactions, lin.cases.at(0).reactions);
}

TEST(SecondOrder, IterationCapQuotesTheLastTracePair) {
  Builder b = compressed_cantilever(4, 1.0, 1e-3);
  SecondOrderOptions o;
  o.max_iterations = 1;
  const std::string text = error_of([&] { solve_second_order(b.model, 0, o); });
  EXPECT_EQ(text.rfind("second-order P-Delta iteration: no convergence after 1 iterations (last rel_du ", 0), 0u) << text;
  EXPECT_NE(text.find(" vs tol 1.000e-12, last rel_res "), std::string::npos) << text;
}

TEST(SecondOrder, OptionsAndRefusalsInOrder) {
  struct Case {
    const char* name;
    std::function<void(Builder&, SecondOrderOptions&, std::size_t&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"max_iterations", [](Builder&, SecondOrderOptions& o, std::size_t&) { o.max_iterations = 0; o.tol_rel_du = 0; },
       "bad second-order options: max_iterations must be >= 1"},
      {"tol_rel_du", [](Builder&, SecondOrderOptions& o, std::size_t&) { o.tol_rel_du = std::nan(""); },
       "bad second-order options: tol_rel_du must be finite and > 0"},
      {"tol_rel_res", [](Builder&, SecondOrderOptions& o, std::size_t&) { o.tol_rel_res = 0.0; },
       "bad second-order options: tol_rel_res must be finite and > 0"},
      {"lambda_tol_rel", [](Builder&, SecondOrderOptions& o, std::size_t&) { o.lambda_tol_rel = 1.0; },
       "bad second-order options: lambda_tol_rel must be finite, > 0 and < 1"},
      {"lambda_max", [](Builder&, SecondOrderOptions& o, std::size_t&) { o.lambda_max = HUGE_VAL; },
       "bad second-order options: lambda_max must be finite and > 0"},
      {"cables, case out of range", [](Builder& b, SecondOrderOptions&, std::size_t& c) {
         b.model.cable_elements.push_back({1, 1, 2, 1.0, 1.0, 0.0});
         c = 7;
       },
       "analysis layer failed: model carries cable elements, which the second-order (P-Delta) machinery cannot "
       "represent (an exact catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, "
       "E2). Lifted by: a cable-aware geometric tangent on a converged solve_cable_static state (docs/21 s.5.4 rule 11)"},
      {"unilateral", [](Builder& b, SecondOrderOptions&, std::size_t& c) {
         b.model.supports.push_back({2, {}, SupportUnilateral{}, std::nullopt});
         b.model.bars[0].releases.rz_or = true;
         c = 7;
       },
       "second-order: DECOL unilateral (compression-only) supports cannot be represented by the geometric assembly "
       "(hard reject, docs/21 s.5.4 charter); lifted by a dedicated active-set x geometric-stiffness driver (the "
       "solve_static_uplift interplay is not represented in K_T)"},
      {"release", [](Builder& b, SecondOrderOptions&, std::size_t&) {
         b.model.bars[1].releases.ry_ex = true;
         b.model.bars[0].ecc_or = Vec3{0, 0.1, 0};
       },
       "second-order: ART end releases on a bar cannot be represented by the geometric assembly (hard reject, "
       "docs/21 s.5.4 charter); lifted by a geometric stiffness consistent with the ART static condensation (the "
       "bare beam-column KG would couple a released rotation the elastic element condensed out)"},
      {"eccentric", [](Builder& b, SecondOrderOptions&, std::size_t&) { b.model.bars[1].ecc_ex = Vec3{0, 0.1, 0}; },
       "second-order: EXC eccentric (rigid-link) bars cannot be represented by the geometric assembly (hard reject, "
       "docs/21 s.5.4 charter); lifted by applying the T_exc congruence to the geometric per-bar scatter (the "
       "elastic matrix went through it, KG does not)"},
      {"case out of range", [](Builder&, SecondOrderOptions&, std::size_t& c) { c = 1; },
       "second-order: solved load case 1 out of range (model has 1)"},
      {"support displacement", [](Builder& b, SecondOrderOptions&, std::size_t&) {
         b.model.load_cases[0].loads.push_back(load::SupportDisp{1, {0.0}});
       },
       "second-order: imposed support displacements in the solved case cannot be represented by the geometric "
       "assembly (hard reject, docs/21 s.5.4 charter); lifted by the geometric K_fp.u_p fold (the elastic fold "
       "exists; without the geometric one a settlement would be inconsistently split)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = compressed_cantilever(2, 1.0, 1e-3);
    SecondOrderOptions o;
    std::size_t position = 0;
    c.change(b, o, position);
    EXPECT_EQ(error_of([&] { solve_second_order(b.model, position, o); }), c.message);
  }
}

// A bar along X rolled by 0.3 rad: KG(0.3) has rounding-level entries where KG(1) has exact zeros,
// so a template valued at N = 1 would refuse the model. The positional template covers it.
TEST(SecondOrder, RolledBarsStayInsideTheGeometricTemplate) {
  Builder b = unit_builder(AnalysisOption::Spatiale, 1e6);
  const Id t = cantilever(b, 3);
  for (Bar& bar : b.model.bars) bar.beta = 0.3;
  b.load_case({load::NodalForce{t, {-0.3, 1e-3, 2e-3, 0, 0, 0}}});
  const brq_model::Index index = brq_model::validate(b.model);
  const auto pipe = brq_analysis::StaticPipeline::build_prevalidated(b.model, index);
  const std::vector<double> one(3, 1.0), n(3, 0.3);
  const auto kg1 = brq_assembly::assemble_geometric(pipe.bars, pipe.dofs, one, pipe.rotations);
  const auto kg = brq_assembly::assemble_geometric(pipe.bars, pipe.dofs, n, pipe.rotations);
  std::vector<brq_assembly::Triplet> slots = brq_analysis::nonlinear::csc_triplets(kg1, 0.0);
  EXPECT_THROW(brq_analysis::nonlinear::write_kg_slots(kg1, kg, slots), brq_assembly::AssemblyError)
      << "the fault this guards against is gone: drop this line";
  const auto templ = brq_analysis::nonlinear::geometric_template(pipe.bars, pipe.dofs);
  slots = brq_analysis::nonlinear::csc_triplets(templ, 0.0);
  EXPECT_NO_THROW(brq_analysis::nonlinear::write_kg_slots(templ, kg, slots));
  const auto so = solve_second_order(b.model, 0, SecondOrderOptions{});
  EXPECT_EQ(so.iterations, 2u);
}

// Pinned column and cantilever, consistent geometric stiffness: one element gives 12 and 2.486;
// refining converges on π² and π²/4.
TEST(BucklingBisection, EulerLoadsConvergeWithTheMesh) {
  struct Case {
    const char* name;
    bool pinned;
    int n;
    double expected;
    double tol_rel;
  };
  // det[[12 − 1.2P, −6 + 0.1P], [−6 + 0.1P, 4 − 2P/15]] = 0.
  const double one_element_cantilever = (52.0 - std::sqrt(52.0 * 52.0 - 4.0 * 1.5 * 120.0)) / 3.0;
  const Case cases[] = {
      {"pinned, 1 element", true, 1, 12.0, 1e-11},
      {"pinned, 16 elements", true, 16, kPi * kPi, 2e-5},
      {"cantilever, 1 element", false, 1, one_element_cantilever, 1e-11},
      {"cantilever, 16 elements", false, 16, kPi * kPi / 4.0, 2e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = unit_builder(AnalysisOption::Plane, 1e4);
    const Id t = cantilever(b, c.n);
    if (c.pinned) {
      b.model.supports[0].blocked = {true, true, true, true, true, false};
      b.support(t, {false, true, true, true, true, false});
    }
    b.load_case({frame_fixtures::nodal(t, 0, -1.0)});
    const double lambda = buckling_lambda_bisection(b.model, std::nullopt, 0, SecondOrderOptions{});
    EXPECT_NEAR(lambda / c.expected, 1.0, c.tol_rel);
  }
}

TEST(BucklingBisection, ConstantCaseShiftsTheMultiplier) {
  Builder b = unit_builder(AnalysisOption::Plane, 1e4);
  const Id t = cantilever(b, 4);
  b.load_case({frame_fixtures::nodal(t, 0, -1.0)});  // variable
  b.load_case({frame_fixtures::nodal(t, 0, -0.4)});  // 0.4 compression
  b.load_case({frame_fixtures::nodal(t, 0, 0.4)});   // tension
  const double alone = buckling_lambda_bisection(b.model, std::nullopt, 0, SecondOrderOptions{});
  const double compressed = buckling_lambda_bisection(b.model, 1, 0, SecondOrderOptions{});
  const double stretched = buckling_lambda_bisection(b.model, 2, 0, SecondOrderOptions{});
  EXPECT_NEAR(compressed, alone - 0.4, 1e-10);
  EXPECT_NEAR(stretched, alone + 0.4, 1e-10);
}

TEST(BucklingBisection, FourTimesTheVariableCompressionLowersLambdaByFour) {
  Builder b = unit_builder(AnalysisOption::Plane, 1e4);
  const Id t = cantilever(b, 1);
  b.model.supports[0].blocked = {true, true, true, true, true, false};
  b.support(t, {false, true, true, true, true, false});
  b.load_case({frame_fixtures::nodal(t, 0, -0.5)});
  b.load_case({frame_fixtures::nodal(t, 0, -2.0)});
  const double alone = buckling_lambda_bisection(b.model, std::nullopt, 0, SecondOrderOptions{});
  const double with = buckling_lambda_bisection(b.model, 1, 0, SecondOrderOptions{});
  EXPECT_NEAR(alone, 24.0, 24.0 * 1e-11);
  EXPECT_NEAR(alone - with, 4.0, 1e-9);
}

// The bracket grows from the pencil's own terms: a variable load of any size buckles at its own
// multiplier (24 for a tip load of 1), where a bracket capped at a fixed 1e12 missed small loads.
// The bracket reaches the multiplier of any load scale below lambda_max, and stops at lambda_max.
TEST(BucklingBisection, TheMultiplierScalesAsOneOverTheLoad) {
  SecondOrderOptions uncapped;
  uncapped.lambda_max = 1e300;
  for (const double f : {1.0, 1e-8, 1e-14, 1e6}) {
    Builder b = unit_builder(AnalysisOption::Plane, 1e4);
    const Id t = cantilever(b, 1);
    b.model.supports[0].blocked = {true, true, true, true, true, false};
    b.support(t, {false, true, true, true, true, false});
    b.load_case({frame_fixtures::nodal(t, 0, -f)});
    const double lambda = buckling_lambda_bisection(b.model, std::nullopt, 0, uncapped);
    EXPECT_NEAR(lambda * f, 12.0, 12.0 * 1e-10) << f;
    if (12.0 / f <= 1e12) {
      EXPECT_EQ(buckling_lambda_bisection(b.model, std::nullopt, 0, SecondOrderOptions{}), lambda) << f;
    } else {
      EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, std::nullopt, 0, SecondOrderOptions{}); }),
                "lambda-bisection: no inertia flip below lambda_max = 1.000e12 \u2014 this load direction does not "
                "buckle (e.g. an all-tension variable state)")
          << f;
    }
    SecondOrderOptions below;
    below.lambda_max = 6.0 / f;
    if (below.lambda_max >= 1.0) {
      EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, std::nullopt, 0, below); }).rfind(
                    "lambda-bisection: no inertia flip below lambda_max", 0),
                0u)
          << f;
    }
  }
}

// Loads of both signs (a tension at the middle node and a compression at the tip, or the
// reverse): the bound comes from the compressed bars' terms, and the multiplier still scales as one
// over the loads, far past the fixed cap a unit start doubles to.
TEST(BucklingBisection, MixedSignsScaleAlike) {
  for (const double mid : {2.0, -2.0}) {
    double unit = 0.0;
    for (const double f : {1.0, 1e-14, 1e6}) {
      Builder b = unit_builder(AnalysisOption::Plane, 1e4);
      const Id t = cantilever(b, 4);
      b.load_case({frame_fixtures::nodal(t - 2, 0, mid * f), frame_fixtures::nodal(t, 0, -std::copysign(f, mid))});
      SecondOrderOptions uncapped;
      uncapped.lambda_max = 1e300;
      const double lambda = buckling_lambda_bisection(b.model, std::nullopt, 0, uncapped);
      if (f == 1.0) unit = lambda;
      EXPECT_NEAR(lambda * f, unit, unit * 1e-10) << mid << " " << f;
    }
    EXPECT_GT(unit, 0.0) << mid;
  }
}

TEST(BucklingBisection, Refusals) {
  Builder b = unit_builder(AnalysisOption::Plane, 1e4);
  const Id t = cantilever(b, 2);
  b.load_case({frame_fixtures::nodal(t, 0, 1.0)});                                   // tension
  b.load_case({frame_fixtures::nodal(t, 1, 1.0)});                                   // no axial force? shear
  b.load_case({frame_fixtures::nodal(t, 0, -100.0)});                                // beyond buckling
  b.load_case({load::NodalForce{t, {0, 0, 0, 0, 0, 1.0}}});                          // pure moment: N = 0
  const SecondOrderOptions o;
  EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, std::nullopt, 0, o); }),
            "lambda-bisection: no inertia flip below lambda_max = 1.000e12 \u2014 this load direction does not "
            "buckle (e.g. an all-tension variable state)");
  EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, std::nullopt, 3, o); }),
            "lambda-bisection: variable load case 3 produces zero axial force in every bar \u2014 there is no "
            "geometric stiffness to scale (NOTE: the legacy solver substitutes a uniform unit compression here; "
            "brasquel rejects by design \u2014 pass an explicit non-zero reference case)");
  EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, 2, 2, o); }),
            "lambda-bisection: K \u2212 KG(constant case 2) is not positive-definite \u2014 the structure is "
            "already unstable under the constant state alone");
  EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, 9, 4, o); }),
            "second-order: variable load case 4 out of range (model has 4)");
  EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, 9, 2, o); }),
            "second-order: constant load case 9 out of range (model has 4)");
  // Releases and offsets pass through to the pencil (a released out-of-plane end keeps it stable).
  b.model.bars[0].releases.ry_ex = true;
  b.model.bars[0].ecc_or = Vec3{0.0, 0.05, 0.0};
  EXPECT_GT(buckling_lambda_bisection(b.model, std::nullopt, 2, o), 0.0);
  // lambda_max below 1 still probes 1.
  SecondOrderOptions small;
  small.lambda_max = 0.5;
  EXPECT_LT(buckling_lambda_bisection(b.model, std::nullopt, 2, small), 1.0);
  EXPECT_EQ(error_of([&] { buckling_lambda_bisection(b.model, std::nullopt, 0, small); }),
            "lambda-bisection: no inertia flip below lambda_max = 5.000e-1 \u2014 this load direction does not "
            "buckle (e.g. an all-tension variable state)");
}

}  // namespace
