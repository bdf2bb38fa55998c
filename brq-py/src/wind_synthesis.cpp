// `StochasticWindField`, `WindHistories` and `PsdCheck`: the stochastic wind synthesis, the
// periodogram and the check of synthesised spectra against their targets.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/wind/synthesis.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace wind = brq_analysis::wind;
using wind::PsdCheck;
using wind::StochasticWindField;
using wind::WindHistories;
using Rows = std::vector<std::vector<double>>;

StochasticWindField make_field(const std::vector<wind::WindPoint>& points, const std::string& spectrum, double c_y,
                               double c_z, double n_up, std::uint64_t n_freq) {
  // Aggregate initialisation in member order: points, parsed spectrum model, c_y, c_z, n_up,
  // n_freq. Reordering the members of StochasticWindField would silently shift these arguments.
  return StochasticWindField{points, spectrum_word(spectrum), c_y, c_z, n_up, n_freq};
}
constexpr Method kStochasticWindFieldNew{
    Sig{"StochasticWindField", arg("points", convert::wind_points), str("spectrum"), f64("c_y"), f64("c_z"),
        f64("n_up"), u64("n_freq")},
    &make_field};

// The frequency step shared by dn and frequencies. For example, n_up = 2.0 and n_freq = 400 give
// 0.005.
double step(const StochasticWindField& self) { return self.n_up / static_cast<double>(self.n_freq); }

Ref dn(const StochasticWindField& self) { return values::f64(step(self)); }

Ref frequencies(const StochasticWindField& self) {
  std::vector<double> out;
  out.reserve(self.n_freq);
  // k runs from 1, so zero frequency is left out and the last entry equals n_up. With n_up = 2 and
  // n_freq = 4 the list is 0.5, 1, 1.5, 2.
  for (std::uint64_t k = 1; k <= self.n_freq; ++k) out.push_back(step(self) * static_cast<double>(k));
  return values::f64_list(out);
}
constexpr Method kFrequencies{Sig{"frequencies"}, &frequencies, "The synthesis frequencies dn·k, k = 1..n_freq."};

// The constructor comes from kStochasticWindFieldNew, frequencies is a method, and dn is a
// read-only property; no other state of the field is exposed to Python.
ClassSpec stochastic_wind_field_spec() {
  return {.name = "StochasticWindField",
          .doc = "Stations, spectrum, Davenport coherence and frequency cut-off of a wind synthesis\n"
                 "(`brasquel.StochasticWindField`).",
          .init = constructor<StochasticWindField, kStochasticWindFieldNew>(),
          .methods = {reader<StochasticWindField, kFrequencies>()},
          .getters = {property<StochasticWindField, dn>("dn", "Frequency step n_up / n_freq.")}};
}

// The outer list has one entry per row of the argument (one per station for u and w), and each row
// becomes its own float list.
Ref rows(const Rows& lists) {
  return values::list_of(lists, [](const std::vector<double>& row) { return values::f64_list(row); });
}

Ref histories_dt(const WindHistories& self) { return values::f64(self.dt); }
Ref histories_steps(const WindHistories& self) { return values::u64(self.n_steps); }
Ref histories_u(const WindHistories& self) { return rows(self.u); }
Ref histories_w(const WindHistories& self) { return rows(self.w); }

// The count is the number of u rows; w is not consulted.
Ref n_stations(const WindHistories& self) { return values::u64(self.u.size()); }
constexpr Method kNStations{Sig{"n_stations"}, &n_stations, "Number of stations."};

// k is not checked against n_steps, so a k past the last sample still returns dt·k.
Ref time(const WindHistories& self, std::uint64_t k) { return values::f64(self.dt * static_cast<double>(k)); }
constexpr Method kTime{Sig{"time", u64("k")}, &time, "dt·k, for any k."};

ClassSpec wind_histories_spec() {
  return {.name = "WindHistories",
          .doc = "Synthesised along-wind (u) and vertical (w) fluctuation histories, [station][step]\n"
                 "(`brasquel.WindHistories`).",
          .methods = {reader<WindHistories, kNStations>(), reader<WindHistories, kTime>()},
          .getters = {property<WindHistories, histories_dt>("dt", "Time step."),
                      property<WindHistories, histories_steps>("n_steps", "Number of steps."),
                      property<WindHistories, histories_u>("u", "Along-wind histories, [station][step]."),
                      property<WindHistories, histories_w>("w", "Vertical histories, [station][step].")}};
}

// A station index below the station count of the check.
double at_station(std::optional<double> value, std::uint64_t j) {
  // The PsdCheck helpers return an empty optional for a station index past the check's stations.
  // Here that becomes a TextError naming j instead of a value.
  if (!value) throw TextError(brq_model::fmt("station {} out of range", j));
  return *value;
}

// The pointer-to-member template parameters let one body serve both components. Each Method below
// instantiates it with a matching target/estimate pair, such as target_u with estimate_u.
template <Rows PsdCheck::*Target, Rows PsdCheck::*Estimate>
Ref max_rel_error(const PsdCheck& self, std::uint64_t j, double floor) {
  return values::f64(at_station(PsdCheck::max_rel_error(self.*Target, self.*Estimate, j, floor), j));
}
template <Rows PsdCheck::*Target, Rows PsdCheck::*Estimate>
Ref variance_ratio(const PsdCheck& self, std::uint64_t j) {
  return values::f64(at_station(PsdCheck::variance_ratio(self.*Target, self.*Estimate, j), j));
}
// Each constant binds a Python method name to a template instance. Pairing target_u with
// estimate_w here would compile and mix the two components.
constexpr Method kMaxRelErrorU{Sig{"max_rel_error_u", u64("j"), f64("floor")},
                               &max_rel_error<&PsdCheck::target_u, &PsdCheck::estimate_u>,
                               "Largest relative error of the u estimate at station `j` over targets above `floor`."};
constexpr Method kMaxRelErrorW{Sig{"max_rel_error_w", u64("j"), f64("floor")},
                               &max_rel_error<&PsdCheck::target_w, &PsdCheck::estimate_w>,
                               "Largest relative error of the w estimate at station `j` over targets above `floor`."};
constexpr Method kVarianceRatioU{Sig{"variance_ratio_u", u64("j")},
                                 &variance_ratio<&PsdCheck::target_u, &PsdCheck::estimate_u>,
                                 "Estimated over target u variance at station `j` (0 for a zero target)."};
constexpr Method kVarianceRatioW{Sig{"variance_ratio_w", u64("j")},
                                 &variance_ratio<&PsdCheck::target_w, &PsdCheck::estimate_w>,
                                 "Estimated over target w variance at station `j` (0 for a zero target)."};

// PsdCheck exposes only these four methods and no getters, so the target and estimate rows are not
// readable from Python through this spec.
ClassSpec psd_check_spec() {
  return {.name = "PsdCheck",
          .doc = "Target and estimated spectra of synthesised histories at the synthesis frequencies\n"
                 "(`brasquel.PsdCheck`).",
          .methods = {reader<PsdCheck, kMaxRelErrorU>(), reader<PsdCheck, kMaxRelErrorW>(),
                      reader<PsdCheck, kVarianceRatioU>(), reader<PsdCheck, kVarianceRatioW>()}};
}

// Python passes seed, dt, n_steps, but the engine takes seed, n_steps, dt. Because dt is a double
// and n_steps an integer, swapping them in the call would still compile through implicit
// conversions.
Ref synthesize_wind(const Borrowed<StochasticWindField>& field, std::uint64_t seed, double dt,
                    std::uint64_t n_steps) {
  // The engine's result is moved into a new WindHistories instance of this module's class.
  return make_instance(wind_histories_class(),
                       wind_call([&] { return wind::synthesize_wind(*field, seed, n_steps, dt); }));
}
constexpr Method kSynthesizeWind{
    Sig{"synthesize_wind", instance<StochasticWindField, stochastic_wind_field_class>("field"), u64("seed"),
        f64("dt"), u64("n_steps")},
    &synthesize_wind,
    "Correlated u and w histories at the field's stations, `n_steps` samples of `dt`, deterministic\n"
    "in `seed`. Returns `WindHistories`."};

Ref periodogram(const std::vector<double>& x, double dt) {
  // Each (frequency, density) pair from the engine becomes a two-float tuple in a list, in the
  // engine's order.
  return values::list_of(wind::periodogram(x, dt), [](const std::pair<double, double>& point) {
    return values::tuple(values::f64(point.first), values::f64(point.second));
  });
}
constexpr Method kPeriodogram{Sig{"periodogram", arg("x", convert::f64_list), f64("dt")}, &periodogram,
                              "One-sided (f, S) pairs of `x` sampled at `dt` by a fast transform; [] for no\n"
                              "samples or a bad `dt`."};

// Both borrowed objects are dereferenced for the engine call, and the result is wrapped as a
// PsdCheck instance.
Ref check_synthesized_psd(const Borrowed<WindHistories>& hist, const Borrowed<StochasticWindField>& field) {
  return make_instance(psd_check_class(), wind_call([&] { return wind::check_synthesized_psd(*hist, *field); }));
}
constexpr Method kCheckSynthesizedPsd{
    Sig{"check_synthesized_psd", instance<WindHistories, wind_histories_class>("hist"),
        instance<StochasticWindField, stochastic_wind_field_class>("field")},
    &check_synthesized_psd,
    "Target and estimated u and w spectra of every station at the synthesis frequencies. Returns\n"
    "`PsdCheck`."};

}  // namespace

// These accessors also appear inside instance<...> argument specs above. That is how
// synthesize_wind and check_synthesized_psd recognise their StochasticWindField and WindHistories
// arguments.
ClassDef& stochastic_wind_field_class() { return class_def<StochasticWindField, stochastic_wind_field_spec>(); }
ClassDef& wind_histories_class() { return class_def<WindHistories, wind_histories_spec>(); }
ClassDef& psd_check_class() { return class_def<PsdCheck, psd_check_spec>(); }

// Module-level functions, each built from one Method constant by function_def.
PyMethodDef* synthesize_wind_function() { return function_def<kSynthesizeWind>(); }
PyMethodDef* periodogram_function() { return function_def<kPeriodogram>(); }
PyMethodDef* check_synthesized_psd_function() { return function_def<kCheckSynthesizedPsd>(); }

}  // namespace brasquel
