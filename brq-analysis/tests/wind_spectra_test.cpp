// Turbulence spectra carry their variance; coherence, cross-spectra, buffeting forces, the
// frequency grid and the periodogram against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "wind_message.hpp"

namespace {

using namespace brq_analysis::wind;
using wind_testing::message_of;
using C = VelocityComponent;
using TS = TurbulenceSpectrum;

// ∫ S dn over 1e-6 .. 1e4 Hz by Simpson's rule in ln n.
double variance(TS family, C component, double U, double sigma, double L) {
  // Simpson's rule needs an even number of intervals. 200000 of them over the ten decades from
  // 1e-6 to 1e4 Hz give a step in ln n of about 1.15e-4.
  const int n = 200000;
  const double a = std::log(1e-6), b = std::log(1e4), h = (b - a) / n;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double f = std::exp(a + i * h);
    const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    // Changing the variable to ln n turns ∫ S dn into ∫ S·n d(ln n), so each sample carries the
    // extra factor f. The weights run 1, 4, 2, 4, …, 2, 4, 1, with odd i taking 4.
    sum += w * auto_spectrum(family, component, f, U, sigma, L) * f;
  }
  // The weighted sum is scaled by h/3. Variance outside the two limits is not counted.
  return sum * h / 3.0;
}

// The Kaimal and von Kármán spectra, each for u and w, must return σ² within 0.1% at U = 25 and L
// = 120. The lateral component is not integrated here.
TEST(WindSpectraTest, EverySpectrumIntegratesToItsVariance) {
  for (TS family : {TS::Kaimal, TS::VonKarman})
    for (C component : {C::U, C::W}) {
      const double sigma = 2.5;
      EXPECT_NEAR(variance(family, component, 25.0, sigma, 120.0) / (sigma * sigma), 1.0, 1e-3)
          << static_cast<int>(family) << " " << static_cast<int>(component);
    }
}

// Both expected values are a reduced spectrum n·S/σ² evaluated at f = 1. Multiplying by k = σ²/n =
// 9/0.5 = 18 turns them into S, and the 1e-13 tolerance allows only rounding.
TEST(WindSpectraTest, ValuesAtUnitReducedFrequency) {
  // f = n·L/U = 1 with n = 0.5, L = 40, U = 20; σ² = 9.
  const double k = 9.0 / 0.5;
  EXPECT_NEAR(auto_spectrum(TS::VonKarman, C::U, 0.5, 20.0, 3.0, 40.0), k * 4.0 / std::pow(71.8, 5.0 / 6.0), 1e-13);
  EXPECT_NEAR(auto_spectrum(TS::Kaimal, C::U, 0.5, 20.0, 3.0, 40.0), k * (200.0 / 6.0) / std::pow(51.0, 5.0 / 3.0),
              1e-13);
  // c_w comes from its closed expression and is pinned to seven decimals, so the vertical
  // expectation below rests on a checked constant.
  const double c_w = 3.36 * std::pow(10.0, -0.6) * (3 * M_PI / 5) / std::sin(3 * M_PI / 5);
  EXPECT_NEAR(c_w, 1.6727617, 1e-7);
  // Both families share the vertical expression, so each must give 18·3.36/11/c_w at f = 1.
  for (TS family : {TS::Kaimal, TS::VonKarman})
    EXPECT_NEAR(auto_spectrum(family, C::W, 0.5, 20.0, 3.0, 40.0), k * 3.36 / 11.0 / c_w, 1e-13);
  // The lateral component returns exactly 0 with u = 0, σ = −1 and L = 0, so those arguments are
  // not checked for it. The frequency still is, as the next test shows.
  EXPECT_EQ(auto_spectrum(TS::Kaimal, C::V, 0.5, 0.0, -1.0, 0.0), 0.0);
}

// Each call breaks the check expected to fire and often later ones too, so the message shows which
// check comes first. The order is frequency, mean velocity, σ, then length scale: u = 0 together
// with σ = −1 reports u.
TEST(WindSpectraTest, RefusedArgumentsInOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string pt = "wind: spectral wind point inconsistent - ";
  EXPECT_EQ(message_of([&] { auto_spectrum(TS::Kaimal, C::V, 0.0, 1, 1, 1); }), pt + "frequency n must be finite and > 0 (got 0)");
  EXPECT_EQ(message_of([&] { auto_spectrum(TS::Kaimal, C::U, 1.0, 0.0, -1, 1); }), pt + "mean velocity u must be finite and > 0 (got 0)");
  EXPECT_EQ(message_of([&] { auto_spectrum(TS::Kaimal, C::W, 1.0, 1.0, -1, 0); }), pt + "turbulence std-dev sigma must be finite and >= 0 (got -1)");
  EXPECT_EQ(message_of([&] { auto_spectrum(TS::VonKarman, C::U, 1.0, 1.0, 1, nan); }),
            "wind: turbulence integral length scale invalid - along-wind integral length scale must be finite and > 0 (got NaN)");
  // Coherence checks its coefficients before the frequency: n = −1 is also invalid here, but C_z =
  // −2 is what gets reported.
  EXPECT_EQ(message_of([&] { davenport_coherence(-1, 0, 0, 0, 0, 1, -2); }),
            "wind: Davenport coherence coefficient invalid - C_z must be finite and >= 0 (got -2)");
  // Unlike the auto-spectrum, coherence accepts n = 0. The next test depends on that to read its
  // value at zero frequency.
  EXPECT_EQ(message_of([&] { davenport_coherence(-1, 0, 0, 0, 0, 1, 1); }), pt + "frequency n must be finite and >= 0 (got -1)");
  EXPECT_EQ(message_of([&] { davenport_coherence(1, 0, 0, 10, 0, 1, 1); }), pt + "mean velocities must be finite and > 0 (got U_j=10, U_k=0)");
  const WindPoint bad{{0, 0, 0}, -1.0, 1, 1, 1, 1};
  // The frequency is checked before any point, and only then the point's own fields, here u = −1.
  EXPECT_EQ(message_of([&] { cross_spectral_velocity({bad}, TS::Kaimal, 1, 1, 0.0); }), pt + "frequency n must be finite and > 0 (got 0)");
  EXPECT_EQ(message_of([&] { cross_spectral_velocity({bad}, TS::Kaimal, 1, 1, 1.0); }), pt + "mean velocity u must be finite and > 0 (got -1)");
  // The frequency is checked even when the station list is empty.
  EXPECT_EQ(message_of([&] { buffeting_force_map({}, nan); }), pt + "frequency n must be finite and > 0 (got NaN)");
  const std::string dims = "wind: spectral matrix dimensions mismatched - ";
  // force_cross_psd checks B_a's shape, then S_vv's, then that their sizes agree. Each call is
  // built to fail at one of these.
  EXPECT_EQ(message_of([] { force_cross_psd(DenseMatrix::zeros(2, 3), DenseMatrix::zeros(1, 2)); }), dims + "B_a must be square (got 2x3)");
  EXPECT_EQ(message_of([] { force_cross_psd(DenseMatrix::zeros(3, 3), DenseMatrix::zeros(1, 2)); }), dims + "S_vv must be square (got 1x2)");
  EXPECT_EQ(message_of([] { force_cross_psd(DenseMatrix::zeros(3, 3), DenseMatrix::zeros(6, 6)); }), dims + "B_a (3x3) and S_vv (6x6) must match");
  // A matrix of more points than memory could hold is refused before it is allocated.
  EXPECT_EQ(message_of([] { DenseMatrix::zeros(std::size_t{1} << 20, std::size_t{1} << 20); }),
            dims + "a 1048576x1048576 matrix exceeds the limit of 268435456 entries");
}

TEST(WindSpectraTest, DavenportCoherence) {
  // At n = 0 the coherence is exactly 1, whatever the separation and velocities.
  EXPECT_EQ(davenport_coherence(0.0, 30.0, 4.0, 20.0, 25.0, 10.0, 8.0), 1.0);
  // √((10·3)² + (10·4)²) = 50 and the mean velocity is (20 + 20)/2 = 20, so the exponent is
  // 0.5·50/20 = 1.25, written here as 2·0.5·50/40.
  EXPECT_DOUBLE_EQ(davenport_coherence(0.5, 3.0, 4.0, 20.0, 20.0, 10.0, 10.0), std::exp(-2 * 0.5 * 50.0 / 40.0));
  // Points that differ only in x are fully coherent.
  const WindPoint a{{0, 2, 10}, 20, 2, 1, 100, 10}, b{{50, 2, 10}, 20, 2, 1, 100, 10};
  // Rows come in threes per point, in u, v, w order. So (0, 3) pairs u at the two points and (2,
  // 5) pairs w.
  const DenseMatrix s = cross_spectral_velocity({a, b}, TS::Kaimal, 10, 10, 0.3);
  EXPECT_EQ(s(0, 3), s(0, 0));
  EXPECT_EQ(s(2, 5), s(2, 2));
}

TEST(WindSpectraTest, FullyCoherentPointsGiveRankOnePerComponent) {
  std::vector<WindPoint> pts;
  for (int i = 0; i < 4; ++i) pts.push_back({{0, 5.0 * i, 10.0 + i}, 20, 2, 1, 100, 10});
  // c_y = c_z = 0 makes every coherence 1, so each component block has rank one.
  const DenseMatrix s = cross_spectral_velocity(pts, TS::VonKarman, 0.0, 0.0, 0.2);
  for (std::size_t c : {0u, 2u}) {
    // Each 4×4 component block's PSD Cholesky factor may have only a first column, and its squares
    // must give back the diagonal.
    const DenseMatrix l = cholesky_lower_psd(extract_component_block(s, c, pts.size()));
    EXPECT_GT(l(0, 0), 0.0);
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 1; j < 4; ++j) EXPECT_EQ(l(i, j), 0.0) << c << " " << i << " " << j;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(l(i, 0) * l(i, 0), s(3 * i + c, 3 * i + c), 1e-15);
  }
  // The lateral row is all zero, and u and w carry no cross-spectrum.
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(s(1, i), 0.0);
    EXPECT_EQ(s(0, 2), 0.0);
  }
}

TEST(WindSpectraTest, CholeskyOfADefiniteMatrix) {
  DenseMatrix a = DenseMatrix::zeros(3, 3);
  const double v[9] = {4, 2, -2, 2, 10, 2, -2, 2, 5};
  for (int i = 0; i < 9; ++i) a.values[i] = v[i];
  const DenseMatrix l = cholesky_lower_psd(a);
  const DenseMatrix back = dense_mul(l, dense_transpose(l));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(back.values[i], v[i], 1e-14);
  EXPECT_EQ(l(0, 1), 0.0);
}

TEST(WindSpectraTest, BuffetingForces) {
  // A station at U = 10 with σ_u = σ_w = 1, six aerodynamic coefficients, a width of 2 and an air
  // density of 1.25.
  const BuffetingStation st{{{0, 0, 10}, 10.0, 1, 1, 100, 10}, {1.0, 0.5, 0.1, 0.2, 4.0, 0.8}, 2.0, 1.25};
  const auto block = BuffetingStation::force_block(st);
  // q·B = 125.
  EXPECT_EQ(block[0][0], 25.0);
  // Each entry is q·B/U = 125/10 = 12.5 times a coefficient combination. The first entry is
  // 2·1.0·12.5 = 25, and the third row carries the width 2 as an extra factor.
  EXPECT_DOUBLE_EQ(block[0][2], (0.2 - 0.5) * 12.5);
  EXPECT_DOUBLE_EQ(block[1][0], 2 * 0.5 * 12.5);
  EXPECT_DOUBLE_EQ(block[1][2], (4.0 + 1.0) * 12.5);
  EXPECT_DOUBLE_EQ(block[2][0], 2 * 0.1 * 2 * 12.5);
  EXPECT_DOUBLE_EQ(block[2][2], 0.8 * 2 * 12.5);
  EXPECT_EQ(block[0][1], 0.0);
  EXPECT_EQ(buffeting_force_map({}, 1.0).rows, 0u);
  // One station: S_FF = B·S_vv·Bᵀ by hand for the drag–drag entry.
  const double n = 0.4;
  // With one station S_vv is diagonal in u and w, so each force entry is a sum of two block
  // products times the matching auto-spectrum.
  const DenseMatrix sff = buffeting_force_psd({st}, TS::Kaimal, 10, 10, n);
  const double su = auto_spectrum(TS::Kaimal, C::U, n, 10, 1, 100), sw = auto_spectrum(TS::Kaimal, C::W, n, 10, 1, 10);
  EXPECT_NEAR(sff(0, 0), block[0][0] * block[0][0] * su + block[0][2] * block[0][2] * sw, 1e-12);
  EXPECT_NEAR(sff(1, 2), block[1][0] * block[2][0] * su + block[1][2] * block[2][2] * sw, 1e-12);
}

TEST(WindSpectraTest, FrequencyGridAndWindPoint) {
  // The grid is geometric: three points from 0.01 to 1, each a factor of 10 apart.
  const auto f = FrequencyGrid::frequencies({0.01, 1.0, 3});
  ASSERT_EQ(f.size(), 3u);
  EXPECT_DOUBLE_EQ(f[0], 0.01);
  EXPECT_DOUBLE_EQ(f[1], 0.1);
  EXPECT_DOUBLE_EQ(f[2], 1.0);
  EXPECT_EQ(FrequencyGrid::frequencies({0.5, 1.0, 0}), std::vector<double>{0.5});

  // σ is the intensity times the mean velocity. The profile gives 30 at z = 40, so σ_u = 0.2·30 =
  // 6 and σ_w = 0.1·30 = 3. Rows 0 and 2 of length_scales give the along-wind scales of u and w.
  TurbulenceField tf{{Turbulence::Constant{0.2}}, {Turbulence::Constant{0.1}}, {}, TS::Kaimal, {}, {}};
  tf.length_scales[0][0] = 150;
  tf.length_scales[2][0] = 12;
  const WindProfile power{WindProfile::Power{30.0, 10.0, 0.0}};
  const WindPoint p = TurbulenceField::wind_point(tf, power, {1, 2, 40});
  EXPECT_EQ(p.u, 30.0);
  EXPECT_DOUBLE_EQ(p.sigma_u, 6.0);
  EXPECT_DOUBLE_EQ(p.sigma_w, 3.0);
  EXPECT_EQ(p.l_u_x, 150);
  EXPECT_EQ(p.l_w_x, 12);
  EXPECT_EQ(message_of([&] { TurbulenceField::wind_point(tf, power, {0, 0, 0}); }),
            "wind: spectral wind point inconsistent - mean-velocity profile cannot be evaluated (or is <= 0) at z = 0");
  tf.i_w = {Turbulence::En1991{1.0, 1.0, 50.0, 20.0}};
  EXPECT_EQ(message_of([&] { TurbulenceField::wind_point(tf, power, {0, 0, 40}); }),
            "wind: turbulence-intensity model invalid - I_w cannot be evaluated at z = 40");
}

// The direct sum the fast periodogram replaced, one frequency at a time.
std::vector<std::pair<double, double>> direct_periodogram(const std::vector<double>& x, double dt) {
  // A one-sided periodogram by the O(n²) direct transform. For each j up to n/2 it sums
  // x_k·e^(−2πijk/n) and reports the frequency j/(n·dt).
  const std::size_t n = x.size();
  const double count = static_cast<double>(n);
  std::vector<std::pair<double, double>> out;
  for (std::size_t j = 0; j <= n / 2; ++j) {
    double re = 0.0, im = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      const double angle = (2.0 * std::numbers::pi * static_cast<double>(j) / count) * static_cast<double>(k);
      re += x[k] * std::cos(angle);
      im -= x[k] * std::sin(angle);
    }
    // DC and, for even n only, the Nyquist bin have no mirror image, so they get dt. Every other
    // bin folds in its negative twin and gets 2·dt. For n = 4, bin 2 gets dt; for n = 5, bin 2
    // gets 2·dt.
    const double c = (j == 0 || (n % 2 == 0 && j == n / 2)) ? dt : 2.0 * dt;
    out.emplace_back(static_cast<double>(j) / (count * dt), c * (re * re + im * im) / count);
  }
  return out;
}

// Lengths with small factors only, with a large prime factor (the chirp-z path) and primes: every
// ordinate agrees with the direct sum to rounding of the spectrum's total power.
TEST(WindSpectraTest, FastPeriodogramEqualsTheDirectSum) {
  std::mt19937_64 bits(75);
  for (const std::size_t n : {1u, 2u, 3u, 10u, 11u, 64u, 97u, 210u, 2431u, 4096u, 4099u, 8198u}) {
    SCOPED_TRACE(n);
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k)
      x[k] = std::sin(0.05 * static_cast<double>(k)) + static_cast<double>(bits() >> 11) * 0x1p-53 - 0.5;
    const auto fast = periodogram(x, 0.05);
    const auto direct = direct_periodogram(x, 0.05);
    ASSERT_EQ(fast.size(), direct.size());
    double total = 0.0;
    // The tolerance scales with the total power, so small ordinates are checked absolutely, not
    // relatively.
    for (const auto& [f, s] : direct) total += s;
    for (std::size_t j = 0; j < fast.size(); ++j) {
      // Frequencies must agree bit for bit.
      EXPECT_EQ(fast[j].first, direct[j].first);
      ASSERT_NEAR(fast[j].second, direct[j].second, 1e-12 * total) << j;
    }
  }
}

TEST(WindSpectraTest, Periodogram) {
  const auto flat = periodogram({2.0, 2.0, 2.0, 2.0, 2.0}, 0.1);
  ASSERT_EQ(flat.size(), 3u);
  // Five samples of 2 give a DC sum of 10 and |X|² = 100, so dt/n·100 = 0.1·100/5 = 2.
  EXPECT_DOUBLE_EQ(flat[0].second, 0.1 * 100.0 / 5.0);
  EXPECT_NEAR(flat[1].second, 0.0, 1e-28);
  EXPECT_NEAR(flat[2].second, 0.0, 1e-28);
  // Alternating samples: all power at the Nyquist frequency, with factor dt.
  const auto four = periodogram({1.0, -1.0, 1.0, -1.0}, 0.5);
  ASSERT_EQ(four.size(), 3u);
  EXPECT_EQ(four[2].first, 1.0);
  // With n = 4 and dt = 0.5 the Nyquist frequency is 1 and the sum there is 4, so 0.5·16/4 = 2.
  EXPECT_DOUBLE_EQ(four[2].second, 0.5 * 16.0 / 4.0);
  EXPECT_NEAR(four[0].second, 0.0, 1e-30);
  // One cosine: factor 2·dt between the edges.
  const auto one = periodogram({1.0, 0.0, -1.0, 0.0}, 1.0);
  // The cosine's bin-1 sum is 2, so |X|² = 4 and 2·dt/n·4 = 2.
  EXPECT_NEAR(one[1].second, 2.0 * 4.0 / 4.0, 1e-15);
  // Empty input, dt = 0 and infinite dt all give an empty result rather than an error.
  EXPECT_TRUE(periodogram({}, 1.0).empty());
  EXPECT_TRUE(periodogram({1.0}, 0.0).empty());
  EXPECT_TRUE(periodogram({1.0}, std::numeric_limits<double>::infinity()).empty());
}

}  // namespace
