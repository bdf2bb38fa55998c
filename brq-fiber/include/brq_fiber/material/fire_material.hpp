// Normal-weight concrete at elevated temperature (EN 1992-1-2): strength and strain reductions,
// thermal strain and the thermal properties, as pure functions of the record and the temperature.
// Temperatures in °C (clamped to [20, 1200]), stresses in Pa, strains compression-negative.
#pragma once

namespace brq_fiber::material {

// k_c(θ) of Table 3.1, siliceous or calcareous aggregate.
double kc(bool calcareous, double theta);

struct FireMaterial {
  bool calcareous = false;          // aggregate; false = siliceous
  double moisture_pct = 0.0;        // u in [0, 3] % of weight
  double rho_20 = 0.0;              // kg/m³
  double e_20 = 0.0;                // Pa, times k_E(θ)
  double fck_20 = 0.0;              // Pa, times k_c(θ)
  bool upper_conductivity = false;  // upper-limit conductivity curve; else the lower one

  double eps_c1(double theta) const;   // strain at peak stress
  double eps_cu1(double theta) const;  // ultimate strain
  double fc(double theta) const;       // k_c(θ) f_ck
  double e_modulus(double theta) const;  // e_20 k_c(θ) 0.0025/ε_c1(θ)
  double thermal_strain(double theta) const;
  double conductivity(double theta) const;  // W/(m K)
  double density(double theta) const;       // kg/m³
  // J/(kg K) with the moisture peak; a moisture outside [0, 3] throws std::logic_error.
  double specific_heat(double theta) const;
};

}  // namespace brq_fiber::material
