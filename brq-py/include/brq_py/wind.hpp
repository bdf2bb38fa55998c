// The wind side of the module: the input classes (profiles, turbulence laws, aerodynamic sections
// and derivatives, the mean-wind field, wind points, frequency grids, turbulence fields), the
// spectrum-word reader, the dense-matrix conversion and the module functions built on them.
// Each class holds its engine record; engine errors reach Python as bare ValueError texts.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "brq_analysis/wind/aero.hpp"
#include "brq_analysis/wind/dense.hpp"
#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_analysis/wind/wind_field.hpp"
#include "brq_py/classes.hpp"
#include "brq_py/engine_errors.hpp"

namespace brasquel {

ClassDef& wind_profile_class();      // holds a brq_analysis::wind::WindProfile
ClassDef& turbulence_class();        // holds a brq_analysis::wind::Turbulence
ClassDef& aero_section_class();      // holds a brq_analysis::wind::AeroSection
ClassDef& aero_derivatives_class();  // holds a brq_analysis::wind::AeroDerivatives
ClassDef& wind_field_class();        // holds a brq_analysis::wind::WindField
ClassDef& wind_point_class();        // holds a brq_analysis::wind::WindPoint
ClassDef& frequency_grid_class();    // holds a brq_analysis::wind::FrequencyGrid
ClassDef& turbulence_field_class();  // holds a brq_analysis::wind::TurbulenceField
ClassDef& buffeting_station_class();       // holds a brq_analysis::wind::BuffetingStation
ClassDef& stochastic_wind_field_class();   // holds a brq_analysis::wind::StochasticWindField
ClassDef& wind_histories_class();          // holds a brq_analysis::wind::WindHistories
ClassDef& psd_check_class();               // holds a brq_analysis::wind::PsdCheck
ClassDef& wind_spectral_result_class();    // holds a brq_analysis::wind::WindSpectralResult
ClassDef& wind_time_result_class();        // holds a brq_analysis::wind::WindTimeResult
ClassDef& temporal_wind_options_class();   // holds a brq_analysis::wind::TemporalWindOptions
ClassDef& flutter_sweep_class();           // holds a brq_analysis::wind::FlutterSweep
ClassDef& flutter_result_class();          // holds a brq_analysis::wind::FlutterResult

// Kaimal or von Kármán from a word compared folded (ASCII-lowercased, spaces, hyphens and
// underscores dropped); TextError "unknown spectrum '{}' (use 'kaimal' or 'von_karman')" quoting
// the folded word.
brq_analysis::wind::TurbulenceSpectrum spectrum_word(const std::string& word);

// A dense matrix as a list of rows, each a list of floats; 0 × 0 is the empty list.
Ref mat_to_rows(const brq_analysis::wind::DenseMatrix& matrix);

// The result of `run`, a wind error turned into its bare ValueError text by `Convert`.
template <TextError (*Convert)(const std::exception&) = verr, typename Run>
auto wind_call(Run&& run) -> decltype(run()) {
  try {
    return run();
  } catch (const brq_analysis::wind::WindError& error) {
    throw Convert(error);
  }
}

namespace convert {
// A list (any sequence but a str) of WindPoint objects, each copied under shared access.
std::vector<brq_analysis::wind::WindPoint> wind_points(PyObject* object);
}  // namespace convert

PyMethodDef* wind_profile_log_function();
PyMethodDef* wind_profile_power_function();
PyMethodDef* wind_profile_en1991_function();
PyMethodDef* turbulence_constant_function();
PyMethodDef* turbulence_en1991_function();
PyMethodDef* aero_section_constant_function();
PyMethodDef* aero_section_table_function();
PyMethodDef* wind_frame_function();
PyMethodDef* auto_spectrum_function();
PyMethodDef* davenport_coherence_function();
PyMethodDef* cross_spectral_velocity_function();
PyMethodDef* buffeting_force_map_function();
PyMethodDef* force_cross_psd_function();
PyMethodDef* buffeting_force_psd_function();
PyMethodDef* synthesize_wind_function();
PyMethodDef* periodogram_function();
PyMethodDef* check_synthesized_psd_function();

}  // namespace brasquel
