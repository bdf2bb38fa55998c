// How a cross-section reacts to wind: static force coefficients over incidence, flutter
// derivatives over reduced frequency, and the Davenport decay constants of coherence.
#pragma once

#include <array>
#include <variant>
#include <vector>

namespace brq_analysis::wind {

// Force coefficients over incidence; forces scale with b_ref, the moment with b_ref².
struct AeroSection {
  // alpha (rad, strictly ascending), cd, cl, cm, cd_slope, cl_slope, cm_slope (per rad)
  std::vector<std::array<double, 7>> rows;
  double b_ref = 0.0;

  // Throws WindError (AeroSectionInvalid) with the first failing detail.
  static void validate(const AeroSection& section);
  // cd, cl, cm and their slopes, interpolated linearly; the end rows hold outside the table.
  static std::array<double, 6> coeffs_at(const AeroSection& section, double alpha);
};

// Scanlan derivatives H1..H4, A1..A4 over the reduced frequency K = B·ω/U.
struct AeroDerivatives {
  struct FlatPlate {};  // Theodorsen's thin plate
  struct Tabulated {
    std::vector<std::array<double, 9>> rows;  // K (strictly ascending, > 0), H1..H4, A1..A4
  };
  std::variant<FlatPlate, Tabulated> law;

  // Throws WindError (ScanlanTable) for a bad table.
  static void validate(const AeroDerivatives& derivs);
  // H1, H2, H3, H4, A1, A2, A3, A4; the flat plate is not finite at K = 0.
  static std::array<double, 8> eval(const AeroDerivatives& derivs, double K);
  // The limits of K²·H3, K²·H4, K²·A3, K²·A4 as K → 0: the quasi-steady aerodynamic stiffness
  // at zero frequency. The flat plate's are 2π, 0, π/2, 0 (C(0) = 1, lift slope 2π at the quarter
  // chord); a table holds its first row below its first K, so its limits are 0.
  static std::array<double, 4> zero_frequency_stiffness(const AeroDerivatives& derivs);
};

// Davenport decay constants for lateral (y) and vertical (z) separation.
struct CoherenceCoeffs {
  double c_y = 0.0;
  double c_z = 0.0;

  // Throws WindError (Coherence).
  static void validate(const CoherenceCoeffs& coeffs);
};

}  // namespace brq_analysis::wind
