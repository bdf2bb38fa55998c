// `WindPoint`, `FrequencyGrid` and `TurbulenceField`: the point statistics, the frequency grid
// and the turbulence description of the spectral and temporal wind analyses. None validates
// itself; whatever uses them does.
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::wind::CoherenceCoeffs;
using brq_analysis::wind::FrequencyGrid;
using brq_analysis::wind::Turbulence;
using brq_analysis::wind::TurbulenceField;
using brq_analysis::wind::Vec3;
using brq_analysis::wind::WindPoint;
using brq_analysis::wind::WindProfile;
using LengthScales = std::array<std::array<double, 3>, 3>;

// Binds the wind classes `WindPoint`, `FrequencyGrid` and `TurbulenceField` to Python. The first
// two are built straight from their constructor arguments. `TurbulenceField` copies two
// `Turbulence` instances and a `FrequencyGrid` instance, reads a 3×3 length-scale array, turns the
// spectrum word into an enum through `spectrum_word`, and packs `c_y` and `c_z` into
// `CoherenceCoeffs`. `TurbulenceField.wind_point` combines the field with a `WindProfile` and
// returns a new `WindPoint` instance. `convert::wind_points` reads a Python list of `WindPoint`
// instances into a vector.
WindPoint make_point(const Vec3& pos, double u, double sigma_u, double sigma_w, double l_u_x, double l_w_x) {
  return WindPoint{pos, u, sigma_u, sigma_w, l_u_x, l_w_x};
}
constexpr Method kWindPointNew{Sig{"WindPoint", arg("pos", convert::f64_tuple<3>), f64("u"), f64("sigma_u"),
                                   f64("sigma_w"), f64("l_u_x"), f64("l_w_x")},
                               &make_point};

ClassSpec wind_point_spec() {
  return {.name = "WindPoint",
          .doc = "A point of a turbulent wind field: position, mean speed, standard deviations of u and w\n"
                 "and their along-wind integral length scales (`brasquel.WindPoint`).",
          .init = constructor<WindPoint, kWindPointNew>()};
}

FrequencyGrid make_grid(double n_min, double n_max, std::uint64_t n_points) {
  return FrequencyGrid{n_min, n_max, n_points};
}
constexpr Method kFrequencyGridNew{Sig{"FrequencyGrid", f64("n_min"), f64("n_max"), u64("n_points")}, &make_grid};

// The list is computed on every call by the static `FrequencyGrid::frequencies`; nothing is cached
// on the instance.
Ref frequencies(const FrequencyGrid& self) { return values::f64_list(FrequencyGrid::frequencies(self)); }
constexpr Method kFrequencies{Sig{"frequencies"}, &frequencies,
                              "`n_points` frequencies spaced logarithmically from `n_min` to `n_max`."};

ClassSpec frequency_grid_spec() {
  return {.name = "FrequencyGrid",
          .doc = "A logarithmically spaced frequency grid (`brasquel.FrequencyGrid`).",
          .init = constructor<FrequencyGrid, kFrequencyGridNew>(),
          .methods = {reader<FrequencyGrid, kFrequencies>()}};
}

// Three rows, each read by `f64_array<3>`; any other shape fails in the converters.
LengthScales length_scales(PyObject* object) { return convert::array<3>(object, convert::f64_array<3>); }

TurbulenceField make_field(const Turbulence& i_u, const Turbulence& i_w, const LengthScales& scales,
                           const std::string& spectrum, double c_y, double c_z, const FrequencyGrid& grid) {
  // The spectrum word is resolved at construction, so an unknown name fails here rather than later
  // in an analysis.
  return TurbulenceField{i_u, i_w, scales, spectrum_word(spectrum), CoherenceCoeffs{c_y, c_z}, grid};
}
constexpr Method kTurbulenceFieldNew{
    Sig{"TurbulenceField", instance_copy<Turbulence, turbulence_class>("i_u"),
        instance_copy<Turbulence, turbulence_class>("i_w"), arg("length_scales", length_scales), str("spectrum"),
        f64("c_y"), f64("c_z"), instance_copy<FrequencyGrid, frequency_grid_class>("grid")},
    &make_field};

Ref wind_point(const TurbulenceField& self, const WindProfile& profile, const Vec3& pos) {
  // The computed point is wrapped as a new instance of `wind_point_class()`, so `WindPoint` must
  // be registered for this method to work.
  return make_instance(wind_point_class(), wind_call([&] { return TurbulenceField::wind_point(self, profile, pos); }));
}
constexpr Method kWindPoint{
    Sig{"wind_point", instance_copy<WindProfile, wind_profile_class>("profile"), arg("pos", convert::f64_tuple<3>)},
    &wind_point, "The wind point at `pos`: the profile's U and the field's intensities and length scales there."};

Ref length_scales_x(const TurbulenceField& self) {
  // Rows follow the components and column 0 is the along-wind direction, going by the docstring.
  // Row 0 gives u and row 2 gives w, and row 1 is never read here.
  return values::tuple(values::f64(self.length_scales[0][0]), values::f64(self.length_scales[2][0]));
}
constexpr Method kLengthScalesX{Sig{"length_scales_x"}, &length_scales_x,
                                "(L_u^x, L_w^x): the along-wind length scales of u and w."};

ClassSpec turbulence_field_spec() {
  return {.name = "TurbulenceField",
          .doc = "Turbulence intensities, length scales, spectrum, coherence and frequency grid of the\n"
                 "spectral and temporal wind analyses (`brasquel.TurbulenceField`).",
          .init = constructor<TurbulenceField, kTurbulenceFieldNew>(),
          .methods = {reader<TurbulenceField, kWindPoint>(), reader<TurbulenceField, kLengthScalesX>()}};
}

}  // namespace

brq_analysis::wind::TurbulenceSpectrum spectrum_word(const std::string& word) {
  using brq_analysis::wind::TurbulenceSpectrum;
  const std::string folded = brq_model::folded_word(word);
  // Only these two folded forms are accepted, and the error quotes the folded word.
  if (folded == "kaimal") return TurbulenceSpectrum::Kaimal;
  if (folded == "vonkarman") return TurbulenceSpectrum::VonKarman;
  throw TextError(brq_model::fmt("unknown spectrum '{}' (use 'kaimal' or 'von_karman')", folded));
}

std::vector<WindPoint> convert::wind_points(PyObject* object) {
  // Each list element must be a `WindPoint` instance, which `copy_arg` copies out.
  return convert::list(object, copy_arg<WindPoint, wind_point_class>);
}

// The three accessors tie each C++ type to its spec function through `class_def`.
ClassDef& wind_point_class() { return class_def<WindPoint, wind_point_spec>(); }
ClassDef& frequency_grid_class() { return class_def<FrequencyGrid, frequency_grid_spec>(); }
ClassDef& turbulence_field_class() { return class_def<TurbulenceField, turbulence_field_spec>(); }

}  // namespace brasquel
