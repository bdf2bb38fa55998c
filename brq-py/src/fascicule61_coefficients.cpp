// The Fascicule 61 Titre II coefficients and laws: bc (the engine's degressivity table), bt, the
// lane load A(l), the system A intensity and the dynamic amplification.
#include <algorithm>
#include <cmath>
#include <optional>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/degressivity.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/vehicles.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::traffic::BridgeClass;
using brq_analysis::traffic::TrafficError;

// Class 1, 2, 3 columns; nullopt marks a cell the class excludes.
using ClassRow = std::array<std::optional<double>, 3>;

std::size_t column(BridgeClass bridge_class) { return static_cast<std::size_t>(bridge_class); }

Ref coef_bc(std::uint8_t class_number, std::uint64_t files) {
  return values::opt_f64(brq_analysis::traffic::fasc61_bc(bridge_class_of(class_number), files));
}
constexpr Method kCoefBc{Sig{"coef_bc", u8("class"), u64("files")}, &coef_bc,
                         "Fascicule 61 coefficient bc for `files` loaded files on a bridge of `class` 1, 2\n"
                         "or 3; None where the class excludes the count."};

// bt (art. 5.42).
Ref coef_bt(std::uint8_t class_number) {
  static constexpr ClassRow kRow = {1.0, 0.9, std::nullopt};
  return values::opt_f64(kRow[column(bridge_class_of(class_number))]);
}
constexpr Method kCoefBt{Sig{"coef_bt", u8("class")}, &coef_bt,
                         "Fascicule 61 coefficient bt of a bridge of `class` 1, 2 or 3; None for class 3."};

double lane_load(double loaded_length) { return 36.0 / (loaded_length + 12.0) + 0.23; }

Ref al_magnitude(double loaded_length) { return values::f64(lane_load(loaded_length)); }
constexpr Method kAlMagnitude{Sig{"al_magnitude", f64("loaded_length")}, &al_magnitude,
                              "The system A lane load A(l) = 0.23 + 36/(l + 12) (t/m\u00b2)."};

Ref system_a_intensity(std::uint8_t class_number, std::uint64_t loaded_lanes, double loaded_length,
                       double lane_width) {
  const BridgeClass bridge_class = bridge_class_of(class_number);
  const std::optional<double> a1 = brq_analysis::traffic::fasc61_a1(bridge_class, loaded_lanes);
  if (!a1) throw TrafficError::a1_cell(bridge_class, loaded_lanes);
  if (!std::isfinite(loaded_length) || loaded_length < 0.0) throw TrafficError::length_law(loaded_length);
  if (!std::isfinite(lane_width) || lane_width < 0.0) {
    throw TextError(brq_model::fmt("lane width = {} m must be finite and >= 0", lane_width));
  }
  static constexpr double kV0[] = {3.5, 3.0, 2.75};
  const double a2 = lane_width > 0.0 ? kV0[column(bridge_class)] / lane_width : 0.0;
  // The floor is the (400 - 0.2 l) kg/m² of art. 4.21/4.22, applied before a2.
  return values::f64(std::max(*a1 * lane_load(loaded_length), 0.4 - 0.0002 * loaded_length) * a2);
}
constexpr Method kSystemAIntensity{
    Sig{"system_a_intensity", u8("class"), u64("loaded_lanes"), f64("loaded_length"), f64("lane_width")},
    &system_a_intensity,
    "System A intensity (t/m\u00b2): max(a1\u00b7A(l), 0.4 - 0.0002\u00b7l)\u00b7a2 for `loaded_lanes` lanes of\n"
    "width `lane_width` loaded over `loaded_length` on a bridge of `class` 1, 2 or 3."};

// δ = 1 + 0.4/(1 + 0.2 L) + 0.6/(1 + 4 G/S) (art. 5.5); no live load, no second term.
Ref coef_majoration_dynamique(double span_l, double dead_g, double live_s) {
  const double live_term = live_s <= 0.0 ? 0.0 : 0.6 / (1.0 + 4.0 * dead_g / live_s);
  return values::f64(1.0 + 0.4 / (1.0 + 0.2 * span_l) + live_term);
}
constexpr Method kCoefMajorationDynamique{
    Sig{"coef_majoration_dynamique", f64("span_l"), f64("dead_g"), f64("live_s")}, &coef_majoration_dynamique,
    "Fascicule 61 dynamic amplification \u03b4 of a span `span_l` with dead load `dead_g` and live\n"
    "load `live_s`; no cap."};

}  // namespace

BridgeClass bridge_class_of(std::uint8_t number) {
  if (number < 1 || number > 3) {
    throw TextError(brq_model::fmt("bridge class must be 1, 2 or 3 (got {})", static_cast<int>(number)));
  }
  return static_cast<BridgeClass>(number - 1);
}

PyMethodDef* coef_bc_function() { return function_def<kCoefBc>(); }
PyMethodDef* coef_bt_function() { return function_def<kCoefBt>(); }
PyMethodDef* al_magnitude_function() { return function_def<kAlMagnitude>(); }
PyMethodDef* system_a_intensity_function() { return function_def<kSystemAIntensity>(); }
PyMethodDef* coef_majoration_dynamique_function() { return function_def<kCoefMajorationDynamique>(); }

}  // namespace brasquel
