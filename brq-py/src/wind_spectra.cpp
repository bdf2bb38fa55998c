// Velocity spectra, Davenport coherence and the cross-spectral velocity matrix as module
// functions, and the dense matrix as nested lists.
#include <ranges>
#include <span>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace wind = brq_analysis::wind;

// Lowercased only: no trimming, separators kept.
wind::VelocityComponent component_word(const std::string& word) {
  // The word is matched only after lowercasing, so "U" and "u" both give U, but " u" or "u," reach
  // the throw. The message quotes the lowercased word, not the text the caller passed.
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "u") return wind::VelocityComponent::U;
  if (lower == "v") return wind::VelocityComponent::V;
  if (lower == "w") return wind::VelocityComponent::W;
  throw TextError(brq_model::fmt("unknown velocity component '{}' (use 'u', 'v' or 'w')", lower));
}

// Both words are parsed before the engine runs, so an unknown spectrum or component name raises
// TextError and the engine is never called.
Ref auto_spectrum(const std::string& spectrum, const std::string& component, double n, double u, double sigma,
                  double l_x) {
  const wind::TurbulenceSpectrum model = spectrum_word(spectrum);
  const wind::VelocityComponent c = component_word(component);
  // The lambda captures the parsed model and component by reference and runs inside wind_call,
  // which is the one path this file uses for every engine call.
  return values::f64(wind_call([&] { return wind::auto_spectrum(model, c, n, u, sigma, l_x); }));
}
constexpr Method kAutoSpectrum{
    Sig{"auto_spectrum", str("spectrum"), str("component"), f64("n"), f64("u"), f64("sigma"), f64("l_x")},
    &auto_spectrum,
    "One-sided auto-spectrum S(n) of velocity component `component` (u, v or w), carrying the\n"
    "variance sigma²; v is 0."};

// A direct pass-through with no checks of its own: any limits on the arguments come from the
// engine call run inside wind_call.
Ref davenport_coherence(double n, double dy, double dz, double u_j, double u_k, double c_y, double c_z) {
  return values::f64(wind_call([&] { return wind::davenport_coherence(n, dy, dz, u_j, u_k, c_y, c_z); }));
}
constexpr Method kDavenportCoherence{
    Sig{"davenport_coherence", f64("n"), f64("dy"), f64("dz"), f64("u_j"), f64("u_k"), f64("c_y"), f64("c_z")},
    &davenport_coherence, "exp(-2n·sqrt((c_y·dy)² + (c_z·dz)²)/(u_j + u_k))."};

Ref cross_spectral_velocity(const std::vector<wind::WindPoint>& points, const std::string& spectrum, double c_y,
                            double c_z, double n) {
  const wind::TurbulenceSpectrum model = spectrum_word(spectrum);
  // Points arrive already converted by convert::wind_points in the signature. Only the spectrum
  // word is parsed here, and the matrix goes out as nested lists through mat_to_rows.
  return mat_to_rows(wind_call([&] { return wind::cross_spectral_velocity(points, model, c_y, c_z, n); }));
}
constexpr Method kCrossSpectralVelocity{
    Sig{"cross_spectral_velocity", arg("points", convert::wind_points), str("spectrum"), f64("c_y"), f64("c_z"),
        f64("n")},
    &cross_spectral_velocity,
    "The 3N × 3N cross-spectral velocity matrix at frequency `n`, index 3p + c for point p and\n"
    "component c (u, v, w), coherence over the global Y and Z separations."};

}  // namespace

// The lists of a few thousand stations' matrix take seconds: list_of looks for Ctrl-C as it goes.
Ref mat_to_rows(const wind::DenseMatrix& matrix) {
  // Row i is the slice values[i·cols, i·cols + cols), which reads the storage as row-major. For 2
  // points the matrix is 6 × 6, and row 4 starts at index 24. A matrix with zero rows gives an
  // empty list.
  return values::list_of(std::views::iota(std::size_t{0}, matrix.rows), [&](std::size_t i) {
    return values::f64_list(std::span<const double>(matrix.values.data() + i * matrix.cols, matrix.cols));
  });
}

// Each export instantiates function_def for one Method constant, so the Python name, argument list
// and docstring all come from that constant.
PyMethodDef* auto_spectrum_function() { return function_def<kAutoSpectrum>(); }
PyMethodDef* davenport_coherence_function() { return function_def<kDavenportCoherence>(); }
PyMethodDef* cross_spectral_velocity_function() { return function_def<kCrossSpectralVelocity>(); }

}  // namespace brasquel
