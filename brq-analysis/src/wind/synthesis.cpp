// Spectral representation of the turbulence: per frequency the lower factor of each component's
// cross-spectral block, random phases from a counter-based generator, sums of cosines per station.
#include "brq_analysis/wind/synthesis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

WindError grid_error(const std::string& text) { return WindError::detail(WindErrorKind::TemporalGrid, text); }

// The SplitMix64 finaliser.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

double phase(std::uint64_t state) { return kTwoPi * (static_cast<double>(mix(state) >> 11) * 0x1p-53); }

// Phases θ[p·N_f + k] of station p and frequency index k, a pure function of (seed, p, k).
struct Phases {
  std::vector<double> u, w;
};

Phases draw_phases(std::uint64_t seed, std::size_t stations, std::size_t n_freq) {
  Phases out{std::vector<double>(stations * n_freq), std::vector<double>(stations * n_freq)};
  // Up to 10^8 phases or so: a look for Ctrl-C every 65,536 of them, a station at a time.
  brq_model::InterruptPoll poll = brq_model::InterruptPoll::per_units(n_freq, std::uint32_t{1} << 16);
  for (std::size_t p = 0; p < stations; ++p) {
    poll.tick();
    for (std::size_t k = 0; k < n_freq; ++k) {
      const std::uint64_t base = seed + p * 0x9E3779B97F4A7C15ULL + k * 0xC2B2AE3D27D4EB4FULL;
      out.u[p * n_freq + k] = phase(base + 0xD1B54A32D192ED03ULL);
      out.w[p * n_freq + k] = phase(base + 0xA36A9465A325DA06ULL);
    }
  }
  return out;
}

// C and S of one component: C[m·N_f + k] = a·Σ_{j ≤ m} H(k)[m][j]·cos θ[j][k], S with sin.
struct Coefficients {
  std::vector<double> c, s;
};

void add_coefficients(const DenseMatrix& h, const std::vector<double>& theta, std::size_t n_freq, std::size_t k,
                      double a, Coefficients& out) {
  const std::size_t n = h.rows;
  // Row m costs m cosines and sines: one look for Ctrl-C every 16,384 or so, a row at a time.
  brq_model::InterruptPoll poll = brq_model::InterruptPoll::per_units(n, std::uint32_t{1} << 14);
  for (std::size_t m = 0; m < n; ++m) {
    poll.tick();
    double c = 0.0, s = 0.0;
    for (std::size_t j = 0; j <= m; ++j) {
      const double hmj = h(m, j);
      if (hmj == 0.0) continue;
      const double t = theta[j * n_freq + k];
      c += hmj * std::cos(t);
      s += hmj * std::sin(t);
    }
    out.c[m * n_freq + k] = a * c;
    out.s[m * n_freq + k] = a * s;
  }
}

// The tables of cos φ and sin φ of one block of steps over the frequencies first .. first + rows − 1:
// row r holds frequency first + r, `stride` apart.
struct PhaseTable {
  std::vector<double> cos_phi, sin_phi;
  std::size_t stride = 0, count = 0, first = 0, rows = 0;
};

// Adds Σ_k (C(k)·cos φ − S(k)·sin φ) over the table's frequencies, in ascending k, to the block's
// steps of x_m; successive tables continue the ascending sum.
void add_block(const Coefficients& coeffs, std::size_t m, std::size_t n_freq, const PhaseTable& table, double* out) {
  const double* c = &coeffs.c[m * n_freq + table.first];
  const double* s = &coeffs.s[m * n_freq + table.first];
  for (std::size_t r = 0; r < table.rows; ++r) {
    const double* cp = &table.cos_phi[r * table.stride];
    const double* sp = &table.sin_phi[r * table.stride];
    for (std::size_t t = 0; t < table.count; ++t) out[t] += c[r] * cp[t] - s[r] * sp[t];
  }
}

void check_stored_values(std::size_t stations, std::uint64_t n_freq, std::uint64_t n_steps) {
  // Stations × (two histories + two phase and four coefficient rows over the frequencies).
  const double values = static_cast<double>(stations) *
                        (2.0 * static_cast<double>(n_steps) + 6.0 * static_cast<double>(n_freq));
  if (values > static_cast<double>(max_synthesis_values))
    throw grid_error(fmt("{} stations over n_freq = {} frequencies and n_steps = {} steps exceed the limit of {} "
                         "stored values",
                         stations, n_freq, n_steps, max_synthesis_values));
}

}  // namespace

void StochasticWindField::validate(const StochasticWindField& field) {
  if (field.points.empty()) throw grid_error("at least one wind station (point) is required");
  for (const WindPoint& p : field.points) WindPoint::validate(p);
  CoherenceCoeffs::validate({field.c_y, field.c_z});
  if (!std::isfinite(field.n_up) || !(field.n_up > 0.0))
    throw grid_error(fmt("cutoff n_up must be finite and > 0 (got {})", field.n_up));
  if (field.n_freq == 0) throw grid_error("n_freq (number of frequency intervals) must be >= 1");
}

WindHistories synthesize_wind(const StochasticWindField& field, std::uint64_t seed, std::uint64_t n_steps, double dt) {
  StochasticWindField::validate(field);
  if (!std::isfinite(dt) || !(dt > 0.0)) throw grid_error(fmt("time step dt must be finite and > 0 (got {})", dt));
  if (n_steps == 0) throw grid_error("n_steps must be >= 1");
  // Content above the Nyquist frequency would fold onto lower frequencies in the samples.
  const double nyquist = 1.0 / (2.0 * dt);
  if (field.n_up > nyquist)
    throw grid_error(fmt("cutoff n_up = {} exceeds the Nyquist frequency 1/(2 dt) = {} of the time step", field.n_up,
                         nyquist));
  const std::size_t stations = field.points.size();
  check_stored_values(stations, field.n_freq, n_steps);
  const std::size_t n_freq = field.n_freq;
  const std::size_t steps = n_steps;

  WindHistories out;
  out.dt = dt;
  out.n_steps = n_steps;
  out.dn = field.n_up / static_cast<double>(field.n_freq);
  out.freqs.resize(n_freq);
  for (std::size_t k = 0; k < n_freq; ++k) out.freqs[k] = static_cast<double>(k + 1) * out.dn;
  for (const WindPoint& p : field.points) out.positions.push_back(p.pos);
  const double a = std::sqrt(2.0 * out.dn);

  const Phases phases = draw_phases(seed, stations, n_freq);
  Coefficients cu{std::vector<double>(stations * n_freq), std::vector<double>(stations * n_freq)};
  Coefficients cw = cu;
  for (std::size_t k = 0; k < n_freq; ++k) {
    brq_model::check_interrupt();
    const DenseMatrix s = cross_spectral_velocity(field.points, field.spectrum, field.c_y, field.c_z, out.freqs[k]);
    add_coefficients(cholesky_lower_psd(extract_component_block(s, 0, stations)), phases.u, n_freq, k, a, cu);
    add_coefficients(cholesky_lower_psd(extract_component_block(s, 2, stations)), phases.w, n_freq, k, a, cw);
  }

  out.u.assign(stations, std::vector<double>(steps, 0.0));
  out.w.assign(stations, std::vector<double>(steps, 0.0));
  // Blocks of steps share tables of cos φ and sin φ over at most kTableEntries (frequency, step)
  // pairs, so a task's scratch stays small however many frequencies there are; every station's
  // samples of a block are summed from them, frequency chunk after frequency chunk. A block also
  // holds about kBlockTerms (station, frequency, step) terms at most, and looks for Ctrl-C before
  // each chunk: the calling thread never waits long for the blocks of the others, whatever the
  // number of stations, and they hear its stop at their next chunk. Each sample sums its
  // frequencies in ascending order however the steps and frequencies are cut.
  constexpr std::size_t kTableEntries = std::size_t{1} << 17;
  constexpr std::size_t kBlockTerms = std::size_t{1} << 24;
  const std::size_t width =
      std::clamp<std::size_t>(std::min(kTableEntries / n_freq, kBlockTerms / (stations * n_freq)), 1, 1024);
  const std::size_t chunk = std::min(n_freq, kTableEntries / width);
  const std::size_t blocks = (steps + width - 1) / width;
  brq_model::parallel_for_ordered(blocks, 1, [&](std::size_t block) {
    const std::size_t begin = block * width;
    PhaseTable table{std::vector<double>(chunk * width), std::vector<double>(chunk * width), width,
                     std::min(width, steps - begin)};
    for (table.first = 0; table.first < n_freq; table.first += chunk) {
      brq_model::check_interrupt();
      table.rows = std::min(chunk, n_freq - table.first);
      for (std::size_t r = 0; r < table.rows; ++r) {
        const double omega = kTwoPi * out.freqs[table.first + r];
        for (std::size_t t = 0; t < table.count; ++t) {
          const double phi = (dt * static_cast<double>(begin + t)) * omega;
          table.cos_phi[r * width + t] = std::cos(phi);
          table.sin_phi[r * width + t] = std::sin(phi);
        }
      }
      for (std::size_t m = 0; m < stations; ++m) {
        add_block(cu, m, n_freq, table, &out.u[m][begin]);
        add_block(cw, m, n_freq, table, &out.w[m][begin]);
      }
    }
  });
  return out;
}

PsdCheck check_synthesized_psd(const WindHistories& histories, const StochasticWindField& field) {
  StochasticWindField::validate(field);
  const std::size_t stations = field.points.size();
  if (histories.u.size() != stations || histories.w.size() != stations)
    throw grid_error(fmt("history station count (u {}, w {}) does not match the field ({})", histories.u.size(),
                         histories.w.size(), stations));
  check_stored_values(stations, field.n_freq, 0);
  const std::size_t n_freq = field.n_freq;
  const double dn = field.n_up / static_cast<double>(field.n_freq);
  const double dt = histories.dt;

  PsdCheck out;
  out.freqs.resize(n_freq);
  for (std::size_t k = 0; k < n_freq; ++k) out.freqs[k] = static_cast<double>(k + 1) * dn;
  const auto rows = [&] { return std::vector<std::vector<double>>(stations, std::vector<double>(n_freq, 0.0)); };
  out.target_u = rows();
  out.estimate_u = rows();
  out.target_w = rows();
  out.estimate_w = rows();

  for (std::size_t p = 0; p < stations; ++p) {
    const WindPoint& pt = field.points[p];
    for (std::size_t k = 0; k < n_freq; ++k) {
      out.target_u[p][k] = auto_spectrum(field.spectrum, VelocityComponent::U, out.freqs[k], pt.u, pt.sigma_u, pt.l_u_x);
      out.target_w[p][k] = auto_spectrum(field.spectrum, VelocityComponent::W, out.freqs[k], pt.u, pt.sigma_w, pt.l_w_x);
    }
  }
  // Ŝ(n_k) = (2 dt/L)·|Σ_t x_t e^(−i 2π n_k dt t)|² / (T·dn), T = L·dt: a cosine line of variance
  // S·dn reads T·dn·S in the periodogram over a whole number of its periods, so the record length
  // is divided out. One cos and sin per (frequency, step).
  const auto estimate = [&](const std::vector<std::vector<double>>& series, std::vector<std::vector<double>>& into) {
    std::size_t longest = 0;
    for (const auto& x : series) longest = std::max(longest, x.size());
    std::vector<double> re(stations), im(stations);
    // n_freq·steps·stations terms, 10^9 and more on a long record: a look every 65,536 of them.
    brq_model::InterruptPoll poll = brq_model::InterruptPoll::per_units(stations, std::uint32_t{1} << 16);
    for (std::size_t k = 0; k < n_freq; ++k) {
      std::fill(re.begin(), re.end(), 0.0);
      std::fill(im.begin(), im.end(), 0.0);
      const double omega = kTwoPi * out.freqs[k] * dt;
      for (std::size_t t = 0; t < longest; ++t) {
        poll.tick();
        const double phi = omega * static_cast<double>(t);
        const double c = std::cos(phi), s = std::sin(phi);
        for (std::size_t p = 0; p < stations; ++p) {
          if (t >= series[p].size()) continue;
          re[p] += series[p][t] * c;
          im[p] -= series[p][t] * s;
        }
      }
      for (std::size_t p = 0; p < stations; ++p) {
        const std::size_t length = series[p].size();
        const double samples = static_cast<double>(length);
        into[p][k] = length == 0 ? 0.0 : 2.0 / (samples * samples * dn) * (re[p] * re[p] + im[p] * im[p]);
      }
    }
  };
  estimate(histories.u, out.estimate_u);
  estimate(histories.w, out.estimate_w);
  return out;
}

namespace {

// The shared frequencies of station j's two lists, or absent for a station out of range.
std::optional<std::size_t> shared_length(const std::vector<std::vector<double>>& target,
                                         const std::vector<std::vector<double>>& estimate, std::size_t j) {
  if (j >= target.size() || j >= estimate.size()) return std::nullopt;
  return std::min(target[j].size(), estimate[j].size());
}

}  // namespace

std::optional<double> PsdCheck::max_rel_error(const std::vector<std::vector<double>>& target,
                                              const std::vector<std::vector<double>>& estimate, std::size_t j,
                                              double floor) {
  const std::optional<std::size_t> n = shared_length(target, estimate, j);
  if (!n) return std::nullopt;
  double worst = 0.0;
  for (std::size_t k = 0; k < *n; ++k) {
    const double t = target[j][k];
    if (!(t > floor)) continue;
    const double ratio = std::abs(estimate[j][k] - t) / t;
    if (ratio > worst) worst = ratio;
  }
  return worst;
}

std::optional<double> PsdCheck::variance_ratio(const std::vector<std::vector<double>>& target,
                                               const std::vector<std::vector<double>>& estimate, std::size_t j) {
  const std::optional<std::size_t> n = shared_length(target, estimate, j);
  if (!n) return std::nullopt;
  double sum_target = 0.0, sum_estimate = 0.0;
  for (std::size_t k = 0; k < *n; ++k) {
    sum_target += target[j][k];
    sum_estimate += estimate[j][k];
  }
  return sum_target > 0.0 ? sum_estimate / sum_target : 0.0;
}

}  // namespace brq_analysis::wind
