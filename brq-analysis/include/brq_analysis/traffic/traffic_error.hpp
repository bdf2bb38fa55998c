// The error of the road-traffic module; its text is the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace brq_analysis::traffic {

class TrafficError : public std::runtime_error {
 public:
  // Variant 0: a chargeable width that is not finite or not > 0.
  static TrafficError chargeable_width(double width);
  // Also a width refusal: a width so large that its lanes could not be held.
  static TrafficError too_many_lanes(double width, std::uint64_t limit);

  std::uint8_t variant() const noexcept { return variant_; }

 private:
  TrafficError(std::uint8_t variant, const std::string& text)
      : std::runtime_error(text), variant_(variant) {}
  std::uint8_t variant_;
};

}  // namespace brq_analysis::traffic
