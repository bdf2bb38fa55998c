// Newmark/HHT time integration: closed forms and hand recurrences on one free DOF, modal
// superposition against the direct run, the order of the input checks, the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "modal_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using refusal_table::expect_refusals;
using refusal_table::Refusal;

using namespace brq_analysis::dynamics;
using namespace modal_fixtures;

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// NewmarkParams is ordered gamma, beta, alpha, as hht below and the stability message show.
// kAverage is gamma 0.5, beta 0.25, and kLinear has beta 1/6.
const NewmarkParams kAverage{0.5, 0.25, 0.0};
const NewmarkParams kLinear{0.5, 1.0 / 6.0, 0.0};
using Rows = std::vector<std::vector<double>>;

// For alpha = −0.1 this gives gamma 0.6 and beta 0.3025. For alpha = 0 it reduces to kAverage.
NewmarkParams hht(double alpha) { return {(1.0 - 2.0 * alpha) / 2.0, (1.0 - alpha) * (1.0 - alpha) / 4.0, alpha}; }

// One axial bar of unit length whose far end moves along X only: consistent mass ρA/3 = 1 and
// stiffness EA = k on the one free DOF.
Model sdof(double k = 4.0 * kPi * kPi) {
  frame_fixtures::Builder b = with_material(AnalysisOption::Spatiale, BeamProps{k, 3.0, 1.0, 1.0});
  b.node(0.0);
  b.node(1.0);
  b.bar(1, 2);
  b.support(1, kFixed);
  // Node 2 is free only in its first component, so the model has exactly one free DOF and force
  // rows have one entry.
  b.support(2, Flags6{false, true, true, true, true, true});
  return b.model;
}

// Each row holds one value, matching the single free DOF of sdof.
std::vector<std::vector<double>> rows(std::size_t count, double value) {
  return std::vector<std::vector<double>>(count, std::vector<double>{value});
}

// The scheme written out on m ü + c u̇ + k u = f for one DOF.
struct Scalar {
  double u, v, a;
};
// Returns one Scalar per entry of f. The first takes its acceleration from equilibrium at t0, and
// each later one comes from a predictor, the weighted equilibrium and a corrector.
std::vector<Scalar> hand_recurrence(const NewmarkParams& p, double m, double c, double k, double dt,
                                    const std::vector<double>& f, double u0, double v0) {
  std::vector<Scalar> out{{u0, v0, (f[0] - c * v0 - k * u0) / m}};
  // The HHT weight: the new instant counts 1 + alpha and the old one −alpha. With alpha = 0 this
  // is plain Newmark.
  const double w = 1.0 + p.alpha;
  for (std::size_t i = 0; i + 1 < f.size(); ++i) {
    const Scalar s = out.back();
    // Predictors use only the previous instant. The new acceleration then adds beta·dt² to u and
    // gamma·dt to v.
    const double ut = s.u + dt * s.v + dt * dt * (0.5 - p.beta) * s.a;
    const double vt = s.v + dt * (1.0 - p.gamma) * s.a;
    // Solving the weighted equilibrium for a: the denominator is the effective mass m + γ·w·dt·c +
    // β·w·dt²·k.
    const double a = (w * f[i + 1] - p.alpha * f[i] - c * (w * vt - p.alpha * s.v) - k * (w * ut - p.alpha * s.u)) /
                     (m + p.gamma * w * dt * c + p.beta * w * dt * dt * k);
    out.push_back({ut + p.beta * dt * dt * a, vt + p.gamma * dt * a, a});
  }
  return out;
}

TEST(TimeIntegrate, AverageAccelerationRotatesByTheTrapezoidalPhase) {
  // Eleven rows at dt 0.1 reach t = 1, one period of ω = 2π. The scheme turns by 2·atan(ω·dt/2)
  // per step instead of ω·dt, so ten steps give 20·atan(0.1π) ≈ 6.087 rad and u ≈ 0.981 rather
  // than 1.
  const TimeHistory h = time_integrate(sdof(), rows(11, 0.0), std::vector<double>{1.0}, {}, kAverage, 0.1, 0.0, 0.0);
  ASSERT_EQ(h.displacements.size(), 11u);
  EXPECT_NEAR(h.displacements[10][0], std::cos(20.0 * std::atan(0.1 * kPi)), 1e-9);
  EXPECT_NEAR(h.displacements[10][0], 0.980995, 1e-6);
  // The step is reported back exactly as given.
  EXPECT_EQ(h.dt, 0.1);
  // Undamped and unloaded, the average scheme keeps the energy ½k u0² = 2π².
  for (double e : h.energy) EXPECT_NEAR(e / (2.0 * kPi * kPi), 1.0, 1e-12);
}

TEST(TimeIntegrate, SchemesFollowTheirHandRecurrences) {
  struct Case {
    const char* name;
    NewmarkParams params;
    double rayleigh_a, rayleigh_b;
  };
  const double k = 4.0 * kPi * kPi;
  std::vector<double> f(23);
  // 23 instants of a load 3·sin(0.7·i), so each scheme is checked over 22 steps.
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = std::sin(0.7 * static_cast<double>(i)) * 3.0;
  for (const Case& c : {Case{"linear", kLinear, 0.0, 0.0}, Case{"HHT -0.1", hht(-0.1), 0.0, 0.0},
                        Case{"HHT damped", hht(-0.1), 0.3, 0.002}, Case{"average damped", kAverage, 0.1, 0.01}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<double>> force;
    for (double v : f) force.push_back({v});
    const TimeHistory h =
        time_integrate(sdof(), force, std::vector<double>{0.4}, std::vector<double>{-1.5}, c.params, 0.05,
                       c.rayleigh_a, c.rayleigh_b);
    // The mass is 1, so Rayleigh damping C = aM + bK reduces to c = a + b·k. For "HHT damped" this
    // is 0.3 + 0.002·39.48 ≈ 0.379.
    const auto ref = hand_recurrence(c.params, 1.0, c.rayleigh_a + c.rayleigh_b * k, k, 0.05, f, 0.4, -1.5);
    ASSERT_EQ(h.displacements.size(), ref.size());
    for (std::size_t i = 0; i < ref.size(); ++i) {
      EXPECT_NEAR(h.displacements[i][0], ref[i].u, 1e-12 * (1.0 + std::fabs(ref[i].u))) << i;
      EXPECT_NEAR(h.velocities[i][0], ref[i].v, 1e-12 * (1.0 + std::fabs(ref[i].v))) << i;
      // Accelerations get a tenfold looser tolerance than displacements and velocities.
      EXPECT_NEAR(h.accelerations[i][0], ref[i].a, 1e-11 * (1.0 + std::fabs(ref[i].a))) << i;
      // Energy is compared with ½(k·u² + m·v²) with m = 1, so it holds strain plus kinetic energy
      // and no damping or load work.
      EXPECT_NEAR(h.energy[i], 0.5 * (k * ref[i].u * ref[i].u + ref[i].v * ref[i].v), 1e-10) << i;
    }
  }
}

TEST(TimeIntegrate, StepLoadDoublesTheStaticDisplacementAtHalfAPeriod) {
  const double k = 4.0 * kPi * kPi, f = 3.0;
  // The static displacement is f/k, and the undamped response is (f/k)(1 − cos ωt). At 50 steps of
  // 0.01, t = 0.5 is half the unit period, where u = 2f/k.
  const TimeHistory h = time_integrate(sdof(k), rows(51, f), {}, {}, kAverage, 0.01, 0.0, 0.0);
  EXPECT_NEAR(h.displacements[50][0] / (2.0 * f / k), 1.0, 1e-6);
}

TEST(TimeIntegrate, FewRowsAndEmptyStartsGiveOneInstant) {
  const double k = 4.0 * kPi * kPi;
  // No row: u0, v0 and the acceleration of M a = −C v0 − K u0.
  const TimeHistory none =
      time_integrate(sdof(), {}, std::vector<double>{2.0}, std::vector<double>{1.0}, kAverage, 0.1, 0.5, 0.0);
  ASSERT_EQ(none.displacements.size(), 1u);
  ASSERT_EQ(none.energy.size(), 1u);
  EXPECT_DOUBLE_EQ(none.accelerations[0][0], -0.5 * 1.0 - k * 2.0);
  // One row: one instant whose acceleration uses it; empty starts are rest.
  const TimeHistory one = time_integrate(sdof(), rows(1, 7.0), {}, {}, kAverage, 0.1, 0.0, 0.0);
  ASSERT_EQ(one.displacements.size(), 1u);
  EXPECT_EQ(one.displacements[0][0], 0.0);
  EXPECT_EQ(one.velocities[0][0], 0.0);
  EXPECT_DOUBLE_EQ(one.accelerations[0][0], 7.0);
  EXPECT_EQ(one.energy[0], 0.0);
}

// The refusal of a run that stopped being finite, up to the step it names; the step is returned.
std::size_t stopped_step(const std::function<void()>& run, const std::string& before_step,
                         const std::string& after_step) {
  try {
    run();
  } catch (const brq_analysis::AnalysisError& e) {
    const std::string what = e.what();
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(what.rfind(before_step, 0), 0u) << what;
    const std::size_t at = before_step.size(), end = what.find(' ', at);
    EXPECT_NE(what.find(after_step, end), std::string::npos) << what;
    // For example, "…at step 1234 dt = …" yields 1234.
    return static_cast<std::size_t>(std::stoul(what.substr(at, end - at)));
  }
  ADD_FAILURE() << "no error";
  return 0;
}

// ω·Δt beyond √12 makes the linear-acceleration scheme grow by about 1.8 per step at ω·Δt = 4:
// the run stops at the first instant that is not finite and names it; just inside the limit it
// stays bounded, and the average scheme is bounded at any step.
TEST(TimeIntegrate, ConditionallyStableSchemeBeyondItsLimitStops) {
  // With ω = 2π, "inside" puts ω·dt at 3.4, under √12 ≈ 3.464, and "beyond" puts it at 4.
  const double omega = 2.0 * kPi, inside = 3.4 / omega, beyond = 4.0 / omega;
  // The linear scheme just inside its limit and the average scheme beyond it must both stay under
  // 10 for 3000 steps.
  for (const auto& [params, dt] : {std::pair{kLinear, inside}, std::pair{kAverage, beyond}}) {
    const TimeHistory h = time_integrate(sdof(), rows(3000, 0.0), std::vector<double>{1.0}, {}, params, dt, 0.0, 0.0);
    for (const auto& u : h.displacements) ASSERT_LT(std::fabs(u[0]), 10.0);
  }
  const std::size_t step = stopped_step(
      [&] { time_integrate(sdof(), rows(3000, 0.0), std::vector<double>{1.0}, {}, kLinear, beyond, 0.0, 0.0); },
      "assembly error: unsupported: time_integrate: the response is no longer finite at step ",
      brq_model::fmt("dt = {} is beyond the stability limit omega*dt <= 3.464101615137754 of the conditionally "
                     "stable scheme (gamma = 0.5, beta = {}) for the highest frequency",
                     beyond, 1.0 / 6.0));
  // Growth of 1.81 per step from 1 reaches the end of the double range after about 1200 steps.
  EXPECT_GT(step, 1000u);
  EXPECT_LT(step, 1400u);
  // Fewer steps than that: the history is returned, finite.
  const TimeHistory short_run =
      time_integrate(sdof(), rows(step, 0.0), std::vector<double>{1.0}, {}, kLinear, beyond, 0.0, 0.0);
  EXPECT_TRUE(std::isfinite(short_run.displacements.back()[0]));
}

TEST(TimeHistoryModal, ConditionallyStableSchemeBeyondItsLimitStops) {
  const ModalResult modal = modal_analysis(sdof(), {});
  ASSERT_EQ(modal.modes.size(), 1u);
  // Puts ω·dt at 4 for the one mode, beyond the √12 limit of kLinear.
  const double dt = 4.0 / modal.modes[0].omega;
  // Modal force rows use the full layout of 12 entries, 6 per node. Index 6 is node 2's first
  // component, the one free DOF.
  std::vector<std::vector<double>> force(3000, std::vector<double>(12, 0.0));
  force[0][6] = 1.0;  // a kick on the free DOF
  stopped_step([&] { time_history_modal(modal, force, std::vector<double>{0.0}, kLinear, dt); },
               brq_model::fmt("assembly error: unsupported: time_history_modal: mode 0 (omega*dt = {}) is no longer "
                              "finite at step ",
                              modal.modes[0].omega * dt),
               brq_model::fmt("dt = {} is beyond the stability limit omega*dt <= 3.464101615137754", dt));
  // The same step with the average scheme must run to the end without a refusal.
  EXPECT_NO_THROW(time_history_modal(modal, force, std::vector<double>{0.0}, kAverage, dt));
}

// Scatters free-DOF vectors into the full layout of the model.
std::vector<double> full_layout(const brq_assembly::DofMap& dofs, const std::vector<double>& free) {
  // Restrained DOFs have no equation and stay zero. Free ones take their value from the free
  // vector.
  std::vector<double> full(dofs.n_full(), 0.0);
  for (std::size_t f = 0; f < full.size(); ++f)
    if (const auto e = dofs.equation(f)) full[f] = free[*e];
  return full;
}

TEST(TimeHistoryModal, CompleteBasisMatchesTheDirectRun) {
  const Model model = cantilever(3);
  const brq_assembly::DofMap dofs = brq_assembly::DofMap::build(model, brq_model::validate(model));
  const ModalResult modal = modal_analysis(model, {});
  // A complete basis has one mode per free DOF. Only then can superposition match the direct run
  // to round-off.
  ASSERT_EQ(modal.modes.size(), dofs.n_free);
  const double a = 0.8, b = 2e-4, dt = 0.002;
  std::vector<double> xis;
  // The modal damping ratio a/(2ω) + b·ω/2 is what Rayleigh damping aM + bK gives each mode, so
  // both runs carry the same damping.
  for (const Mode& m : modal.modes) xis.push_back(a / (2.0 * m.omega) + b * m.omega / 2.0);
  // A pulse on the tip's transverse DOF and a ramp on its rotation.
  std::vector<std::vector<double>> free_rows, full_rows;
  for (int k = 0; k < 200; ++k) {
    std::vector<double> full(dofs.n_full(), 0.0);
    // Node index 3 with 6 components per node: offset 1 takes a half-sine pulse over the first 40
    // rows, and offset 5 takes a ramp.
    full[6 * 3 + 1] = k < 40 ? std::sin(kPi * k / 40.0) : 0.0;
    full[6 * 3 + 5] = 0.01 * k;
    std::vector<double> free(dofs.n_free);
    // The same load in the free layout, for time_integrate, which takes free-DOF rows.
    for (std::size_t f = 0; f < full.size(); ++f)
      if (const auto e = dofs.equation(f)) free[*e] = full[f];
    free_rows.push_back(free);
    full_rows.push_back(full);
  }
  for (const NewmarkParams& p : {kAverage, hht(-0.2)}) {
    const TimeHistory direct = time_integrate(model, free_rows, {}, {}, p, dt, a, b);
    const TimeHistory superposed = time_history_modal(modal, full_rows, xis, p, dt);
    // The modal history carries no energy, unlike the direct one.
    EXPECT_TRUE(superposed.energy.empty());
    ASSERT_EQ(superposed.displacements.size(), direct.displacements.size());
    // The largest direct displacement sets an absolute tolerance of 1e-9 of it for every entry.
    double scale = 0.0;
    for (const auto& u : direct.displacements)
      for (double v : u) scale = std::max(scale, std::fabs(v));
    for (std::size_t k = 0; k < direct.displacements.size(); ++k) {
      const std::vector<double> expected = full_layout(dofs, direct.displacements[k]);
      for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(superposed.displacements[k][i], expected[i], 1e-9 * scale) << k << " " << i;
    }
  }
}

// A hand-made basis whose second shape is longer than the first: the layout is the first
// shape's and nothing is written beyond it.
TEST(TimeHistoryModal, RaggedBasisStaysInItsLayout) {
  ModalResult modal;
  // Mode holds a shape and then ω. The first shape has two entries, so the layout has two.
  modal.modes.push_back(Mode{{1.0, 0.0}, 2.0});
  modal.modes.push_back(Mode{{0.0, 1.0, 5.0, 5.0}, 3.0});
  const TimeHistory h = time_history_modal(modal, Rows{{1.0, 1.0}, {1.0, 1.0}}, std::vector<double>{0.0, 0.0},
                                           kAverage, 0.1);
  for (const auto& u : h.displacements) EXPECT_EQ(u.size(), 2u);
  // The load on entry 1 projects onto the second mode through its shape value 1, so the second
  // instant moves there.
  EXPECT_GT(h.displacements[1][1], 0.0);
}

TEST(TimeHistoryModal, NoModesGiveEmptyInstants) {
  // Three empty rows give three instants, each empty because there is no mode to superpose.
  const TimeHistory h = time_history_modal(ModalResult{}, Rows{{}, {}, {}}, {}, kAverage, 0.1);
  ASSERT_EQ(h.displacements.size(), 3u);
  EXPECT_TRUE(h.displacements[2].empty());
  // With no rows at all, one initial instant is still returned, as time_integrate does.
  EXPECT_EQ(time_history_modal(ModalResult{}, {}, {}, kAverage, 0.1).accelerations.size(), 1u);
}

TEST(TimeIntegrate, RefusalsInTheirOrder) {
  const std::string u = "assembly error: unsupported: ";
  BeamProps no_density;
  no_density.rho = 0.0;
  // Density 0 gives no mass matrix, and bar 0 pointed at node 99 makes validation fail.
  const Model massless = cantilever(2, no_density);
  Model broken = cantilever(2);
  broken.bars[0].n2 = 99;
  const std::vector<double> two{1.0, 2.0};
  // Each entry also carries faults that are checked later, so only the earliest check may fire.
  // For example, "cable first" passes a NaN dt and still gets the cable refusal, and "lengths
  // before values" has a NaN that loses to the empty row.
  expect_refusals({
      {"cable first", [&] { time_integrate(with_cable(), {}, {}, {}, kAverage, kNaN, 0, 0); },
       "model carries cable elements, which linear time-history integration (Newmark/HHT) cannot represent (an exact "
       "catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: "
       "linear/dynamic consumption of the Card-1 K_comb surrogate with a cable_regime stamp (docs/24 s.3.1; docs/21 "
       "s.5.4 rule 1 amendment)"},
      {"invalid model", [&] { time_integrate(broken, {}, {}, {}, kAverage, 0.1, 0, 0); }, "model error: "},
      {"order limit", [] { time_integrate(long_chain(1336), {}, {}, {}, kAverage, 0.1, 0, 0); },
       u + "time_integrate: dense matrices of order 8010 exceed the limit of 8000"},
      {"u0 before v0 and before the mass", [&] { time_integrate(massless, Rows{{0.0}}, two, two, kAverage, 0.1, 0, 0); },
       u + "time_integrate: u0 has 2 entries, expected 6 free DOFs"},
      {"v0 before the rows", [&] { time_integrate(sdof(), Rows{{0.0, 1.0}}, {}, two, kAverage, 0.1, 0, 0); },
       u + "time_integrate: v0 has 2 entries, expected 1 free DOFs"},
      {"first bad row", [&] { time_integrate(sdof(), Rows{{0.0}, {}, {1.0, 2.0}}, {}, {}, kAverage, 0.1, 0, 0); },
       u + "time_integrate: force row 1 has 0 entries, expected 1 free DOFs"},
      {"lengths before values", [&] { time_integrate(sdof(), Rows{{kNaN}, {}}, {}, {}, kAverage, 0.1, 0, 0); },
       u + "time_integrate: force row 1 has 0 entries, expected 1 free DOFs"},
      {"non-finite u0", [&] { time_integrate(massless, {}, std::vector<double>(6, kNaN), {}, kAverage, kNaN, 0, 0); },
       u + "time_integrate: u0[0] is non-finite"},
      {"non-finite v0", [&] { time_integrate(sdof(), Rows{{kInf}}, {}, std::vector<double>{kInf}, kAverage, 0.1, 0, 0); },
       u + "time_integrate: v0[0] is non-finite"},
      {"non-finite force", [&] { time_integrate(sdof(), Rows{{0.0}, {0.0}, {-kInf}}, {}, {}, kAverage, 0.1, 0, 0); },
       u + "time_integrate: force[2][0] is non-finite"},
      {"no density", [&] { time_integrate(massless, {}, {}, {}, kAverage, 0.1, 0, 0); },
       u + "time_integrate: mass matrix not positive-definite"},
      {"NaN step", [&] { time_integrate(sdof(), rows(3, 1.0), {}, {}, kAverage, kNaN, 0, 0); },
       u + "time_integrate: dt = NaN must be finite and > 0"},
      {"zero step", [&] { time_integrate(sdof(), rows(3, 1.0), {}, {}, kAverage, 0.0, 0, 0); },
       u + "time_integrate: dt = 0 must be finite and > 0"},
      {"backward step", [&] { time_integrate(sdof(), rows(3, 1.0), {}, {}, kAverage, -0.1, 0, 0); },
       u + "time_integrate: dt = -0.1 must be finite and > 0"},
      {"negative effective matrix", [&] { time_integrate(sdof(), rows(3, 1.0), {}, {}, kAverage, 1.0, -100.0, 0); },
       u + "time_integrate: effective matrix not positive-definite"},
  });
}

TEST(TimeHistoryModal, RefusalsInTheirOrder) {
  const std::string u = "assembly error: unsupported: ";
  // sdof gives one mode, and its full layout has 12 entries, which sets the expected row length.
  const ModalResult modal = modal_analysis(sdof(), {});
  const std::vector<double> xi{0.05};
  // Ratio count and ratio value come before dt, and dt comes before row lengths and then row
  // values. Later entries fix each earlier fault in turn.
  expect_refusals({
      {"ratio count", [&] { time_history_modal(modal, Rows{{kNaN}}, std::vector<double>{0.1, 0.1}, kAverage, kNaN); },
       u + "time_history_modal: 2 damping ratios for 1 modes"},
      {"ratio value", [&] { time_history_modal(modal, Rows{{kNaN}}, std::vector<double>{kInf}, kAverage, kNaN); },
       u + "time_history_modal: xis[0] is non-finite"},
      {"step", [&] { time_history_modal(modal, Rows{{kNaN}}, xi, kAverage, kNaN); },
       u + "time_history_modal: dt = NaN must be finite and > 0"},
      {"zero step", [&] { time_history_modal(modal, Rows{{kNaN}}, xi, kAverage, 0.0); },
       u + "time_history_modal: dt = 0 must be finite and > 0"},
      {"row length", [&] { time_history_modal(modal, Rows{std::vector<double>(12), {1.0}}, xi, kAverage, 0.1); },
       u + "time_history_modal: force row 1 has 1 entries, expected 12 full DOFs"},
      {"row value", [&] {
         std::vector<std::vector<double>> f(2, std::vector<double>(12));
         // Row 0 is all zeros and valid, so the first non-finite value is at row 1, index 6.
         f[1][6] = -kInf;
         time_history_modal(modal, f, xi, kAverage, 0.1);
       },
       u + "time_history_modal: force[1][6] is non-finite"},
      {"no modes, one row", [] { time_history_modal(ModalResult{}, Rows{{1.0}}, {}, kAverage, 0.1); },
       u + "time_history_modal: force row 0 has 1 entries, expected 0 full DOFs"},
  });
}

}  // namespace
