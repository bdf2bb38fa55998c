// Convoys of vehicles and their lowering to axle points for a longitudinal influence line.
#include "brq_analysis/traffic/convoy.hpp"

#include <algorithm>
#include <new>

#include "brq_analysis/traffic/traffic_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/out_of_memory.hpp"

namespace brq_analysis::traffic {

Convoy Convoy::repeated(const Vehicle& vehicle, std::uint64_t count, double spacing) {
  Convoy convoy;
  // Held at once, so that a count no memory holds fails before copying any vehicle rather than
  // after filling the memory with them.
  brq_model::building(brq_model::fmt("a convoy of {} vehicles", count), [&] {
    if (count > convoy.vehicles.max_size()) throw std::bad_alloc();
    convoy.vehicles.reserve(static_cast<std::size_t>(count));
  });
  for (std::uint64_t j = 0; j < count; ++j) convoy.vehicles.emplace_back(static_cast<double>(j) * spacing, vehicle);
  return convoy;
}

fascicule61::ConvoyPattern Convoy::to_pattern() const {
  fascicule61::ConvoyPattern pattern;
  for (const auto& [vehicle_offset, vehicle] : vehicles) {
    for (const Axle& axle : vehicle.axles) {
      if (axle.wheels.empty()) continue;
      double load = -0.0;
      for (const auto& wheel : axle.wheels) load += wheel.second;
      pattern.axles.emplace_back(vehicle_offset + axle.offset, load);
    }
  }
  // An unloaded convoy would give a zero effect that reads as a result.
  const bool loaded = std::any_of(pattern.axles.begin(), pattern.axles.end(),
                                  [](const brq_analysis::Axle& a) { return a.second != 0.0; });
  if (!loaded) throw TrafficError::empty_convoy();
  return pattern;
}

}  // namespace brq_analysis::traffic
