// Single-point spectra, Davenport coherence and the velocity cross-spectral matrix.
#include "brq_analysis/wind/spectra.hpp"

#include <cmath>
#include <complex>
#include <numbers>

#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "fourier.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

namespace {

// isfinite is checked first so an infinity is rejected; NaN fails v > 0 as well.
bool positive(double v) { return std::isfinite(v) && v > 0.0; }

WindError point_error(const std::string& text) { return WindError::detail(WindErrorKind::WindPointInvalid, text); }

// The spectra are normalised so that ∫ S dn = σ²: the raw Kaimal u shape 200f/(1 + 50f)^(5/3)
// integrates to 6 (∫ φ/f df = 200/50 · 3/2), and the w shape 3.36f/(1 + 10 f^(5/3)) to
// 3.36·10^(−3/5)·(3π/5)/sin(3π/5). The von Kármán u shape already integrates to 0.99986.
constexpr double kKaimalU = 6.0;
// Dividing the w shape by kShapeW makes ∫ shape/f df equal 1, so the w spectrum integrates to σ²
// like the u shapes.
const double kShapeW = 3.36 * std::pow(10.0, -0.6) * (0.6 * std::numbers::pi) / std::sin(0.6 * std::numbers::pi);

void check_coherence_constants(double c_y, double c_z) { CoherenceCoeffs::validate({c_y, c_z}); }

}  // namespace

// Only n is checked before the V component returns 0, so V never looks at U, sigma or L. Otherwise
// S = σ²/n · shape(f) with f = n·L/U, and ∫ S dn = σ²·∫ shape/f df. Example: n = 0.5 Hz, L = 100
// m, U = 25 m/s give f = 2.
double auto_spectrum(TurbulenceSpectrum spectrum, VelocityComponent component, double n, double U, double sigma,
                     double L) {
  if (!positive(n)) throw point_error(fmt("frequency n must be finite and > 0 (got {})", n));
  if (component == VelocityComponent::V) return 0.0;
  if (!positive(U)) throw point_error(fmt("mean velocity u must be finite and > 0 (got {})", U));
  if (!std::isfinite(sigma) || !(sigma >= 0.0))
    throw point_error(fmt("turbulence std-dev sigma must be finite and >= 0 (got {})", sigma));
  if (!positive(L))
    throw WindError::detail(WindErrorKind::LengthScale,
                            fmt("along-wind integral length scale must be finite and > 0 (got {})", L));
  const double f = n * L / U;
  double shape;
  if (component == VelocityComponent::W)
    shape = 3.36 * f / (1.0 + 10.0 * std::pow(f, 5.0 / 3.0)) / kShapeW;
  else if (spectrum == TurbulenceSpectrum::VonKarman)
    shape = 4.0 * f / std::pow(1.0 + 70.8 * f * f, 5.0 / 6.0);
  else
    shape = 200.0 * f / std::pow(1.0 + 50.0 * f, 5.0 / 3.0) / kKaimalU;
  return sigma * sigma / n * shape;
}

// n = 0 is allowed here, unlike in auto_spectrum, and gives coherence 1, as does zero separation.
// Example: n = 0.5, c_y = 10, dy = 20, dz = 0, U_j = U_k = 25 give exp(−2·0.5·200/50) = exp(−4) ≈
// 0.018. The signs of dy and dz drop out.
double davenport_coherence(double n, double dy, double dz, double U_j, double U_k, double c_y, double c_z) {
  check_coherence_constants(c_y, c_z);
  if (!std::isfinite(n) || !(n >= 0.0)) throw point_error(fmt("frequency n must be finite and >= 0 (got {})", n));
  if (!positive(U_j) || !positive(U_k))
    throw point_error(fmt("mean velocities must be finite and > 0 (got U_j={}, U_k={})", U_j, U_k));
  const double a = c_y * dy, b = c_z * dz;
  return std::exp(-2.0 * n * std::sqrt(a * a + b * b) / (U_j + U_k));
}

// The matrix has order 3·count: point j's u sits at row 3j and its w at 3j + 2. Row 3j + 1 (v) and
// every u–w cross entry stay zero. Coherence is symmetric in j and k, so the matrix is too.
DenseMatrix cross_spectral_velocity(const std::vector<WindPoint>& points, TurbulenceSpectrum spectrum, double c_y,
                                    double c_z, double n) {
  check_coherence_constants(c_y, c_z);
  if (!positive(n)) throw point_error(fmt("frequency n must be finite and > 0 (got {})", n));
  for (const WindPoint& p : points) WindPoint::validate(p);
  const std::size_t count = points.size();
  DenseMatrix s = DenseMatrix::zeros(3 * count, 3 * count);
  // Auto spectra are computed once per point, so each of the count² pairs costs only a coherence
  // and two square roots.
  std::vector<double> s_u(count), s_w(count);
  for (std::size_t k = 0; k < count; ++k) {
    const WindPoint& p = points[k];
    s_u[k] = auto_spectrum(spectrum, VelocityComponent::U, n, p.u, p.sigma_u, p.l_u_x);
    s_w[k] = auto_spectrum(spectrum, VelocityComponent::W, n, p.u, p.sigma_w, p.l_w_x);
  }
  // Global y and z separations; the along-wind x separation does not enter. A pair costs tens of
  // nanoseconds: one look for Ctrl-C every 16,384 pairs or so, a row at a time.
  brq_model::InterruptPoll poll = brq_model::InterruptPoll::per_units(count, std::uint32_t{1} << 14);
  for (std::size_t j = 0; j < count; ++j) {
    poll.tick();
    for (std::size_t k = 0; k < count; ++k) {
      const WindPoint& a = points[j];
      const WindPoint& b = points[k];
      const double coh = davenport_coherence(n, a.pos[1] - b.pos[1], a.pos[2] - b.pos[2], a.u, b.u, c_y, c_z);
      // On the diagonal, coherence is 1 and the entry reduces to the point's own auto spectrum.
      s(3 * j, 3 * k) = coh * std::sqrt(s_u[j] * s_u[k]);
      s(3 * j + 2, 3 * k + 2) = coh * std::sqrt(s_w[j] * s_w[k]);
    }
  }
  return s;
}

void FrequencyGrid::validate(const FrequencyGrid& grid) {
  const auto fail = [](const std::string& text) { return WindError::detail(WindErrorKind::FrequencyGridInvalid, text); };
  if (!positive(grid.n_min)) throw fail(fmt("n_min must be finite and > 0 (got {})", grid.n_min));
  // The ! form also rejects a NaN n_max. n_max must exceed n_min even for a single-point grid.
  if (!std::isfinite(grid.n_max) || !(grid.n_max > grid.n_min))
    throw fail(fmt("n_max must be finite and > n_min (got {})", grid.n_max));
  if (grid.n_points < 1) throw fail("n_points must be >= 1");
}

// Values are log-spaced from n_min to n_max: n_min = 0.01, n_max = 1, n_points = 3 give 0.01, 0.1,
// 1. A single point, or zero points, yields just n_min. This does not call validate.
std::vector<double> FrequencyGrid::frequencies(const FrequencyGrid& grid) {
  if (grid.n_points <= 1) return {grid.n_min};
  std::vector<double> out(grid.n_points);
  const double span = std::log(grid.n_max / grid.n_min);
  const double last = static_cast<double>(grid.n_points - 1);
  // At i = last, the factor is exp(log(n_max/n_min)), so the final value equals n_max up to
  // rounding.
  for (std::uint64_t i = 0; i < grid.n_points; ++i) out[i] = grid.n_min * std::exp(span * static_cast<double>(i) / last);
  return out;
}

void TurbulenceField::validate(const TurbulenceField& field) {
  Turbulence::validate(field.i_u);
  Turbulence::validate(field.i_w);
  const auto fail = [](const std::string& text) { return WindError::detail(WindErrorKind::LengthScale, text); };
  for (const auto& row : field.length_scales)
    for (double l : row)
      if (!std::isfinite(l)) throw fail(fmt("length scale entry must be finite (got {})", l));
  // Only L_u^x and L_w^x, the two entries wind_point reads, must be positive; the other entries
  // need only be finite.
  if (!(field.length_scales[0][0] > 0.0))
    throw fail(fmt("L_u^x = length_scales[0][0] must be > 0 (got {})", field.length_scales[0][0]));
  if (!(field.length_scales[2][0] > 0.0))
    throw fail(fmt("L_w^x = length_scales[2][0] must be > 0 (got {})", field.length_scales[2][0]));
  CoherenceCoeffs::validate(field.coherence);
  FrequencyGrid::validate(field.grid);
}

// Everything is evaluated at height pos[2]. Each σ is the intensity times the mean velocity: U =
// 30 and I_u = 0.15 give σ_u = 4.5. Length scales come from the table, not from the height.
WindPoint TurbulenceField::wind_point(const TurbulenceField& field, const WindProfile& profile, const Vec3& pos) {
  const double z = pos[2];
  const std::optional<double> u = WindProfile::mean_velocity(profile, z);
  if (!u || !positive(*u))
    throw point_error(fmt("mean-velocity profile cannot be evaluated (or is <= 0) at z = {}", z));
  const std::optional<double> i_u = Turbulence::intensity(field.i_u, z);
  if (!i_u) throw WindError::detail(WindErrorKind::TurbulenceModel, fmt("I_u cannot be evaluated at z = {}", z));
  const std::optional<double> i_w = Turbulence::intensity(field.i_w, z);
  if (!i_w) throw WindError::detail(WindErrorKind::TurbulenceModel, fmt("I_w cannot be evaluated at z = {}", z));
  const WindPoint point{pos, *u, *i_u * *u, *i_w * *u, field.length_scales[0][0], field.length_scales[2][0]};
  WindPoint::validate(point);
  return point;
}

std::vector<std::pair<double, double>> periodogram(const std::vector<double>& x, double dt) {
  const std::size_t n = x.size();
  // An empty record or a bad dt returns an empty list rather than throwing.
  if (n == 0 || !positive(dt)) return {};
  const double count = static_cast<double>(n);
  const std::vector<std::complex<double>> transform = detail::dft(x);
  std::vector<std::pair<double, double>> out;
  out.reserve(n / 2 + 1);
  for (std::size_t j = 0; j <= n / 2; ++j) {
    const double re = transform[j].real(), im = transform[j].imag();
    // Bin 0, and bin n/2 only when n is even, have no mirrored negative-frequency bin, so they are
    // not doubled. With n = 4 the bins are 0, 1, 2 with 0 and 2 undoubled; with n = 5 only bin 0
    // is.
    const bool edge = j == 0 || (n % 2 == 0 && j == n / 2);
    const double c = edge ? dt : 2.0 * dt;
    // Frequencies step by 1/(n·dt): n = 4, dt = 0.5 give 0, 0.5, 1 Hz.
    out.emplace_back(static_cast<double>(j) / (count * dt), c * (re * re + im * im) / count);
  }
  return out;
}

}  // namespace brq_analysis::wind
