// A carriageway over deck-line bars with its Fascicule 61 Titre II lane division.
#pragma once

#include <cstdint>
#include <vector>

namespace brq_analysis::traffic {

// Fascicule 61 bridge class 1, 2, 3 as 0, 1, 2.
enum class BridgeClass : std::uint8_t { Premiere = 0, Deuxieme = 1, Troisieme = 2 };

struct Lane {
  std::uint64_t index = 0;  // 0-based, left to right
  double width = 0.0;       // m
  double centre = 0.0;      // m, signed, from the carriageway axis
  friend bool operator==(const Lane&, const Lane&) = default;
};

struct Carriageway {
  std::vector<std::uint64_t> bars;  // carried bar ids, as passed
  std::vector<Lane> lanes;
  double chargeable_width = 0.0;    // m
  BridgeClass bridge_class = BridgeClass::Premiere;

  static constexpr std::uint64_t max_lanes = 100000;

  // Lanes: n = 2 for 5 <= width < 6, else floor(width / 3) (none below 3 m), each width / n wide,
  // centred symmetrically about the axis. Throws TrafficError (variant 0) for a width that is not
  // finite or not > 0, or that would give more than `max_lanes` lanes.
  static Carriageway create(std::vector<std::uint64_t> bars, BridgeClass bridge_class, double width);
};

}  // namespace brq_analysis::traffic
