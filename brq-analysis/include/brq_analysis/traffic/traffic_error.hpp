// The error of the road-traffic module; its text is the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brq_analysis::traffic {

enum class BridgeClass : std::uint8_t;

class TrafficError : public std::runtime_error {
 public:
  // Variant tags, in declaration order.
  enum Variant : std::uint8_t {
    ChargeableWidth = 0,
    LaneCount = 1,
    A1Cell = 2,
    NoHeldData = 3,
    WeightLength = 4,
    RoulableWidth = 5,
    Lm3Lanes = 6,
    LengthLaw = 7,
    EmptyConvoy = 8,
    TwoDimensionalLaneMode = 9,
    DegressivityCell = 10,
    RemanenceFraction = 11,
    LanePlacement = 12,
    LaneWeight = 13,
  };

  // A chargeable width that is not finite or not > 0.
  static TrafficError chargeable_width(double width);
  // Also a width refusal: a width so large that its lanes could not be held.
  static TrafficError too_many_lanes(double width, std::uint64_t limit);
  // A lane count (1-based `given`) that the width does not yield.
  static TrafficError lane_count(double width, std::uint64_t derived, std::uint64_t given);
  static TrafficError a1_cell(BridgeClass bridge_class, std::uint64_t lanes);
  static TrafficError no_held_data(std::string_view system, std::string_view source);
  static TrafficError weight_length(std::uint64_t supplied, std::uint64_t lanes);
  // A transverse weight that is NaN or infinite (1-based lane): it would turn the placement's
  // combination of lane effects into NaN.
  static TrafficError lane_weight(std::uint64_t lane, double weight);
  // One weight per lane, each finite: weight_length, then lane_weight.
  static void check_weights(const std::vector<double>& weights, std::uint64_t lanes);
  static TrafficError roulable_width(double width, double smallest_lane);
  static TrafficError lm3_lanes(std::uint64_t count);
  static TrafficError length_law(double loaded_length);
  static TrafficError empty_convoy();
  static TrafficError two_dimensional_lane_mode(std::string_view mode, std::string_view reason);
  static TrafficError degressivity_cell(std::uint64_t files, std::string_view scheme, std::string_view table);
  static TrafficError remanence_fraction(double fraction);
  // A carriageway whose lane count is outside [1, most] for the placement asked.
  static TrafficError lane_placement(std::uint64_t most, double chargeable_width, std::uint64_t lanes);

  // The refusal of class 3, which has no held LM1 factors.
  static TrafficError lm1_class_3();

  std::uint8_t variant() const noexcept { return variant_; }

 private:
  TrafficError(std::uint8_t variant, const std::string& text)
      : std::runtime_error(text), variant_(variant) {}
  std::uint8_t variant_;
};

}  // namespace brq_analysis::traffic
