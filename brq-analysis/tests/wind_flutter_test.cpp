// Flutter of a flat-plate section against an independent p-k written on the physical 2-DOF
// equations, the polynomial kernels, and the sweep's edge cases and refusals.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "brq_analysis/wind/flutter.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "wind_dynamic_fixtures.hpp"
#include "wind_message.hpp"

namespace {

using namespace brq_analysis::wind;
using brq_analysis::dynamics::Mode;
using wind_fixtures::mode;
using wind_testing::message_of;

constexpr double kPi = std::numbers::pi;
constexpr double kMass = 200.0, kInertia = 50.0, kB = 2.0, kRho = 1.25, kFh = 0.3, kFa = 0.6;
constexpr std::size_t kTipDy = 7, kTipDz = 8, kTipRx = 9;

// A 1 m deck bar along x under wind along y: lift is +z, twist is about +x.
struct Section {
  brq_model::Model model = wind_fixtures::tip_bar({true, true, true, true, true, true});
  WindField field = wind_fixtures::uniform_field({0.0, 1.0, 0.0}, {1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  AeroDerivatives derivs{AeroDerivatives::FlatPlate{}};
  FlutterSweep sweep{1.0, 40.0, 20};
  double zeta = 0.005;
  std::vector<Mode> modes;

  // Heave and twist frequencies in Hz.
  explicit Section(double fh = kFh, double fa = kFa) {
    model.nodes[1].pos.x = 1.0;
    field.default_aero->b_ref = kB;
    // Unit modal masses: m·L·h² = 1 and I·L·θ² = 1 with both end nodes moving alike.
    const double h = 1.0 / std::sqrt(kMass), t = 1.0 / std::sqrt(kInertia);
    modes.push_back(mode(12, 2.0 * kPi * fh, {{2, h}, {kTipDz, h}}));
    modes.push_back(mode(12, 2.0 * kPi * fa, {{3, t}, {kTipRx, t}}));
  }
  FlutterResult run() const { return flutter_speed(model, modes, field, derivs, sweep, zeta); }
};

// Least branch damping of the physical section at speed U by p-k on the 4 × 4 state matrix.
double least_damping(double u, double zeta, double fh = kFh, double fa = kFa) {
  double least = std::numeric_limits<double>::infinity();
  for (double start : {2.0 * kPi * fh, 2.0 * kPi * fa}) {
    double omega = start;
    std::complex<double> root;
    for (int it = 0; it < 200; ++it) {
      const auto d = AeroDerivatives::eval({AeroDerivatives::FlatPlate{}}, kB * omega / u);
      const double q = 0.5 * kRho;
      Eigen::Matrix2d m{{kMass, 0.0}, {0.0, kInertia}};
      Eigen::Matrix2d c{{2 * zeta * kMass * 2 * kPi * fh - q * kB * kB * omega * d[0], -q * std::pow(kB, 3) * omega * d[1]},
                        {-q * std::pow(kB, 3) * omega * d[4], 2 * zeta * kInertia * 2 * kPi * fa - q * std::pow(kB, 4) * omega * d[5]}};
      Eigen::Matrix2d k{{kMass * std::pow(2 * kPi * fh, 2) - q * kB * kB * omega * omega * d[3],
                         -q * std::pow(kB, 3) * omega * omega * d[2]},
                        {-q * std::pow(kB, 3) * omega * omega * d[7],
                         kInertia * std::pow(2 * kPi * fa, 2) - q * std::pow(kB, 4) * omega * omega * d[6]}};
      Eigen::Matrix4d a = Eigen::Matrix4d::Zero();
      a.block<2, 2>(0, 2) = Eigen::Matrix2d::Identity();
      a.block<2, 2>(2, 0) = -m.inverse() * k;
      a.block<2, 2>(2, 2) = -m.inverse() * c;
      const Eigen::Vector4cd ev = Eigen::EigenSolver<Eigen::Matrix4d>(a).eigenvalues();
      double gap = std::numeric_limits<double>::infinity();
      for (int i = 0; i < 4; ++i)
        if (ev[i].imag() > 0.0 && std::abs(ev[i].imag() - omega) < gap) {
          gap = std::abs(ev[i].imag() - omega);
          root = ev[i];
        }
      if (std::abs(root.imag() - omega) < 1e-12 * omega) break;
      omega = root.imag();
    }
    least = std::min(least, -root.real() / std::abs(root));
  }
  return least;
}

// Bisection of the least damping's sign change inside [lo, hi].
double independent_flutter_speed(double zeta, double fh = kFh, double fa = kFa, double lo = 1.0, double hi = 40.0) {
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (least_damping(mid, zeta, fh, fa) > 0.0 ? lo : hi) = mid;
  }
  return hi;
}

TEST(WindFlutterTest, FlatPlateAgainstAnIndependentPk) {
  const Section s;
  const FlutterResult r = s.run();
  const double reference = independent_flutter_speed(s.zeta);
  EXPECT_NEAR(r.u_cr, reference, 1e-5 * reference);  // far inside the 0.5 % a p-k needs
  // Theodorsen's circulatory and non-circulatory forces written on the section directly, with
  // C(k) from Hankel functions, and the same p-k bisection: 11.754511 m/s.
  EXPECT_NEAR(r.u_cr, 11.754511, 0.005 * 11.754511);
  EXPECT_NEAR(r.damping_ratio, 0.0, 1e-6);
  EXPECT_EQ(r.mode, 1u);  // the torsional branch flutters
  EXPECT_GT(r.freq, kFh);
  EXPECT_LT(r.freq, kFa);
  EXPECT_DOUBLE_EQ(r.freq, r.omega / (2.0 * kPi));
}

// Spread frequencies: the heave branch at a tenth of the twist frequency. Every p-k branch is
// damped at low speed (+0.58 % at 1 m/s), so the sweep starts stable; the twist branch flutters
// (past 18 m/s the overdamped heave branch follows the twist root, which stays the twist mode's).
// Theodorsen's section with exact C(k) gives 21.948 m/s for 0.1/1 Hz, and the same reduced
// frequencies at twice the frequencies give twice the speed.
TEST(WindFlutterTest, SpreadFrequenciesFollowTheLeastDampedBranch) {
  struct Case {
    double fh, fa, theodorsen;
  };
  for (const Case& c : {Case{0.1, 1.0, 21.947841}, Case{0.2, 2.0, 43.895682}}) {
    SCOPED_TRACE(c.fa);
    Section s(c.fh, c.fa);
    s.sweep = {1.0, 2.0 * c.theodorsen, 40};
    EXPECT_GT(least_damping(1.0, s.zeta, c.fh, c.fa), 0.005);
    const FlutterResult r = s.run();
    const double reference = independent_flutter_speed(s.zeta, c.fh, c.fa, 1.0, 2.0 * c.theodorsen);
    EXPECT_NEAR(r.u_cr, reference, 1e-5 * reference);
    EXPECT_NEAR(r.u_cr, c.theodorsen, 1e-4 * c.theodorsen);
    EXPECT_EQ(r.mode, 1u);
    EXPECT_NEAR(r.damping_ratio, 0.0, 1e-6);
  }
}

TEST(WindFlutterTest, VanishingDampingReachesTheClassicalFlutterSpeed) {
  Section s;
  s.zeta = 1e-6;
  EXPECT_NEAR(s.run().u_cr, 11.66, 0.005 * 11.66);
}

TEST(WindFlutterTest, DecoupledModesChangeNothingButTheModeIndex) {
  const Section s;
  const FlutterResult plain = s.run();
  Section with = s;
  // Drag-only and axial modes move no station in heave or twist.
  with.modes.insert(with.modes.begin(), mode(12, 2.0 * kPi * 2.0, {{kTipDy, 0.3}}));
  with.modes.insert(with.modes.begin(), mode(12, 2.0 * kPi * 0.1, {{6, 0.3}}));
  const FlutterResult r = with.run();
  EXPECT_EQ(r.u_cr, plain.u_cr);
  EXPECT_EQ(r.omega, plain.omega);
  EXPECT_EQ(r.mode, plain.mode + 2);
  // A rigid-body mode counts in the index too.
  with.modes.insert(with.modes.begin(), mode(12, 0.0, {{kTipDz, 0.3}}));
  EXPECT_EQ(with.run().mode, plain.mode + 3);
}

TEST(WindFlutterTest, GlobalModesAtATurnedSupportFrameTwistTheSameSection) {
  const Section s;
  Section turned = s;
  // Turned by 90° about Z: the shapes are global, so the same shapes must twist the section the
  // same way (turning them again would put the twist about global y).
  brq_model::Support& tip = turned.model.supports.back();
  tip.rot_alpha = kPi / 2.0;
  const FlutterResult a = s.run(), b = turned.run();
  EXPECT_NEAR(b.u_cr, a.u_cr, 1e-9 * a.u_cr);
  EXPECT_NEAR(b.omega, a.omega, 1e-9 * a.omega);
  EXPECT_EQ(b.mode, a.mode);
}

TEST(WindFlutterTest, RootsOfTheCompanionForm) {
  // det(λ²I + λĈ + K̂) for a diagonal pair: the roots of λ² + 0.1λ + 1 and λ² + 0.2λ + 4.
  DenseMatrix k = DenseMatrix::zeros(2, 2), c = DenseMatrix::zeros(2, 2);
  k(0, 0) = 1.0;
  k(1, 1) = 4.0;
  c(0, 0) = 0.1;
  c(1, 1) = 0.2;
  const auto roots = flutter_roots(k, c, 2);
  ASSERT_TRUE(roots.has_value());
  ASSERT_EQ(roots->size(), 4u);
  std::vector<std::complex<double>> sorted = *roots;
  std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) {
    return std::abs(a) != std::abs(b) ? std::abs(a) < std::abs(b) : a.imag() < b.imag();
  });
  const std::vector<std::complex<double>> expected{{-0.05, -std::sqrt(1.0 - 0.0025)}, {-0.05, std::sqrt(1.0 - 0.0025)},
                                                   {-0.1, -std::sqrt(4.0 - 0.01)}, {-0.1, std::sqrt(4.0 - 0.01)}};
  // Eigenvalues of a well-conditioned companion form: a few ulps of |λ| on any LAPACK kernel.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_LE(std::abs(sorted[i] - expected[i]), 1e-12 * std::abs(expected[i])) << i;
  k(1, 0) = std::nan("");
  EXPECT_FALSE(flutter_roots(k, c, 2).has_value());
}

TEST(WindFlutterTest, ProbeSpeedActsAtEveryStation) {
  const AeroDerivatives plate{AeroDerivatives::FlatPlate{}};
  const FlutterStation slow{{0.05}, {0.0}, 1.0, 2.0, 1.25, 1.0};
  FlutterStation fast = slow;
  fast.u = 30.0;
  const std::vector<double> hats{1.0};
  const FlutterProbe a = flutter_probe(std::vector<FlutterStation>{slow}, plate, hats, 1, 0.01, 3.0, 30.0);
  const FlutterProbe b = flutter_probe(std::vector<FlutterStation>{fast}, plate, hats, 1, 0.01, 3.0, 30.0);
  EXPECT_EQ(a.re, b.re);
  EXPECT_EQ(a.im, b.im);
  EXPECT_LT(a.re, -0.01);  // heave gains aerodynamic damping
  EXPECT_TRUE(a.stable);
}

TEST(WindFlutterTest, UnconvergedRootsAreReportedWithTheSpeed) {
  FlutterStation st{{0.1}, {0.0}, 7.0, 2.0, std::nan(""), 1.0};  // the probe's speed replaces u
  const std::string text = message_of([&] {
    flutter_probe(std::vector<FlutterStation>{st}, {AeroDerivatives::FlatPlate{}}, std::vector<double>{1.0}, 1, 0.01,
                  3.0, 20.0);
  });
  EXPECT_EQ(text, "wind: flutter characteristic roots could not be computed at U = 20 m/s (an aerodynamic matrix is "
                  "not finite, or the eigenvalue iteration failed)");
}

TEST(WindFlutterTest, SweepEdgeCases) {
  const Section s;
  const double u_cr = s.run().u_cr;
  Section one = s;
  one.sweep = {5.0, 30.0, 1};  // bracket [u_min, u_max]
  EXPECT_NEAR(one.run().u_cr, u_cr, 1e-9 * u_cr);

  // The profile's speed only gates the stations: a slower profile flutters at the same speed.
  Section slow = s;
  slow.field.profile.law = WindProfile::Power{3.0, 10.0, 0.0};
  EXPECT_EQ(slow.run().u_cr, u_cr);

  // A bar without section is left out.
  Section extra = s;
  wind_fixtures::add_bar_without_section(extra.model, extra.modes, extra.field, 2.0);
  EXPECT_EQ(extra.run().u_cr, u_cr);
}

TEST(WindFlutterTest, RefusalsInTheirOrder) {
  const auto damping_only = [] {
    AeroDerivatives::Tabulated t;
    t.rows = {{0.1, -5.0, 0, 0, 0, 0, -5.0, 0, 0}, {10.0, -5.0, 0, 0, 0, 0, -5.0, 0, 0}};
    return AeroDerivatives{t};
  };
  struct Case {
    const char* name;
    std::function<void(Section&)> edit;
    std::string text;
  };
  const std::vector<Case> cases{
      {"derivatives", [](Section& s) { s.derivs.law = AeroDerivatives::Tabulated{}; },
       "wind: Scanlan flutter-derivative table invalid - flutter-derivative table is empty"},
      {"u_min", [](Section& s) { s.sweep.u_min = 0.0; },
       "wind: flutter wind-speed sweep invalid - u_min must be finite and > 0 (got 0)"},
      {"u_max", [](Section& s) { s.sweep.u_max = 1.0; },
       "wind: flutter wind-speed sweep invalid - u_max must be finite and > u_min (got u_max = 1, u_min = 1)"},
      {"intervals", [](Section& s) { s.sweep.n_intervals = 0; },
       "wind: flutter wind-speed sweep invalid - n_intervals must be >= 1"},
      {"zeta", [](Section& s) { s.zeta = -1.0; },
       "wind: spectral-buffeting parameter invalid - modal damping zeta must be finite and > 0 (got -1)"},
      {"field", [](Section& s) { s.field.rho = 0.0; }, "wind: air density rho must be finite and > 0 (got 0)"},
      {"empty basis", [](Section& s) { s.modes.clear(); },
       "wind: modal basis does not match the model - the modal basis is empty (run modal_analysis first)"},
      {"model", [](Section& s) { s.model.bars[0].n2 = 9; }, "wind: model could not be validated for spectral buffeting - "},
      {"shape length", [](Section& s) { s.modes[1].shape.resize(7); },
       "wind: modal basis does not match the model - mode 1 shape has 7 DOFs but the model has n_full = 12"},
      {"no elastic mode", [](Section& s) { s.modes[0].omega = s.modes[1].omega = 0.0; },
       "wind: modal basis does not match the model - no elastic modes (all rigid-body / non-finite) - the flutter "
       "eigenproblem has no restoring stiffness"},
      {"height", [](Section& s) { s.field.profile.law = WindProfile::Log{2.0, 20.0, 0.4}; },
       "wind: node 1 height z = 10 is out of the profile's valid range (must exceed 20)"},
      {"zero speed",  // the power law underflows to 0 just above the ground
       [](Section& s) {
         s.model.nodes[0].pos.z = s.model.nodes[1].pos.z = 1e-100;
         s.field.profile.law = WindProfile::Power{30.0, 10.0, 4.0};
       },
       "wind: spectral wind point inconsistent - bar 1 mean wind speed must be finite and > 0 (got 0)"},
      {"profile", [](Section& s) { s.field.profile.law = WindProfile::Power{-3.0, 10.0, 0.0}; },
       "wind: profile parameter 'u_ref'"},
      {"no station", [](Section& s) { s.field.default_aero.reset(); }, "wind: no bar carries an aerodynamic section"},
      {"unstable at u_min", [](Section& s) { s.sweep = {20.0, 40.0, 4}; },
       "wind: the structure is already aeroelastically unstable at the sweep lower bound u_min = 20 m/s"},
      {"no crossing", [](Section& s) { s.sweep = {1.0, 8.0, 7}; },
       "wind: no flutter (no modal-damping zero-crossing) in the swept range [1, 8] m/s"},
      {"damping only", [&](Section& s) { s.derivs = damping_only(); },
       "wind: no flutter (no modal-damping zero-crossing) in the swept range [1, 40] m/s"},
  };
  for (const Case& c : cases) {
    Section s;
    c.edit(s);
    const std::string text = message_of([&] { s.run(); });
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
  }
}

}  // namespace
