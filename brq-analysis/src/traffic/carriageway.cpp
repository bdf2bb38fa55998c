// The Fascicule 61 Titre II lane division of a carriageway (Art. 2.1, 2.2).
#include "brq_analysis/traffic/carriageway.hpp"

#include <cmath>
#include <utility>

#include "brq_analysis/traffic/traffic_error.hpp"

namespace brq_analysis::traffic {

Carriageway Carriageway::create(std::vector<std::uint64_t> bars, BridgeClass bridge_class,
                                double width) {
  if (!std::isfinite(width) || !(width > 0.0)) throw TrafficError::chargeable_width(width);
  // The lane count must fit before it is converted to an integer.
  const double lanes = std::floor(width / 3.0);
  if (lanes > static_cast<double>(max_lanes)) throw TrafficError::too_many_lanes(width, max_lanes);
  // Between 5 and 6 m the carriageway carries two narrow lanes rather than one wide one.
  const std::uint64_t count =
      (width >= 5.0 && width < 6.0) ? 2 : static_cast<std::uint64_t>(lanes);
  Carriageway result;
  result.bars = std::move(bars);
  result.chargeable_width = width;
  result.bridge_class = bridge_class;
  if (count == 0) return result;
  const double lane_width = width / static_cast<double>(count);
  const double middle = (static_cast<double>(count) - 1.0) / 2.0;
  for (std::uint64_t i = 0; i < count; ++i) {
    result.lanes.push_back(Lane{i, lane_width, lane_width * (static_cast<double>(i) - middle)});
  }
  return result;
}

}  // namespace brq_analysis::traffic
