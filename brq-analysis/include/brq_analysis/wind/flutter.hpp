// Flutter speed of a frame over a modal basis with Scanlan derivatives: p-k iteration on every
// modal branch, each root at its own matched frequency; a speed is unstable when the least-damped
// branch has no positive damping, or when it reaches the static (torsional) divergence speed of
// the quasi-steady aerodynamic stiffness. A sweep brackets the first stable-to-unstable transition
// and a bisection refines it.
//
// Time is normalised by ω_ref (the largest participating ω): K̂ = diag(ω̂²) and Ĉ = diag(2ζω̂)
// less the aerodynamic stiffness and damping; the roots λ̂ are in units of ω_ref.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/wind/aero.hpp"
#include "brq_analysis/wind/dense.hpp"
#include "brq_analysis/wind/wind_field.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::wind {

struct FlutterSweep {
  double u_min = 0.0, u_max = 0.0;  // m/s
  std::uint64_t n_intervals = 0;
};

// One per bar that has a section and meets the wind; heave and twist have one entry per mode
// taking part in the polynomial.
struct FlutterStation {
  std::vector<double> heave;  // mean end translation along lift_dir
  std::vector<double> twist;  // mean end rotation nose-up: minus the rotation about the bar axis
  double u = 0.0;             // mean wind speed at the midpoint (flutter_totals' speed)
  double b = 0.0;             // reference width B
  double rho = 0.0;
  double length = 0.0;
};

// A divergence reads omega = freq = 0 and damping_ratio = 0 (its root passes through λ = 0).
struct FlutterResult {
  double u_cr = 0.0;     // m/s
  double omega = 0.0;    // rad/s of the critical branch
  double freq = 0.0;     // Hz
  std::size_t mode = 0;  // index of the critical mode in the list of modes given
  double damping_ratio = 0.0;
};

struct FlutterProbe {
  std::size_t branch = 0;  // into the participating modes
  double re = 0.0, im = 0.0;
  double omega_hat = 0.0;  // max(Im, 0)
  bool stable = true;       // below the divergence speed, and the least-damped branch has a positive damping ratio
  bool divergence = false;  // at or above the divergence speed: branch is the mode that dominates it, the root 0
};

// `modes` is any list of modes of the model; `mode` of the result indexes it. Modes that move no
// station are left out of the polynomial (their roots never change). Throws WindError.
FlutterResult flutter_speed(const brq_model::Model& model, std::span<const dynamics::Mode> modes,
                            const WindField& field, const AeroDerivatives& derivs, const FlutterSweep& sweep,
                            double zeta);

// Stability at speed u (which replaces every station's own u). Unstable at or above the static
// divergence speed, the lowest U at which the zero-frequency stiffness K̂s − U²·Q (Q the
// quasi-steady aerodynamic stiffness at unit speed) turns singular; otherwise the least-damped
// branch decides, unstable without positive damping. Throws WindError (FlutterRootsNotConverged).
FlutterProbe flutter_probe(std::span<const FlutterStation> stations, const AeroDerivatives& derivs,
                           std::span<const double> omega_hats, std::size_t n, double zeta, double omega_ref, double u);

// (K̂, Ĉ) at the probe frequency ω̂, both n × n. At ω̂ = 0 the aerodynamic stiffness is its
// quasi-steady limit and there is no aerodynamic damping.
std::pair<DenseMatrix, DenseMatrix> flutter_totals(std::span<const FlutterStation> stations,
                                                   const AeroDerivatives& derivs, std::span<const double> omega_hats,
                                                   std::size_t n, double zeta, double omega_ref, double omega_hat);

// The 2n roots of det(λ²I + λĈ + K̂): the eigenvalues of the companion matrix [[0, I], [−K̂, −Ĉ]].
// Absent when a matrix entry is not finite or the eigenvalue iteration fails.
std::optional<std::vector<std::complex<double>>> flutter_roots(const DenseMatrix& k_hat, const DenseMatrix& c_hat,
                                                               std::size_t n);

}  // namespace brq_analysis::wind
