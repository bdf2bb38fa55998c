// `WindField`: the deterministic mean wind over a model, and `wind_frame`, the wind frame of one
// bar.
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::wind::AeroSection;
using brq_analysis::wind::Turbulence;
using brq_analysis::wind::Vec3;
using brq_analysis::wind::WindField;
using brq_analysis::wind::WindProfile;

WindField make_field(const WindProfile& profile, const Vec3& direction, double rho, bool peak,
                     std::optional<Turbulence> turbulence, std::optional<AeroSection> default_aero) {
  if (peak && !turbulence) {
    throw TextError("peak velocity pressure (peak=True) requires a turbulence model (pass turbulence=...)");
  }
  WindField field;
  field.profile = profile;
  field.direction = direction;
  field.rho = rho;
  if (peak) field.turbulence = std::move(turbulence);
  field.default_aero = std::move(default_aero);
  wind_call<wind_err>([&] { WindField::validate(field); });
  return field;
}
constexpr Method kWindFieldNew{
    Sig{"WindField", instance_copy<WindProfile, wind_profile_class>("profile"),
        arg("direction", convert::f64_tuple<3>), f64("rho", 1.225), flag("peak", false),
        opt_arg("turbulence", copy_arg<Turbulence, turbulence_class>),
        opt_arg("default_aero", copy_arg<AeroSection, aero_section_class>)},
    &make_field};

Ref set_bar_aero(WindField& self, std::int64_t bar_id, AeroSection aero) {
  self.bar_aero.insert_or_assign(bar_id, std::move(aero));
  return none();
}
constexpr Method kSetBarAero{
    Sig{"set_bar_aero", i64("bar_id"), instance_copy<AeroSection, aero_section_class>("aero")}, &set_bar_aero,
    "Give bar `bar_id` its own section, replacing an earlier one; other bars use the default."};

Ref mean_velocity(const WindField& self, double z) { return values::opt_f64(WindField::mean_velocity(self, z)); }
constexpr Method kMeanVelocity{Sig{"mean_velocity", f64("z")}, &mean_velocity,
                               "U(z) of the profile, or None where it cannot be evaluated."};

Ref velocity_pressure(const WindField& self, double z) {
  return values::opt_f64(WindField::velocity_pressure(self, z));
}
constexpr Method kVelocityPressure{
    Sig{"velocity_pressure", f64("z")}, &velocity_pressure,
    "q(z) = rho·U(z)²/2, times (1 + 7·I_v(z)) for a peak field; None where it cannot be evaluated."};

ClassSpec wind_field_spec() {
  return {.name = "WindField",
          .doc = "A deterministic mean wind: profile, density, direction and aerodynamic sections\n"
                 "(`brasquel.WindField`).",
          .init = constructor<WindField, kWindFieldNew>(),
          .methods = {builder<WindField, kSetBarAero>(), reader<WindField, kMeanVelocity>(),
                      reader<WindField, kVelocityPressure>()}};
}

Ref frame_of(const Vec3& ex, const Vec3& oy, const Vec3& oz, const Vec3& wind_dir) {
  const std::optional<brq_analysis::wind::WindFrame> frame = brq_analysis::wind::wind_frame(ex, oy, oz, wind_dir);
  if (!frame) return none();
  return values::tuple(values::f64(frame->alpha), values::f64(frame->yaw_factor), values::f64_list(frame->drag_dir),
                       values::f64_list(frame->lift_dir), values::f64_list(frame->axis));
}
constexpr auto vec3 = convert::f64_tuple<3>;
constexpr Method kWindFrame{
    Sig{"wind_frame", arg("ex", vec3), arg("oy", vec3), arg("oz", vec3), arg("wind_dir", vec3)}, &frame_of,
    "(alpha, yaw_factor, drag_dir, lift_dir, axis) of the wind `wind_dir` on a bar of axes `ex`, `oy`,\n"
    "`oz`, none normalised; None when the wind runs along the bar."};

}  // namespace

ClassDef& wind_field_class() { return class_def<WindField, wind_field_spec>(); }

PyMethodDef* wind_frame_function() { return function_def<kWindFrame>(); }

}  // namespace brasquel
