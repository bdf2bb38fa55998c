// Turbulence spectra, Davenport coherence, velocity and buffeting-force cross-spectra, the
// turbulence field of the spectral analyses and the periodogram of a record.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "brq_analysis/wind/aero.hpp"
#include "brq_analysis/wind/dense.hpp"
#include "brq_analysis/wind/wind_field.hpp"

namespace brq_analysis::wind {

enum class TurbulenceSpectrum : std::uint8_t { Kaimal = 0, VonKarman = 1 };
enum class VelocityComponent : std::uint8_t { U = 0, V = 1, W = 2 };

struct FrequencyGrid {
  double n_min = 0.0, n_max = 0.0;  // Hz
  std::uint64_t n_points = 0;

  // Throws WindError (FrequencyGridInvalid).
  static void validate(const FrequencyGrid& grid);
  // Logarithmic spacing from n_min to n_max inclusive; n_min alone for n_points ≤ 1.
  static std::vector<double> frequencies(const FrequencyGrid& grid);
};

struct TurbulenceField {
  Turbulence i_u, i_w;
  std::array<std::array<double, 3>, 3> length_scales{};  // row u, v, w; column x, y, z
  TurbulenceSpectrum spectrum = TurbulenceSpectrum::Kaimal;
  CoherenceCoeffs coherence;
  FrequencyGrid grid;

  static void validate(const TurbulenceField& field);
  // The wind point at pos from the profile and the intensity laws; the field is not validated.
  static WindPoint wind_point(const TurbulenceField& field, const WindProfile& profile, const Vec3& pos);
};

// A wind point with its aerodynamics at the mean incidence.
struct BuffetingStation {
  WindPoint point;
  std::array<double, 6> coeffs{};  // cd, cl, cm, cd_slope, cl_slope, cm_slope
  double b_ref = 0.0;
  double rho = 0.0;

  static void validate(const BuffetingStation& station);
  // Forces per length (drag, lift, moment) per unit fluctuation (u, v, w).
  static std::array<std::array<double, 3>, 3> force_block(const BuffetingStation& station);
};

// One-sided spectrum S(n) carrying the variance σ² (u and w); V is 0.
double auto_spectrum(TurbulenceSpectrum spectrum, VelocityComponent component, double n, double U, double sigma,
                     double L);

double davenport_coherence(double n, double dy, double dz, double U_j, double U_k, double c_y, double c_z);

// 3N × 3N, index 3k + c for point k and component c (u, v, w).
DenseMatrix cross_spectral_velocity(const std::vector<WindPoint>& points, TurbulenceSpectrum spectrum, double c_y,
                                    double c_z, double n);

// Block-diagonal 3N × 3N map of the stations' force blocks (no aerodynamic admittance).
DenseMatrix buffeting_force_map(const std::vector<BuffetingStation>& stations, double n);

// S_FF = B_A · S_vv · B_Aᵀ.
DenseMatrix force_cross_psd(const DenseMatrix& b_a, const DenseMatrix& s_vv);

DenseMatrix buffeting_force_psd(const std::vector<BuffetingStation>& stations, TurbulenceSpectrum spectrum, double c_y,
                                double c_z, double n);

// (f_j, S_j), j = 0..⌊N/2⌋, by a fast transform (O(N log N) for any N); empty without samples
// or a valid dt.
std::vector<std::pair<double, double>> periodogram(const std::vector<double>& x, double dt);

}  // namespace brq_analysis::wind
