// `WindSpectralResult` and `WindTimeResult`: the per-DOF statistics of the spectral and temporal
// wind responses, addressed by (node, comp). An unknown node or a comp of 6 or more gives None.
#include <cstdint>
#include <optional>
#include <vector>

#include "brq_analysis/wind/buffeting.hpp"
#include "brq_analysis/wind/temporal.hpp"
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace wind = brq_analysis::wind;
using wind::WindSpectralResult;
using wind::WindTimeResult;

// The DOF index position(node)·6 + comp, absent outside the result.
template <typename Result>
std::optional<std::size_t> dof(const Result& result, std::int64_t node, std::uint64_t comp) {
  const auto found = result.node_index.find(node);
  if (comp >= result.dofs_per_node || found == result.node_index.end()) return std::nullopt;
  return found->second * result.dofs_per_node + static_cast<std::size_t>(comp);
}

// One per-DOF list of a result as a float, or None.
template <typename Result, std::vector<double> Result::*List>
Ref value_at(const Result& self, std::int64_t node, std::uint64_t comp) {
  const std::optional<std::size_t> k = dof(self, node, comp);
  return k ? values::f64((self.*List)[*k]) : none();
}

// Two per-DOF lists of a result as a (first, second) tuple, or None.
template <typename Result, std::vector<double> Result::*First, std::vector<double> Result::*Second>
Ref pair_at(const Result& self, std::int64_t node, std::uint64_t comp) {
  const std::optional<std::size_t> k = dof(self, node, comp);
  return k ? values::tuple(values::f64((self.*First)[*k]), values::f64((self.*Second)[*k])) : none();
}

Ref spectral_frequencies(const WindSpectralResult& self) { return values::f64_list(self.frequencies); }

Ref psd_at(const WindSpectralResult& self, std::int64_t node, std::uint64_t comp) {
  const std::optional<std::vector<double>> psd = WindSpectralResult::psd_at(self, node, comp);
  return psd ? values::f64_list(*psd) : none();
}

constexpr Method kPsdAt{Sig{"psd_at", i64("node"), u64("comp")}, &psd_at,
                        "Response PSD of the DOF at every frequency, or None."};
constexpr Method kSpectralRmsAt{Sig{"rms_at", i64("node"), u64("comp")},
                                &value_at<WindSpectralResult, &WindSpectralResult::rms>,
                                "Standard deviation σ of the fluctuating response, or None."};
constexpr Method kSpectralMeanAt{Sig{"mean_at", i64("node"), u64("comp")},
                                 &value_at<WindSpectralResult, &WindSpectralResult::mean>,
                                 "Static response to the mean wind, or None."};
constexpr Method kPeakAt{Sig{"peak_at", i64("node"), u64("comp")},
                         &value_at<WindSpectralResult, &WindSpectralResult::peak_fluct>, "Peak g·σ, or None."};
constexpr Method kPeakFactorAt{Sig{"peak_factor_at", i64("node"), u64("comp")},
                               &value_at<WindSpectralResult, &WindSpectralResult::peak_factor>,
                               "Gust peak factor g, or None."};
constexpr Method kSpectralExtremesAt{
    Sig{"extremes_at", i64("node"), u64("comp")},
    &pair_at<WindSpectralResult, &WindSpectralResult::min, &WindSpectralResult::max>,
    "(mean − g·σ, mean + g·σ), or None."};

ClassSpec wind_spectral_result_spec() {
  return {.name = "WindSpectralResult",
          .doc = "Frequency-domain buffeting response: mean, PSD, σ, peak factor and extremes of every DOF\n"
                 "(`brasquel.WindSpectralResult`).",
          .methods = {reader<WindSpectralResult, kPsdAt>(), reader<WindSpectralResult, kSpectralRmsAt>(),
                      reader<WindSpectralResult, kSpectralMeanAt>(), reader<WindSpectralResult, kPeakAt>(),
                      reader<WindSpectralResult, kPeakFactorAt>(), reader<WindSpectralResult, kSpectralExtremesAt>()},
          .getters = {property<WindSpectralResult, spectral_frequencies>("frequencies", "The frequency grid (Hz).")}};
}

Ref time_dt(const WindTimeResult& self) { return values::f64(self.dt); }
Ref time_steps(const WindTimeResult& self) { return values::u64(self.n_steps); }

constexpr Method kTimeMeanAt{Sig{"mean_at", i64("node"), u64("comp")}, &value_at<WindTimeResult, &WindTimeResult::mean>,
                             "Static response to the mean wind, or None."};
constexpr Method kTimeRmsAt{Sig{"rms_at", i64("node"), u64("comp")}, &value_at<WindTimeResult, &WindTimeResult::rms>,
                            "Standard deviation of the dynamic response about its time average, or None."};
constexpr Method kTimeExtremesAt{Sig{"extremes_at", i64("node"), u64("comp")},
                                 &pair_at<WindTimeResult, &WindTimeResult::min, &WindTimeResult::max>,
                                 "(mean + fluctuation min, mean + fluctuation max), or None."};
constexpr Method kFluctRangeAt{Sig{"fluct_range_at", i64("node"), u64("comp")},
                               &pair_at<WindTimeResult, &WindTimeResult::fluct_min, &WindTimeResult::fluct_max>,
                               "(smallest, largest) value of the dynamic response, or None."};

ClassSpec wind_time_result_spec() {
  return {.name = "WindTimeResult",
          .doc = "Time-domain wind response statistics of every DOF (`brasquel.WindTimeResult`).",
          .methods = {reader<WindTimeResult, kTimeMeanAt>(), reader<WindTimeResult, kTimeRmsAt>(),
                      reader<WindTimeResult, kTimeExtremesAt>(), reader<WindTimeResult, kFluctRangeAt>()},
          .getters = {property<WindTimeResult, time_dt>("dt", "Time step (s)."),
                      property<WindTimeResult, time_steps>("n_steps", "Number of time steps.")}};
}

}  // namespace

ClassDef& wind_spectral_result_class() { return class_def<WindSpectralResult, wind_spectral_result_spec>(); }
ClassDef& wind_time_result_class() { return class_def<WindTimeResult, wind_time_result_spec>(); }

}  // namespace brasquel
