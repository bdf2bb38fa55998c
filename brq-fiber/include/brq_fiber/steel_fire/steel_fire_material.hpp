// Steel at elevated temperature: the reduction factors of EN 1992-1-2 (reinforcing and prestressing
// steel) and EN 1993-1-2 (carbon steel), the hot stress-strain law of EN 1993-1-2 3.2 (linear,
// elliptic, plateau, linear descent; tension-positive and odd in the strain) and the free thermal
// strain. Temperatures in °C (clamped to [20, 1200]), stresses and moduli in Pa.
#pragma once

#include <cstdint>

#include "brq_fiber/steel_fire/steel_fire_error.hpp"

namespace brq_fiber::steel_fire {

enum class SteelKind : std::uint8_t { Reinforcing = 0, Prestressing = 1, Structural = 2 };

// Multipliers of f_ref (strength, proportional limit) and of e_20.
struct ReductionFactors {
  double k_strength = 0.0;
  double k_proportional = 0.0;
  double k_e = 0.0;
  friend bool operator==(const ReductionFactors&, const ReductionFactors&) = default;
};

// The law's parameters at one temperature; a, b, c are the elliptic branch's constants.
struct HotSteelParams {
  double e_theta = 0.0, f_y = 0.0, f_p = 0.0, eps_p = 0.0, eps_y = 0.02, eps_t = 0.0, eps_u = 0.0;
  double a = 0.0, b = 0.0, c = 0.0;
};

struct SteelFireMaterial {
  double e_20 = 0.0;
  double f_ref = 0.0;  // f_y, f_yk or beta f_pk
  double eps_t = 0.15;
  double eps_u = 0.2;
  SteelKind kind = SteelKind::Structural;
  // Reinforcing: 0 class N hot-rolled, 1 class N cold-worked, 2 class X. Prestressing: 0 cold-worked
  // class A, 1 cold-worked class B, 2 quenched and tempered. Not read for structural steel.
  std::uint8_t steel_class = 0;
  bool tabulated_limits = false;        // eps_t, eps_u from the prestressing limit-strain rows
  bool prestressing_expansion = false;  // free thermal strain of prestressing steel

  // The factories check e_20 and the strength (finite, > 0) and beta (finite, in (0, 1]) in that
  // order and throw SteelFireError for the first failure.
  static SteelFireMaterial structural(double e_20, double f_y);
  static SteelFireMaterial reinforcing(double e_20, double f_yk, std::uint8_t steel_class);
  static SteelFireMaterial prestressing(double e_20, double f_pk, double beta, std::uint8_t steel_class);

  ReductionFactors reduction_factors(double theta) const;  // by kind and class
  HotSteelParams hot_params(double theta) const;
  double thermal_strain(double theta) const;
};

// A class above 2 is outside the tables: std::logic_error.
ReductionFactors rebar_reduction_factors(std::uint8_t steel_class, double theta);
ReductionFactors prestress_reduction_factors(std::uint8_t steel_class, double theta);
ReductionFactors carbon_reduction_factors(double theta);

double steel_stress_params(const HotSteelParams& p, double eps);   // odd in eps
double steel_secant_params(const HotSteelParams& p, double eps);   // |σ|/|ε| >= 0; E_θ up to eps_p
double steel_tangent_params(const HotSteelParams& p, double eps);  // negative on the descent

}  // namespace brq_fiber::steel_fire
