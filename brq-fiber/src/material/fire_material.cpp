// EN 1992-1-2 concrete properties: Table 3.1 on the 20, 100, ..., 1200 °C grid (the 1200 °C strain
// values repeat 1100 °C, k_c falls to 0), thermal strain 3.3.1, density 3.3.2(3), specific heat
// 3.3.2, conductivity 3.3.3.
#include "brq_fiber/material/fire_material.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "brq_model/number_text.hpp"
#include "material/temperature_table.hpp"

namespace brq_fiber::material {

namespace {

using Row = TemperatureRow;
// One k_c factor per grid temperature (20, 100, …, 1200 °C), applied to fck_20.
constexpr Row kc_siliceous{1.00, 1.00, 0.95, 0.85, 0.75, 0.60, 0.45, 0.30, 0.15, 0.08, 0.04, 0.01, 0.00};
constexpr Row kc_calcareous{1.00, 1.00, 0.97, 0.91, 0.85, 0.74, 0.60, 0.43, 0.27, 0.15, 0.06, 0.02, 0.00};
// Strain at peak stress. It stays flat from 600 °C on.
constexpr Row eps_c1_row{0.0025, 0.0040, 0.0055, 0.0070, 0.0100, 0.0150, 0.0250,
                         0.0250, 0.0250, 0.0250, 0.0250, 0.0250, 0.0250};
// The ultimate strain grows by 0.0025 per step, and its last two entries repeat.
constexpr Row eps_cu1_row{0.0200, 0.0225, 0.0250, 0.0275, 0.0300, 0.0325, 0.0350,
                          0.0375, 0.0400, 0.0425, 0.0450, 0.0475, 0.0475};

}  // namespace

// Selects the row for the aggregate type, then clamps and interpolates. Siliceous at 450 °C gives
// 0.75 + 0.5·(0.60 − 0.75) = 0.675.
double kc(bool calcareous, double theta) { return table_lookup(calcareous ? kc_calcareous : kc_siliceous, theta); }

double FireMaterial::eps_c1(double theta) const { return table_lookup(eps_c1_row, theta); }
double FireMaterial::eps_cu1(double theta) const { return table_lookup(eps_cu1_row, theta); }
double FireMaterial::fc(double theta) const { return kc(calcareous, theta) * fck_20; }

// The factor is 1 at 20 °C, where k_c = 1 and eps_c1 = 0.0025, so the modulus equals e_20 there.
double FireMaterial::e_modulus(double theta) const {
  return e_20 * (kc(calcareous, theta) * 0.0025 / eps_c1(theta));
}

double FireMaterial::thermal_strain(double theta) const {
  const double t = clamp_theta(theta);
  // A cubic up to 805 °C (calcareous) or 700 °C (siliceous), then constant. The cubic reaches
  // about 0.012 at 805 °C.
  if (calcareous) return t <= 805.0 ? -1.2e-4 + 6e-6 * t + 1.4e-11 * t * t * t : 0.012;
  return t <= 700.0 ? -1.8e-4 + 9e-6 * t + 2.3e-11 * t * t * t : 0.014;
}

// The temperature is in hundreds of degrees. At 20 °C the upper limit gives 2 − 0.049 + 0.0004 ≈
// 1.951.
double FireMaterial::conductivity(double theta) const {
  const double t = clamp_theta(theta) / 100.0;
  if (upper_conductivity) return 2.0 - 0.2451 * t + 0.0107 * t * t;
  return 1.36 - 0.136 * t + 0.0057 * t * t;
}

double FireMaterial::density(double theta) const {
  const double t = clamp_theta(theta);
  // This initial value serves above 400 °C, falling from 0.95 to 0.88 at 1200 °C. The branches
  // below give 1 up to 115 °C, 0.98 at 200 °C and 0.95 at 400 °C.
  double g = 0.95 - 0.07 * (t - 400.0) / 800.0;
  if (t <= 115.0) {
    g = 1.0;
  } else if (t <= 200.0) {
    g = 1.0 - 0.02 * (t - 115.0) / 85.0;
  } else if (t <= 400.0) {
    g = 0.98 - 0.03 * (t - 200.0) / 200.0;
  }
  return rho_20 * g;
}

double FireMaterial::specific_heat(double theta) const {
  const double u = moisture_pct;
  // The negated range test also rejects a NaN moisture content.
  if (!(u >= 0.0 && u <= 3.0)) {
    throw std::logic_error(brq_model::fmt(
        "EN 1992-1-2 §3.3.2(2) defines c_p.peak only for moisture contents 0–3 % (got {} %)", u));
  }
  const double t = clamp_theta(theta);
  if (t <= 100.0) return 900.0;
  if (t <= 200.0) {
    // Dry concrete rises linearly from 900 at 100 °C to 1000 at 200 °C.
    if (u == 0.0) return 900.0 + (t - 100.0);  // dry concrete
    // The peak is 900 at 0 %, 1470 at 1.5 % and 2020 at 3 %. It holds from 100 to 115 °C, then
    // falls linearly to 1000 at 200 °C.
    const double peak = u <= 1.5 ? 900.0 + 570.0 * u / 1.5 : 1470.0 + 550.0 * (u - 1.5) / 1.5;
    return t <= 115.0 ? peak : peak + (t - 115.0) * (1000.0 - peak) / 85.0;
  }
  if (t <= 400.0) return 1000.0 + (t - 200.0) / 2.0;
  return 1100.0;
}

}  // namespace brq_fiber::material
