// The texts of the road-traffic errors.
#include "brq_analysis/traffic/traffic_error.hpp"

#include <cmath>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::traffic {

namespace {

// Suffix appended to the messages of empty_convoy, two_dimensional_lane_mode and
// remanence_fraction. It marks those conditions as raised errors rather than quiet zero results.
constexpr std::string_view kNoSilence = "(diagnostics, not silence - docs/23 s.6)";

// Gives the word printed in the a1 cell message for a bridge class. The switch covers the three
// enumerators, so the "?" fallback only answers a value outside them, such as one cast from an
// integer.
const char* bridge_class_name(BridgeClass c) {
  switch (c) {
    case BridgeClass::Premiere:
      return "Premiere";
    case BridgeClass::Deuxieme:
      return "Deuxieme";
    case BridgeClass::Troisieme:
      return "Troisieme";
  }
  return "?";
}

}  // namespace

// Error for a chargeable width that is not finite or not positive. The width is passed to
// brq_model::fmt as received, so the offending value shows in the text.
TrafficError TrafficError::chargeable_width(double width) {
  return TrafficError(ChargeableWidth,
                      brq_model::fmt("carriageway chargeable width = {} m must be finite and > 0 "
                                     "(Fascicule 61 Titre II Art. 2.1)",
                                     width));
}

// Uses the same ChargeableWidth kind as chargeable_width. A caller that must tell the two apart
// has to read the text, not the kind.
TrafficError TrafficError::too_many_lanes(double width, std::uint64_t limit) {
  return TrafficError(ChargeableWidth, brq_model::fmt("carriageway chargeable width = {} m gives more than {} "
                                                      "lanes (Fascicule 61 Titre II Art. 2.2)",
                                                      width, limit));
}

// The format arguments run given, width, derived, which differs from the parameter order. For
// example, width 7.5 with derived 2 and given 3 reads "lane count 3 contradicts ... a chargeable
// width of 7.5 m yields 2 lane(s)".
TrafficError TrafficError::lane_count(double width, std::uint64_t derived, std::uint64_t given) {
  return TrafficError(LaneCount,
                      brq_model::fmt("lane count {} contradicts Fascicule 61 Titre II Art. 2.2: a chargeable "
                                     "width of {} m yields {} lane(s) (n = floor(width/3), with 5..6 m -> 2); "
                                     "the count is derived, not chosen",
                                     given, width, derived));
}

// The class is printed through bridge_class_name, so the message shows a word rather than the
// enumerator's number.
TrafficError TrafficError::a1_cell(BridgeClass bridge_class, std::uint64_t lanes) {
  return TrafficError(A1Cell, brq_model::fmt("Fascicule 61 Titre II Art. 4.21 a1 has no cell for class {} with {} "
                                             "loaded lane(s) (empty cell - excluded by the class definition)",
                                             bridge_class_name(bridge_class), lanes));
}

// Generic error for a load system without bundled data. lm1_class_3 reuses it, so both report the
// NoHeldData kind.
TrafficError TrafficError::no_held_data(std::string_view system, std::string_view source) {
  return TrafficError(NoHeldData, brq_model::fmt("traffic load system '{}' has no bundled primary data; supply it "
                                                 "explicitly per {} (no numbers from memory)",
                                                 system, source));
}

// Raised by check_weights when the count of supplied weights differs from the lane count.
TrafficError TrafficError::weight_length(std::uint64_t supplied, std::uint64_t lanes) {
  return TrafficError(WeightLength,
                      brq_model::fmt("transverse weight vector has {} entries but the carriageway has {} lane(s)",
                                     supplied, lanes));
}

// The lane number is 1-based, because check_weights passes i + 1.
TrafficError TrafficError::lane_weight(std::uint64_t lane, double weight) {
  return TrafficError(LaneWeight, brq_model::fmt("transverse weight of lane {} must be finite (got {})", lane, weight));
}

// The length is checked before the values, so a vector of the wrong size is reported by its size
// even when it also holds non-finite entries. After that, the first non-finite entry throws. For
// example, {1.0, NaN, inf} for 3 lanes throws lane_weight(2, NaN). An empty vector passes when
// lanes is 0.
void TrafficError::check_weights(const std::vector<double>& weights, std::uint64_t lanes) {
  if (weights.size() != lanes) throw weight_length(weights.size(), lanes);
  for (std::size_t i = 0; i < weights.size(); ++i)
    if (!std::isfinite(weights[i])) throw lane_weight(i + 1, weights[i]);
}

// smallest_lane fills two placeholders: once as the lane size and once as the lower bound of the
// carriageway width.
TrafficError TrafficError::roulable_width(double width, double smallest_lane) {
  return TrafficError(RoulableWidth,
                      brq_model::fmt("EN 1991-2 carriageway roulable width = {} m is below the smallest notional "
                                     "lane ({} m): outside the EC1-2 Table 4.1 / NA Tableau 1-1 domain (a road "
                                     "carriageway is >= {} m)",
                                     width, smallest_lane, smallest_lane));
}

// count is the number of VS lanes that was given; this error means it was not exactly one.
TrafficError TrafficError::lm3_lanes(std::uint64_t count) {
  return TrafficError(
      Lm3Lanes,
      brq_model::fmt("EN 1991-2 LM3 was given {} designated VS lanes on the longitudinal-IL path (lm3/lm3_custom), "
                     "which has no transverse load path and cannot distribute one convoy across lanes without "
                     "double-counting it; spread the single special vehicle across the lanes it spans with "
                     "lm3_surface (place its real wheel footprint on a 2-D InfluenceSurface), or supply exactly "
                     "one VS lane here",
                     count));
}

// Thrown for a loaded length that is negative or not finite; the value is printed as received.
TrafficError TrafficError::length_law(double loaded_length) {
  return TrafficError(LengthLaw,
                      brq_model::fmt("length law evaluated at loaded length L = {} m: L must be finite and >= 0 "
                                     "(it is a sum of influence-line zone lengths, Fascicule 61 Titre II Art. 4.3)",
                                     loaded_length));
}

// Takes no arguments. The message always carries the kNoSilence suffix.
TrafficError TrafficError::empty_convoy() {
  return TrafficError(EmptyConvoy,
                      brq_model::fmt("convoy lowered to a pattern with no load (no vehicles, or vehicles with no "
                                     "wheels): an empty convoy would silently return a zero effect {}",
                                     kNoSilence));
}

// mode names the lane mode and reason states the missing 2-D requirement; both are inserted
// verbatim.
TrafficError TrafficError::two_dimensional_lane_mode(std::string_view mode, std::string_view reason) {
  return TrafficError(TwoDimensionalLaneMode,
                      brq_model::fmt("lane mode '{}' needs a genuine 2-D transverse load path ({}) that the v1 "
                                     "longitudinal-IL + supplied-transverse-weight substrate cannot place; drive a "
                                     "2-D InfluenceSurface directly {}",
                                     mode, reason, kNoSilence));
}

// Fills the message in the order scheme, files, table, which differs from the parameter order.
TrafficError TrafficError::degressivity_cell(std::uint64_t files, std::string_view scheme, std::string_view table) {
  return TrafficError(DegressivityCell,
                      brq_model::fmt("transverse-degressivity scheme '{}' has no held coefficient for {} loaded "
                                     "file(s) ({}): the table cell is empty (excluded by the class definition) - "
                                     "no number from memory (docs/23 s.6)",
                                     scheme, files, table));
}

// Used for a residual fraction outside [0, 1] or not finite. Both bounds are inclusive in the
// text.
TrafficError TrafficError::remanence_fraction(double fraction) {
  return TrafficError(RemanenceFraction,
                      brq_model::fmt("remanence residual fraction = {} is outside the physical [0, 1] range (0 = "
                                     "no carry-over, 1 = full prior effect retained); supply a finite fraction in "
                                     "[0, 1] {}",
                                     fraction, kNoSilence));
}

// most is the upper bound on the lane count. The lower bound of 1 is fixed in the text.
TrafficError TrafficError::lane_placement(std::uint64_t most, double chargeable_width, std::uint64_t lanes) {
  return TrafficError(LanePlacement,
                      brq_model::fmt("lane placement needs between 1 and {} lanes, but the carriageway (chargeable "
                                     "width {} m) has {}",
                                     most, chargeable_width, lanes));
}

// Delegates to no_held_data, so this case carries the NoHeldData kind and no kind of its own.
TrafficError TrafficError::lm1_class_3() {
  return no_held_data("EN 1991-2 LM1 class 3",
                      "the legacy reference lists class-3 alpha factors only as 'per the legacy .par file' (not in "
                      "the held primary source); supply alpha_Q/alpha_q/beta explicitly via EurocodeAlpha");
}

}  // namespace brq_analysis::traffic
