// The temporal wind response: streamed against stored force rows, against the spectral response
// over a long record, its determinism, its edge cases and its refusals.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/wind/buffeting.hpp"
#include "brq_analysis/wind/synthesis.hpp"
#include "brq_analysis/wind/temporal.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "wind/running_moments.hpp"
#include "wind_dynamic_fixtures.hpp"
#include "wind_message.hpp"

namespace {

using namespace brq_analysis::wind;
using wind_testing::message_of;

// Results index six DOFs per node, so the tip, the second node, has its y translation at 6 + 1 =
// 7.
constexpr brq_model::Flags6 kDyOnly{false, true, false, false, false, false};
constexpr std::size_t kTipDy = 7;

// The tip of a 4 m bar swaying along the wind at about 1 Hz; drag only (cd = 1.2).
struct OneDof {
  brq_model::Model model = wind_fixtures::tip_bar(kDyOnly, 1000.0);
  WindField field = wind_fixtures::uniform_field({0.0, 1.0, 0.0}, {1.2, 0.0, 0.0, 0.0, 0.0, 0.0});
  TurbulenceField turbulence = wind_fixtures::turbulence(0.1, 0.05, 0.001, 5.0, 3000);
  TemporalWindOptions opts{0.0, 0.0, 3.0, 300, {}};
  // ω² is the tip stiffness term 12·E·I_z/4³ over (13/35)·1000·0.1·4.
  double omega = std::sqrt(12.0 * frame_fixtures::kE * frame_fixtures::kIz / 64.0 / (13.0 / 35.0 * 1000.0 * 0.1 * 4.0));

  // Mass-proportional Rayleigh damping gives ζ = α/(2ω) at a mode, so α = 2·0.02·ω.
  OneDof() { opts.rayleigh_alpha = 2.0 * 0.02 * omega; }  // ζ = 0.02 at the mode
  // The default dt = 0.05 puts the Nyquist frequency at 10 Hz, above n_up = 3.
  WindTimeResult run(std::uint64_t seed, std::uint64_t n_steps, double dt = 0.05) const {
    return temporal_wind(model, turbulence, field, seed, n_steps, opts, dt);
  }
};

TEST(WindTemporalTest, RunningMomentsAgreeWithTwoPassSums) {
  std::vector<double> x;
  // Values near 1e6 swinging by about one would lose most digits in a one-pass sum of squares.
  // Agreement to 1e-10 shows the running update avoids that.
  for (int k = 0; k < 50000; ++k) x.push_back(1e6 + std::sin(0.37 * k) + 0.25 * std::cos(1.3 * k));
  detail::RunningMoments m(1);
  for (double v : x) m.add(std::span<const double>(&v, 1));
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double ss = 0.0;
  for (double v : x) ss += (v - mean) * (v - mean);
  const double variance = ss / static_cast<double>(x.size());
  EXPECT_NEAR(m.mean(0), mean, 1e-10 * mean);
  EXPECT_NEAR(m.variance(0), variance, 1e-10 * variance);
  EXPECT_EQ(m.min(0), *std::min_element(x.begin(), x.end()));
  EXPECT_EQ(m.max(0), *std::max_element(x.begin(), x.end()));

  // A NaN instant poisons every statistic instead of being skipped by the extremes.
  detail::RunningMoments poisoned(1);
  for (double v : {1.0, std::numeric_limits<double>::quiet_NaN(), 3.0, -2.0})
    poisoned.add(std::span<const double>(&v, 1));
  EXPECT_TRUE(std::isnan(poisoned.variance(0)));
  EXPECT_TRUE(std::isnan(poisoned.min(0)));
  EXPECT_TRUE(std::isnan(poisoned.max(0)));
}

TEST(WindTemporalTest, StreamedRowsMatchTheStoredIntegration) {
  const OneDof c;
  const std::uint64_t steps = 2000;
  const WindTimeResult r = c.run(11, steps);

  // The same histories, force rows held whole and integrated by time_integrate, two-pass statistics.
  StochasticWindField sf;
  // One station at {2, 0, 10} with the field's velocity and turbulence, the same seed 11, the same
  // 2000 steps and the same dt as the streamed run.
  const WindPoint p = TurbulenceField::wind_point(c.turbulence, c.field.profile, {2.0, 0.0, 10.0});
  sf.points = {p};
  sf.spectrum = c.turbulence.spectrum;
  sf.c_y = sf.c_z = 10.0;
  sf.n_up = c.opts.n_up;
  sf.n_freq = c.opts.n_freq;
  const WindHistories h = synthesize_wind(sf, 11, steps, 0.05);
  const auto block = BuffetingStation::force_block({p, {1.2, 0, 0, 0, 0, 0}, 2.0, 1.25});
  std::vector<std::vector<double>> rows;
  // Each step's load has a single entry: 2.0 times the drag row applied to u and w.
  for (std::size_t k = 0; k < steps; ++k) rows.push_back({2.0 * (block[0][0] * h.u[0][k] + block[0][2] * h.w[0][k])});
  const auto th = brq_analysis::dynamics::time_integrate(c.model, rows, {}, {}, c.opts.integrator, 0.05,
                                                         c.opts.rayleigh_alpha, 0.0);
  double mean = 0.0, lo = th.displacements[0][0], hi = lo;
  for (const auto& u : th.displacements) {
    mean += u[0];
    lo = std::min(lo, u[0]);
    hi = std::max(hi, u[0]);
  }
  mean /= steps;
  double ss = 0.0;
  for (const auto& u : th.displacements) ss += (u[0] - mean) * (u[0] - mean);
  const double rms = std::sqrt(ss / steps);
  // The rms agrees to 1e-10 and the fluctuation extremes agree exactly. The total extremes are the
  // mean plus those fluctuation extremes.
  EXPECT_NEAR(r.rms[kTipDy], rms, 1e-10 * rms);
  EXPECT_EQ(r.fluct_max[kTipDy], hi);
  EXPECT_EQ(r.fluct_min[kTipDy], lo);
  EXPECT_EQ(r.max[kTipDy], r.mean[kTipDy] + hi);
  EXPECT_EQ(r.min[kTipDy], r.mean[kTipDy] + lo);
  EXPECT_EQ(r.freqs, h.freqs);
  // Blocked DOFs carry no fluctuation.
  for (std::size_t dof : {0u, 6u, 8u, 11u}) EXPECT_EQ(r.rms[dof], 0.0) << dof;
}

TEST(WindTemporalTest, OneHourRecordMatchesTheSpectralResponse) {
  OneDof c;
  c.opts.n_freq = 1500;  // 0.002 Hz steps up to 3 Hz
  // 72000 steps of 0.05 s make one hour. The 15% tolerance below leaves room for the scatter of a
  // finite sample.
  const WindTimeResult temporal = c.run(5, 72000);
  const auto modal = brq_analysis::dynamics::modal_analysis(c.model, {});
  ASSERT_EQ(modal.modes.size(), 1u);
  EXPECT_NEAR(modal.modes[0].omega, c.omega, 1e-6 * c.omega);
  const WindSpectralResult spectral =
      spectral_buffeting_impl(c.model, modal.modes, c.turbulence, c.field, false, 0.02, 600.0);
  EXPECT_NEAR(temporal.rms[kTipDy], spectral.rms[kTipDy], 0.15 * spectral.rms[kTipDy]);
  // Both paths must give exactly the same mean response.
  EXPECT_EQ(temporal.mean, spectral.mean);
}

TEST(WindTemporalTest, ForcesEnterATurnedSupportFrame) {
  // The tip's support frame turned by 90° about Z: its free x' axis is global y, along the wind.
  const OneDof straight;
  OneDof turned;
  brq_model::Support& tip = turned.model.supports.back();
  // Turning the tip's frame by π/2 about Z makes its free local x' the along-wind direction. So
  // DOF 6 of the turned model must carry the straight model's y response.
  tip.rot_alpha = std::numbers::pi / 2.0;
  tip.blocked = {false, true, true, true, true, true};
  const WindTimeResult a = straight.run(2, 300), b = turned.run(2, 300);
  const double expected = a.rms[kTipDy];
  EXPECT_NEAR(b.rms[6], expected, 1e-9 * expected);
  // The mean joins the fluctuation in the node's frame.
  EXPECT_NEAR(b.mean[6], a.mean[kTipDy], 1e-9 * a.mean[kTipDy]);
  EXPECT_NEAR(b.max[6], a.max[kTipDy], 1e-9 * a.max[kTipDy]);
  // In the turned frame the y component is blocked, and its mean is zero.
  EXPECT_NEAR(b.mean[kTipDy], 0.0, 1e-9 * a.mean[kTipDy]);
}

TEST(WindTemporalTest, SeedsAndThreads) {
  const OneDof c;
  const auto run = [&](int threads, std::uint64_t seed) {
    // global_control caps TBB parallelism while it lives, so each call runs on at most the given
    // number of threads.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    return c.run(seed, 500);
  };
  const WindTimeResult one = run(1, 3), eight = run(8, 3), other = run(8, 4);
  // One and eight threads must give identical statistics. A different seed changes the rms but not
  // the mean.
  EXPECT_EQ(one.rms, eight.rms);
  EXPECT_EQ(one.fluct_max, eight.fluct_max);
  EXPECT_EQ(one.fluct_min, eight.fluct_min);
  EXPECT_EQ(other.mean, one.mean);
  EXPECT_NE(other.rms[kTipDy], one.rms[kTipDy]);
}

TEST(WindTemporalTest, SingleInstantAndZeroTurbulenceLeaveTheMean) {
  OneDof calm;
  calm.turbulence = wind_fixtures::turbulence(0.0, 0.0, 0.001, 5.0, 10);
  const OneDof gusty;
  // A single instant and zero turbulence both leave no fluctuation: rms and fluctuation extremes
  // are 0, and max and min equal the mean.
  for (const WindTimeResult& r : {gusty.run(1, 1), calm.run(1, 200)})
    for (std::size_t dof = 0; dof < 12; ++dof) {
      EXPECT_EQ(r.rms[dof], 0.0) << dof;
      EXPECT_EQ(r.fluct_max[dof], 0.0) << dof;
      EXPECT_EQ(r.fluct_min[dof], 0.0) << dof;
      EXPECT_EQ(r.max[dof], r.mean[dof]) << dof;
      EXPECT_EQ(r.min[dof], r.mean[dof]) << dof;
    }
  // The mean itself is still driven by the wind.
  EXPECT_GT(calm.run(1, 1).mean[kTipDy], 0.0);
}

TEST(WindTemporalTest, CoherenceIsMeasuredAcrossTheWind) {
  // Two mirror-image tips, each driven by its own bar; stations 10 m apart along x, wind along y.
  // Fully coherent gusts (separation read along global y, z) would sway them identically.
  frame_fixtures::Builder b;
  b.model.materials[0].rho = 1000.0;
  // Nodes sit at x = 0, 10 and 20 with z = 10. The middle node is fixed and both ends are free
  // only along y.
  for (double x : {0.0, 10.0, 20.0}) b.node(x, 0.0, 10.0);
  b.bar(1, 2);
  b.bar(2, 3);
  b.support(2, frame_fixtures::kFixed);
  for (brq_model::Id n : {1, 3}) b.support(n, brq_model::Flags6{true, false, true, true, true, true});
  OneDof c;
  c.model = b.model;
  c.opts.rayleigh_alpha = 0.5;
  const WindTimeResult r = c.run(9, 4000);
  // Node 1's y is DOF 1 and node 3's is 2·6 + 1 = 13. Partial coherence must make the two rms
  // values differ by more than 5%.
  const double left = r.rms[1], right = r.rms[13];
  EXPECT_GT(left, 0.0);
  EXPECT_GT(std::abs(left - right), 0.05 * left) << left << " " << right;
}

// Each case edits one input of a fresh OneDof and expects the message to begin with its text,
// because rfind(text, 0) == 0 tests for a prefix.
TEST(WindTemporalTest, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(OneDof&, std::uint64_t&, double&)> edit;
    std::string text;
  };
  const std::vector<Case> cases{
      {"field", [](OneDof& c, std::uint64_t&, double&) { c.field.rho = -1.0; }, "wind: air density rho"},
      {"turbulence", [](OneDof& c, std::uint64_t&, double&) { c.turbulence.length_scales[0][0] = 0.0; },
       "wind: turbulence integral length scale invalid - L_u^x"},
      {"dt", [](OneDof&, std::uint64_t&, double& dt) { dt = 0.0; },
       "wind: temporal-synthesis grid invalid - time step dt must be finite and > 0 (got 0)"},
      {"steps", [](OneDof&, std::uint64_t& n, double&) { n = 0; },
       "wind: temporal-synthesis grid invalid - n_steps must be >= 1"},
      {"model", [](OneDof& c, std::uint64_t&, double&) { c.model.bars[0].n1 = 42; },
       "wind: model could not be validated for spectral buffeting - "},
      {"no station", [](OneDof& c, std::uint64_t&, double&) { c.field.default_aero.reset(); },
       "wind: no bar carries an aerodynamic section"},
      {"synthesis", [](OneDof& c, std::uint64_t&, double&) { c.opts.n_freq = 0; },
       "wind: temporal-synthesis grid invalid - n_freq (number of frequency intervals) must be >= 1"},
      {"integrator", [](OneDof& c, std::uint64_t&, double&) { c.model.materials[0].rho.reset(); },
       "wind: temporal-wind Newmark integration failed - assembly error: unsupported: time_integrate: mass matrix not "
       "positive-definite"},
  };
  // Every run starts from the default OneDof with 10 steps at dt = 0.05 before its edit.
  for (const Case& c : cases) {
    OneDof in;
    std::uint64_t n = 10;
    double dt = 0.05;
    c.edit(in, n, dt);
    const std::string text = message_of([&] { in.run(1, n, dt); });
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
  }
  OneDof massless;
  massless.model.materials[0].rho.reset();
  // Without a material density, the message must equal the integrator text exactly, not merely
  // start with it.
  EXPECT_EQ(message_of([&] { massless.run(1, 10); }), cases.back().text);
}

}  // namespace
