// The Fascicule 61 road load models and the special-vehicle library as ready-made patterns, in
// tonnes, with no factor applied.
#include <string>
#include <vector>

#include "brq_analysis/fascicule61/catalogue.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/patterns.hpp"
#include "brq_py/vehicles.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace fa = brq_analysis::fascicule61;
using brq_analysis::traffic::SpecialVehicle;

// Both helpers build a pattern as an {axles, blocks} pair with one side left empty. axles_only
// serves point-load models and segments_only serves distributed-track models.
Ref axles_only(std::vector<brq_analysis::Axle> axles) { return values::pattern({std::move(axles), {}}); }
Ref segments_only(std::vector<fa::PatternSegment> segments) { return values::pattern({{}, std::move(segments)}); }

// Each axle is an (offset in m from the first axle, load in t) pair. This truck carries 6 + 12 +
// 12 = 30 t, and its rear axles sit 4.5 m and 6.0 m behind the front one.
Ref bc_truck() { return axles_only({{0.0, 6.0}, {4.5, 12.0}, {6.0, 12.0}}); }
constexpr Method kBcTruck{Sig{"bc_truck"}, &bc_truck, "One Bc truck (t): axles of 6, 12 and 12 t."};

Ref bt_tandem() { return axles_only({{0.0, 16.0}, {1.35, 16.0}}); }
constexpr Method kBtTandem{Sig{"bt_tandem"}, &bt_tandem, "One Bt tandem (t): two 16 t axles 1.35 m apart."};

Ref br_wheel() { return axles_only({{0.0, 10.0}}); }
constexpr Method kBrWheel{Sig{"br_wheel"}, &br_wheel, "The Br wheel (t): one 10 t load."};

Ref me80() { return axles_only({{0.0, 22.0}, {1.5, 22.0}}); }
constexpr Method kMe80{Sig{"me80"}, &me80, "Military Me80 (t): two 22 t axles 1.5 m apart."};

Ref me120() { return axles_only({{0.0, 33.0}, {1.8, 33.0}}); }
constexpr Method kMe120{Sig{"me120"}, &me120, "Military Me120 (t): two 33 t axles 1.8 m apart."};

// Each block is (start, length, total load), the same order custom_convoi documents. Here one 72 t
// block starts at 0 and runs 4.9 m, about 14.7 t/m.
Ref mc80() { return segments_only({{0.0, 4.9, 72.0}}); }
constexpr Method kMc80{Sig{"mc80"}, &mc80, "Military Mc80 (t): 72 t over a 4.9 m track."};

Ref mc120() { return segments_only({{0.0, 6.1, 110.0}}); }
constexpr Method kMc120{Sig{"mc120"}, &mc120, "Military Mc120 (t): 110 t over a 6.1 m track."};

// The second block starts at 19 m and the first ends at 11 m, so the two 140 t blocks are 8 m
// apart and the pattern totals 280 t. Convoy E follows the same layout: 33 − 15 leaves an 18 m
// gap, for 400 t in all.
Ref convoi_d() { return segments_only({{0.0, 11.0, 140.0}, {19.0, 11.0, 140.0}}); }
constexpr Method kConvoiD{Sig{"convoi_d"}, &convoi_d, "Exceptional convoy D (t): two 140 t blocks of 11 m."};

Ref convoi_e() { return segments_only({{0.0, 15.0, 200.0}, {33.0, 15.0, 200.0}}); }
constexpr Method kConvoiE{Sig{"convoi_e"}, &convoi_e, "Exceptional convoy E (t): two 200 t blocks of 15 m."};

Ref bc_truck_wheels() {
  // Each axle of bc_truck is split into two wheels at dy = −1 and +1, each taking half the axle
  // load: 6 t becomes 3 + 3 and 12 t becomes 6 + 6. The six wheels therefore still sum to the
  // truck's 30 t at the same dx offsets.
  return values::wheel_list({{0.0, -1.0, 3.0}, {0.0, 1.0, 3.0}, {4.5, -1.0, 6.0},
                             {4.5, 1.0, 6.0}, {6.0, -1.0, 6.0}, {6.0, 1.0, 6.0}});
}
constexpr Method kBcTruckWheels{Sig{"bc_truck_wheels"}, &bc_truck_wheels,
                                "The Bc truck's six wheels `(dx, dy, load)` (m, t)."};

Ref bt_tandem_wheels() {
  // Each 16 t tandem axle becomes two 8 t wheels at dy = ±1, keeping the 32 t total and the 1.35 m
  // spacing.
  return values::wheel_list({{0.0, -1.0, 8.0}, {0.0, 1.0, 8.0}, {1.35, -1.0, 8.0}, {1.35, 1.0, 8.0}});
}
constexpr Method kBtTandemWheels{Sig{"bt_tandem_wheels"}, &bt_tandem_wheels,
                                 "The Bt tandem's four wheels `(dx, dy, load)` (m, t)."};

// The pattern is built entirely by fa::bc_convoy. The 10.5 in the signature is only the default
// that Python callers get when they omit the argument.
Ref bc_convoy(double front_axle_distance) { return values::pattern(fa::bc_convoy(front_axle_distance)); }
constexpr Method kBcConvoy{Sig{"bc_convoy", f64("front_axle_distance", 10.5)}, &bc_convoy,
                           "Two Bc trucks, the second's front axle `front_axle_distance` behind the first's\n"
                           "(at least 10.5 m)."};

// Drops every character found in `dropped` and upper-cases ASCII a–z only; any other byte passes
// through unchanged. For example, with dropped "." the name "d3.f1" becomes "D3F1".
std::string ascii_upper_without(const std::string& name, std::string_view dropped) {
  std::string out;
  for (char c : name) {
    if (dropped.find(c) != std::string_view::npos) continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

Ref convoi_type(const std::string& name) {
  // Only dots are dropped here, so "D3_F1" or "D3 F1" reaches the error, although
  // special_vehicle_named accepts both. D2F1 comes from the special-vehicle library; the other
  // types come from the fascicule61 catalogue functions.
  const std::string key = ascii_upper_without(name, ".");
  if (key == "C2") return values::pattern(fa::cv_c2());
  if (key == "D2F1") return values::pattern(SpecialVehicle::pattern(SpecialVehicle::D2F1));
  if (key == "D3F1") return values::pattern(fa::cv_d3f1());
  if (key == "D3F2") return values::pattern(fa::cv_d3f2());
  if (key == "E2F1") return values::pattern(fa::cv_e2f1());
  if (key == "E3F1") return values::pattern(fa::cv_e3f1());
  if (key == "E3F2") return values::pattern(fa::cv_e3f2());
  // The message shows the normalised key, not the caller's raw text.
  throw TextError(brq_model::fmt("unknown convoy-type '{}' (expected C2/D2F1/D3F1/D3F2/E2F1/E3F1/E3F2)", key));
}
constexpr Method kConvoiType{Sig{"convoi_type", str("name")}, &convoi_type,
                             "The nominal pattern (t) of an exceptional convoy type: C2, D2F1, D3F1, D3F2,\n"
                             "E2F1, E3F1 or E3F2 (dots ignored). The characteristic one is this times\n"
                             "`EXCEPTIONAL_CONVOY_FACTOR`."};

Ref special_vehicle_pattern(const std::string& name) {
  // The name is resolved first, so an unknown vehicle throws TextError before any pattern is
  // built.
  const fa::ConvoyPattern pattern = SpecialVehicle::pattern(special_vehicle_named(name));
  // The reported total adds the axle loads to the block totals. For example, axles of 6, 12 and 12
  // t plus one 72 t block give 102 t.
  double axles = 0.0;
  for (const auto& axle : pattern.axles) axles += axle.second;
  double segments = 0.0;
  for (const auto& segment : pattern.segments) segments += segment.total;
  return values::tuple(values::axle_list(pattern.axles), values::segment_list(pattern.segments),
                       values::f64(axles + segments));
}
constexpr Method kSpecialVehiclePattern{
    Sig{"special_vehicle_pattern", str("name")}, &special_vehicle_pattern,
    "`(axles, blocks, total_t)` of a special vehicle of the LM3 library (C1, C2, D2F1, D3F1, D3F2,\n"
    "E2F1, E3F1, E3F2, VS_48_GRUE), in tonnes."};

Ref custom_convoi(const std::vector<brq_analysis::Axle>& axles, const std::vector<fa::PatternSegment>& blocks) {
  // No check is made here; the axle_list and segment_list converters in the signature do all the
  // parsing. The lists are rebuilt as new Python lists, not handed back as given.
  return values::tuple(values::axle_list(axles), values::segment_list(blocks));
}
constexpr Method kCustomConvoi{Sig{"custom_convoi", arg("axles", convert::axle_list), arg("blocks", convert::segment_list)},
                               &custom_convoi,
                               "The pattern `(axles, blocks)` of the given `(offset, load)` axles and\n"
                               "`(start, length, total)` blocks, as new lists of floats."};

}  // namespace

SpecialVehicle special_vehicle_named(const std::string& name) {
  // Dots, underscores and spaces are all dropped, so "VS_48_GRUE", "vs 48 grue" and "VS.48.GRUE"
  // all become "VS48GRUE". The table accepts that key and two shorter aliases for the same
  // vehicle.
  const std::string key = ascii_upper_without(name, "._ ");
  static constexpr std::pair<const char*, SpecialVehicle::Value> kLibrary[] = {
      {"C1", SpecialVehicle::C1},         {"C2", SpecialVehicle::C2},         {"D2F1", SpecialVehicle::D2F1},
      {"D3F1", SpecialVehicle::D3F1},     {"D3F2", SpecialVehicle::D3F2},     {"E2F1", SpecialVehicle::E2F1},
      {"E3F1", SpecialVehicle::E3F1},     {"E3F2", SpecialVehicle::E3F2},     {"VS48", SpecialVehicle::VS_48_GRUE},
      {"GRUE48", SpecialVehicle::VS_48_GRUE}, {"VS48GRUE", SpecialVehicle::VS_48_GRUE}};
  // Linear scan, returning on the first equal key. Each key appears once, so order does not change
  // the result.
  for (const auto& [word, vehicle] : kLibrary) {
    if (key == word) return vehicle;
  }
  // There is no fallback vehicle; any unmatched key throws, and the message shows the key after
  // normalisation.
  throw TextError(brq_model::fmt("unknown LM3 special vehicle '{}'; expected one of "
                                 "C1/C2/D2F1/D3F1/D3F2/E2F1/E3F1/E3F2/VS_48_GRUE (the vehicle is required - no "
                                 "default, D-7)",
                                 key));
}

// Each exported accessor hands the module the PyMethodDef that function_def builds for one
// constant Method above.
PyMethodDef* bc_truck_function() { return function_def<kBcTruck>(); }
PyMethodDef* bc_convoy_function() { return function_def<kBcConvoy>(); }
PyMethodDef* bc_truck_wheels_function() { return function_def<kBcTruckWheels>(); }
PyMethodDef* br_wheel_function() { return function_def<kBrWheel>(); }
PyMethodDef* bt_tandem_function() { return function_def<kBtTandem>(); }
PyMethodDef* bt_tandem_wheels_function() { return function_def<kBtTandemWheels>(); }
PyMethodDef* mc80_function() { return function_def<kMc80>(); }
PyMethodDef* mc120_function() { return function_def<kMc120>(); }
PyMethodDef* me80_function() { return function_def<kMe80>(); }
PyMethodDef* me120_function() { return function_def<kMe120>(); }
PyMethodDef* convoi_d_function() { return function_def<kConvoiD>(); }
PyMethodDef* convoi_e_function() { return function_def<kConvoiE>(); }
PyMethodDef* convoi_type_function() { return function_def<kConvoiType>(); }
PyMethodDef* special_vehicle_pattern_function() { return function_def<kSpecialVehiclePattern>(); }
PyMethodDef* custom_convoi_function() { return function_def<kCustomConvoi>(); }

}  // namespace brasquel
