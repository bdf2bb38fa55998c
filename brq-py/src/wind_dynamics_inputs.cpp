// `TemporalWindOptions`, `FlutterSweep` and `FlutterResult`: the options of the temporal wind
// response, the speed range of the flutter search and its answer.
#include <cstdint>
#include <string>

#include "brq_analysis/wind/flutter.hpp"
#include "brq_analysis/wind/temporal.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace wind = brq_analysis::wind;
using wind::FlutterResult;
using wind::FlutterSweep;
using wind::TemporalWindOptions;

TemporalWindOptions make_options(double n_up, std::uint64_t n_freq, double rayleigh_alpha, double rayleigh_beta,
                                 const std::string& integrator) {
  return TemporalWindOptions{rayleigh_alpha, rayleigh_beta, n_up, n_freq, integrator_word(integrator)};
}
constexpr Method kTemporalWindOptionsNew{
    Sig{"TemporalWindOptions", f64("n_up"), u64("n_freq"), f64("rayleigh_alpha"), f64("rayleigh_beta"),
        str("integrator", "average")},
    &make_options};

ClassSpec temporal_wind_options_spec() {
  return {.name = "TemporalWindOptions",
          .doc = "Synthesis cut-off and frequency count, Rayleigh damping C = alpha·M + beta·K and the\n"
                 "integrator ('average', 'linear' or 'hht:<alpha>') of `Model.temporal_wind`.",
          .init = constructor<TemporalWindOptions, kTemporalWindOptionsNew>()};
}

FlutterSweep make_sweep(double u_min, double u_max, std::uint64_t n_intervals) {
  return FlutterSweep{u_min, u_max, n_intervals};
}
constexpr Method kFlutterSweepNew{Sig{"FlutterSweep", f64("u_min"), f64("u_max"), u64("n_intervals")},
                                  &make_sweep};

ClassSpec flutter_sweep_spec() {
  return {.name = "FlutterSweep",
          .doc = "The wind-speed range of the flutter search, in `n_intervals` equal steps.",
          .init = constructor<FlutterSweep, kFlutterSweepNew>()};
}

Ref u_cr(const FlutterResult& self) { return values::f64(self.u_cr); }
Ref omega(const FlutterResult& self) { return values::f64(self.omega); }
Ref freq(const FlutterResult& self) { return values::f64(self.freq); }
Ref mode(const FlutterResult& self) { return values::u64(self.mode); }
Ref damping_ratio(const FlutterResult& self) { return values::f64(self.damping_ratio); }

ClassSpec flutter_result_spec() {
  return {.name = "FlutterResult",
          .doc = "Critical flutter speed and the critical coupled mode (`brasquel.FlutterResult`).",
          .getters = {property<FlutterResult, u_cr>("u_cr", "Critical flutter wind speed (m/s)."),
                      property<FlutterResult, omega>("omega", "Circular frequency of the critical mode (rad/s)."),
                      property<FlutterResult, freq>("freq", "omega / 2π (Hz)."),
                      property<FlutterResult, mode>("mode", "Index of the critical mode in the modal basis."),
                      property<FlutterResult, damping_ratio>("damping_ratio",
                                                             "Damping ratio of the critical mode at u_cr.")}};
}

}  // namespace

ClassDef& temporal_wind_options_class() { return class_def<TemporalWindOptions, temporal_wind_options_spec>(); }
ClassDef& flutter_sweep_class() { return class_def<FlutterSweep, flutter_sweep_spec>(); }
ClassDef& flutter_result_class() { return class_def<FlutterResult, flutter_result_spec>(); }

}  // namespace brasquel
