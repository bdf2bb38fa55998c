// Spectral buffeting against hand sums on one station and one mode, against the direct
// triple sums on several stations and modes, and its edge cases and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "brq_analysis/wind/buffeting.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_elements/frame.hpp"
#include "wind/wind_structure.hpp"
#include "wind_dynamic_fixtures.hpp"
#include "wind_message.hpp"

namespace {

using namespace brq_analysis::wind;
using brq_analysis::dynamics::Mode;
using wind_fixtures::mode;
using wind_testing::message_of;

constexpr double kPi = std::numbers::pi;
constexpr brq_model::Flags6 kDyOnly{false, true, false, false, false, false};
constexpr brq_model::Flags6 kDyDz{false, true, true, false, false, false};
constexpr std::size_t kTipDy = 7, kTipDz = 8;  // node 2, components dy and dz

double h2(double omega_m, double zeta, double n) {
  const double w = 2.0 * kPi * n;
  const double re = omega_m * omega_m - w * w, im = 2.0 * zeta * omega_m * w;
  return 1.0 / (re * re + im * im);
}

// Drag only (cd = 1.2): one station at the bar midpoint, the mode moving the tip along the wind.
struct OneStation {
  brq_model::Model model = wind_fixtures::tip_bar(kDyOnly);
  WindField field = wind_fixtures::uniform_field({0.0, 1.0, 0.0}, {1.2, 0.0, 0.0, 0.0, 0.0, 0.0});
  TurbulenceField turbulence = wind_fixtures::turbulence(0.1, 0.05, 0.01, 2.0, 50);
  std::vector<Mode> modes{mode(12, 2.0 * kPi * 0.5, {{kTipDy, 0.5}})};

  WindSpectralResult run(double gust_period = 600.0) const {
    return spectral_buffeting_impl(model, modes, turbulence, field, false, 0.02, gust_period);
  }
};

TEST(WindBuffetingTest, OneStationOneModeAgainstTheHandSum) {
  const OneStation c;
  const WindSpectralResult r = c.run();
  // G = 2·cd·qB/U·L·φ̄ with qB = ½·1.25·30²·2 = 1125, L = 4, φ̄ = 0.25.
  const double g = 2.0 * 1.2 * 1125.0 / 30.0 * 4.0 * 0.25;
  const std::vector<double> n = FrequencyGrid::frequencies(c.turbulence.grid);
  const std::vector<double> w = trapezoid_weights(n);
  double s0 = 0.0, s2 = 0.0;
  for (std::size_t f = 0; f < n.size(); ++f) {
    const double psd = 0.25 * g * g * auto_spectrum(TurbulenceSpectrum::Kaimal, VelocityComponent::U, n[f], 30.0, 3.0,
                                                    100.0) * h2(c.modes[0].omega, 0.02, n[f]);
    EXPECT_NEAR(r.psd[f][kTipDy], psd, 1e-10 * psd) << f;
    s0 += w[f] * psd;
    s2 += w[f] * n[f] * n[f] * psd;
  }
  EXPECT_NEAR(r.rms[kTipDy] * r.rms[kTipDy], s0, 1e-10 * s0);
  const double nu = std::sqrt(s2 / s0);
  EXPECT_NEAR(r.crossing_rate[kTipDy], nu, 1e-10 * nu);
  // Guided cantilever under the mean drag w = q·B·cd = 1350 N/m: δ = w·L⁴/(24·E·Iz).
  EXPECT_NEAR(r.mean[kTipDy], 1350.0 * 256.0 / (24.0 * frame_fixtures::kE * frame_fixtures::kIz), 1e-9);
  EXPECT_DOUBLE_EQ(r.max[kTipDy], r.mean[kTipDy] + r.peak_fluct[kTipDy]);
  EXPECT_DOUBLE_EQ(r.min[kTipDy], r.mean[kTipDy] - r.peak_fluct[kTipDy]);

  // Davenport's peak factor at ν·T = 120, and none at ν·T ≤ 1.
  const WindSpectralResult at120 = c.run(120.0 / r.crossing_rate[kTipDy]);
  EXPECT_NEAR(at120.peak_factor[kTipDy], 3.2809, 1e-4);
  EXPECT_DOUBLE_EQ(at120.peak_fluct[kTipDy], at120.peak_factor[kTipDy] * at120.rms[kTipDy]);
  const WindSpectralResult short_period = c.run(0.5 / r.crossing_rate[kTipDy]);
  EXPECT_EQ(short_period.peak_factor[kTipDy], 0.0);
  EXPECT_EQ(short_period.max[kTipDy], short_period.mean[kTipDy]);

  // Blocked DOFs and the unmoved ones stay exactly 0; psd_at reads one DOF or nothing.
  for (std::size_t dof : {0u, 1u, 5u, 6u, 8u, 11u}) {
    EXPECT_EQ(r.rms[dof], 0.0) << dof;
    EXPECT_EQ(r.mean[dof], 0.0) << dof;
    EXPECT_EQ(r.max[dof], 0.0) << dof;
    EXPECT_EQ(r.psd[3][dof], 0.0) << dof;
  }
  const auto tip = WindSpectralResult::psd_at(r, 2, 1);
  ASSERT_TRUE(tip.has_value());
  ASSERT_EQ(tip->size(), n.size());
  EXPECT_EQ((*tip)[7], r.psd[7][kTipDy]);
  EXPECT_FALSE(WindSpectralResult::psd_at(r, 2, 6).has_value());
  EXPECT_FALSE(WindSpectralResult::psd_at(r, 99, 0).has_value());
  EXPECT_EQ(r.node_index, (std::map<std::int64_t, std::size_t>{{1, 0}, {2, 1}}));
}

TEST(WindBuffetingTest, ZeroTurbulenceLeavesOnlyTheMean) {
  OneStation c;
  c.turbulence = wind_fixtures::turbulence(0.0, 0.0, 0.01, 2.0, 10);
  const WindSpectralResult r = c.run();
  for (std::size_t dof = 0; dof < 12; ++dof) {
    EXPECT_EQ(r.rms[dof], 0.0);
    EXPECT_EQ(r.crossing_rate[dof], 0.0);
    EXPECT_EQ(r.peak_factor[dof], 0.0);
    EXPECT_EQ(r.max[dof], r.mean[dof]);
    EXPECT_EQ(r.min[dof], r.mean[dof]);
  }
  EXPECT_GT(r.mean[kTipDy], 0.0);
}

TEST(WindBuffetingTest, TurnedSupportFrameKeepsTheResponseInTheNodesFrame) {
  // The tip's support frame turned by 90° about Z: its free x' axis is global y, along the wind.
  // The mode shape is global, so it is the straight model's; the response is read in x'.
  const OneStation straight;
  OneStation turned;
  brq_model::Support& tip = turned.model.supports.back();
  tip.rot_alpha = kPi / 2.0;
  tip.blocked = {false, true, true, true, true, true};
  const WindSpectralResult a = straight.run(), b = turned.run();
  const double sigma = a.rms[kTipDy], mean = a.mean[kTipDy];
  ASSERT_GT(sigma, 0.0);
  EXPECT_NEAR(b.rms[6], sigma, 1e-12 * sigma);
  EXPECT_NEAR(b.mean[6], mean, 1e-12 * mean);
  EXPECT_NEAR(b.max[6], a.max[kTipDy], 1e-12 * a.max[kTipDy]);
  EXPECT_NEAR(b.mean[kTipDy], 0.0, 1e-12 * mean);  // the blocked y' component
  EXPECT_EQ(b.rms[kTipDy], 0.0);
}

TEST(WindBuffetingTest, HugeShapesReachTheStatisticsAsNonFiniteNotAsCalm) {
  OneStation c;
  c.modes[0].shape[kTipDy] = 1e200;
  const WindSpectralResult r = c.run();
  EXPECT_FALSE(std::isfinite(r.rms[kTipDy]));
  EXPECT_TRUE(std::isnan(r.max[kTipDy]));
  EXPECT_TRUE(std::isnan(r.min[kTipDy]));
}

TEST(WindBuffetingTest, TrapezoidWeights) {
  struct Case {
    std::vector<double> a, w;
  };
  for (const Case& c : std::vector<Case>{{{}, {}}, {{3.0}, {0.0}}, {{1.0, 2.0}, {0.5, 0.5}},
                                         {{0.0, 1.0, 3.0, 7.0}, {0.5, 1.5, 3.0, 2.0}}})
    EXPECT_EQ(trapezoid_weights(c.a), c.w) << c.a.size();
  DenseMatrix a = DenseMatrix::zeros(2, 2);
  a.values = {1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(quad_form(a, std::vector<double>{1.0, -2.0}), 1.0 - 4.0 - 6.0 + 16.0);
}

TEST(WindBuffetingTest, AerodynamicDampingOfAHeaveMode) {
  // ζa = ½ρUBL·a·φ_L²/(2ω) for a mode moving the station along lift only.
  StationPlacement p;
  p.length = 4.0;
  p.station.point = WindPoint{{0, 0, 10}, 30.0, 3.0, 1.5, 100.0, 10.0};
  p.station.coeffs = {1.2, 0.0, 0.0, 0.7, 5.5, 0.3};
  p.station.b_ref = 2.0;
  p.station.rho = 1.25;
  p.modal_proj = {{0.0, 4.0 * 0.3, 0.0}, {0.0, 4.0 * 0.3, 0.0}};
  const std::vector<double> z = aero_damping_diag(std::vector<StationPlacement>{p}, std::vector<double>{2.0, 0.0});
  EXPECT_NEAR(z[0], 0.5 * 1.25 * 30.0 * 2.0 * 4.0 * 5.5 * 0.09 / (2.0 * 2.0), 1e-12);
  EXPECT_EQ(z[1], 0.0);  // rigid-body mode

  // A strongly negative lift slope drives the heave mode unstable; a rigid heave mode is exempt.
  const brq_model::Model model = wind_fixtures::tip_bar(kDyDz);
  const WindField field = wind_fixtures::uniform_field({0.0, 1.0, 0.0}, {1.2, 0.0, 0.0, 0.0, -50.0, 0.0});
  const TurbulenceField turbulence = wind_fixtures::turbulence(0.1, 0.05, 0.01, 2.0, 10);
  for (double omega : {3.0, 0.0}) {
    const std::vector<Mode> modes{mode(12, 2.0, {{kTipDy, 0.5}}), mode(12, omega, {{kTipDz, 0.5}})};
    const std::string text =
        message_of([&] { spectral_buffeting_impl(model, modes, turbulence, field, true, 0.02, 600.0); });
    if (omega > 0.0)
      EXPECT_EQ(text.rfind("wind: quasi-steady aerodynamic damping drove mode 1's total damping ratio to -", 0), 0u)
          << text;
    else
      EXPECT_EQ(text, "no error");
  }
}

TEST(WindBuffetingTest, CoherenceIsMeasuredAcrossTheWind) {
  // Stations 10 m apart along x under wind along y, c_y = 10, U = 30, n = 0.2: coherence e^(−2/3).
  const Vec3 d{0.0, 1.0, 0.0};
  const Vec3 a = detail::wind_frame_position({5.0, 0.0, 10.0}, d), b = detail::wind_frame_position({15.0, 0.0, 10.0}, d);
  EXPECT_NEAR(davenport_coherence(0.2, a[1] - b[1], a[2] - b[2], 30.0, 30.0, 10.0, 10.0), 0.5134, 1e-4);
  // Along +x the wind frame is the global one; a vertical wind keeps global axes.
  EXPECT_EQ(detail::wind_frame_position({1.0, 2.0, 3.0}, {1.0, 0.0, 0.0}), (Vec3{1.0, 2.0, 3.0}));
  EXPECT_EQ(detail::wind_frame_position({1.0, 2.0, 3.0}, {0.0, 0.0, 1.0}), (Vec3{1.0, 2.0, 3.0}));

  // Two 10 m bars along x, a mode translating the whole deck along the wind: the modal force
  // spectrum is G²·S_u·(2 + 2·coh).
  frame_fixtures::Builder bld;
  for (double x : {0.0, 10.0, 20.0}) bld.node(x, 0.0, 10.0);
  bld.bar(1, 2);
  bld.bar(2, 3);
  bld.support(1, frame_fixtures::kFixed);
  bld.support(2, brq_model::Flags6{true, false, true, true, true, true});
  bld.support(3, frame_fixtures::kFixed);
  const WindField field = wind_fixtures::uniform_field(d, {1.2, 0.0, 0.0, 0.0, 0.0, 0.0});
  const TurbulenceField turbulence = wind_fixtures::turbulence(0.1, 0.05, 0.2, 2.0, 5);
  const std::vector<Mode> modes{mode(18, 4.0, {{1, 1.0}, {7, 1.0}, {13, 1.0}})};
  const WindSpectralResult r = spectral_buffeting_impl(bld.model, modes, turbulence, field, false, 0.02, 600.0);
  const double g = 2.0 * 1.2 * 1125.0 / 30.0 * 10.0;
  const double s_u = auto_spectrum(TurbulenceSpectrum::Kaimal, VelocityComponent::U, 0.2, 30.0, 3.0, 100.0);
  const double expected = g * g * s_u * (2.0 + 2.0 * std::exp(-2.0 / 3.0)) * h2(4.0, 0.02, 0.2);
  EXPECT_NEAR(r.psd[0][7], expected, 1e-10 * expected);
}

// The spectral sums written out term by term, as dense triple products, on three stations along
// y under wind along x (the wind frame is then the global one) and three modes.
TEST(WindBuffetingTest, BlockedProductsAgreeWithTheDirectSums) {
  frame_fixtures::Builder bld;
  for (int i = 0; i < 4; ++i) bld.node(0.0, 6.0 * i, 10.0 + i);
  for (int i = 1; i < 4; ++i) bld.bar(i, i + 1);
  bld.support(1, frame_fixtures::kFixed);
  const WindField field = wind_fixtures::uniform_field({1.0, 0.0, 0.0}, {1.2, 0.3, 0.1, 0.4, 4.0, 0.6});
  const TurbulenceField turbulence = wind_fixtures::turbulence(0.12, 0.06, 0.02, 3.0, 7);
  std::vector<Mode> modes;
  for (int m = 0; m < 3; ++m) {
    Mode md = mode(24, 2.0 + 3.0 * m, {});
    for (std::size_t r = 6; r < 24; ++r) md.shape[r] = std::sin(1.0 + 0.7 * r * (m + 1));
    modes.push_back(md);
  }
  const WindSpectralResult r = spectral_buffeting_impl(bld.model, modes, turbulence, field, false, 0.03, 600.0);

  const Vec3 d{1.0, 0.0, 0.0};
  std::vector<BuffetingStation> stations;
  DenseMatrix phi = DenseMatrix::zeros(9, 3);
  for (std::size_t s = 0; s < 3; ++s) {
    const auto& p = bld.model.nodes[s].pos;
    const auto& q = bld.model.nodes[s + 1].pos;
    const brq_elements::BarFrame lf = brq_elements::local_frame(p, q, 0.0);
    const WindFrame wf = *wind_frame(lf.x, lf.y, lf.z, d);
    BuffetingStation st;
    st.point = TurbulenceField::wind_point(turbulence, field.profile, {0.0, 6.0 * s + 3.0, 10.5 + s});
    st.coeffs = AeroSection::coeffs_at(*field.default_aero, wf.alpha);
    st.b_ref = 2.0;
    st.rho = 1.25;
    stations.push_back(st);
    for (std::size_t m = 0; m < 3; ++m)
      for (int c = 0; c < 3; ++c) {
        double t = 0.0, rot = 0.0;
        for (int k = 0; k < 3; ++k) {
          t += 0.5 * (modes[m].shape[6 * s + k] + modes[m].shape[6 * (s + 1) + k]) * (c == 0 ? wf.drag_dir : wf.lift_dir)[k];
          rot += 0.5 * (modes[m].shape[6 * s + 3 + k] + modes[m].shape[6 * (s + 1) + 3 + k]) * wf.axis[k];
        }
        if (c < 2) phi(3 * s + c, m) = lf.length * t;
        else phi(3 * s + c, m) = lf.length * rot;
      }
  }
  std::vector<WindPoint> points;
  for (const auto& s : stations) points.push_back(s.point);
  const std::vector<double> n = FrequencyGrid::frequencies(turbulence.grid);
  const std::vector<double> w = trapezoid_weights(n);
  DenseMatrix c0 = DenseMatrix::zeros(3, 3);
  for (std::size_t f = 0; f < n.size(); ++f) {
    const DenseMatrix b_a = buffeting_force_map(stations, n[f]);
    const DenseMatrix s_vv = cross_spectral_velocity(points, turbulence.spectrum, 10.0, 10.0, n[f]);
    DenseMatrix g = DenseMatrix::zeros(9, 3), s_qq = DenseMatrix::zeros(3, 3);
    for (std::size_t i = 0; i < 9; ++i)
      for (std::size_t m = 0; m < 3; ++m)
        for (std::size_t k = 0; k < 9; ++k) g(i, m) += b_a(k, i) * phi(k, m);
    std::vector<std::complex<double>> h;
    for (const Mode& md : modes) {
      const double om = 2.0 * kPi * n[f];
      h.push_back(1.0 / std::complex<double>(md.omega * md.omega - om * om, 2.0 * 0.03 * md.omega * om));
    }
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (std::size_t a = 0; a < 9; ++a)
          for (std::size_t b = 0; b < 9; ++b) sum += g(a, j) * s_vv(a, b) * g(b, k);
        s_qq(j, k) = sum * (h[j] * std::conj(h[k])).real();
        c0(j, k) += w[f] * s_qq(j, k);
      }
    for (std::size_t dof = 6; dof < 24; ++dof) {
      const std::vector<double> v{modes[0].shape[dof], modes[1].shape[dof], modes[2].shape[dof]};
      const double direct = quad_form(s_qq, v);
      EXPECT_NEAR(r.psd[f][dof], direct, 1e-12 * std::abs(direct)) << f << " " << dof;
    }
  }
  for (std::size_t dof = 6; dof < 24; ++dof) {
    const std::vector<double> v{modes[0].shape[dof], modes[1].shape[dof], modes[2].shape[dof]};
    const double direct = quad_form(c0, v);
    EXPECT_NEAR(r.rms[dof] * r.rms[dof], direct, 1e-12 * direct) << dof;
  }
}

TEST(WindBuffetingTest, RefusalsInTheirOrder) {
  const OneStation ok;
  struct Case {
    const char* name;
    std::function<void(OneStation&, double&, double&)> edit;
    std::string text;
  };
  const std::vector<Case> cases{
      {"field", [](OneStation& c, double&, double&) { c.field.rho = 0.0; }, "wind: air density rho must be finite"},
      {"turbulence", [](OneStation& c, double&, double&) { c.turbulence.grid.n_points = 0; },
       "wind: spectral frequency grid invalid - n_points must be >= 1"},
      {"zeta", [](OneStation&, double& z, double&) { z = 0.0; },
       "wind: spectral-buffeting parameter invalid - modal damping zeta must be finite and > 0 (got 0)"},
      {"period", [](OneStation&, double&, double& t) { t = std::nan(""); },
       "wind: spectral-buffeting parameter invalid - gust reference period T must be finite and > 0 (got NaN)"},
      {"grid", [](OneStation& c, double&, double&) { c.turbulence.grid.n_points = 1; },
       "wind: spectral-buffeting parameter invalid - frequency grid needs >= 2 points to integrate the response PSD "
       "(got 1)"},
      {"empty basis", [](OneStation& c, double&, double&) { c.modes.clear(); },
       "wind: modal basis does not match the model - the modal basis is empty (run modal_analysis first)"},
      {"model", [](OneStation& c, double&, double&) { c.model.bars[0].n2 = 77; },
       "wind: model could not be validated for spectral buffeting - "},
      {"shape length", [](OneStation& c, double&, double&) { c.modes.push_back(mode(6, 1.0, {})); },
       "wind: modal basis does not match the model - mode 1 shape has 6 DOFs but the model has n_full = 12"},
      {"non-finite shape", [](OneStation& c, double&, double&) { c.modes[0].shape[3] = std::nan(""); },
       "wind: modal basis does not match the model - mode 0 has a non-finite shape value or frequency"},
      {"non-finite omega",
       [](OneStation& c, double&, double&) { c.modes.push_back(mode(12, std::numeric_limits<double>::infinity(), {})); },
       "wind: modal basis does not match the model - mode 1 has a non-finite shape value or frequency"},
      {"no station", [](OneStation& c, double&, double&) { c.field.default_aero.reset(); },
       "wind: no bar carries an aerodynamic section"},
      {"mean case",
       [](OneStation& c, double&, double&) {
         // No station of its own, but the mean case needs a section.
         wind_fixtures::add_bar_without_section(c.model, c.modes, c.field, 8.0);
       },
       "wind: bar 2 has no aerodynamic section and no default was provided"},
  };
  for (const Case& c : cases) {
    OneStation in = ok;
    double zeta = 0.02, period = 600.0;
    c.edit(in, zeta, period);
    const std::string text = message_of(
        [&] { spectral_buffeting_impl(in.model, in.modes, in.turbulence, in.field, false, zeta, period); });
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
  }
}

}  // namespace
