// Stochastic wind synthesis: variance and spectrum over one period, the seeded phases, thread-count
// independence, coherent stations and the refused grids.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/wind/dense.hpp"
#include "brq_analysis/wind/synthesis.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "wind_message.hpp"
#include "brq_testing/thread_count.hpp"

namespace {

using namespace brq_analysis::wind;
using wind_testing::message_of;

// dt = 0.1 s, n_up = 2 Hz below the 5 Hz Nyquist frequency, dn = 0.05 Hz: 200 steps are one period.
constexpr double kDt = 0.1;
constexpr std::uint64_t kPeriod = 200;

// One station at z = 20 with u = 25, σ_u = 3, σ_w = 1.5, L_u = 150 and L_w = 15. The field asks
// for Kaimal spectra with c_y = 10, c_z = 8, and 40 intervals up to n_up = 2 Hz.
StochasticWindField one_station() {
  return {{WindPoint{{0, 0, 20}, 25.0, 3.0, 1.5, 150.0, 15.0}}, TurbulenceSpectrum::Kaimal, 10.0, 8.0, 2.0, 40};
}

// Gives the spectrum each component should follow: u uses σ_u and L_u, w uses σ_w and L_w.
double target(const StochasticWindField& f, VelocityComponent c, double n) {
  const WindPoint& p = f.points[0];
  return c == VelocityComponent::U ? auto_spectrum(f.spectrum, c, n, p.u, p.sigma_u, p.l_u_x)
                                   : auto_spectrum(f.spectrum, c, n, p.u, p.sigma_w, p.l_w_x);
}

TEST(WindSynthesisTest, OnePeriodCarriesTheDiscreteVarianceAndSpectrum) {
  const StochasticWindField f = one_station();
  // The seeds include 0 and the largest 64-bit value, so any counter arithmetic on the seed wraps.
  for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFFFFFull}) {
    SCOPED_TRACE(seed);
    const WindHistories h = synthesize_wind(f, seed, kPeriod, kDt);
    ASSERT_EQ(h.u.size(), 1u);
    ASSERT_EQ(h.u[0].size(), kPeriod);
    EXPECT_EQ(h.dn, 0.05);
    EXPECT_EQ(h.freqs.back(), 2.0);
    for (VelocityComponent c : {VelocityComponent::U, VelocityComponent::W}) {
      const auto& x = c == VelocityComponent::U ? h.u[0] : h.w[0];
      double mean_square = 0.0, expected = 0.0;
      // Over a whole period, cosines at distinct frequencies k·dn are orthogonal. The mean square
      // therefore equals the discrete variance Σ S(n_k)·dn up to rounding, whatever the phases.
      for (double v : x) mean_square += v * v / kPeriod;
      for (double n : h.freqs) expected += target(f, c, n) * h.dn;
      EXPECT_NEAR(mean_square / expected, 1.0, 1e-12);
    }
    // The check must reproduce each target exactly, and its estimate must agree with the target to
    // 1e-10 at every frequency.
    const PsdCheck check = check_synthesized_psd(h, f);
    ASSERT_EQ(check.freqs, h.freqs);
    for (std::size_t k = 0; k < h.freqs.size(); ++k) {
      EXPECT_NEAR(check.estimate_u[0][k] / check.target_u[0][k], 1.0, 1e-10) << k;
      EXPECT_NEAR(check.estimate_w[0][k] / check.target_w[0][k], 1.0, 1e-10) << k;
      EXPECT_EQ(check.target_u[0][k], target(f, VelocityComponent::U, h.freqs[k]));
    }
  }
}

// The SplitMix64 finaliser, written out here so the phases can be predicted without the synthesis
// code.
std::uint64_t splitmix_finaliser(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Phase of frequency k in one period of a single-station history, from its discrete transform.
double phase_of(const std::vector<double>& x, std::size_t k) {
  std::complex<double> sum = 0.0;
  for (std::size_t t = 0; t < x.size(); ++t)
    sum += x[t] * std::polar(1.0, -2.0 * M_PI * double((k + 1) * t % x.size()) / double(x.size()));
  const double p = std::arg(sum);
  return p < 0 ? p + 2 * M_PI : p;
}

// The distance between two angles modulo 2π, between 0 and π.
double angle_gap(double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)); }

TEST(WindSynthesisTest, PhasesComeFromTheSeededCounterGenerator) {
  const StochasticWindField f = one_station();
  const std::uint64_t seed = 1234567;
  const WindHistories h = synthesize_wind(f, seed, kPeriod, kDt);
  const WindHistories other = synthesize_wind(f, seed + 1, kPeriod, kDt);
  // For station 0 the counter is the seed plus k strides plus a per-component offset, and 2π times
  // its mixed top 53 bits gives θ. A one-period transform recovers θ as each frequency's phase,
  // and the next seed must move every phase.
  for (std::size_t k = 0; k < f.n_freq; ++k) {
    const std::uint64_t base = seed + k * 0xC2B2AE3D27D4EB4FULL;
    const double theta_u = 2 * M_PI * double(splitmix_finaliser(base + 0xD1B54A32D192ED03ULL) >> 11) * 0x1p-53;
    const double theta_w = 2 * M_PI * double(splitmix_finaliser(base + 0xA36A9465A325DA06ULL) >> 11) * 0x1p-53;
    EXPECT_LT(angle_gap(phase_of(h.u[0], k), theta_u), 1e-9) << k;
    EXPECT_LT(angle_gap(phase_of(h.w[0], k), theta_w), 1e-9) << k;
    EXPECT_GT(angle_gap(phase_of(other.u[0], k), theta_u), 1e-6) << k;
    EXPECT_GT(angle_gap(phase_of(other.w[0], k), theta_w), 1e-6) << k;
  }
}

// Every history at the given steps equals, bit for bit, the literal sum over ascending k of
// C(k)·cos φ − S(k)·sin φ with φ = (dt·t)·(2π·n_k).
void expect_literal_sums(const StochasticWindField& f, std::uint64_t seed, std::uint64_t steps,
                         const std::vector<std::uint64_t>& checked) {
  // Rebuilds each history from scratch. Per frequency, the PSD Cholesky factor of the component's
  // cross-spectral block mixes the stations' own random phases, and the result is compared with
  // the synthesis bit for bit.
  const WindHistories h = synthesize_wind(f, seed, steps, kDt);
  const std::size_t n = f.points.size(), nf = f.n_freq;
  // dn = n_up/n_freq, and a = √(2·dn) turns spectral density into cosine amplitude.
  const double dn = f.n_up / double(nf), a = std::sqrt(2.0 * dn);
  const auto theta = [&](std::size_t p, std::size_t k, std::uint64_t offset) {
    // Each station adds its own stride to the counter. Unsigned arithmetic lets these sums wrap
    // past 2^64.
    const std::uint64_t base = seed + p * 0x9E3779B97F4A7C15ULL + k * 0xC2B2AE3D27D4EB4FULL;
    return 2 * M_PI * double(splitmix_finaliser(base + offset) >> 11) * 0x1p-53;
  };
  // Component index 0 is u and 2 is w, each with its own fixed phase offset.
  for (const auto& [c, offset] : {std::pair{0, 0xD1B54A32D192ED03ULL}, std::pair{2, 0xA36A9465A325DA06ULL}}) {
    std::vector<double> cc(n * nf), ss(n * nf), freq(nf);
    for (std::size_t k = 0; k < nf; ++k) {
      freq[k] = double(k + 1) * dn;
      const DenseMatrix l = cholesky_lower_psd(
          extract_component_block(cross_spectral_velocity(f.points, f.spectrum, f.c_y, f.c_z, freq[k]), c, n));
      for (std::size_t m = 0; m < n; ++m) {
        double sc = 0.0, sn = 0.0;
        // The factor is lower triangular, so station m mixes the phases of stations 0 to m; zero
        // entries are skipped.
        for (std::size_t j = 0; j <= m; ++j)
          if (l(m, j) != 0.0) {
            sc += l(m, j) * std::cos(theta(j, k, offset));
            sn += l(m, j) * std::sin(theta(j, k, offset));
          }
        // With these coefficients, C(k)·cos φ − S(k)·sin φ equals a·Σ_j l(m, j)·cos(φ + θ_j).
        cc[m * nf + k] = a * sc;
        ss[m * nf + k] = a * sn;
      }
    }
    const auto& x = c == 0 ? h.u : h.w;
    for (std::size_t m = 0; m < n; ++m)
      for (std::uint64_t t : checked) {
        double sum = 0.0;
        for (std::size_t k = 0; k < nf; ++k) {
          // ASSERT_EQ compares exact bits, so the product keeps this grouping and the sum runs
          // over ascending k. Another grouping or order could change the last bits.
          const double phi = (kDt * double(t)) * (2 * M_PI * freq[k]);
          sum += cc[m * nf + k] * std::cos(phi) - ss[m * nf + k] * std::sin(phi);
        }
        ASSERT_EQ(x[m][t], sum) << "component " << c << " station " << m << " step " << t;
      }
  }
}

TEST(WindSynthesisTest, HistoriesAreTheBitsOfTheLiteralSums) {
  // Three correlated stations over several blocks of steps; the counter sums of the seed wrap.
  StochasticWindField f{{}, TurbulenceSpectrum::Kaimal, 10.0, 8.0, 2.0, 7};
  for (int i = 0; i < 3; ++i) f.points.push_back({{0, 5.0 * i, 20.0 + 2 * i}, 25.0 + i, 3.0, 1.5, 150.0, 15.0});
  expect_literal_sums(f, 0xFFFFFFFFFFFFFFF0ULL, 40000, {0, 1, 1023, 1024, 20000, 39999});
  // More frequencies than one table of cos φ and sin φ holds: the sum runs on across tables.
  StochasticWindField many = one_station();
  many.n_freq = (std::uint64_t{1} << 17) + 3;
  expect_literal_sums(many, 77, 3, {0, 1, 2});
}

TEST(WindSynthesisTest, SameHistoriesOnAnyThreadCount) {
  StochasticWindField f{{}, TurbulenceSpectrum::VonKarman, 10.0, 8.0, 4.0, 600};
  for (int i = 0; i < 6; ++i) f.points.push_back({{0, 8.0 * i, 20.0 + i}, 25.0 + i, 3.0, 1.5, 150.0, 15.0});
  // Six stations, 600 frequencies and 2500 steps at dt = 0.05, whose Nyquist frequency of 10 Hz
  // lies above n_up = 4.
  const auto histories = [&] { return synthesize_wind(f, 99, 2500, 0.05); };
  const auto same = [](const WindHistories& a, const WindHistories& b) {
    brq_testing::SameBits bits;
    for (std::size_t m = 0; m < a.u.size(); ++m)
      if (!bits(a.u[m], b.u[m]) || !bits(a.w[m], b.w[m])) return false;
    return a.u.size() == b.u.size() && a.w.size() == b.w.size();
  };
  // The histories must not depend on the thread count, and a second call must repeat them exactly.
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(histories, same));
  const WindHistories h = histories();
  EXPECT_TRUE(same(h, synthesize_wind(f, 99, 2500, 0.05)));
  // positions keeps the input order: station 3 sits at y = 8·3 = 24 and z = 20 + 3 = 23.
  EXPECT_EQ(h.positions[3], (Vec3{0, 24, 23}));
}

TEST(WindSynthesisTest, CoherentStationsCosineAndSilentComponent) {
  // Two stations at the same y and z with equal statistics move together.
  StochasticWindField f = one_station();
  f.points.push_back(f.points[0]);
  // The copy differs only in x, which the coherence ignores, so both stations must receive the
  // same histories.
  f.points[1].pos[0] = 300.0;
  const WindHistories twin = synthesize_wind(f, 5, 500, kDt);
  double peak = 0.0, gap = 0.0;
  for (std::size_t t = 0; t < 500; ++t) {
    peak = std::max(peak, std::fabs(twin.u[0][t]));
    gap = std::max({gap, std::fabs(twin.u[0][t] - twin.u[1][t]), std::fabs(twin.w[0][t] - twin.w[1][t])});
  }
  // The peak check stops the comparison from passing on histories that are all zero.
  EXPECT_GT(peak, 0.1);
  EXPECT_LE(gap, 1e-14 * peak);

  // One frequency interval: a cosine at n_up of amplitude √(2·S·dn).
  StochasticWindField single = one_station();
  single.n_freq = 1;
  const WindHistories c = synthesize_wind(single, 8, 37, kDt);
  // With one interval, dn = n_up = 2, so the only frequency is 2 Hz with amplitude √(2·S(2)·2).
  // Its phase uses the counter seed + offset for k = 0 at station 0.
  const double amplitude = std::sqrt(2.0 * target(single, VelocityComponent::U, 2.0) * 2.0);
  const double theta = 2 * M_PI * double(splitmix_finaliser(8 + 0xD1B54A32D192ED03ULL) >> 11) * 0x1p-53;
  for (std::size_t t = 0; t < 37; ++t)
    EXPECT_NEAR(c.u[0][t], amplitude * std::cos(2 * M_PI * 2.0 * t * kDt + theta), 1e-12 * amplitude) << t;

  StochasticWindField calm = one_station();
  // σ_w = 0 must make every w value exactly zero, not just small.
  calm.points[0].sigma_w = 0.0;
  const WindHistories z = synthesize_wind(calm, 3, 300, kDt);
  for (double v : z.w[0]) ASSERT_EQ(v, 0.0);
}

TEST(WindSynthesisTest, RefusedGrids) {
  const std::string grid = "wind: temporal-synthesis grid invalid - ";
  StochasticWindField f = one_station();
  // dt is checked before n_steps, since both are invalid in this call.
  EXPECT_EQ(message_of([&] { synthesize_wind(f, 0, 0, 0.0); }), grid + "time step dt must be finite and > 0 (got 0)");
  EXPECT_EQ(message_of([&] { synthesize_wind(f, 0, 0, 0.1); }), grid + "n_steps must be >= 1");
  // The cut-off may reach the Nyquist frequency but not pass it.
  f.n_up = 5.0;
  EXPECT_EQ(message_of([&] { synthesize_wind(f, 0, 10, 0.1); }), "no error");
  f.n_up = 5.5;
  EXPECT_EQ(message_of([&] { synthesize_wind(f, 0, 10, 0.1); }),
            grid + "cutoff n_up = 5.5 exceeds the Nyquist frequency 1/(2 dt) = 5 of the time step");
  f.n_up = 2.0;
  // 2^40 steps are refused against the 1073741824-value limit, with stations, frequencies and
  // steps quoted in the message.
  EXPECT_EQ(message_of([&] { synthesize_wind(f, 0, std::uint64_t{1} << 40, 0.1); }),
            grid + "1 stations over n_freq = 40 frequencies and n_steps = 1099511627776 steps exceed the limit of "
                   "1073741824 stored values");
  f.n_freq = std::uint64_t{1} << 40;
  // The PSD check applies the same limit through the field's n_freq, even for a history with no
  // steps.
  EXPECT_EQ(message_of([&] { check_synthesized_psd(WindHistories{{}, {{}}, {{}}, {}, 0.1, 0, 0.0}, f); }),
            grid + "1 stations over n_freq = 1099511627776 frequencies and n_steps = 0 steps exceed the limit of "
                   "1073741824 stored values");
  f.n_freq = 40;
  const WindHistories h = synthesize_wind(f, 0, 10, 0.1);
  StochasticWindField three = f;
  three.points.assign(3, f.points[0]);
  // A history holding one station is refused against a field of three.
  EXPECT_EQ(message_of([&] { check_synthesized_psd(h, three); }),
            grid + "history station count (u 1, w 1) does not match the field (3)");
  // An empty history estimates 0.
  const PsdCheck empty = check_synthesized_psd(WindHistories{{}, {{}}, {{}}, {}, 0.1, 0, 0.0}, f);
  EXPECT_EQ(empty.estimate_u[0][5], 0.0);
  EXPECT_GT(empty.target_u[0][5], 0.0);
}

// The check's summaries: the shorter of the two lists counts, a NaN ratio is skipped, a target
// at or below the floor is left out, and a station beyond either list has no answer.
TEST(WindSynthesisTest, PsdCheckSummaries) {
  const std::vector<std::vector<double>> target{{1.0, 2.0, 0.0, 4.0}, {0.0, 0.0}};
  const std::vector<std::vector<double>> estimate{{1.5, std::nan(""), 5.0, 1.0, 99.0}, {1.0, 2.0}};
  // Row 0 compares the shorter length, four ordinates. |1.5 − 1|/1 = 0.5, the NaN is skipped, the
  // zero target is left out, and |1 − 4|/4 = 0.75 is the maximum.
  EXPECT_DOUBLE_EQ(*PsdCheck::max_rel_error(target, estimate, 0, 0.0), 0.75);
  // A floor of 1 also drops the first ordinate, and 0.75 remains.
  EXPECT_DOUBLE_EQ(*PsdCheck::max_rel_error(target, estimate, 0, 1.0), 0.75);
  // A floor of 4 drops every ordinate, and the answer is 0, not empty.
  EXPECT_DOUBLE_EQ(*PsdCheck::max_rel_error(target, estimate, 0, 4.0), 0.0);
  // An all-zero target row against estimates 1 and 2 gives a ratio of 0.
  EXPECT_DOUBLE_EQ(*PsdCheck::variance_ratio(target, estimate, 1), 0.0);
  // Station 2 lies in neither list, and the one-station estimate list has no station 1.
  EXPECT_FALSE(PsdCheck::max_rel_error(target, estimate, 2, 0.0));
  EXPECT_FALSE(PsdCheck::variance_ratio(target, {{1.0}}, 1));
  const std::optional<double> ratio = PsdCheck::variance_ratio(target, {{1.0, 2.0, 0.0, 4.0}}, 0);
  ASSERT_TRUE(ratio);
  EXPECT_DOUBLE_EQ(*ratio, 1.0);
}

}  // namespace
