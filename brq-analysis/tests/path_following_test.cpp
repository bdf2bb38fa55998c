// Arc-length tracing and the ruin load on the von Mises truss, whose path is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "brq_analysis/nonlinear/arc_length.hpp"
#include "brq_analysis/nonlinear/ruin_load.hpp"
#include "brq_model/number_text.hpp"
#include "corot_fixtures.hpp"

namespace {

using namespace corot_fixtures;
using brq_analysis::nonlinear::arc_length_trace;
using brq_analysis::nonlinear::ArcError;
using brq_analysis::nonlinear::ArcOptions;
using brq_analysis::nonlinear::ruin_load;
using brq_analysis::nonlinear::RuinError;
using brq_analysis::nonlinear::RuinOptions;

constexpr double kA = 1.0, kH = 0.1, kEA = 1e4;
const double kL0 = std::sqrt(kA * kA + kH * kH);

// Two pin-ended bars from (∓a, 0) to the apex (0, h), every rotation held; P_ref = 1 down.
Builder von_mises(double p_ref = 1.0, double ea = kEA) {
  Builder b = unit_builder(AnalysisOption::Plane, ea);
  const Id l = b.node(-kA, 0.0), r = b.node(kA, 0.0), apex = b.node(0.0, kH);
  b.support(l, frame_fixtures::kFixed);
  b.support(r, frame_fixtures::kFixed);
  b.support(apex, {false, false, true, true, true, true});
  for (Id end : {l, r}) {
    Bar& bar = b.bar(end, apex);
    bar.releases.rz_or = true;
    bar.releases.rz_ex = true;
  }
  b.load_case({frame_fixtures::nodal(apex, 1, -p_ref)});
  return b;
}

// Load carried at the apex deflection v (downward).
double truss_load(double v, double ea = kEA) {
  const double l = std::sqrt(kA * kA + (kH - v) * (kH - v));
  return 2.0 * ea * (kL0 - l) * (kH - v) / (kL0 * l);
}

// The first limit point: l³ = L0·a².
double limit_load() {
  const double l = std::cbrt(kL0 * kA * kA);
  return truss_load(kH - std::sqrt(l * l - kA * kA));
}

// The apex moves straight down by Δl per step, through both limit points (l³ = L0) and the flat
// position where the load vanishes while the bars carry 50 (5e5 at ea = 1e8): the residual
// tolerance must not vanish with the load there, or the corrector never converges and the steps
// are cut.
void expect_exact_truss_path(double ea) {
  ArcOptions opt;
  opt.arc_length = 0.01;
  opt.max_steps = 60;
  const Builder b = von_mises(1.0, ea);
  const auto trace = arc_length_trace(b.model, opt);
  ASSERT_EQ(trace.points.size(), 61u);
  EXPECT_EQ(trace.total_cuts, 0u);
  const double p_max = limit_load() * ea / kEA;
  double lambda_peak = 0.0;  // before the snap-through
  for (std::size_t i = 0; i < trace.points.size(); ++i) {
    const auto& p = trace.points[i];
    const double v = -p.state[6 * 2 + 1];
    EXPECT_NEAR(v, 0.01 * static_cast<double>(i), 1e-12) << i;
    EXPECT_NEAR(p.lambda, truss_load(v, ea), 1e-7 * (1.0 + std::fabs(p.lambda))) << i;
    EXPECT_NEAR(p.state[6 * 2 + 0], 0.0, 1e-12);
    if (p.n_neg == 0 && v < kH) lambda_peak = std::max(lambda_peak, p.lambda);
  }
  EXPECT_LE(lambda_peak, p_max);
  EXPECT_GT(lambda_peak, 0.95 * p_max);
  // 0 → 1 at the first limit point (v = 0.0423607), 1 → 0 at the second (v = 0.1576393).
  ASSERT_EQ(trace.crossings, (std::vector<std::uint64_t>{5, 16}));
  const auto& pts = trace.points;
  EXPECT_EQ(pts[4].n_neg, 0u);
  EXPECT_EQ(pts[5].n_neg, 1u);
  EXPECT_EQ(pts[16].n_neg, 0u);
  EXPECT_GT(pts[4].lambda, pts[5].lambda);  // past the top the load falls
  EXPECT_EQ(trace.node_ids, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(ArcLength, VonMisesTrussSnapsThroughOnItsExactPath) {
  for (double ea : {kEA, 1e8}) {
    SCOPED_TRACE(ea);
    expect_exact_truss_path(ea);
  }
}

TEST(ArcLength, StepCountsAndStopThresholds) {
  const Builder b = von_mises();
  ArcOptions opt;
  opt.arc_length = 0.005;
  opt.max_steps = 1;
  EXPECT_EQ(arc_length_trace(b.model, opt).points.size(), 2u);
  opt.max_steps = 100;
  opt.stop_lambda = 0.5;
  const auto stopped = arc_length_trace(b.model, opt);
  EXPECT_GE(stopped.points.back().lambda, 0.5);
  EXPECT_LT(stopped.points[stopped.points.size() - 2].lambda, 0.5);
}

// Each step moves the apex by Δl (its only free DOFs); with desired_iterations the length grows
// on easy steps but never beyond 4·arc_length.
TEST(ArcLength, StepAdaptationStaysWithinItsLimits) {
  const Builder b = von_mises();
  ArcOptions opt;
  opt.arc_length = 0.002;
  opt.max_steps = 12;
  opt.desired_iterations = 8;
  const auto trace = arc_length_trace(b.model, opt);
  double largest = 0.0;
  for (std::size_t i = 1; i < trace.points.size(); ++i)
    largest = std::max(largest, std::fabs(trace.points[i].state[13] - trace.points[i - 1].state[13]));
  EXPECT_NEAR(std::fabs(trace.points[1].state[13]), opt.arc_length, 1e-12);
  EXPECT_NEAR(largest, 4.0 * opt.arc_length, 1e-12);
}

// A tie pulled along its axis is linear in the co-rotational measure: every predictor lands on
// the path, so no corrector iteration is counted.
TEST(ArcLength, ExactPredictorsNeedNoCorrector) {
  Builder tie = unit_builder(AnalysisOption::Plane, kEA);
  const Id t = cantilever(tie, 1);
  tie.support(t, {false, true, true, true, true, true});
  tie.load_case({frame_fixtures::nodal(t, 0, 1.0)});
  ArcOptions opt;
  opt.arc_length = 1e-3;
  opt.max_steps = 3;
  const auto trace = arc_length_trace(tie.model, opt);
  EXPECT_EQ(trace.points.size(), 4u);
  EXPECT_EQ(trace.total_iterations, 0u);
  EXPECT_NEAR(trace.points[3].lambda, 3e-3 * kEA, 1e-6);
}

TEST(ArcLength, CutBudgetEndsTheTraceWithItsPoints) {
  const Builder b = von_mises();
  ArcOptions opt;
  opt.arc_length = 0.01;
  opt.max_iterations = 1;
  opt.max_cuts = 0;
  opt.tol_rel = 1e-15;
  try {
    arc_length_trace(b.model, opt);
    FAIL();
  } catch (const ArcError& e) {
    const auto& f = *std::get<ArcError::StepFailed>(e.payload()).failure;
    EXPECT_EQ(f.cuts, 0u);
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("arc-length trace: step " + std::to_string(f.step) + " failed after 0 cuts (last attempt: Delta l = 1.000e-2, ", 0), 0u) << text;
    EXPECT_LE(f.iterations, 1u);
    EXPECT_EQ(text.find("residual inf"), std::string::npos) << text;  // only residuals the attempt formed
    EXPECT_NE(text.find("; " + std::to_string(f.trace.points.size()) + " converged points retained"), std::string::npos);
  }
}

// A step ends on an attempt that failed its residual test, on an element that failed at the
// attempt's next point (after the residuals it formed, or before any), on a predictor without a
// direction, or on a converged point whose tangent has an exactly zero pivot; the text says which,
// quotes only residuals the attempt formed, and never calls a residual within its tolerance a failure.
TEST(ArcLength, StepFailureTextSaysWhatFailed) {
  using brq_analysis::corot::CorotInvalid;
  using brq_analysis::corot::EvalFailure;
  using brq_analysis::nonlinear::ArcStepFailure;
  struct Case {
    ArcStepFailure failure;
    const char* text;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const EvalFailure guard{4, CorotInvalid{CorotInvalid::Kind::LocalRotationGuard, 0.818}};
  ArcStepFailure failed{{}, 3, 0.25, 2, 7, 1.5e-3, 2.0e-9, false};
  ArcStepFailure singular{{}, 3, 0.25, 2, 4, 1.0e-12, 2.0e-9, true};
  ArcStepFailure at_corrector{{}, 3, 0.25, 2, 1, 3.5e3, 3.5e-7, false, true, guard};
  ArcStepFailure at_predictor{{}, 3, 0.25, 2, 0, kInf, 0.0, false, false, guard};
  ArcStepFailure no_direction{{}, 3, 0.25, 2, 0, kInf, 0.0, false, false};
  const char* rest = "; 3 converged points retained";
  const Case cases[] = {
      {failed, "arc-length trace: step 3 failed after 2 cuts (last attempt: Delta l = 2.500e-1, 7 iterations, "
               "residual 1.500e-3 > tol 2.000e-9)"},
      {singular, "arc-length trace: step 3 converged after 2 cuts (Delta l = 2.500e-1, 4 iterations, residual "
                 "1.000e-12 <= tol 2.000e-9) at a point whose tangent is exactly singular (zero pivot)"},
      {at_corrector, "arc-length trace: step 3 failed after 2 cuts (last attempt: Delta l = 2.500e-1, 1 iterations, "
                     "residual 3.500e3 > tol 3.500e-7, then bar 4 failed at the corrected point: local deformational "
                     "rotation |s| = 0.818 exceeds the EICR small-local-rotation guard 0.7 (refine the mesh or add "
                     "substeps))"},
      {at_predictor, "arc-length trace: step 3 failed after 2 cuts (last attempt: Delta l = 2.500e-1, no iteration: "
                     "bar 4 failed at the predicted point: local deformational rotation |s| = 0.818 exceeds the EICR "
                     "small-local-rotation guard 0.7 (refine the mesh or add substeps))"},
      {no_direction, "arc-length trace: step 3 failed after 2 cuts (last attempt: Delta l = 2.500e-1, no iteration: "
                     "the tangent gives no finite load direction)"},
  };
  for (const Case& c : cases) {
    ArcStepFailure failure = c.failure;
    failure.trace.points.resize(3);
    const ArcError e(ArcError::StepFailed{std::make_shared<const ArcStepFailure>(failure)});
    EXPECT_EQ(std::string(e.what()), std::string(c.text) + rest);
  }
}

// Bars stiff axially (ea = 1e6) carry axial rounding above 1e-10 of the load once the cantilever
// bends far; the corrector must still meet the default tolerance (it has no line search to hide it).
TEST(ArcLength, StiffCantileverTracesToLargeRotationUnderDefaultTolerances) {
  const LoadedCantilever c = tip_loaded_cantilever(1e6, 20, 1.0);
  ArcOptions opt;
  opt.arc_length = 0.1;
  opt.stop_lambda = 5.0;
  const auto trace = arc_length_trace(c.b.model, opt);
  EXPECT_GE(trace.points.back().lambda, 5.0);
  EXPECT_GT(trace.points.back().state[6 * (c.tip - 1) + 5], 1.0);  // tip rotation beyond 1 rad
}

std::string arc_error(const brq_model::Model& model, const ArcOptions& opt) {
  return error_text<ArcError>([&] { arc_length_trace(model, opt); });
}

TEST(ArcLength, Refusals) {
  struct Case {
    std::function<void(ArcOptions&)> set;
    const char* message;
  };
  const Case cases[] = {
      {[](ArcOptions& o) { o.arc_length = 0.0; o.max_steps = 0; }, "bad arc-length options: arc_length must be finite and > 0"},
      {[](ArcOptions& o) { o.max_steps = 0; }, "bad arc-length options: max_steps must be >= 1"},
      {[](ArcOptions& o) { o.max_iterations = 0; }, "bad arc-length options: max_iterations must be >= 1"},
      {[](ArcOptions& o) { o.tol_rel = HUGE_VAL; }, "bad arc-length options: tol_rel must be finite and > 0"},
      {[](ArcOptions& o) { o.tol_abs = -1.0; }, "bad arc-length options: tol_abs must be finite and >= 0"},
      {[](ArcOptions& o) { o.stop_lambda = 0.0; }, "bad arc-length options: stop_lambda must be > 0 (or +inf)"},
      {[](ArcOptions& o) { o.stop_disp_inf = std::nan(""); }, "bad arc-length options: stop_disp_inf must be > 0 (or +inf)"},
  };
  const Builder good = von_mises();
  for (const Case& c : cases) {
    ArcOptions o;
    o.arc_length = 0.01;
    c.set(o);
    EXPECT_EQ(arc_error(good.model, o), c.message);
  }
  ArcOptions o;
  o.arc_length = 0.01;
  EXPECT_EQ(arc_error(von_mises(0.0).model, o),
            "arc-length trace: the load case assembles to a zero free-DOF vector \u2014 there is no load direction to scale");
  Builder mechanism = von_mises();
  mechanism.model.supports[2].blocked[5] = false;  // the apex rotation meets only released ends
  EXPECT_EQ(arc_error(mechanism.model, o),
            "arc-length trace: the tangent at zero load is not positive-definite (0 negative pivots) \u2014 "
            "path-following needs a stable start");
  Builder two = von_mises();
  two.load_case({});
  EXPECT_EQ(arc_error(two.model, o),
            "arc-length trace (corot surface): co-rotational analysis is nonlinear: exactly one load case is "
            "required (got 2; no superposition)");
}

TEST(RuinLoad, BracketMeetsTheLimitLoadOfTheVonMisesTruss) {
  const Builder b = von_mises();
  const auto r = ruin_load(b.model, RuinOptions{});
  const double p_max = limit_load();
  EXPECT_LE(r.lambda_lower, p_max * (1 + 1e-9));
  EXPECT_GE(r.lambda_upper, p_max * (1 - 1e-6));
  EXPECT_LE(r.lambda_upper - r.lambda_lower, 1e-6 * r.lambda_upper);
  EXPECT_NEAR(r.lambda_lower, p_max, 2e-6 * p_max);
  EXPECT_GT(r.probes, 3u);
  EXPECT_EQ(r.state.size(), 18u);
  EXPECT_NEAR(truss_load(-r.state[13]), r.lambda_lower, 1e-6 * p_max);
}

// Loaded by P_max/λ_c the truss ruins at λ_c. A probe's Newton iterates can cross the unstable
// zone and converge on the inverted branch, whose tangent is positive again: the bracket must
// still close on λ_c, from certified states before the first limit point.
TEST(RuinLoad, BracketMeetsTheLimitAtAnyLoadScale) {
  const double p_max = limit_load();
  EXPECT_NEAR(p_max, 3.8108719, 1e-7);
  const double v_limit = kH - std::sqrt(std::pow(kL0 * kA * kA, 2.0 / 3.0) - kA * kA);
  EXPECT_NEAR(v_limit, 0.0423607, 1e-7);
  for (std::uint64_t substeps : {4, 1}) {
    for (double lambda_c : {0.7, 1.1, 1.37, 2.5, 3.7, 5.0}) {
      SCOPED_TRACE(testing::Message() << "substeps = " << substeps << ", lambda_c = " << lambda_c);
      RuinOptions opt;
      opt.substeps = substeps;
      const auto r = ruin_load(von_mises(p_max / lambda_c).model, opt);
      EXPECT_NEAR(r.lambda_lower, lambda_c, 1e-6 * lambda_c);
      EXPECT_NEAR(r.lambda_upper, lambda_c, 1e-6 * lambda_c);
      EXPECT_LT(-r.state[13], v_limit);
    }
  }
}

// A pinned parabolic arch (span 2, rise 0.1, 16 bars) under a crown load: it bifurcates
// asymmetrically (n_neg 0 → 1) before the limit of its symmetric path (n_neg 1 → 2).
TEST(RuinLoad, ShallowArchFailsAtItsFirstCriticalPointNotPastIt) {
  Builder b = unit_builder(AnalysisOption::Plane, kEA);
  const std::size_t crown_dy = 6 * static_cast<std::size_t>(shallow_arch(b, 16) - 1) + 1;

  ArcOptions opt;
  opt.arc_length = 0.02;
  opt.max_steps = 20;
  opt.tol_abs = 1e-9;
  const auto trace = arc_length_trace(b.model, opt);
  ASSERT_GE(trace.crossings.size(), 2u);
  double first_limit = 0.0;
  for (const auto& p : trace.points) {
    if (p.lambda < first_limit) break;
    first_limit = p.lambda;
  }
  const auto& before = trace.points[trace.crossings[0] - 1];
  const auto& after = trace.points[trace.crossings[0]];

  const auto r = ruin_load(b.model, RuinOptions{});
  EXPECT_LE(r.lambda_upper, first_limit);
  EXPECT_GT(r.lambda_upper, before.lambda);
  EXPECT_LT(r.lambda_upper, after.lambda);
  EXPECT_EQ(std::string(r.oracle.tag()), "TangentIndefinite");
  // The certified state lies on the branch before the critical point.
  EXPECT_LT(-r.state[crown_dy], -after.state[crown_dy]);
}

std::string ruin_error(const brq_model::Model& model, const RuinOptions& opt) {
  return error_text<RuinError>([&] { ruin_load(model, opt); });
}

// A cantilever under a dead tip load stiffens as it bends and never fails, however stiff its
// bars are axially (at ea = 1e6 rounding in the axial forces sits above 1e-10 of the load, the
// default tolerance).
TEST(RuinLoad, TipLoadedCantileverNeverFails) {
  for (double ea : {300.0, 1e4, 1e6}) {
    SCOPED_TRACE(ea);
    RuinOptions opt;
    opt.lambda_max = 64.0;
    EXPECT_EQ(ruin_error(tip_loaded_cantilever(ea, 20, 1.0).b.model, opt),
              "ruin-load: stable at every certified multiplier up to lambda_max = 6.400e1 \u2014 this load direction "
              "does not fail below the cap");
  }
}

// A stiff steel-like frame carries its load at λ = 0 and far beyond: the first probe must
// converge, and the bracket, where the tip has rolled around to the rotation chart's limit, must
// not move with finer probes.
TEST(RuinLoad, StiffFrameIsNoRuinAtZeroLoad) {
  const Builder b = kinked_cantilever();
  const auto coarse = ruin_load(b.model, RuinOptions{});
  EXPECT_GT(coarse.lambda_lower, 1e6);
  RuinOptions fine;
  fine.substeps = 16;
  const auto r = ruin_load(b.model, fine);
  EXPECT_NEAR(r.lambda_lower, coarse.lambda_lower, 1e-5 * coarse.lambda_lower);
  EXPECT_NEAR(r.lambda_upper, coarse.lambda_upper, 1e-5 * coarse.lambda_upper);
}

TEST(RuinLoad, Refusals) {
  struct Case {
    std::function<void(RuinOptions&)> set;
    const char* message;
  };
  const Case cases[] = {
      {[](RuinOptions& o) { o.max_iterations = 0; o.growth = 1.0; }, "bad ruin-load options: max_iterations must be >= 1"},
      {[](RuinOptions& o) { o.tol_rel = 0.0; o.substeps = 0; }, "bad ruin-load options: tol_rel must be finite and > 0"},
      {[](RuinOptions& o) { o.tol_energy_rel = 0.0; }, "bad ruin-load options: tol_energy_rel must be finite and > 0"},
      {[](RuinOptions& o) { o.substeps = 0; }, "bad ruin-load options: substeps must be >= 1"},
      {[](RuinOptions& o) { o.lambda_init = 0.0; }, "bad ruin-load options: lambda_init must be finite and > 0"},
      {[](RuinOptions& o) { o.growth = 1.0; }, "bad ruin-load options: growth must be finite and > 1"},
      {[](RuinOptions& o) { o.lambda_max = 0.5; }, "bad ruin-load options: lambda_max must be finite and >= lambda_init"},
      {[](RuinOptions& o) { o.lambda_tol_rel = 1.0; }, "bad ruin-load options: lambda_tol_rel must be finite, > 0 and < 1"},
  };
  const Builder good = von_mises();
  for (const Case& c : cases) {
    RuinOptions o;
    c.set(o);
    EXPECT_EQ(ruin_error(good.model, o), c.message);
  }
  EXPECT_EQ(ruin_error(von_mises(0.0).model, RuinOptions{}),
            "ruin-load: the load case assembles to a zero free-DOF vector \u2014 there is no load direction to scale");
  Builder mechanism = von_mises();
  mechanism.model.supports[2].blocked[5] = false;
  EXPECT_EQ(ruin_error(mechanism.model, RuinOptions{}),
            "ruin-load: the tangent at zero load is not positive-definite (0 negative pivots) \u2014 the unloaded "
            "structure is already unstable");
  // A bar pulled along its axis never fails: every growth probe up to 2^39 ≤ 1e12 is certified.
  Builder tie = unit_builder(AnalysisOption::Plane, kEA);
  const Id t = cantilever(tie, 1);
  tie.support(t, {false, true, true, true, true, true});
  tie.load_case({frame_fixtures::nodal(t, 0, 1.0)});
  EXPECT_EQ(ruin_error(tie.model, RuinOptions{}),
            "ruin-load: stable at every certified multiplier up to lambda_max = 1.000e12 \u2014 this load direction "
            "does not fail below the cap");
}

}  // namespace

namespace {

using brq_analysis::corot::CorotOptions;
using brq_analysis::corot::solve_nonlinear;

// The largest difference between a traced state and the load-controlled solution at its λ.
double off_the_load_path(const Builder& loaded, double lambda, const std::vector<double>& state) {
  Builder b = loaded;
  for (Load& l : b.model.load_cases.at(0).loads)
    for (double& v : std::get<load::NodalForce>(l).values) v *= lambda;
  CorotOptions opt;
  opt.substeps = 8;
  const auto r = solve_nonlinear(b.model, opt);
  double off = 0.0;
  for (std::size_t i = 0; i < state.size(); ++i) off = std::max(off, std::fabs(state[i] - r.displacements.at(i)));
  return off;
}

// The path-following drivers scale the same spatial moment as the Newton solve: every traced
// point of the twisted cantilever, and the state a ruin probe certifies, lie on the
// load-controlled path.
TEST(ArcLength, TracedPointsCarryTheSpatialMoment) {
  const LoadedCantilever c = twisted_cantilever(1.0);
  ArcOptions opt;
  opt.arc_length = 0.2;
  opt.max_steps = 8;
  const auto trace = arc_length_trace(c.b.model, opt);
  ASSERT_EQ(trace.points.size(), 9u);
  EXPECT_GT(trace.points.back().lambda, 0.5);
  for (std::size_t i = 1; i < trace.points.size(); ++i)
    EXPECT_LT(off_the_load_path(c.b, trace.points[i].lambda, trace.points[i].state), 1e-8) << i;
}

// Loaded to 1.2 times its limit load, the truss has no equilibrium near its start: load control
// either jumps to the inverted branch or fails, and then names the limit point between the last
// load factor it reached and the next, and the drivers that get past it; more substeps cannot help.
// Where no tangent loses positive definiteness (a cantilever whose iterations are capped), the
// failure keeps asking for more substeps.
TEST(LoadControl, PastALimitPointTheFailureNamesIt) {
  const double beyond = 1.2;
  std::size_t failures = 0;
  for (std::uint64_t substeps : {4, 16, 64}) {
    SCOPED_TRACE(substeps);
    CorotOptions opt;
    opt.substeps = substeps;
    try {
      const auto r = solve_nonlinear(von_mises(beyond * limit_load()).model, opt);
      EXPECT_GT(-r.displacements[6 * 2 + 1], 2 * kH);  // through to the inverted branch
    } catch (const brq_analysis::corot::NonlinearError& e) {
      ++failures;
      const auto& p = std::get<brq_analysis::corot::NonlinearError::NoConvergence>(e.payload());
      EXPECT_GE(p.negative_pivots, 1u);
      EXPECT_LE(static_cast<double>(p.substep - 1) / static_cast<double>(substeps), 1.0 / beyond);
      EXPECT_GE(static_cast<double>(p.substep) / static_cast<double>(substeps), 1.0 / beyond);
      const std::string text = e.what();
      EXPECT_EQ(text.rfind(fmt("corot Newton: no convergence in substep {}/{} after ", p.substep, substeps), 0), 0u);
      EXPECT_NE(text.find(fmt("); the load passes a limit point of the structure between load factor {}, the last "
                              "reached, and {} (the tangent stiffness lost positive definiteness: {} negative "
                              "pivot{}) \u2014 more substeps cannot help: trace the path past it with "
                              "arc_length_trace, or find the limit load with ruin_load",
                              static_cast<double>(p.substep - 1) / static_cast<double>(substeps),
                              static_cast<double>(p.substep) / static_cast<double>(substeps), p.negative_pivots,
                              p.negative_pivots == 1 ? "" : "s")),
                std::string::npos)
          << text;
    }
  }
  EXPECT_GE(failures, 1u);

  CorotOptions capped;
  capped.max_iterations = 1;
  try {
    solve_nonlinear(tip_loaded_cantilever(1e4, 4, 5.0).b.model, capped);
    ADD_FAILURE() << "one iteration converged";
  } catch (const brq_analysis::corot::NonlinearError& e) {
    EXPECT_EQ(std::get<brq_analysis::corot::NonlinearError::NoConvergence>(e.payload()).negative_pivots, 0u);
    EXPECT_NE(std::string(e.what()).find("); try more substeps"), std::string::npos) << e.what();
  }
}

// The limit point is named only where the residual failed with a tangent that lost positive
// definiteness: a residual within its tolerance found an equilibrium at its load factor.
TEST(LoadControl, ALimitPointIsNamedOnlyWhereTheResidualFailed) {
  const auto past_a_limit_point = [](const std::string& pivots) {
    return "(residual 3.000e0 > tol 1.000e-10); the load passes a limit point of the structure between load factor "
           "0.5, the last reached, and 0.75 (the tangent stiffness lost positive definiteness: " +
           pivots +
           ") \u2014 more substeps cannot help: trace the path past it with arc_length_trace, or find the limit load "
           "with ruin_load";
  };
  struct Case {
    double residual;
    std::size_t negative_pivots;
    std::string after_the_iterations;
  };
  const Case cases[] = {
      {3.0, 0, "(residual 3.000e0 > tol 1.000e-10); try more substeps"},
      {3.0, 1, past_a_limit_point("1 negative pivot")},
      {3.0, 2, past_a_limit_point("2 negative pivots")},
      {1e-12, 2, "(residual 1.000e-12 <= tol 1.000e-10, but step energy 4.000e0 > tol 5.000e-1); try more substeps"}};
  for (const Case& c : cases) {
    const brq_analysis::corot::NonlinearError e(brq_analysis::corot::NonlinearError::NoConvergence{
        3, 4, 7, c.residual, 1e-10, {}, 4.0, 0.5, c.negative_pivots});
    EXPECT_EQ(std::string(e.what()), "corot Newton: no convergence in substep 3/4 after 7 iterations " +
                                         c.after_the_iterations);
  }
}

TEST(RuinLoad, ProbeCertifiesTheStateOfTheSpatialMoment) {
  const LoadedCantilever c = twisted_cantilever(1.0);
  const auto sys = brq_analysis::corot::CorotSystem::build(c.b.model);
  brq_analysis::nonlinear::CorotState start{std::vector<double>(sys.n_free, 0.0), std::vector<double>(sys.n_full, 0.0), {}};
  start.evals = std::get<brq_analysis::corot::Evaluations>(sys.eval_all(start.u, start.u_full));
  brq_analysis::nonlinear::FactorSlots slots;
  brq_analysis::nonlinear::NewtonScratch scratch(sys.n_free, sys.n_full);
  RuinOptions opt;
  opt.substeps = 8;
  const auto probe = brq_analysis::nonlinear::ruin_probe(sys, slots, start, scratch, opt, 0.0, 1.0);
  ASSERT_FALSE(probe.oracle);
  EXPECT_LT(off_the_load_path(c.b, 1.0, probe.state.u_full), 1e-8);
}

}  // namespace
