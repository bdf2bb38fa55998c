// The wind analyses of `Model`: the mean-wind load case, the spectral buffeting response, the
// temporal wind response and the flutter speed over a modal basis.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/wind/buffeting.hpp"
#include "brq_analysis/wind/flutter.hpp"
#include "brq_analysis/wind/mean_wind_loadcase.hpp"
#include "brq_analysis/wind/temporal.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/load_case.hpp"
#include "brq_py/wind.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;
namespace wind = brq_analysis::wind;
using brq_analysis::wind::WindField;

// The case is generated on a copy of the field that carries the next case id; only a generated
// case reaches the model, through the builder, so a failure changes nothing.
Ref wind_loadcase(ModelBox& self, const Borrowed<WindField>& field, std::optional<std::string> name) {
  // Declared outside the locked block so the handle can be built after the exclusive access has
  // been released.
  std::size_t position = 0;
  {
    // The exclusive access spans both generation and append, so the next case id read here is
    // still the id of the case that gets appended.
    ExclusiveAccess access(self.flag, OnConflict::Fault);
    // The caller's field object is left untouched; only this copy gets the case name and the id.
    WindField copy = *field;
    copy.case_name = name;
    copy.case_id = self.value.next.load_case;
    brq_model::LoadCase generated =
        wind_call<wind_err>([&] { return brq_analysis::wind::mean_wind_loadcase(self.value.model, copy); });
    // The size is taken before the append, so it is the index of the new case: with 3 cases
    // already present, the handle points at position 3.
    position = self.value.model.load_cases.size();
    // Only the loads of the generated case are kept; the appended case itself, with its name,
    // comes from `add_load_case`.
    self.value.add_load_case(std::move(name)).loads = std::move(generated.loads);
  }
  // The handle borrows a reference to the model box and stores the position rather than a copy of
  // the case, so later reads go through the model.
  return make_instance(load_case_class(), PyLoadCase{Ref::borrow(reinterpret_cast<PyObject*>(&self)), position});
}
constexpr Method kWindLoadcase{
    Sig{"wind_loadcase", instance<WindField, wind_field_class>("field"), opt_str("name")}, &wind_loadcase,
    "Append the mean-wind load case of `field` (drag and lift as linear bar loads, torsion as nodal\n"
    "moments) and return a handle to it."};

// `spectral_buffeting_impl` takes the aeroelastic flag before `zeta` and `gust_period`, so the
// order here differs from the Python signature.
Ref spectral_buffeting_aeroelastic(const PyModel& self, const Borrowed<dyn::ModalResult>& modes,
                                   const Borrowed<wind::TurbulenceField>& field, const Borrowed<WindField>& aero,
                                   double zeta, double gust_period, bool aeroelastic) {
  return make_instance(wind_spectral_result_class(), wind_call([&] {
                         return wind::spectral_buffeting_impl(self.model, modes->modes, *field, *aero, aeroelastic,
                                                              zeta, gust_period);
                       }));
}
Ref spectral_buffeting(const PyModel& self, const Borrowed<dyn::ModalResult>& modes,
                       const Borrowed<wind::TurbulenceField>& field, const Borrowed<WindField>& aero, double zeta,
                       double gust_period) {
  // The plain method is the aeroelastic one with the flag forced off, so the two share a single
  // code path.
  return spectral_buffeting_aeroelastic(self, modes, field, aero, zeta, gust_period, false);
}
constexpr Method kSpectralBuffeting{
    Sig{"spectral_buffeting", instance<dyn::ModalResult, modal_result_class>("modes"),
        instance<wind::TurbulenceField, turbulence_field_class>("field"),
        instance<WindField, wind_field_class>("aero"), f64("zeta"), f64("gust_period", 600.0)},
    &spectral_buffeting,
    "Buffeting response over the modes: mean-wind response, response PSD, σ, gust peak factor and\n"
    "extremes of every DOF, each mode damped by `zeta`. Returns `WindSpectralResult`."};
constexpr Method kSpectralBuffetingAeroelastic{
    Sig{"spectral_buffeting_aeroelastic", instance<dyn::ModalResult, modal_result_class>("modes"),
        instance<wind::TurbulenceField, turbulence_field_class>("field"),
        instance<WindField, wind_field_class>("aero"), f64("zeta"), f64("gust_period", 600.0),
        flag("aeroelastic", true)},
    &spectral_buffeting_aeroelastic,
    "`spectral_buffeting` with, when `aeroelastic` is set, the quasi-steady aerodynamic damping of\n"
    "each mode added to `zeta`. Returns `WindSpectralResult`."};

// `dt` is passed last to the engine call, after the options, although the Python signature lists
// it before `n_steps`.
Ref temporal_wind(const PyModel& self, const Borrowed<wind::TurbulenceField>& field, const Borrowed<WindField>& aero,
                  std::uint64_t seed, double dt, std::uint64_t n_steps,
                  const Borrowed<wind::TemporalWindOptions>& opts) {
  return make_instance(wind_time_result_class(), wind_call([&] {
                         return wind::temporal_wind(self.model, *field, *aero, seed, n_steps, *opts, dt);
                       }));
}
constexpr Method kTemporalWind{
    Sig{"temporal_wind", instance<wind::TurbulenceField, turbulence_field_class>("field"),
        instance<WindField, wind_field_class>("aero"), u64("seed"), f64("dt"), u64("n_steps"),
        instance<wind::TemporalWindOptions, temporal_wind_options_class>("opts")},
    &temporal_wind,
    "Time-domain response to turbulence synthesised at the bar midpoints from `seed`, integrated\n"
    "over `n_steps` steps of `dt`. Returns `WindTimeResult`."};

// Each item of the Python list is converted to an unsigned 64-bit index.
std::vector<std::uint64_t> index_list(PyObject* object) { return convert::list(object, convert::u64); }

// The chosen modes, in the order given: each below the mode count and named once.
std::vector<dyn::Mode> chosen_modes(const dyn::ModalResult& basis, const std::vector<std::uint64_t>& indices) {
  std::set<std::uint64_t> seen;
  std::vector<dyn::Mode> chosen;
  for (const std::uint64_t index : indices) {
    // The range check comes before the duplicate check, so an out-of-range index is reported as
    // out of range even when it is repeated; with 3 modes, index 3 fails here.
    if (index >= basis.modes.size()) throw TextError(brq_model::fmt("mode {} out of range", index));
    // `insert(...).second` is false when the index is already in the set: [1, 1] fails on the
    // second 1.
    if (!seen.insert(index).second) throw TextError(brq_model::fmt("mode {} listed twice", index));
    // Modes are copied in the order given, so [2, 0] yields a basis of mode 2 followed by mode 0.
    chosen.push_back(basis.modes[index]);
  }
  return chosen;
}

Ref flutter_speed(const PyModel& self, const Borrowed<dyn::ModalResult>& modes, const Borrowed<WindField>& aero,
                  const Borrowed<wind::AeroDerivatives>& derivs, double zeta, const Borrowed<wind::FlutterSweep>& sweep,
                  const std::optional<std::vector<std::uint64_t>>& mode_indices) {
  // The same call runs over either the whole basis or the chosen subset; only the span handed in
  // differs.
  const auto run = [&](std::span<const dyn::Mode> basis) {
    return wind_call([&] { return wind::flutter_speed(self.model, basis, *aero, *derivs, *sweep, zeta); });
  };
  // Without indices, the mode of the result already counts into `modes`.
  if (!mode_indices) return make_instance(flutter_result_class(), run(modes->modes));
  wind::FlutterResult result = run(chosen_modes(*modes, *mode_indices));
  // Over a subset, the engine's mode counts into the chosen list, so it is mapped back through the
  // indices: with [4, 1] and result mode 1, the returned mode is 1, and with result mode 0 it is
  // 4.
  result.mode = static_cast<std::size_t>((*mode_indices)[result.mode]);
  return make_instance(flutter_result_class(), result);
}
constexpr Method kFlutterSpeed{
    Sig{"flutter_speed", instance<dyn::ModalResult, modal_result_class>("modes"),
        instance<WindField, wind_field_class>("aero"),
        instance<wind::AeroDerivatives, aero_derivatives_class>("derivs"),
        f64("zeta"), instance<wind::FlutterSweep, flutter_sweep_class>("sweep"), opt_arg("mode_indices", index_list)},
    &flutter_speed,
    "Lowest speed of the sweep at which the self-excited forces make a coupled mode unstable, or the\n"
    "quasi-steady stiffness a static divergence (read as omega 0), refined by bisection; over every\n"
    "mode, or over the modes `mode_indices` (indices into `modes`), which `mode` of the result keeps\n"
    "counting. Returns `FlutterResult`."};

}  // namespace

std::vector<PyMethodDef> model_wind_methods() {
  // `wind_loadcase` is registered as plain because it appends to the model; the analyses only read
  // it.
  return {plain<PyModel, kWindLoadcase>(), reader<PyModel, kSpectralBuffeting>(),
          reader<PyModel, kSpectralBuffetingAeroelastic>(), reader<PyModel, kTemporalWind>(),
          reader<PyModel, kFlutterSpeed>()};
}

}  // namespace brasquel
