// Flutter speed: stations and modal participation, the p-k probe at one speed, the sweep and
// the bisection.
#include "brq_analysis/wind/flutter.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "wind/general_eigen.hpp"
#include "wind/wind_structure.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

namespace {

using Complex = std::complex<double>;

WindError basis_error(const std::string& text) { return WindError::detail(WindErrorKind::ModalBasis, text); }
WindError sweep_error(const std::string& text) { return WindError::detail(WindErrorKind::FlutterSweepInvalid, text); }

void check_inputs(std::span<const dynamics::Mode> modes, const WindField& field, const AeroDerivatives& derivs,
                  const FlutterSweep& sweep, double zeta) {
  AeroDerivatives::validate(derivs);
  if (!std::isfinite(sweep.u_min) || !(sweep.u_min > 0.0))
    throw sweep_error(fmt("u_min must be finite and > 0 (got {})", sweep.u_min));
  if (!std::isfinite(sweep.u_max) || !(sweep.u_max > sweep.u_min))
    throw sweep_error(fmt("u_max must be finite and > u_min (got u_max = {}, u_min = {})", sweep.u_max, sweep.u_min));
  if (sweep.n_intervals < 1) throw sweep_error("n_intervals must be >= 1");
  if (!std::isfinite(zeta) || !(zeta > 0.0))
    throw WindError::detail(WindErrorKind::BuffetingParameter,
                            fmt("modal damping zeta must be finite and > 0 (got {})", zeta));
  WindField::validate(field);
  if (modes.empty()) throw basis_error("the modal basis is empty (run modal_analysis first)");
}

// Stations over the elastic modes `elastic` (basis indices).
std::vector<FlutterStation> flutter_stations(const brq_model::Model& model, const detail::NumberedModel& numbered,
                                             std::span<const dynamics::Mode> modes,
                                             const std::vector<std::size_t>& elastic, const WindField& field) {
  const Vec3 d = detail::unit_direction(field);
  std::vector<FlutterStation> out;
  for (const detail::BarStation& bs : detail::bar_stations(model, numbered.index, field, d)) {
    FlutterStation st;
    const double z = bs.midpoint[2];
    const std::optional<double> u = WindField::mean_velocity(field, z);
    if (!u) throw WindError::height_out_of_profile(bs.bar, z, WindProfile::lowest_height(field.profile));
    if (!(*u > 0.0))
      throw WindError::detail(WindErrorKind::WindPointInvalid,
                              fmt("bar {} mean wind speed must be finite and > 0 (got {})", bs.bar, *u));
    st.u = *u;
    st.b = bs.section->b_ref;
    st.rho = field.rho;
    st.length = bs.length;
    for (std::size_t m : elastic) {
      const detail::StationMotion q = detail::mean_station_motion(modes[m].shape, bs);
      st.heave.push_back(q.lift);
      // The derivatives take the twist nose-up: the sense that raises the incidence, which a
      // rotation about the bar axis lowers.
      st.twist.push_back(-q.twist);
    }
    out.push_back(std::move(st));
  }
  if (out.empty()) throw WindError::no_aero_bars();
  return out;
}

// Positions (into the elastic list) of the modes that heave or twist some station beyond 1e-9 of
// the largest heave, resp. twist: the others decouple exactly and keep their structural roots.
std::vector<std::size_t> participating(const std::vector<FlutterStation>& stations, std::size_t n_elastic) {
  double heave = 0.0, twist = 0.0;
  for (const FlutterStation& s : stations)
    for (std::size_t i = 0; i < n_elastic; ++i) {
      heave = std::max(heave, std::abs(s.heave[i]));
      twist = std::max(twist, std::abs(s.twist[i]));
    }
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < n_elastic; ++i)
    for (const FlutterStation& s : stations)
      if (std::abs(s.heave[i]) > 1e-9 * heave || std::abs(s.twist[i]) > 1e-9 * twist) {
        out.push_back(i);
        break;
      }
  return out;
}

std::vector<FlutterStation> keep_modes(const std::vector<FlutterStation>& stations, const std::vector<std::size_t>& keep) {
  std::vector<FlutterStation> out;
  for (const FlutterStation& s : stations) {
    FlutterStation kept = s;
    kept.heave.clear();
    kept.twist.clear();
    for (std::size_t i : keep) {
      kept.heave.push_back(s.heave[i]);
      kept.twist.push_back(s.twist[i]);
    }
    out.push_back(std::move(kept));
  }
  return out;
}

// The root nearest the probe frequency ω̂ among those with Im > 0, else the nearest by |Im| (the
// largest real part among equals).
Complex nearest_root(const std::vector<Complex>& roots, double omega_hat) {
  const Complex* best = nullptr;
  for (const Complex& r : roots)
    if (r.imag() > 0.0 && (best == nullptr || std::abs(r.imag() - omega_hat) < std::abs(best->imag() - omega_hat)))
      best = &r;
  if (best != nullptr) return *best;
  // Real roots tie at a zero frequency: the least stable of them is the branch's.
  for (const Complex& r : roots) {
    const double gap = std::abs(std::abs(r.imag()) - omega_hat);
    const double best_gap = best == nullptr ? 0.0 : std::abs(std::abs(best->imag()) - omega_hat);
    if (best == nullptr || gap < best_gap || (gap == best_gap && r.real() > best->real())) best = &r;
  }
  if (best != nullptr) return {best->real(), std::abs(best->imag())};
  return {0.0, omega_hat};
}

double damping_of(Complex root) {
  const double size = std::abs(root);
  return size == 0.0 ? 1.0 : -root.real() / size;
}

// K̂ −= ½·ρL·[h·(B²·g4·h + B³·g3·α) + α·(B³·a4·h + B⁴·a3·α)] with (g3, g4, a3, a4) the station's
// ω̂²·(H3, H4, A3, A4).
void subtract_stiffness(DenseMatrix& k, const FlutterStation& s, std::size_t n, std::array<double, 4> g) {
  const auto [h3, h4, a3, a4] = g;
  const double b = s.b, w = s.rho * s.length, b2 = b * b, b3 = b2 * b, b4 = b3 * b;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const double hi = s.heave[i], ai = s.twist[i], hj = s.heave[j], aj = s.twist[j];
      k(i, j) -= 0.5 * w * (hi * (b2 * h4 * hj + b3 * h3 * aj) + ai * (b3 * a4 * hj + b4 * a3 * aj));
    }
}

struct Divergence {
  double u = std::numeric_limits<double>::infinity();
  std::size_t branch = 0;
};

// K̂s − U²·Q is singular exactly when 1/U² is a real eigenvalue ν of K̂s⁻¹·Q; the largest ν gives the
// lowest speed. A pair whose imaginary parts lie within 1e-8 of its size counts as real: two
// nearly coalesced divergence speeds. No positive ν: no divergence.
Divergence divergence_of(std::span<const FlutterStation> stations, const AeroDerivatives& derivs,
                         std::span<const double> omega_hats, std::size_t n, double omega_ref, double u) {
  const auto [h3, h4, a3, a4] = AeroDerivatives::zero_frequency_stiffness(derivs);
  Divergence out;
  if (h3 == 0.0 && h4 == 0.0 && a3 == 0.0 && a4 == 0.0) return out;
  DenseMatrix minus_q = DenseMatrix::zeros(n, n);
  for (const FlutterStation& s : stations) {
    const double scale = 1.0 / ((omega_ref * s.b) * (omega_ref * s.b));
    subtract_stiffness(minus_q, s, n, {scale * h3, scale * h4, scale * a3, scale * a4});
  }
  DenseMatrix a = DenseMatrix::zeros(n, n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) a(i, j) = -minus_q(i, j) / (omega_hats[i] * omega_hats[i]);
  const std::optional<detail::GeneralEigen> eigen = detail::general_eigen(a, true);
  if (!eigen) throw WindError::flutter_roots_not_converged(u);
  double largest = 0.0;
  for (std::size_t m = 0; m < n; ++m) {
    const Complex nu = eigen->values[m];
    if (!(nu.real() > largest) || std::abs(nu.imag()) > 1e-8 * std::abs(nu)) continue;
    largest = nu.real();
    // The mode that stores the most strain energy ω̂²·|q|² in the divergent shape.
    const std::vector<Complex>& v = eigen->vectors[m];
    const auto energy = [&](std::size_t i) { return omega_hats[i] * omega_hats[i] * std::norm(v[i]); };
    out.branch = 0;
    for (std::size_t i = 1; i < n; ++i)
      if (energy(i) > energy(out.branch)) out.branch = i;
  }
  if (largest > 0.0) out.u = 1.0 / std::sqrt(largest);
  return out;
}

}  // namespace

std::pair<DenseMatrix, DenseMatrix> flutter_totals(std::span<const FlutterStation> stations,
                                                   const AeroDerivatives& derivs, std::span<const double> omega_hats,
                                                   std::size_t n, double zeta, double omega_ref, double omega_hat) {
  DenseMatrix k = DenseMatrix::zeros(n, n), c = DenseMatrix::zeros(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    k(i, i) = omega_hats[i] * omega_hats[i];
    c(i, i) = 2.0 * zeta * omega_hats[i];
  }
  for (const FlutterStation& s : stations) {
    const double reduced = omega_ref * omega_hat * s.b / s.u;
    if (reduced == 0.0) {
      // ω̂²·X(K) = (U/(ω_ref·B))²·K²·X(K): the stiffness keeps its quasi-steady limit.
      const double scale = (s.u / (omega_ref * s.b)) * (s.u / (omega_ref * s.b));
      const auto [h3, h4, a3, a4] = AeroDerivatives::zero_frequency_stiffness(derivs);
      subtract_stiffness(k, s, n, {scale * h3, scale * h4, scale * a3, scale * a4});
      continue;
    }
    if (!std::isfinite(reduced) || !(reduced > 0.0)) continue;
    const auto [h1, h2, h3, h4, a1, a2, a3, a4] = AeroDerivatives::eval(derivs, reduced);
    const double b = s.b, w = s.rho * s.length, b2 = b * b, b3 = b2 * b, b4 = b3 * b;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        const double hi = s.heave[i], ai = s.twist[i], hj = s.heave[j], aj = s.twist[j];
        c(i, j) -= (omega_hat / 2.0) * w * (hi * (b2 * h1 * hj + b3 * h2 * aj) + ai * (b3 * a1 * hj + b4 * a2 * aj));
      }
    const double w2 = omega_hat * omega_hat;
    subtract_stiffness(k, s, n, {w2 * h3, w2 * h4, w2 * a3, w2 * a4});
  }
  return {std::move(k), std::move(c)};
}

FlutterProbe flutter_probe(std::span<const FlutterStation> stations, const AeroDerivatives& derivs,
                           std::span<const double> omega_hats, std::size_t n, double zeta, double omega_ref, double u) {
  FlutterProbe out;
  const Divergence divergence = divergence_of(stations, derivs, omega_hats, n, omega_ref, u);
  if (u >= divergence.u) {
    out.branch = divergence.branch;
    out.stable = false;
    out.divergence = true;
    return out;
  }
  // The profile's speed only gated the stations: the probe speed acts at every one.
  std::vector<FlutterStation> at_speed(stations.begin(), stations.end());
  for (FlutterStation& s : at_speed) s.u = u;
  const auto roots_at = [&](double omega_hat) {
    // Every mode of a deck makes one probe a few thousand eigenproblems: Ctrl-C is looked for at
    // each of them, so it is answered inside a speed of the sweep or a step of the bisection.
    brq_model::check_interrupt();
    const auto [k, c] = flutter_totals(at_speed, derivs, omega_hats, n, zeta, omega_ref, omega_hat);
    std::optional<std::vector<Complex>> roots = flutter_roots(k, c, n);
    if (!roots) throw WindError::flutter_roots_not_converged(u);
    return std::move(*roots);
  };
  double least = 0.0;
  bool first = true;
  for (std::size_t i = 0; i < n; ++i) {
    double omega_hat = omega_hats[i];
    Complex root{0.0, omega_hat};
    for (int iteration = 0; iteration < 60; ++iteration) {
      root = nearest_root(roots_at(omega_hat), omega_hat);
      if (std::abs(root.imag() - omega_hat) <= 1e-11 * (1.0 + std::abs(omega_hat))) break;
      omega_hat = root.imag();
    }
    const double ratio = damping_of(root);
    // A heavily damped branch whose own root has gone can land on another branch's root; the
    // shared root belongs to the branch whose structural frequency is nearest to it.
    const bool shared = !first && std::abs(root - Complex{out.re, out.im}) <= 1e-9 * (1.0 + std::abs(root));
    const bool nearer_own = shared && std::abs(std::log(root.imag() / omega_hats[i])) <
                                          std::abs(std::log(root.imag() / omega_hats[out.branch]));
    if (first || (shared ? nearer_own : ratio < least)) {
      first = false;
      least = ratio;
      out.branch = i;
      out.re = root.real();
      out.im = root.imag();
      out.omega_hat = std::max(root.imag(), 0.0);
    }
  }
  // Each branch's aerodynamics are taken at its own frequency: freezing them all at the critical
  // branch's turns the heave added mass of a low mode into a negative stiffness.
  out.stable = n == 0 || least > 0.0;
  return out;
}

FlutterResult flutter_speed(const brq_model::Model& model, std::span<const dynamics::Mode> modes,
                            const WindField& field, const AeroDerivatives& derivs, const FlutterSweep& sweep,
                            double zeta) {
  check_inputs(modes, field, derivs, sweep, zeta);
  const detail::NumberedModel numbered = detail::number_wind_model(model);
  for (std::size_t m = 0; m < modes.size(); ++m)
    if (modes[m].shape.size() != numbered.n_full)
      throw basis_error(fmt("mode {} shape has {} DOFs but the model has n_full = {}", m, modes[m].shape.size(),
                            numbered.n_full));
  std::vector<std::size_t> elastic;
  for (std::size_t m = 0; m < modes.size(); ++m)
    if (modes[m].omega > 1e-9 && modes[m].omega < std::numeric_limits<double>::infinity()) elastic.push_back(m);
  if (elastic.empty())
    throw basis_error("no elastic modes (all rigid-body / non-finite) - the flutter eigenproblem has no restoring stiffness");
  const std::vector<FlutterStation> all = flutter_stations(model, numbered, modes, elastic, field);

  const std::vector<std::size_t> taking_part = participating(all, elastic.size());
  double omega_ref = 0.0;
  for (std::size_t i : taking_part) omega_ref = std::max(omega_ref, modes[elastic[i]].omega);
  if (taking_part.empty())
    for (std::size_t m : elastic) omega_ref = std::max(omega_ref, modes[m].omega);
  if (!std::isfinite(omega_ref) || !(omega_ref > 0.0))
    throw basis_error("no usable elastic modal frequency for the flutter scaling");
  const std::size_t n = taking_part.size();
  std::vector<double> omega_hats;
  for (std::size_t i : taking_part) omega_hats.push_back(modes[elastic[i]].omega / omega_ref);
  const std::vector<FlutterStation> stations = keep_modes(all, taking_part);

  const auto probe = [&](double u) { return flutter_probe(stations, derivs, omega_hats, n, zeta, omega_ref, u); };
  if (!probe(sweep.u_min).stable) throw WindError::unstable_at_lower_bound(sweep.u_min);
  const double step = (sweep.u_max - sweep.u_min) / static_cast<double>(sweep.n_intervals);
  double lo = sweep.u_min, hi = 0.0;
  bool bracketed = false;
  for (std::uint64_t k = 1; k <= sweep.n_intervals; ++k) {
    const double u = sweep.u_min + step * static_cast<double>(k);
    if (!probe(u).stable) {
      hi = u;
      bracketed = true;
      break;
    }
    lo = u;
  }
  if (!bracketed) throw WindError::no_flutter_crossing(sweep.u_min, sweep.u_max);
  for (int halving = 0; halving < 80; ++halving) {
    const double mid = 0.5 * (lo + hi);
    if (!(mid > lo && mid < hi)) break;
    if (probe(mid).stable) lo = mid;
    else hi = mid;
  }
  const FlutterProbe critical = probe(hi);
  FlutterResult out;
  out.u_cr = hi;
  out.omega = omega_ref * critical.omega_hat;
  out.freq = out.omega / (2.0 * std::numbers::pi);
  out.mode = n == 0 ? 0 : elastic[taking_part[critical.branch]];
  const double size = std::hypot(critical.re, critical.im);
  out.damping_ratio = size == 0.0 ? 0.0 : -critical.re / size;  // 0 for a divergence
  return out;
}

}  // namespace brq_analysis::wind
