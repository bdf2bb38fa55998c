// The deterministic mean wind over a structure: velocity profile, turbulence intensity, air
// density, direction and the bars' aerodynamic sections; the wind frame of a bar and the
// spectral wind point. SI units, angles in radians.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "brq_analysis/wind/aero.hpp"

namespace brq_analysis::wind {

using Vec3 = std::array<double, 3>;

// Mean velocity U(z). The laws are plain aggregates: a default law is value-initialised (zeros).
struct WindProfile {
  struct Log {  // (u_star/kappa)·ln(z/z0), z > z0
    double u_star, z0, kappa;
  };
  struct Power {  // u_ref·(z/z_ref)^alpha, z > 0
    double u_ref, z_ref, alpha;
  };
  struct En1991 {  // EN 1991-1-4 §4.3, constant below z_min
    double v_b, z0, z0_ii, c_o, z_min;
  };
  std::variant<Log, Power, En1991> law;

  // Throws WindError (ProfileParameter) at the first bad parameter in field order.
  static void validate(const WindProfile& profile);
  // Absent where the law cannot be evaluated or its value is not finite.
  static std::optional<double> mean_velocity(const WindProfile& profile, double z);
  // z0, 0 or minus infinity: the bound quoted when a height cannot be evaluated.
  static double lowest_height(const WindProfile& profile);
};

// Turbulence intensity I_v(z).
struct Turbulence {
  struct Constant {
    double iv;
  };
  struct En1991 {  // EN 1991-1-4 §4.4, constant below z_min
    double k_I, c_o, z0, z_min;
  };
  std::variant<Constant, En1991> law;

  // Throws WindError (TurbulenceModel).
  static void validate(const Turbulence& law);
  // Absent when the EN law's denominator c_o·ln(max(z, z_min)/z0) is not > 0.
  static std::optional<double> intensity(const Turbulence& law, double z);
};

struct WindField {
  WindProfile profile;
  Vec3 direction{};  // global frame, any non-zero length
  double rho = 0.0;
  std::optional<Turbulence> turbulence;  // present: peak velocity pressure
  std::optional<AeroSection> default_aero;
  std::map<std::int64_t, AeroSection> bar_aero;  // ascending bar id
  std::optional<std::string> case_name;
  std::int64_t case_id = 0;

  // Throws WindError: profile, density, direction, turbulence, default section, bar sections.
  static void validate(const WindField& field);
  static std::optional<double> mean_velocity(const WindField& field, double z);
  static std::optional<Vec3> direction_unit(const WindField& field);
  // 0.5·rho·U², times (1 + 7·I_v) with a turbulence law.
  static std::optional<double> velocity_pressure(const WindField& field, double z);
  static const AeroSection* aero_for(const WindField& field, std::int64_t bar);
};

// One point of a turbulent wind field.
struct WindPoint {
  Vec3 pos{};
  double u = 0.0;        // mean velocity
  double sigma_u = 0.0;  // along-wind standard deviation
  double sigma_w = 0.0;  // vertical standard deviation
  double l_u_x = 0.0;    // along-wind integral length scale of u
  double l_w_x = 0.0;    // along-wind integral length scale of w

  // Throws WindError (WindPointInvalid, LengthScale).
  static void validate(const WindPoint& point);
};

struct WindFrame {
  double alpha = 0.0;       // incidence, atan2(z_c, y_c)
  double yaw_factor = 0.0;  // transverse part of the unit wind direction
  Vec3 drag_dir{}, lift_dir{}, axis{};
};

// ex the bar axis, oy and oz its transverse axes, d the unit wind direction; absent when the
// wind runs along the bar.
std::optional<WindFrame> wind_frame(const Vec3& ex, const Vec3& oy, const Vec3& oz, const Vec3& d);

}  // namespace brq_analysis::wind
