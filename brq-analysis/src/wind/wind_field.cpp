// Mean-velocity profiles, turbulence intensity, velocity pressure and the wind frame of a bar.
#include "brq_analysis/wind/wind_field.hpp"

#include <cmath>
#include <limits>

#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

void require_positive(const char* name, double v) {
  if (!positive(v)) throw WindError::profile_parameter(name, v);
}

std::optional<double> finite_or_absent(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

struct Validate {
  void operator()(const WindProfile::Log& p) const {
    require_positive("u_star", p.u_star);
    require_positive("z0", p.z0);
    require_positive("kappa", p.kappa);
  }
  void operator()(const WindProfile::Power& p) const {
    require_positive("u_ref", p.u_ref);
    require_positive("z_ref", p.z_ref);
    // Zero and negative exponents are accepted; only the text says "positive".
    if (!std::isfinite(p.alpha)) throw WindError::profile_parameter("alpha", p.alpha);
  }
  void operator()(const WindProfile::En1991& p) const {
    require_positive("v_b", p.v_b);
    require_positive("z0", p.z0);
    require_positive("z0_ii", p.z0_ii);
    require_positive("c_o", p.c_o);
    require_positive("z_min", p.z_min);
    if (p.z0 >= p.z_min) throw WindError::profile_parameter("z_min (must exceed z0)", p.z_min);
  }
};

struct MeanVelocity {
  double z;
  std::optional<double> operator()(const WindProfile::Log& p) const {
    if (z <= p.z0 || p.kappa == 0.0) return std::nullopt;
    return finite_or_absent(p.u_star / p.kappa * std::log(z / p.z0));
  }
  std::optional<double> operator()(const WindProfile::Power& p) const {
    if (!(z > 0.0)) return std::nullopt;
    return finite_or_absent(p.u_ref * std::pow(z / p.z_ref, p.alpha));
  }
  std::optional<double> operator()(const WindProfile::En1991& p) const {
    const double z_e = std::fmax(z, p.z_min);  // a NaN height counts as z_min
    if (!(z_e > p.z0)) return std::nullopt;
    const double k_r = 0.19 * std::pow(p.z0 / p.z0_ii, 0.07);
    return finite_or_absent(p.v_b * p.c_o * (k_r * std::log(z_e / p.z0)));
  }
};

double direction_norm(const Vec3& d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

void turbulence_fail(const std::string& text) { throw WindError::detail(WindErrorKind::TurbulenceModel, text); }

}  // namespace

void WindProfile::validate(const WindProfile& profile) { std::visit(Validate{}, profile.law); }

std::optional<double> WindProfile::mean_velocity(const WindProfile& profile, double z) {
  return std::visit(MeanVelocity{z}, profile.law);
}

double WindProfile::lowest_height(const WindProfile& profile) {
  if (const auto* log = std::get_if<Log>(&profile.law)) return log->z0;
  if (std::holds_alternative<Power>(profile.law)) return 0.0;
  return -std::numeric_limits<double>::infinity();
}

void Turbulence::validate(const Turbulence& law) {
  if (const auto* c = std::get_if<Constant>(&law.law)) {
    if (!std::isfinite(c->iv) || !(c->iv >= 0.0))
      turbulence_fail(fmt("constant intensity must be finite and >= 0 (got {})", c->iv));
    return;
  }
  const auto& en = std::get<En1991>(law.law);
  if (!std::isfinite(en.k_I) || !(en.k_I >= 0.0)) turbulence_fail(fmt("k_I must be finite and >= 0 (got {})", en.k_I));
  if (!positive(en.c_o)) turbulence_fail(fmt("c_o must be finite and > 0 (got {})", en.c_o));
  if (!positive(en.z0)) turbulence_fail(fmt("z0 must be finite and > 0 (got {})", en.z0));
  if (!(std::isfinite(en.z_min) && en.z_min > en.z0))
    turbulence_fail(fmt("z_min must be finite and exceed z0 (got {})", en.z_min));
}

std::optional<double> Turbulence::intensity(const Turbulence& law, double z) {
  if (const auto* c = std::get_if<Constant>(&law.law)) return c->iv;
  const auto& en = std::get<En1991>(law.law);
  const double d = en.c_o * std::log(std::fmax(z, en.z_min) / en.z0);
  if (!(d > 0.0)) return std::nullopt;
  return en.k_I / d;
}

void WindField::validate(const WindField& field) {
  WindProfile::validate(field.profile);
  if (!positive(field.rho)) throw WindError::air_density(field.rho);
  const double norm = direction_norm(field.direction);
  if (!std::isfinite(norm) || norm < 1e-12) throw WindError::degenerate_direction(norm);
  if (field.turbulence) Turbulence::validate(*field.turbulence);
  if (field.default_aero) AeroSection::validate(*field.default_aero);
  for (const auto& [bar, section] : field.bar_aero) {
    try {
      AeroSection::validate(section);
    } catch (const WindError& e) {
      static constexpr std::string_view prefix = "wind: aerodynamic section invalid - ";
      throw WindError::detail(WindErrorKind::AeroSectionInvalid,
                              fmt("bar {}: {}", bar, std::string_view(e.what()).substr(prefix.size())));
    }
  }
}

std::optional<double> WindField::mean_velocity(const WindField& field, double z) {
  return WindProfile::mean_velocity(field.profile, z);
}

std::optional<Vec3> WindField::direction_unit(const WindField& field) {
  const Vec3& d = field.direction;
  const double n = direction_norm(d);
  if (!std::isfinite(n) || n < 1e-12) return std::nullopt;
  return Vec3{d[0] / n, d[1] / n, d[2] / n};
}

std::optional<double> WindField::velocity_pressure(const WindField& field, double z) {
  const std::optional<double> u = mean_velocity(field, z);
  if (!u) return std::nullopt;
  const double q = 0.5 * field.rho * *u * *u;
  if (!field.turbulence) return q;
  const std::optional<double> iv = Turbulence::intensity(*field.turbulence, z);
  if (!iv) return std::nullopt;
  return q * (1.0 + 7.0 * *iv);
}

const AeroSection* WindField::aero_for(const WindField& field, std::int64_t bar) {
  if (const auto it = field.bar_aero.find(bar); it != field.bar_aero.end()) return &it->second;
  return field.default_aero ? &*field.default_aero : nullptr;
}

void WindPoint::validate(const WindPoint& p) {
  const auto point_fail = [](const std::string& text) { return WindError::detail(WindErrorKind::WindPointInvalid, text); };
  if (!std::isfinite(p.pos[0]) || !std::isfinite(p.pos[1]) || !std::isfinite(p.pos[2]))
    throw point_fail(fmt("position must be finite (got {})", position_text(p.pos)));
  if (!positive(p.u)) throw point_fail(fmt("mean velocity u must be finite and > 0 (got {})", p.u));
  for (const auto& [name, v] : {std::pair{"sigma_u", p.sigma_u}, std::pair{"sigma_w", p.sigma_w}})
    if (!std::isfinite(v) || !(v >= 0.0)) throw point_fail(fmt("{} must be finite and >= 0 (got {})", name, v));
  for (const auto& [name, v] : {std::pair{"l_u_x", p.l_u_x}, std::pair{"l_w_x", p.l_w_x}})
    if (!positive(v))
      throw WindError::detail(WindErrorKind::LengthScale, fmt("{} must be finite and > 0 (got {})", name, v));
}

std::optional<WindFrame> wind_frame(const Vec3& ex, const Vec3& oy, const Vec3& oz, const Vec3& d) {
  const double y_c = oy[0] * d[0] + oy[1] * d[1] + oy[2] * d[2];
  const double z_c = oz[0] * d[0] + oz[1] * d[1] + oz[2] * d[2];
  const double s = std::sqrt(y_c * y_c + z_c * z_c);
  if (s < 1e-12) return std::nullopt;  // wind along the bar: no transverse force
  WindFrame f;
  f.alpha = std::atan2(z_c, y_c);
  f.yaw_factor = s;
  for (int i = 0; i < 3; ++i) f.drag_dir[i] = (y_c * oy[i] + z_c * oz[i]) / s;
  const Vec3& a = f.drag_dir;
  f.lift_dir = {ex[1] * a[2] - ex[2] * a[1], ex[2] * a[0] - ex[0] * a[2], ex[0] * a[1] - ex[1] * a[0]};
  f.axis = ex;
  return f;
}

}  // namespace brq_analysis::wind
